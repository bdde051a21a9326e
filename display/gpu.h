// The GPU renderer: every OpenGL object of the program.
//
// Each frame is drawn in two stages.  The 320x200 screen image, uploaded to
// one texture, is drawn over the view through the chosen filter program
// ("point" draws it unfiltered with the colormap program); then the screen
// layer's callbacks add GUI triangles from the two draw lists with the GUI
// program "msdf.glsl", which samples the GUI picture "gui.png" on unit 0 and
// the font picture "cfont.png" on unit 1.
//
// The filter and GUI programs and their pictures are named files of the
// loaded module layers; gpu_init reads them through a GpuFiles loader.
//
// Vertex format of every list: attribute 0 the position (x, y, z),
// attribute 1 four floats (u, v, p, q): 7 floats, 28 bytes a vertex.  A quad
// is two triangles, 6 vertices, 42 floats.  GUI positions are view pixels
// with the origin at the bottom left.
//
// Without a GL context (QEL_VIDEO=null) gpu_initHeadless makes a state that
// accepts every call and draws nothing: draw lists then live in memory, so
// the GUI code still writes and uploads its vertices.
//
// Index: state and set-up; textures; frame drawing; draw lists; work
// buffers; quads; matrices; the pieces gpu_init is built of.
#ifndef DISPLAY_GPU_H
#define DISPLAY_GPU_H

#include <cstddef>
#include <cstdint>

//----------------------------------------------------------------------------
// State

enum GpuTexture {
    GPU_TEX_SCREEN = 0,     // 320x200 RGB, nearest
    GPU_TEX_WHITE,          // 2x2 opaque white, nearest
    GPU_TEX_FONT,           // "cfont.png", linear
    GPU_TEX_GUI,            // "gui.png", linear
    GPU_TEX_RESERVED4,      // reserved, not drawn with
    GPU_TEX_RESERVED5,      // 512x512, reserved, not drawn with
    GPU_TEXTURE_COUNT
};

enum GpuFilter { GPU_FILTER_POINT = 0, GPU_FILTER_HQX, GPU_FILTER_XBR, GPU_FILTER_XBRZ };

constexpr int GPU_BUFFER_COUNT = 4;
constexpr int GPU_LIST_COUNT = 2;
constexpr int GPU_QUAD_FLOATS = 42;
constexpr int GPU_VERTEX_FLOATS = 7;
constexpr int GPU_SCREEN_W = 320;
constexpr int GPU_SCREEN_H = 200;

// A list of GUI triangles in one vertex buffer (or two, used in turn).
struct DrawList {
    uint16_t buffer;            // index into the buffers and vertex arrays
    uint8_t doubleBuffered;
    uint8_t floatsPerVertex;    // 7
    int32_t capacity;           // bytes
    int32_t used;               // floats last written
};

struct GpuState {
    uint32_t textures[GPU_TEXTURE_COUNT];
    uint32_t buffers[GPU_BUFFER_COUNT];
    uint32_t vertexArrays[GPU_BUFFER_COUNT];    // array i describes buffer i
    float guiTexW, guiTexH;     // pixel size of "gui.png"
    uint32_t lutTexture;        // HQX look-up texture, HQX only

    uint32_t scalerProgram;     // 0: the screen is drawn unfiltered
    int32_t scalerMVPMatrix, scalerTextureSize;
    uint32_t colormapProgram;
    int32_t colormapTransform, colormapTint;
    uint32_t solidProgram;
    int32_t solidTransform, solidColor;
    uint32_t guiProgram;
    int32_t guiTransform, guiOrigin, guiWidgetFx, guiFgColor;

    DrawList lists[GPU_LIST_COUNT];
    float* mapped;              // the buffer gpu_beginTris mapped, or null

    // Without a GL context: the buffers' contents, in memory.
    bool headless;
    float* memBuffers[GPU_BUFFER_COUNT];
};

// Reads a named module file whole into a buffer that the caller frees with
// free(), and stores its size; null when no layer holds it or it cannot be
// read.  The shell serves it from the configuration's file index.
typedef void* (*GpuFileLoader)(void* user, const char* name, size_t* size);

struct GpuFiles {
    GpuFileLoader load;
    void* user;
};

// Builds every GL object for a view of w x h pixels at the given scale and
// filter; the context must be current.  Null on success, else the name of
// the resource that failed: "cfont.png", "gui.png", "hq2x.png" (or the
// hq3x/hq4x picture that is missing), "hq2x.glsl", "xbr-lv2.glsl",
// "xbrz-freescale.glsl", "colormap shader", "solid shader", "msdf.glsl".
// Compile and link logs go to standard error.  Call gpu_free afterwards
// whatever the result.
const char* gpu_init(GpuState* gpu, int w, int h, int scale, int filter, const GpuFiles* files);

// The state of the back end without a GL context.
void gpu_initHeadless(GpuState* gpu);

void gpu_free(GpuState* gpu);

//----------------------------------------------------------------------------
// Textures (RGBA pixels, 4 bytes each, rows top first)

// A new texture with nearest filtering; 0 when the size is not usable.
uint32_t gpu_makeTexture(int w, int h, const void* rgba);
void gpu_freeTexture(uint32_t texture);
// Replaces the w x h area at (x, y) of a texture; the part outside the
// texture is left out.
void gpu_blitTexture(uint32_t texture, int x, int y, int w, int h, const void* rgba);
uint32_t gpu_screenTexture(const GpuState* gpu);

//----------------------------------------------------------------------------
// Frame drawing

// Window pixels, origin bottom left.
void gpu_viewport(int x, int y, int w, int h);
// Draws a texture over the whole viewport through the filter program (or
// unfiltered), blending off.
void gpu_drawTextureScaled(GpuState* gpu, uint32_t texture);
void gpu_clear(GpuState* gpu, const float rgba[4]);
void gpu_invertColors(GpuState* gpu);
// {x, y, w, h} in window pixels; null turns the scissor test off.
void gpu_setScissor(const int* rect);

//----------------------------------------------------------------------------
// Draw lists

// Maps the list's buffer (the other one of a double-buffered list) for
// writing; null when that fails, and the caller writes nothing.
float* gpu_beginTris(GpuState* gpu, int list);
// Ends the writing begun by gpu_beginTris; end is one past the last float.
void gpu_endTris(GpuState* gpu, int list, float* end);
void gpu_clearTris(GpuState* gpu, int list);
void gpu_drawTris(GpuState* gpu, int list);
// GUI program and textures current, blending on; widgetFx = (-1 - widgetId,
// pressed, 0), or -999 for a negative id.
void gpu_enableGui(GpuState* gpu, int widgetId, int pressed);
void gpu_drawGui(GpuState* gpu, int list, int widgetId, int pressed);
// Texture coordinates {left, top, right, bottom} of colour-table entry
// index of the GUI texture (its first pixel row).
void gpu_guiClutUV(const GpuState* gpu, float uv[4], int index);
// Translation added to GUI vertices; needs the GUI program current.
void gpu_guiSetOrigin(GpuState* gpu, float x, float y);

//----------------------------------------------------------------------------
// Work buffers: GUI vertices staged in memory by regions, uploaded into a
// draw list at the same float offsets, only the span of changed regions.

struct WorkRegion {
    int32_t start;      // floats
    int32_t capacity;
    int32_t used;
};

// One allocation: this header, the region table, then the floats.
struct WorkBuffer {
    float* data;        // the floats after the region table
    uint32_t dirty;     // bit i: region i changed
    int32_t regionCount;
    WorkRegion* regions;    // regionCount entries, right after the header
};

constexpr int GPU_WORK_REGIONS_MAX = 32;

// Regions of the given capacities in floats, laid end to end; null when
// memory runs out or there are more than 32 regions.
WorkBuffer* gpu_allocWorkBuffer(const int capacities[], int n);
void gpu_freeWorkBuffer(WorkBuffer* buf);
float* gpu_beginRegion(WorkBuffer* buf, int i);
void gpu_endRegion(WorkBuffer* buf, int i, const float* end);
// The float span [*start, *end) that an upload covers: from the first dirty
// region's start to the last dirty region's end; false when nothing is dirty.
bool gpu_workBufferSpan(const WorkBuffer* buf, int32_t* start, int32_t* end);
void gpu_updateWorkBuffer(GpuState* gpu, int list, WorkBuffer* buf);
void gpu_drawTrisRegion(GpuState* gpu, int list, const WorkRegion* region);

//----------------------------------------------------------------------------
// Quads

// One quad of rect {x, y, w, h} and texture rectangle {left, top, right,
// bottom}: vertices (x, y), (x+w, y), (x+w, y+h), (x+w, y+h), (x, y+h),
// (x, y), each (px, py, 0, u, v, p, q), u = left at x, v = bottom at y.
float* gpu_emitQuad(float* dst, const float rect[4], const float uv[4]);
float* gpu_emitQuadPq(float* dst, const float rect[4], const float uv[4], float p, float q);

//----------------------------------------------------------------------------
// Matrices (4x4, column-major) and vectors

void m4_identity(float* m);
void m4_perspective(float* m, float fovyDegrees, float aspect, float near, float far);
void m4_ortho(float* m, float left, float right, float bottom, float top, float near, float far);
void m4_matrixMult(const float* a, const float* b, float* out);
float v3_distance(const float* a, const float* b);
float v3_normalize(float* v);

//----------------------------------------------------------------------------
// Pieces of gpu_init, pure and shown to the tests

// The draw-list layout program: {4, n} sets the vertex layout (n holds each
// attribute's float count in groups of three bits from the lowest); 1, 2
// and 3 choose one dynamic, two dynamic (double-buffered, starting at an
// even index) or one static buffer for the next list; any other value n
// makes a list of n quads; 0 ends.
extern const uint16_t gpu_vertexArrayDef[];

struct GpuLayout {
    DrawList lists[GPU_LIST_COUNT];
    int listCount;
    int32_t bufferBytes[GPU_BUFFER_COUNT];     // 0: not used by a list
    bool bufferStatic[GPU_BUFFER_COUNT];
    uint8_t attrFloats[8];
    int attrCount;
    int vertexBytes;
};

// Runs a layout program; false when it asks for more lists or buffers
// than there are.
bool gpu_layoutLists(const uint16_t* def, GpuLayout* out);

// Replaces, in place, the digit of the first "SCALE 2" of a shader text by
// the scale when the scale is 3 to 9; other texts and scales stay as they
// are.
void gpu_patchScale(char* text, int scale);

// Decodes a PNG file in memory into RGBA pixels (malloc'd, rows top first)
// with the picture decoders' reader (loadImage_png); null when that reader
// refuses it or it is larger than GPU_TEXTURE_MAX on a side.
constexpr int GPU_TEXTURE_MAX = 4096;
uint8_t* gpu_decodePng(const void* data, size_t size, int* w, int* h);

#endif
