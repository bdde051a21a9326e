// The renderer's pieces that need no GL context: quads, the draw-list
// layout, work buffers and their upload into the headless back end, the
// shaders' scale patch, PNG decoding and the render package's look-up
// tables.

#include "display/gpu.h"

#include "tests/display/pak_files.h"
#include "tests/display/test_png.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One vertex in the order the renderer stores it, seven floats in all, so an expected row can be
// compared with the output component by component.
struct Vertex {
    float x, y, z, u, v, p, q;
};

TEST(GpuQuad, VerticesRunCounterClockwiseFromTheBottomLeft)
{
    // Left, bottom, width and height: the far corner is (10 + 30, 20 + 40) = (40, 60).
    const float rect[4] = {10, 20, 30, 40};
    const float uv[4] = {0.25f, 0.75f, 0.5f, 0.125f};    // left, top, right, bottom
    float out[GPU_QUAD_FLOATS + 1];
    out[GPU_QUAD_FLOATS] = -7;  // must stay untouched
    float* end = gpu_emitQuadPq(out, rect, uv, 3, -4);
    ASSERT_EQ(end, out + GPU_QUAD_FLOATS);
    EXPECT_EQ(out[GPU_QUAD_FLOATS], -7);

    // Two triangles that share the diagonal from (10, 20) to (40, 60). The bottom edge y = 20
    // takes the bottom texture coordinate 0.125 and the top edge y = 60 takes 0.75; swapping them
    // would flip the picture.
    const Vertex expected[6] = {
        {10, 20, 0, 0.25f, 0.125f, 3, -4}, {40, 20, 0, 0.5f, 0.125f, 3, -4},
        {40, 60, 0, 0.5f, 0.75f, 3, -4},   {40, 60, 0, 0.5f, 0.75f, 3, -4},
        {10, 60, 0, 0.25f, 0.75f, 3, -4},  {10, 20, 0, 0.25f, 0.125f, 3, -4},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const float* v = out + i * GPU_VERTEX_FLOATS;
        const float* e = &expected[i].x;
        for (int k = 0; k < GPU_VERTEX_FLOATS; ++k)
            EXPECT_EQ(v[k], e[k]) << "component " << k;
    }

    // Without p and q both are 0.
    float plain[GPU_QUAD_FLOATS];
    gpu_emitQuad(plain, rect, uv);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(plain[i * 7 + 5], 0);
        EXPECT_EQ(plain[i * 7 + 6], 0);
        // Component 0 is x: leaving out p and q must not move the vertices.
        EXPECT_EQ(plain[i * 7 + 0], out[i * 7 + 0]);
    }
}

TEST(GpuLayout, StandardListsLeaveBufferOneForTheScreenQuad)
{
    GpuLayout layout;
    ASSERT_TRUE(gpu_layoutLists(gpu_vertexArrayDef, &layout));
    ASSERT_EQ(layout.listCount, 2);
    // Seven floats of 4 bytes: 3 for the first attribute and 4 for the second.
    EXPECT_EQ(layout.vertexBytes, 28);
    ASSERT_EQ(layout.attrCount, 2);
    EXPECT_EQ(layout.attrFloats[0], 3);
    EXPECT_EQ(layout.attrFloats[1], 4);

    const DrawList& menu = layout.lists[0];
    EXPECT_EQ(menu.buffer, 0);
    EXPECT_FALSE(menu.doubleBuffered);
    EXPECT_EQ(menu.floatsPerVertex, 7);
    // Capacity is in bytes: 800 quads of 6 vertices of 28 bytes, 134400 in all.
    EXPECT_EQ(menu.capacity, 800 * 28 * 6);

    const DrawList& hud = layout.lists[1];
    EXPECT_EQ(hud.buffer, 2);   // raised to an even index
    EXPECT_TRUE(hud.doubleBuffered);
    EXPECT_EQ(hud.capacity, 200 * 28 * 6);

    // No list claims buffer 1, so the layout gives it no bytes. Each buffer of the HUD pair 2 and
    // 3 has the list's full capacity, not half of it.
    EXPECT_EQ(layout.bufferBytes[1], 0);
    EXPECT_EQ(layout.bufferBytes[2], hud.capacity);
    EXPECT_EQ(layout.bufferBytes[3], hud.capacity);
}

TEST(GpuLayout, OtherPrograms)
{
    struct Case {
        std::vector<uint16_t> def;
        int lists;
        int buffer;         // of the last list
        bool isStatic;
        int capacity;
    };
    // The second number packs the attribute sizes, three bits each: 35 is 3 | 4 << 3, so 7 floats
    // a vertex and 7 * 4 * 6 = 168 bytes a quad. In the fourth case the first list takes buffers 0
    // and 1, so the second starts at 2.
    const Case cases[] = {
        {{4, 3 | 2 << 3, 3, 10, 0}, 1, 0, true, 10 * 20 * 6},     // 3 + 2 floats, static
        {{4, 35, 2, 5, 0}, 1, 0, false, 5 * 168},                 // even already
        {{4, 35, 1, 5, 1, 6, 0}, 2, 1, false, 6 * 168},
        {{4, 35, 2, 5, 2, 6, 0}, 2, 2, false, 6 * 168},
        {{4, 35, 1, 5, 6, 0}, 2, 1, false, 6 * 168},              // one dynamic buffer by default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.def));
        GpuLayout layout;
        ASSERT_TRUE(gpu_layoutLists(c.def.data(), &layout));
        ASSERT_EQ(layout.listCount, c.lists);
        // The last list's buffer index also shows how many buffers the lists before it took.
        const DrawList& last = layout.lists[c.lists - 1];
        EXPECT_EQ(last.buffer, c.buffer);
        EXPECT_EQ(layout.bufferStatic[last.buffer], c.isStatic);
        EXPECT_EQ(last.capacity, c.capacity);
    }
    // A third list has no room.
    const uint16_t three[] = {4, 35, 1, 5, 2, 6, 1, 7, 0};
    GpuLayout layout;
    EXPECT_FALSE(gpu_layoutLists(three, &layout));
}

//----------------------------------------------------------------------------
// Work buffers

constexpr int Q = GPU_QUAD_FLOATS;

// Each test gets a fresh fixture, so it starts with empty regions and no dirty bits and may leave
// the buffer in any state.
struct WorkBufferTest : testing::Test {
    // The module browser's regions: 100, 300 and 400 quads, the 800 quads
    // of list 0.
    void SetUp() override
    {
        // Capacities are counted in floats, not in quads or bytes.
        const int caps[] = {100 * Q, 300 * Q, 400 * Q};
        buf = gpu_allocWorkBuffer(caps, 3);
        ASSERT_NE(buf, nullptr);
    }
    void TearDown() override { gpu_freeWorkBuffer(buf); }

    // Writes n quads into region i, every float set to value.
    void fill(int i, int quads, float value)
    {
        // Writing starts at the region's beginning each time, so a second fill replaces the first.
        // The caller keeps quads within the region's capacity, and the end pointer tells
        // gpu_endRegion how many floats were written.
        float* p = gpu_beginRegion(buf, i);
        for (int k = 0; k < quads * Q; ++k)
            *p++ = value;
        gpu_endRegion(buf, i, p);
    }

    // Owned by the fixture: made in SetUp and freed in TearDown.
    WorkBuffer* buf = nullptr;
};

TEST_F(WorkBufferTest, RegionsLieEndToEnd)
{
    EXPECT_EQ(buf->regionCount, 3);
    EXPECT_EQ(buf->dirty, 0u);
    // Running sums of the capacities, as float indexes into data: 0, then 100 quads, then 100 +
    // 300 = 400 quads.
    const int starts[] = {0, 100 * Q, 400 * Q};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buf->regions[i].start, starts[i]);
        EXPECT_EQ(buf->regions[i].used, 0);
        EXPECT_EQ(gpu_beginRegion(buf, i), buf->data + starts[i]);
    }
    // The floats follow the table inside the one block.
    EXPECT_EQ(reinterpret_cast<char*>(buf->data),
              reinterpret_cast<char*>(buf->regions + 3));
    // The last float of the last region is writable (ASan checks it).
    buf->data[800 * Q - 1] = 1;
}

TEST_F(WorkBufferTest, AnEmptiedRegionIsNotMarked)
{
    float* p = gpu_beginRegion(buf, 1);
    // The pointer comes back unmoved, so zero floats count as written. With no dirty bit set there
    // is no span, and gpu_workBufferSpan returns false.
    gpu_endRegion(buf, 1, p);
    EXPECT_EQ(buf->dirty, 0u);
    EXPECT_EQ(buf->regions[1].used, 0);
    int32_t a, b;
    EXPECT_FALSE(gpu_workBufferSpan(buf, &a, &b));

    fill(1, 2, 1);
    // Bit i stands for region i, so region 1 gives 1 << 1 = 2.
    EXPECT_EQ(buf->dirty, 2u);
    EXPECT_EQ(buf->regions[1].used, 2 * Q);
}

TEST_F(WorkBufferTest, SpansRunFromTheFirstDirtyStartToTheLastDirtyEnd)
{
    // A dirty mask and the span expected for it, in floats, with end one past the last float.
    struct Case {
        uint32_t dirty;
        int32_t start, end;
    };
    fill(0, 3, 1);
    fill(1, 5, 2);
    fill(2, 7, 3);
    // A span ends at the used part of its last dirty region, not at its capacity: mask 2 ends at
    // 100 + 5 = 105 quads. Mask 5 marks regions 0 and 2, and its span runs across the unmarked
    // region 1 as well.
    const Case cases[] = {
        {1, 0, 3 * Q},
        {2, 100 * Q, 105 * Q},
        {4, 400 * Q, 407 * Q},
        {5, 0, 407 * Q},
        {6, 100 * Q, 407 * Q},
        {3, 0, 105 * Q},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dirty);
        // Set by hand, so that one round of fills serves all the masks; the used counts stay at 3,
        // 5 and 7 quads.
        buf->dirty = c.dirty;
        int32_t a = -1, b = -1;
        ASSERT_TRUE(gpu_workBufferSpan(buf, &a, &b));
        EXPECT_EQ(a, c.start);
        EXPECT_EQ(b, c.end);
    }
}

TEST_F(WorkBufferTest, UploadWritesOnlyDirtyRegionsAtTheirOffsets)
{
    GpuState gpu;
    gpu_initHeadless(&gpu);
    fill(0, 2, 1);
    fill(1, 2, 2);
    fill(2, 2, 3);
    gpu_updateWorkBuffer(&gpu, 0, buf);
    EXPECT_EQ(buf->dirty, 0u);
    // List 0 has a single buffer, so this pointer still shows the list after the later updates.
    const float* list = gpu.memBuffers[gpu.lists[0].buffer];
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[100 * Q], 2);
    // The last float of region 2's two quads, which shows that the copy reaches the end of the
    // used part.
    EXPECT_EQ(list[400 * Q + 2 * Q - 1], 3);

    // Regions 0 and 2 change; region 1 changes in memory but is not
    // marked, so the list keeps its old floats there.
    fill(0, 1, 10);
    // Writing straight into data goes round gpu_endRegion, so the region's dirty bit stays clear.
    buf->data[100 * Q] = 99;
    fill(2, 1, 30);
    // 1 | 4: regions 0 and 2. Their span covers region 1 too, so copying the whole span would
    // carry the 99 into the list.
    EXPECT_EQ(buf->dirty, 5u);
    gpu_updateWorkBuffer(&gpu, 0, buf);
    EXPECT_EQ(list[0], 10);
    // Region 0 shrank from two quads to one, and only the used quad is copied.
    EXPECT_EQ(list[Q], 1);          // past region 0's new end: old floats stay
    EXPECT_EQ(list[100 * Q], 2);    // region 1 untouched
    EXPECT_EQ(list[400 * Q], 30);
    EXPECT_EQ(list[401 * Q], 3);

    // Nothing dirty: nothing happens.
    buf->data[0] = 77;
    // The update before this one cleared the dirty bits, so the 77 stays in the work buffer.
    gpu_updateWorkBuffer(&gpu, 0, buf);
    EXPECT_EQ(list[0], 10);
    gpu_free(&gpu);
}

TEST(GpuWorkBuffer, SizesAtTheEdges)
{
    // No regions still gives a real buffer that must be freed, so null is left to mean refusal.
    // The capacities may be null because there are none to read.
    WorkBuffer* none = gpu_allocWorkBuffer(nullptr, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->regionCount, 0);
    int32_t a, b;
    EXPECT_FALSE(gpu_workBufferSpan(none, &a, &b));
    gpu_freeWorkBuffer(none);

    // A negative count is taken as 0.
    WorkBuffer* negative = gpu_allocWorkBuffer(nullptr, -3);
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(negative->regionCount, 0);
    gpu_freeWorkBuffer(negative);

    // The dirty mask has 32 bits, so a 33rd region would have no bit of its own and the call
    // returns null.
    std::vector<int> caps(33, 6);
    EXPECT_EQ(gpu_allocWorkBuffer(caps.data(), 33), nullptr);
    WorkBuffer* most = gpu_allocWorkBuffer(caps.data(), 32);
    ASSERT_NE(most, nullptr);
    // The highest region uses the top bit, 1u << 31. No floats are written here: the distance of
    // the end pointer alone marks the region.
    float* p = gpu_beginRegion(most, 31);
    gpu_endRegion(most, 31, p + 6);
    EXPECT_EQ(most->dirty, 0x80000000u);
    gpu_freeWorkBuffer(most);
}

//----------------------------------------------------------------------------
// Headless back end

TEST(GpuHeadless, AcceptsEveryCallAndKeepsListsInMemory)
{
    GpuState gpu;
    gpu_initHeadless(&gpu);
    EXPECT_TRUE(gpu.headless);

    // The HUD list alternates between its two buffers.
    float* first = gpu_beginTris(&gpu, 1);
    ASSERT_NE(first, nullptr);
    const int b1 = gpu.lists[1].buffer;
    const float rect[4] = {0, 0, 8, 8}, uv[4] = {0, 0, 1, 1};
    gpu_endTris(&gpu, 1, gpu_emitQuad(first, rect, uv));
    EXPECT_EQ(gpu.lists[1].used, Q);
    // After gpu_endTris no list is left mapped.
    EXPECT_EQ(gpu.mapped, nullptr);
    // Beginning the list again switches to the other buffer of its pair, so the quad written first
    // is not overwritten.
    float* second = gpu_beginTris(&gpu, 1);
    EXPECT_NE(gpu.lists[1].buffer, b1);
    EXPECT_NE(second, first);
    // Ending where it began leaves an empty list, with none of the earlier quad counted.
    gpu_endTris(&gpu, 1, second);
    EXPECT_EQ(gpu.lists[1].used, 0);

    // List 0 is single-buffered.
    const int b0 = gpu.lists[0].buffer;
    gpu_endTris(&gpu, 0, gpu_beginTris(&gpu, 0));
    EXPECT_EQ(gpu.lists[0].buffer, b0);

    // The drawing calls from here on return nothing to compare; the test is that they run without
    // a GL context.
    const float black[4] = {0, 0, 0, 1};
    gpu_clear(&gpu, black);
    gpu_viewport(0, 0, 640, 400);
    gpu_drawTextureScaled(&gpu, gpu_screenTexture(&gpu));
    gpu_drawGui(&gpu, 1, -1, 0);
    gpu_guiSetOrigin(&gpu, 3, 4);
    gpu_invertColors(&gpu);
    const int box[4] = {0, 0, 10, 10};
    gpu_setScissor(box);
    gpu_setScissor(nullptr);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    uint32_t t = gpu_makeTexture(1, 1, pixel);
    EXPECT_NE(t, 0u);   // callers keep 0 for "none"
    gpu_blitTexture(t, 0, 0, 1, 1, pixel);
    gpu_freeTexture(t);
    // A texture with no width is refused with 0, the value callers read as "none".
    EXPECT_EQ(gpu_makeTexture(0, 5, pixel), 0u);

    // Colour-table coordinates of a 256-pixel picture.
    float clut[4];
    // Left equals right and top equals bottom, so a quad with these coordinates has one colour all
    // over. The halves point at the centre of pixel 128 in row 0, clear of its neighbours.
    gpu_guiClutUV(&gpu, clut, 128);
    EXPECT_FLOAT_EQ(clut[0], 128.5f / 256);
    EXPECT_FLOAT_EQ(clut[2], 128.5f / 256);
    EXPECT_FLOAT_EQ(clut[1], 0.5f / 256);
    EXPECT_FLOAT_EQ(clut[3], 0.5f / 256);
    gpu_free(&gpu);
}

//----------------------------------------------------------------------------
// Shader text

TEST(GpuShaderText, OnlyTheFirstScaleTwoChangesAndOnlyAboveTwo)
{
    struct Case {
        const char* text;
        int scale;
        const char* expected;
    };
    // The patch looks for the exact text "SCALE 2" and replaces its digit, so two spaces do not
    // match, a match needs no #define before it, and only scales 3 to 9 have an effect.
    const Case cases[] = {
        {"#define SCALE 2\nx = SCALE 2;", 3, "#define SCALE 3\nx = SCALE 2;"},
        {"#define SCALE 2\n", 4, "#define SCALE 4\n"},
        {"#define SCALE 2\n", 2, "#define SCALE 2\n"},
        {"#define SCALE 2\n", 1, "#define SCALE 2\n"},
        {"#define SCALE 2\n", 0, "#define SCALE 2\n"},
        {"#define SCALE 2\n", 12, "#define SCALE 2\n"},  // no single digit for it
        {"#define SCALE  2\n", 3, "#define SCALE  2\n"},
        {"no scale here", 3, "no scale here"},
        {"SCALE 2", 9, "SCALE 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.scale));
        std::string text = c.text;
        // The patch works in place, so it gets a writable copy; one digit replaces another and the
        // length stays the same.
        gpu_patchScale(&text[0], c.scale);
        EXPECT_EQ(text, c.expected);
    }
}

//----------------------------------------------------------------------------
// Matrices

TEST(GpuMatrix, KnownResults)
{
    float m[16], p[16], r[16];
    // Matrices are stored by columns, with the translation in elements 12 to 14. x = 0 goes to -1
    // and x = 640 to 640 * 2 / 640 - 1 = 1.
    m4_ortho(m, 0, 640, 0, 400, -1, 1);
    // The GUI transform: (0..w, 0..h) onto clip space.
    const float gui[16] = {2.0f / 640, 0, 0, 0, 0, 2.0f / 400, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[i], gui[i]) << i;

    // The angle is in degrees: 1 / tan(45) = 1, divided by the aspect 2 gives 0.5. With near 1 and
    // far 3 the depth terms are (3 + 1) / (1 - 3) = -2 and 2 * 3 * 1 / (1 - 3) = -3.
    m4_perspective(p, 90, 2, 1, 3);
    EXPECT_FLOAT_EQ(p[0], 0.5f);
    EXPECT_FLOAT_EQ(p[5], 1);
    EXPECT_FLOAT_EQ(p[10], -2);
    EXPECT_FLOAT_EQ(p[11], -1);
    EXPECT_FLOAT_EQ(p[14], -3);
    EXPECT_FLOAT_EQ(p[15], 0);

    // Product with a translation, into one of its own inputs.
    float t[16];
    m4_identity(t);
    t[12] = 5;
    // The right-hand matrix applies first: the shift by 5 is scaled by 2 / 640 and then moved by
    // -1. The other order would give 5 - 1 = 4.
    m4_matrixMult(m, t, r);
    EXPECT_FLOAT_EQ(r[12], 5 * 2.0f / 640 - 1);
    // The result may overwrite an input, so the product must not read elements it has already
    // replaced: 5 + 5 = 10.
    m4_matrixMult(t, t, t);
    EXPECT_FLOAT_EQ(t[12], 10);

    // The difference is (3, 4, 0), of length 5.
    const float a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
    EXPECT_FLOAT_EQ(v3_distance(a, b), 5);
    float v[3] = {0, 3, 4}, zero[3] = {0, 0, 0};
    // Returns the length before scaling, and 4 / 5 = 0.8. The zero vector returns 0 and stays zero
    // instead of being divided by its length.
    EXPECT_FLOAT_EQ(v3_normalize(v), 5);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    EXPECT_EQ(v3_normalize(zero), 0);
    EXPECT_EQ(zero[0], 0);
}

//----------------------------------------------------------------------------
// PNG decoding

TEST(GpuPng, EveryKindBecomesRgba)
{
    const uint8_t grey[4] = {0, 85, 170, 255};
    const uint8_t rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    const uint8_t rgba[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Entry 1 is fully transparent, which shows that the palette's alpha reaches the pixels.
    const uint8_t palette[2 * 4] = {200, 100, 50, 255, 0, 0, 0, 0};
    const uint8_t indexes[4] = {0, 1, 1, 0};
    struct Case {
        const char* name;
        uint32_t format;
        const void* pixels;
        const void* colormap;
        int entries;
        uint8_t expected[16];
    };
    const Case cases[] = {
        {"grey", PNG_FORMAT_GRAY, grey, nullptr, 0,
         {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
        {"rgb", PNG_FORMAT_RGB, rgb, nullptr, 0,
         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255}},
        {"rgba", PNG_FORMAT_RGBA, rgba, nullptr, 0,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"palette", PNG_FORMAT_RGBA_COLORMAP, indexes, palette, 2,
         {200, 100, 50, 255, 0, 0, 0, 0, 0, 0, 0, 0, 200, 100, 50, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = testPngEncode(2, 2, c.format, c.pixels, c.colormap, c.entries);
        ASSERT_FALSE(file.empty());
        int w = 0, h = 0;
        uint8_t* out = gpu_decodePng(file.data(), file.size(), &w, &h);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        // Four pixels of four bytes, rows top first with no padding; kinds without alpha get 255.
        EXPECT_EQ(std::vector<uint8_t>(out, out + 16), std::vector<uint8_t>(c.expected, c.expected + 16));
        std::free(out);
    }
}

// A PNG with other width and height fields in its header, whose CRC is
// mended so that only the size is wrong.
std::string withSize(std::string file, uint32_t w, uint32_t h)
{
    // Width and height are big-endian at offsets 16 and 20, after the 8-byte signature and the
    // chunk's length and type.
    for (int i = 0; i < 4; ++i) {
        file[16 + i] = char(w >> (24 - 8 * i));
        file[20 + i] = char(h >> (24 - 8 * i));
    }
    uint32_t crc = 0xFFFFFFFFu;
    // The CRC covers the chunk's type and its 13 data bytes, offsets 12 to 28, but not its length;
    // it is stored right after them at 29.
    for (int i = 12; i < 29; ++i) {
        crc ^= uint8_t(file[i]);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    crc = ~crc;
    for (int i = 0; i < 4; ++i)
        file[29 + i] = char(crc >> (24 - 8 * i));
    return file;
}

TEST(GpuPng, BrokenAndOversizedFilesGiveNothing)
{
    const uint8_t rgba[16] = {};
    const std::string good = testPngEncode(2, 2, PNG_FORMAT_RGBA, rgba);
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* name;
        std::string bytes;
    };
    // 33 bytes are the signature and the whole header chunk, 8 + 25. The last case is within the
    // size limit, but its 2x2 data cannot fill 64x64 pixels.
    const Case cases[] = {
        {"empty", std::string()},
        {"not a PNG", std::string("GIF89a and some more bytes here")},
        {"header only", good.substr(0, 33)},
        {"cut short", good.substr(0, good.size() - 20)},
        {"wider than a texture may be", withSize(good, GPU_TEXTURE_MAX + 1, 2)},
        {"taller than a texture may be", withSize(good, 2, 100000)},
        {"larger than its data", withSize(good, 64, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int w = -1, h = -1;
        uint8_t* out = gpu_decodePng(c.bytes.data(), c.bytes.size(), &w, &h);
        EXPECT_EQ(out, nullptr);
        std::free(out);
        // A failed decode leaves the caller's sizes as they were.
        EXPECT_EQ(w, -1);
    }
}

//----------------------------------------------------------------------------
// The render package

TEST(RenderPackage, HoldsEveryFileTheRendererAndScreenLoad)
{
    PakFiles pak(QEL_RENDER_PAK);
    ASSERT_EQ(pak.error(), nullptr);
    const char* const names[] = {
        "cfont.png", "gui.png", "msdf.glsl", "hq2x.glsl", "hq2x.png", "hq3x.png", "hq4x.png",
        "xbr-lv2.glsl", "xbrz-freescale.glsl",
        "cfont-comfortaa.txf", "cfont-avatar.txf", "cfont-symbols.txf",
    };
    for (const char* name : names) {
        std::string bytes;
        EXPECT_TRUE(pak.read(name, &bytes)) << name;
        EXPECT_FALSE(bytes.empty()) << name;
    }
}

TEST(RenderPackage, HqxTablesHoldWeightsThatSumToOne)
{
    PakFiles pak(QEL_RENDER_PAK);
    ASSERT_EQ(pak.error(), nullptr);
    for (int n = 2; n <= 4; ++n) {
        SCOPED_TRACE(n);
        std::string file;
        ASSERT_TRUE(pak.read("hq" + std::to_string(n) + "x.png", &file));
        int w = 0, h = 0;
        uint8_t* px = gpu_decodePng(file.data(), file.size(), &w, &h);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(w, 512);
        // One row for each pixel of the n by n block that a source pixel becomes.
        EXPECT_EQ(h, n * n);
        int bad = 0, blended = 0;
        for (int i = 0; i < w * h; ++i) {
            const uint8_t* t = px + i * 4;
            // Each pixel holds four weights as bytes, so a sum of one is 255. The comparison adds
            // 1 for each pixel that misses it.
            bad += t[0] + t[1] + t[2] + t[3] != 255;
            blended += t[0] != 255;
        }
        EXPECT_EQ(bad, 0);
        // Without this, a table with the full weight on the first channel everywhere would pass
        // the sum check.
        EXPECT_GT(blended, 0);
        // Column 0 (no neighbour differs) keeps the centre everywhere.
        for (int s = 0; s < n * n; ++s)
            EXPECT_EQ(px[s * w * 4], 255) << "row " << s;
        std::free(px);
    }
}

TEST(RenderPackage, ShadersFollowTheLoaderInterface)
{
    PakFiles pak(QEL_RENDER_PAK);
    ASSERT_EQ(pak.error(), nullptr);
    struct Case {
        const char* name;
        bool filter;
        std::vector<const char*> uniforms;
    };
    const Case cases[] = {
        {"hq2x.glsl", true, {"MVPMatrix", "TextureSize", "Texture", "LUT"}},
        {"xbr-lv2.glsl", true, {"TextureSize", "Texture"}},
        {"xbrz-freescale.glsl", true, {"OutputSize", "TextureSize", "Texture"}},
        {"msdf.glsl", false, {"transform", "origin", "widgetFx", "fgColor", "cmap", "msdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        ASSERT_TRUE(pak.read(c.name, &text));
        EXPECT_EQ(text.find("#version"), std::string::npos);
        if (c.filter) {
            // The define comes first, so the scale patch changes it.
            EXPECT_EQ(text.find("#define SCALE 2\n"), 0u);
            // 8 is the length of "#define ", so the first match is the one in the define itself.
            EXPECT_EQ(text.find("SCALE 2"), 8u);
        }
        // The attribute sizes match the vertex layout: 3 floats at location 0 and 4 at location 1.
        EXPECT_NE(text.find("layout(location = 0) in vec3 position;"), std::string::npos);
        EXPECT_NE(text.find("layout(location = 1) in vec4 uv;"), std::string::npos);
        // One text serves both shader stages, each behind its own macro.
        EXPECT_NE(text.find("#ifdef VERTEX"), std::string::npos);
        EXPECT_NE(text.find("#ifdef FRAGMENT"), std::string::npos);
        // The space before and the semicolon after make the name match whole, so "TextureSize;"
        // does not pass for "Texture".
        for (const char* u : c.uniforms)
            EXPECT_NE(text.find(std::string(" ") + u + ";"), std::string::npos) << u;
    }
}

TEST(RenderPackage, GuiPictureHoldsTheColourTable)
{
    PakFiles pak(QEL_RENDER_PAK);
    std::string file;
    ASSERT_TRUE(pak.read("gui.png", &file));
    int w = 0, h = 0;
    uint8_t* px = gpu_decodePng(file.data(), file.size(), &w, &h);
    ASSERT_NE(px, nullptr);
    // The table is the picture's top row: colour n is pixel n, four bytes each from offset n * 4.
    EXPECT_GE(w, 129);  // colour 128 is used
    // "Paused" yellow and the half-transparent backdrop.
    EXPECT_EQ(std::vector<uint8_t>(px + 10 * 4, px + 11 * 4), (std::vector<uint8_t>{255, 220, 64, 255}));
    EXPECT_EQ(px[128 * 4 + 3], 160);
    // The button plate is opaque in its middle.
    EXPECT_EQ(px[(38 * w + 46) * 4 + 3], 255);
    std::free(px);
}

} // namespace
