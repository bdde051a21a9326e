// The renderer's pieces that need no GL context: quads, work buffers, the
// draw-list layout program, the shaders' scale patch, matrices and vectors.

#include "display/gpu.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

//----------------------------------------------------------------------------
// Quads

float* gpu_emitQuadPq(float* dst, const float rect[4], const float uv[4], float p, float q)
{
    const float x0 = rect[0], y0 = rect[1];
    const float x1 = rect[0] + rect[2], y1 = rect[1] + rect[3];
    const float left = uv[0], top = uv[1], right = uv[2], bottom = uv[3];
    // Two triangles sharing the diagonal from (x0, y0) to (x1, y1), whose ends are therefore
    // repeated. With positive sizes both wind counter-clockwise. The bottom texture edge goes with
    // y0 because positions grow upwards while picture rows run from the top.
    const float corners[6][4] = {
        {x0, y0, left, bottom}, {x1, y0, right, bottom}, {x1, y1, right, top},
        {x1, y1, right, top},   {x0, y1, left, top},     {x0, y0, left, bottom},
    };
    for (const float* c : corners) {
        dst[0] = c[0];
        dst[1] = c[1];
        dst[2] = 0.0f;
        dst[3] = c[2];
        dst[4] = c[3];
        dst[5] = p;
        dst[6] = q;
        dst += GPU_VERTEX_FLOATS;
    }
    return dst;
}

float* gpu_emitQuad(float* dst, const float rect[4], const float uv[4])
{
    return gpu_emitQuadPq(dst, rect, uv, 0.0f, 0.0f);
}

//----------------------------------------------------------------------------
// Work buffers

WorkBuffer* gpu_allocWorkBuffer(const int capacities[], int n)
{
    if (n < 0)
        n = 0;
    // The dirty mask has 32 bits, one for each region.
    if (n > GPU_WORK_REGIONS_MAX)
        return nullptr;
    size_t floats = 0;
    for (int i = 0; i < n; ++i) {
        if (capacities[i] < 0)
            return nullptr;
        floats += size_t(capacities[i]);
    }
    // Region starts and lengths are int32_t float counts, so the total has to fit one too.
    if (floats > size_t(INT32_MAX))
        return nullptr;
    // One block: the header, the region table, the floats.
    const size_t header = sizeof(WorkBuffer) + sizeof(WorkRegion) * size_t(n);
    static_assert(sizeof(WorkBuffer) % alignof(WorkRegion) == 0 &&
                  sizeof(WorkRegion) % alignof(float) == 0, "work buffer parts stay aligned");
    auto* buf = static_cast<WorkBuffer*>(std::malloc(header + floats * sizeof(float)));
    if (!buf)
        return nullptr;
    buf->regions = reinterpret_cast<WorkRegion*>(buf + 1);
    buf->data = reinterpret_cast<float*>(buf->regions + n);
    buf->dirty = 0;
    buf->regionCount = n;
    int32_t start = 0;
    // Capacities 42, 84, 42 give starts 0, 42, 126. The floats themselves stay uninitialised until
    // a region is written.
    for (int i = 0; i < n; ++i) {
        buf->regions[i] = WorkRegion{start, capacities[i], 0};
        start += capacities[i];
    }
    return buf;
}

void gpu_freeWorkBuffer(WorkBuffer* buf)
{
    // Regions and floats lie in the same block as the header, so this one call releases them all.
    std::free(buf);
}

// Restarts the region from its first float. The caller writes at most the region's capacity from
// the returned pointer, then passes the end to gpu_endRegion; nothing here checks the bound.
float* gpu_beginRegion(WorkBuffer* buf, int i)
{
    buf->regions[i].used = 0;
    return buf->data + buf->regions[i].start;
}

void gpu_endRegion(WorkBuffer* buf, int i, const float* end)
{
    WorkRegion& r = buf->regions[i];
    // end is measured from the start of all floats: with a start of 42, an end at data + 126 gives
    // 84 used.
    r.used = int32_t(end - buf->data) - r.start;
    // An empty region holds nothing to upload, so its bit is left as it was.
    if (r.used != 0)
        buf->dirty |= 1u << i;
}

// Clean regions between two dirty ones fall inside the span. With starts 0, 42, 126 and regions 0
// and 2 dirty with 42 floats each, it is [0, 168). The dirty bits are not cleared here.
bool gpu_workBufferSpan(const WorkBuffer* buf, int32_t* start, int32_t* end)
{
    if (buf->dirty == 0)
        return false;
    int first = -1, last = -1;
    for (int i = 0; i < buf->regionCount; ++i) {
        if (buf->dirty & (1u << i)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return false;
    *start = buf->regions[first].start;
    *end = buf->regions[last].start + buf->regions[last].used;
    return true;
}

//----------------------------------------------------------------------------
// Draw-list layout

const uint16_t gpu_vertexArrayDef[] = {4, 35, 1, 800, 2, 200, 0};

bool gpu_layoutLists(const uint16_t* def, GpuLayout* out)
{
    std::memset(out, 0, sizeof *out);
    int nextBuffer = 0;
    int kind = 1;   // buffers of the next list: 1 one dynamic, 2 two, 3 one static
    for (int i = 0; def[i] != 0;) {
        uint16_t op = def[i++];
        if (op == 4) {
            unsigned n = def[i];
            // A zero here would be the end marker; stepping over it would read past the program.
            if (n == 0)
                return false;
            ++i;
            out->attrCount = 0;
            out->vertexBytes = 0;
            for (; n != 0 && out->attrCount < 8; n >>= 3) {
                out->attrFloats[out->attrCount++] = uint8_t(n & 7);
                out->vertexBytes += int(n & 7) * 4;
            }
        } else if (op >= 1 && op <= 3) {
            kind = op;
        } else {
            if (out->listCount == GPU_LIST_COUNT)
                return false;
            int index = nextBuffer;
            int count = 1;
            if (kind == 2) {
                // Rounds up to an even index, so the pair's indices differ only in the lowest bit:
                // 1 becomes 2, giving 2 and 3.
                index += index & 1;
                count = 2;
            }
            if (index + count > GPU_BUFFER_COUNT)
                return false;
            DrawList& list = out->lists[out->listCount++];
            list.buffer = uint16_t(index);
            list.doubleBuffered = kind == 2;
            list.floatsPerVertex = uint8_t(out->vertexBytes / 4);
            // Uses the vertex size set so far, so the layout operation has to come before the
            // lists.
            list.capacity = int32_t(op) * out->vertexBytes * 6;
            list.used = 0;
            for (int b = index; b < index + count; ++b) {
                out->bufferBytes[b] = list.capacity;
                out->bufferStatic[b] = kind == 3;
            }
            nextBuffer = index + count;
            // A buffer choice holds for one list only; the next falls back to one dynamic buffer.
            kind = 1;
        }
    }
    return true;
}

//----------------------------------------------------------------------------
// Shader scale patch

void gpu_patchScale(char* text, int scale)
{
    // Only a single digit can be replaced in place without moving the text.
    if (scale <= 2 || scale > 9)
        return;
    char* at = std::strstr(text, "SCALE 2");
    // Offset 6 is the digit, after the five letters and the space.
    if (at)
        at[6] = char('0' + scale);
}

//----------------------------------------------------------------------------
// Matrices (column-major) and vectors

void m4_identity(float* m)
{
    // The diagonal lies at indices 0, 5, 10 and 15.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void m4_perspective(float* m, float fovyDegrees, float aspect, float near, float far)
{
    // Dividing by 360 rather than 180 turns the full angle into half of it in radians; 90 degrees
    // gives f = 1.
    const float f = 1.0f / std::tan(fovyDegrees * float(M_PI) / 360.0f);
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (far + near) / (near - far);
    // Copies -z into w, so the later division shrinks distant points; z = -near ends at depth -1
    // and z = -far at 1.
    m[11] = -1.0f;
    m[14] = 2.0f * far * near / (near - far);
}

// Maps each range onto -1 to 1: with left 0 and right 320, x = 0 gives -1 and x = 320 gives 1.
// Opposite bounds must differ.
void m4_ortho(float* m, float left, float right, float bottom, float top, float near, float far)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f / (far - near);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(far + near) / (far - near);
    m[15] = 1.0f;
}

void m4_matrixMult(const float* a, const float* b, float* out)
{
    // The product is built aside, so out may be the same matrix as a or b. Applied to a column
    // vector, the result acts as b first, then a.
    float r[16];
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    std::memcpy(out, r, sizeof r);
}

float v3_distance(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Returns the length before scaling. A zero vector is left unchanged and gives 0, which avoids
// dividing by zero.
float v3_normalize(float* v)
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
    return len;
}
