// The GPU renderer's GL side: set-up, textures, programs, the draw lists
// and frame drawing, on an OpenGL 3.3 core context.  Every function here
// also runs on the state of gpu_initHeadless, where it draws nothing.
//
// Index: back-end switch; shaders; textures; set-up and release; frame
// drawing; draw lists; work-buffer upload.

#define GL_GLEXT_PROTOTYPES 1
#include "display/gpu.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The full-screen quad lives in this buffer and vertex array; the layout
// program leaves it free.
static const int QUAD_BUFFER = 1;

//----------------------------------------------------------------------------
// Back-end switch
//
// Operations that take no state (textures, viewport, scissor) follow the
// last set-up: GL after gpu_init, nothing after gpu_initHeadless or
// gpu_free.  Texture names handed out without GL only count up, so that
// callers can keep treating 0 as "none".

static bool glLive = false;
static uint32_t headlessTextureNames = 0;

//----------------------------------------------------------------------------
// Shaders

static const char* const colormapVertex =
    "#version 330\n"
    "uniform mat4 transform;\n"
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 1) in vec4 uv;\n"
    "out vec4 texCoord;\n"
    "void main() {\n"
    "    texCoord = uv;\n"
    "    gl_Position = transform * vec4(position, 1.0);\n"
    "}\n";

// Only the first two of the four uv floats are used here. The tint multiplies the sampled colour,
// so white leaves the texture as it is.
static const char* const colormapFragment =
    "#version 330\n"
    "uniform sampler2D cmap;\n"
    "uniform vec4 tint;\n"
    "in vec4 texCoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = tint * texture(cmap, texCoord.st);\n"
    "}\n";

// Reads the position alone, so it can draw from the same vertex arrays as the textured programs;
// the uv attribute is simply not used.
static const char* const solidVertex =
    "#version 330\n"
    "uniform mat4 transform;\n"
    "layout(location = 0) in vec3 position;\n"
    "void main() {\n"
    "    gl_Position = transform * vec4(position, 1.0);\n"
    "}\n";

static const char* const solidFragment =
    "#version 330\n"
    "uniform vec4 color;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = color;\n"
    "}\n";

// Writes a shader or program info log to standard error, or what failed
// when the log is empty.
static void printLog(GLuint object, bool program, const char* call)
{
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the closing null in the length, so a length of 1 is an empty log too.
    if (length <= 1) {
        std::fprintf(stderr, "%s failed\n", call);
        return;
    }
    char* log = static_cast<char*>(std::malloc(size_t(length)));
    if (!log) {
        std::fprintf(stderr, "%s failed\n", call);
        return;
    }
    if (program)
        glGetProgramInfoLog(object, length, nullptr, log);
    else
        glGetShaderInfoLog(object, length, nullptr, log);
    std::fprintf(stderr, "%s\n", log);
    std::free(log);
}

// Builds a program from vertexCount source strings of the vertex stage
// followed by fragmentCount of the fragment stage.  0 on success, 1 the
// vertex stage failed, 2 the fragment stage, 3 linking; the program is
// created in any case and deleted by the caller on failure.
static int compileShaderParts(GLuint program, const char* const* strings, int vertexCount,
                              int fragmentCount)
{
    GLuint vs = glCreateShader(GL_VERTEX_SHADER);
    GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
    GLint ok = 0;
    int result = 0;

    // The null length array tells GL that each string ends at its null byte, so every part must be
    // terminated.
    glShaderSource(vs, vertexCount, strings, nullptr);
    glCompileShader(vs);
    glGetShaderiv(vs, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        printLog(vs, false, "glCompileShader");
        result = 1;
        // Failures leave through the common exit so that both shader objects are deleted whichever
        // stage failed.
        goto done;
    }
    glShaderSource(fs, fragmentCount, strings + vertexCount, nullptr);
    glCompileShader(fs);
    glGetShaderiv(fs, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        printLog(fs, false, "glCompileShader");
        result = 2;
        goto done;
    }
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        printLog(program, true, "glLinkProgram");
        result = 3;
    }
    // A shader that is still attached is only marked for deletion. Detaching first lets the
    // deletes below free it, while the program keeps its linked code.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
done:
    glDeleteShader(vs);
    glDeleteShader(fs);
    return result;
}

// Builds a program from a built-in vertex and fragment source; 0 when
// that fails.
static GLuint builtInProgram(const char* vertex, const char* fragment)
{
    const char* parts[2] = {vertex, fragment};
    GLuint program = glCreateProgram();
    if (compileShaderParts(program, parts, 1, 1) != 0) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Builds a program from a module shader file that holds both stages under
// the VERTEX and FRAGMENT defines; the first "SCALE 2" gets the scale's
// digit when scale is above 2 (0: no patch).  0 when the file is missing
// (code 4 in the log's terms) or does not build.
static GLuint compileSLFile(const GpuFiles* files, const char* name, int scale)
{
    // The loader hands over a malloc'd block that is freed here on every path after a successful
    // load.
    size_t size = 0;
    void* data = files && files->load ? files->load(files->user, name, &size) : nullptr;
    if (!data)
        return 0;
    char* text = static_cast<char*>(std::malloc(size + 1));
    if (!text) {
        std::free(data);
        return 0;
    }
    std::memcpy(text, data, size);
    // The loaded bytes carry no terminator of their own as far as this code assumes, hence the
    // extra byte; both the patch and GL read the text as a C string.
    text[size] = '\0';
    std::free(data);
    gpu_patchScale(text, scale);

    // GLSL requires #version ahead of any other code, so it leads each stage's prefix string. The
    // same patched text follows twice, and the define selects which half is compiled: parts 0 and
    // 1 form the vertex stage, 2 and 3 the fragment stage.
    const char* parts[4] = {"#version 330\n#define VERTEX\n", text,
                            "#version 330\n#define FRAGMENT\n", text};
    GLuint program = glCreateProgram();
    int code = compileShaderParts(program, parts, 2, 2);
    std::free(text);
    if (code != 0) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

//----------------------------------------------------------------------------
// Textures

static void setFilter(GLint filter)
{
    // Works on the texture bound at the moment. GL's default minifying filter expects mipmaps, and
    // as none are uploaded here, a texture left with that default would be incomplete and not
    // sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

// Fills texture (a new name when 0) from a PNG module file; the pixel size
// goes to size when given.  0 when the file is missing, is no readable PNG
// or is larger than the driver's texture limit.
static GLuint loadTexture(const GpuFiles* files, const char* name, GLuint texture, GLint filter,
                          float* size)
{
    size_t bytes = 0;
    void* data = files && files->load ? files->load(files->user, name, &bytes) : nullptr;
    if (!data)
        return 0;
    int w = 0, h = 0;
    uint8_t* pixels = gpu_decodePng(data, bytes, &w, &h);
    std::free(data);
    if (!pixels)
        return 0;
    // The size is checked before a name is generated, so a refused picture leaves no stray texture
    // behind and a texture passed in keeps its contents.
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    if (w > limit || h > limit) {
        std::free(pixels);
        return 0;
    }
    if (texture == 0)
        glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    setFilter(filter);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    std::free(pixels);
    // Written only on success; after a failure the caller's size holds whatever it held before.
    if (size) {
        size[0] = float(w);
        size[1] = float(h);
    }
    return texture;
}

// The size is checked before the back-end, so an empty picture gives 0 without GL as well. The
// counter is raised before it is returned, which makes the first headless name 1.
uint32_t gpu_makeTexture(int w, int h, const void* rgba)
{
    if (w <= 0 || h <= 0)
        return 0;
    if (!glLive)
        return ++headlessTextureNames;
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    if (w > limit || h > limit)
        return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    setFilter(GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return texture;
}

// Without GL there is nothing to release, and the made-up names must not reach the driver.
void gpu_freeTexture(uint32_t texture)
{
    if (glLive && texture != 0)
        glDeleteTextures(1, &texture);
}

void gpu_blitTexture(uint32_t texture, int x, int y, int w, int h, const void* rgba)
{
    if (!glLive || texture == 0 || w <= 0 || h <= 0)
        return;
    glBindTexture(GL_TEXTURE_2D, texture);
    // The size is read back from the driver because callers pass only the texture's name.
    GLint tw = 0, th = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
    // Clip to the texture: GL refuses an area that reaches outside it and
    // would then leave the whole texture unchanged.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min<long>(long(x) + w, tw), y1 = std::min<long>(long(y) + h, th);
    // The area lies wholly outside the texture, so nothing is left to copy.
    if (x0 >= x1 || y0 >= y1)
        return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The source keeps its full row width while only the visible part is sent. With x = -3, w = 10
    // and a texture 64 wide, x0 is 0 and x1 is 7: three pixels of each row are skipped and seven
    // copied.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, x0 - x);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, y0 - y);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // These settings are global to the context, and the other uploads here expect tightly packed
    // rows, so they go back to 0.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

uint32_t gpu_screenTexture(const GpuState* gpu)
{
    // 0 on a headless state, whose texture names stay cleared.
    return gpu->textures[GPU_TEX_SCREEN];
}

//----------------------------------------------------------------------------
// Set-up and release

static void emptyTexture(GLuint texture, GLint internal, int w, int h, GLint filter)
{
    // The texture stays bound afterwards, which gpu_init relies on when it sets the wrap mode. The
    // null pixels reserve storage with undefined contents.
    glBindTexture(GL_TEXTURE_2D, texture);
    setFilter(filter);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

// The filter program of a scale of 2 or more, with its uniforms set; null
// on success, else the name of what failed.
static const char* initScaler(GpuState* gpu, const GpuFiles* files, int w, int h, int scale,
                              int filter)
{
    static const char* const lutNames[] = {"hq2x.png", "hq3x.png", "hq4x.png"};
    const char* program = nullptr;
    int divisor = scale;
    switch (filter) {
    case GPU_FILTER_HQX: {
        // The lookup pictures exist for 2 to 4, so larger scales use the 4 form: scale 6 gives n =
        // 4, table entry 2 and a divisor of 4. The lower end holds because gpu_init calls this
        // only from scale 2 up.
        const int n = std::min(scale, 4);
        divisor = n;
        gpu->lutTexture = loadTexture(files, lutNames[n - 2], 0, GL_NEAREST, nullptr);
        if (!gpu->lutTexture)
            return lutNames[n - 2];
        gpu->scalerProgram = compileSLFile(files, "hq2x.glsl", n);
        program = "hq2x.glsl";
        break;
    }
    case GPU_FILTER_XBR:
        gpu->scalerProgram = compileSLFile(files, "xbr-lv2.glsl", scale);
        program = "xbr-lv2.glsl";
        break;
    case GPU_FILTER_XBRZ:
        gpu->scalerProgram = compileSLFile(files, "xbrz-freescale.glsl", scale);
        program = "xbrz-freescale.glsl";
        break;
    default:
        // scalerProgram stays 0, which makes gpu_drawTextureScaled use the plain colormap program.
        return nullptr;     // point: drawn unfiltered
    }
    if (!gpu->scalerProgram)
        return program;

    const GLuint p = gpu->scalerProgram;
    // The uniform calls below act on the program in use, so this has to come before them.
    glUseProgram(p);
    float identity[16];
    m4_identity(identity);
    gpu->scalerMVPMatrix = glGetUniformLocation(p, "MVPMatrix");
    gpu->scalerTextureSize = glGetUniformLocation(p, "TextureSize");
    if (filter == GPU_FILTER_HQX) {
        glUniformMatrix4fv(gpu->scalerMVPMatrix, 1, GL_FALSE, identity);
        // Unit 4 must match the unit gpu_drawTextureScaled binds the lookup texture to.
        glUniform1i(glGetUniformLocation(p, "LUT"), 4);
    } else {
        // GL ignores a uniform call with location -1, so the field is harmless to use for the
        // filters that are not given a matrix.
        gpu->scalerMVPMatrix = -1;
    }
    if (filter == GPU_FILTER_XBRZ)
        glUniform2f(glGetUniformLocation(p, "OutputSize"), float(w), float(h));
    // The size before scaling, by whole-number division: a width of 960 at scale 3 gives 320.
    glUniform2f(gpu->scalerTextureSize, float(w / divisor), float(h / divisor));
    glUniform1i(glGetUniformLocation(p, "Texture"), 0);
    return nullptr;
}

// The built-in programs and the GUI program, with their uniforms set.
static const char* initPrograms(GpuState* gpu, const GpuFiles* files, int w, int h)
{
    // Used for the transforms of both built-in programs, so until a caller changes them positions
    // are taken directly in GL's -1 to 1 range.
    float identity[16];
    m4_identity(identity);

    gpu->colormapProgram = builtInProgram(colormapVertex, colormapFragment);
    if (!gpu->colormapProgram)
        return "colormap shader";
    glUseProgram(gpu->colormapProgram);
    gpu->colormapTransform = glGetUniformLocation(gpu->colormapProgram, "transform");
    gpu->colormapTint = glGetUniformLocation(gpu->colormapProgram, "tint");
    glUniformMatrix4fv(gpu->colormapTransform, 1, GL_FALSE, identity);
    glUniform1i(glGetUniformLocation(gpu->colormapProgram, "cmap"), 0);
    glUniform4f(gpu->colormapTint, 1, 1, 1, 1);

    gpu->solidProgram = builtInProgram(solidVertex, solidFragment);
    if (!gpu->solidProgram)
        return "solid shader";
    glUseProgram(gpu->solidProgram);
    gpu->solidTransform = glGetUniformLocation(gpu->solidProgram, "transform");
    gpu->solidColor = glGetUniformLocation(gpu->solidProgram, "color");
    glUniformMatrix4fv(gpu->solidTransform, 1, GL_FALSE, identity);
    glUniform4f(gpu->solidColor, 1, 1, 1, 1);

    gpu->guiProgram = compileSLFile(files, "msdf.glsl", 0);
    if (!gpu->guiProgram)
        return "msdf.glsl";
    const GLuint p = gpu->guiProgram;
    glUseProgram(p);
    // A column-major matrix that maps pixels to GL's range with the origin at the bottom left. For
    // w = 960, x = 0 becomes -1, x = 480 becomes 0 and x = 960 becomes 1. It is fixed to the w and
    // h given at set-up.
    float ortho[16] = {};
    ortho[0] = 2.0f / float(w);
    ortho[5] = 2.0f / float(h);
    ortho[10] = -1.0f;
    ortho[12] = -1.0f;
    ortho[13] = -1.0f;
    ortho[15] = 1.0f;
    gpu->guiTransform = glGetUniformLocation(p, "transform");
    gpu->guiOrigin = glGetUniformLocation(p, "origin");
    gpu->guiWidgetFx = glGetUniformLocation(p, "widgetFx");
    gpu->guiFgColor = glGetUniformLocation(p, "fgColor");
    glUniformMatrix4fv(gpu->guiTransform, 1, GL_FALSE, ortho);
    glUniform3f(gpu->guiOrigin, 0, 0, 0);
    // Units 0 and 1 must match gpu_enableGui, which binds the GUI picture to 0 and the font to 1.
    glUniform1i(glGetUniformLocation(p, "cmap"), 0);
    glUniform1i(glGetUniformLocation(p, "msdf"), 1);
    glUniform4f(gpu->guiFgColor, 1, 1, 1, 1);
    // -999 in the first component is the value gpu_enableGui also sends when no widget is picked
    // out.
    glUniform3f(gpu->guiWidgetFx, -999, 0, 0);
    return nullptr;
}

// The vertex array and its buffer must be bound before the call, because GL records the pointers
// in the one and takes the data from the other.
static void pointAttributes(const GpuLayout& layout)
{
    size_t offset = 0;
    for (int a = 0; a < layout.attrCount; ++a) {
        glEnableVertexAttribArray(GLuint(a));
        glVertexAttribPointer(GLuint(a), layout.attrFloats[a], GL_FLOAT, GL_FALSE,
                              layout.vertexBytes, reinterpret_cast<const void*>(offset));
        // Attributes lie one behind the other within a vertex: one that follows a three-float
        // attribute starts at byte 12.
        offset += layout.attrFloats[a] * sizeof(float);
    }
}

// The full-screen quad: positions -1..1 at z 0, the texture's first row at
// the top of the view.
static const float quadAttr[6 * GPU_VERTEX_FLOATS] = {
    -1, -1, 0, 0, 1, 0, 0,
     1, -1, 0, 1, 1, 0, 0,
     1,  1, 0, 1, 0, 0, 0,
     1,  1, 0, 1, 0, 0, 0,
    -1,  1, 0, 0, 0, 0, 0,
    -1, -1, 0, 0, 1, 0, 0,
};

static void initBuffers(GpuState* gpu, const GpuLayout& layout)
{
    glGenBuffers(GPU_BUFFER_COUNT, gpu->buffers);
    glGenVertexArrays(GPU_BUFFER_COUNT, gpu->vertexArrays);
    // Buffers the layout gives no size get names but no storage or attributes here. The quad's
    // buffer is set up separately after the loop, and its contents would replace those of any list
    // that shared it.
    for (int b = 0; b < GPU_BUFFER_COUNT; ++b) {
        if (layout.bufferBytes[b] == 0)
            continue;
        glBindVertexArray(gpu->vertexArrays[b]);
        glBindBuffer(GL_ARRAY_BUFFER, gpu->buffers[b]);
        glBufferData(GL_ARRAY_BUFFER, layout.bufferBytes[b], nullptr,
                     layout.bufferStatic[b] ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
        pointAttributes(layout);
    }
    glBindVertexArray(gpu->vertexArrays[QUAD_BUFFER]);
    glBindBuffer(GL_ARRAY_BUFFER, gpu->buffers[QUAD_BUFFER]);
    glBufferData(GL_ARRAY_BUFFER, sizeof quadAttr, quadAttr, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Each quad vertex is 7 floats or 28 bytes: three for the position, then four for the uv
    // starting at byte 12. The attribute numbers are the locations the built-in shaders declare.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 28, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<const void*>(12));
    // Unbound so that later attribute calls cannot change the quad's array by accident.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

static GpuLayout standardLayout()
{
    GpuLayout layout;
    bool ok = gpu_layoutLists(gpu_vertexArrayDef, &layout);
    (void)ok;   // the built-in program always fits
    return layout;
}

// Returns null on success, else the name of what failed. A GL context must be current. After a
// failure the state is partly filled, and gpu_free can still release it, since names not yet made
// are 0 and GL ignores deleting 0.
const char* gpu_init(GpuState* gpu, int w, int h, int scale, int filter, const GpuFiles* files)
{
    // Clears without releasing, so a state already set up must go through gpu_free first.
    std::memset(gpu, 0, sizeof *gpu);
    // Set before anything can fail, because gpu_free does nothing for a GL state while this is
    // false.
    glLive = true;
    glGenTextures(GPU_TEXTURE_COUNT, gpu->textures);
    emptyTexture(gpu->textures[GPU_TEX_SCREEN], GL_RGB, GPU_SCREEN_W, GPU_SCREEN_H, GL_NEAREST);
    // Filters read neighbours past the image's edges: repeat the border
    // rather than wrap to the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const uint8_t white[2 * 2 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, gpu->textures[GPU_TEX_WHITE]);
    setFilter(GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    emptyTexture(gpu->textures[GPU_TEX_RESERVED5], GL_RGBA8, 512, 512, GL_LINEAR);

    // The names were generated above, so these loads fill existing textures instead of making new
    // ones.
    if (!loadTexture(files, "cfont.png", gpu->textures[GPU_TEX_FONT], GL_LINEAR, nullptr))
        return "cfont.png";
    float guiSize[2];
    if (!loadTexture(files, "gui.png", gpu->textures[GPU_TEX_GUI], GL_LINEAR, guiSize))
        return "gui.png";
    gpu->guiTexW = guiSize[0];
    gpu->guiTexH = guiSize[1];

    // Drawing is flat and in call order: later triangles cover earlier ones, and their winding
    // does not matter.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, w, h);

    // At scale 1 no filter is built whatever was asked for, and the picture is drawn plainly.
    if (scale >= 2) {
        if (const char* failed = initScaler(gpu, files, w, h, scale, filter))
            return failed;
    }
    if (const char* failed = initPrograms(gpu, files, w, h))
        return failed;

    // The headless set-up uses the same layout, so list numbers and capacities agree in both
    // modes.
    const GpuLayout layout = standardLayout();
    for (int i = 0; i < layout.listCount; ++i)
        gpu->lists[i] = layout.lists[i];
    initBuffers(gpu, layout);
    glUseProgram(0);
    return nullptr;
}

// Lists are written to zeroed memory in place of GL buffers, so code that builds triangles runs
// unchanged. When an allocation fails its pointer stays null, and gpu_beginTris then returns null
// as it does for a failed map.
void gpu_initHeadless(GpuState* gpu)
{
    std::memset(gpu, 0, sizeof *gpu);
    glLive = false;
    gpu->headless = true;
    // The size of our own "gui.png", so that colour-table coordinates come
    // out as they would with the picture loaded.
    gpu->guiTexW = 256.0f;
    gpu->guiTexH = 256.0f;
    const GpuLayout layout = standardLayout();
    for (int i = 0; i < layout.listCount; ++i)
        gpu->lists[i] = layout.lists[i];
    for (int b = 0; b < GPU_BUFFER_COUNT; ++b)
        if (layout.bufferBytes[b] > 0)
            gpu->memBuffers[b] = static_cast<float*>(std::calloc(size_t(layout.bufferBytes[b]), 1));
}

void gpu_free(GpuState* gpu)
{
    // A headless state owns only its memory buffers. Clearing the pointers and the flag keeps a
    // second call from freeing them again.
    if (gpu->headless) {
        for (float*& b : gpu->memBuffers) {
            std::free(b);
            b = nullptr;
        }
        gpu->headless = false;
        return;
    }
    if (!glLive)
        return;
    if (gpu->mapped) {
        // A list left mapped cannot be deleted cleanly by every driver.
        glUnmapBuffer(GL_ARRAY_BUFFER);
        gpu->mapped = nullptr;
    }
    if (gpu->scalerProgram)
        glDeleteProgram(gpu->scalerProgram);
    if (gpu->lutTexture)
        glDeleteTextures(1, &gpu->lutTexture);
    // After a failed set-up some of these names are 0, which GL skips; the same holds for the
    // programs below.
    glDeleteVertexArrays(GPU_BUFFER_COUNT, gpu->vertexArrays);
    glDeleteBuffers(GPU_BUFFER_COUNT, gpu->buffers);
    glDeleteProgram(gpu->colormapProgram);
    glDeleteProgram(gpu->solidProgram);
    glDeleteProgram(gpu->guiProgram);
    glDeleteTextures(GPU_TEXTURE_COUNT, gpu->textures);
    std::memset(gpu, 0, sizeof *gpu);
    glLive = false;
}

//----------------------------------------------------------------------------
// Frame drawing

void gpu_viewport(int x, int y, int w, int h)
{
    // GL refuses a negative size and would keep the old viewport, so it is raised to 0.
    if (glLive)
        glViewport(x, y, std::max(w, 0), std::max(h, 0));
}

// Draws with whatever program, textures and blending are in force, so the caller sets those first.
// The quad fills the current viewport.
static void drawQuad(GpuState* gpu)
{
    glBindVertexArray(gpu->vertexArrays[QUAD_BUFFER]);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

void gpu_drawTextureScaled(GpuState* gpu, uint32_t texture)
{
    if (gpu->headless)
        return;
    // The picture goes to unit 0, where both the filter programs and the colormap program have
    // their sampler set.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (gpu->scalerProgram) {
        glUseProgram(gpu->scalerProgram);
        if (gpu->lutTexture) {
            glActiveTexture(GL_TEXTURE4);
            glBindTexture(GL_TEXTURE_2D, gpu->lutTexture);
            // Back to unit 0, since functions such as gpu_blitTexture bind to whichever unit is
            // active.
            glActiveTexture(GL_TEXTURE0);
        }
    } else {
        float identity[16];
        m4_identity(identity);
        glUseProgram(gpu->colormapProgram);
        // Set on every draw because the uniform keeps its last value, and another transform would
        // move the quad off the view.
        glUniformMatrix4fv(gpu->colormapTransform, 1, GL_FALSE, identity);
    }
    // The picture replaces what is there, whatever its alpha. Blending stays off until a later
    // call enables it.
    glDisable(GL_BLEND);
    drawQuad(gpu);
}

void gpu_clear(GpuState* gpu, const float rgba[4])
{
    if (gpu->headless)
        return;
    // The clear ignores the viewport but keeps to the scissor box, so an active gpu_setScissor
    // limits it.
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

void gpu_invertColors(GpuState* gpu)
{
    if (gpu->headless)
        return;
    glUseProgram(gpu->solidProgram);
    glEnable(GL_BLEND);
    // The result is source x (1 - destination) + 0. With the solid colour white, as set-up leaves
    // it, 0.25 becomes 0.75; any other colour would scale the inverse. This blend function stays
    // in force afterwards, which is why gpu_enableGui sets its own.
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    drawQuad(gpu);
}

void gpu_setScissor(const int* rect)
{
    if (!glLive)
        return;
    // Null lifts the limit. Otherwise rect is x, y, width and height in window pixels, counted
    // from the bottom left as GL does.
    if (!rect) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // A negative size would be refused and leave the old box in force.
    glScissor(rect[0], rect[1], std::max(rect[2], 0), std::max(rect[3], 0));
}

//----------------------------------------------------------------------------
// Draw lists

float* gpu_beginTris(GpuState* gpu, int list)
{
    // Starts rewriting a list and returns where to write, or null when mapping failed. Finish with
    // gpu_endTris before beginning another list, as the state remembers a single mapped pointer.
    DrawList& l = gpu->lists[list];
    // The two buffers of such a list are an even number and the odd one after it, for example 2
    // and 3. Swapping at the start leaves the one last drawn untouched while the driver may still
    // be reading it.
    if (l.doubleBuffered)
        l.buffer ^= 1;
    if (gpu->headless) {
        gpu->mapped = gpu->memBuffers[l.buffer];
        return gpu->mapped;
    }
    glBindBuffer(GL_ARRAY_BUFFER, gpu->buffers[l.buffer]);
    // The list is rewritten from its start, so the old contents can go.
    void* p = glMapBufferRange(GL_ARRAY_BUFFER, 0, l.capacity,
                               GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    gpu->mapped = static_cast<float*>(p);
    return gpu->mapped;
}

void gpu_endTris(GpuState* gpu, int list, float* end)
{
    DrawList& l = gpu->lists[list];
    // The begin gave nothing to write to, so the list is made empty rather than drawn with the old
    // count over other contents.
    if (!gpu->mapped) {
        l.used = 0;
        return;
    }
    if (!gpu->headless) {
        // Bound again because other buffers may have been bound since gpu_beginTris, and the unmap
        // acts on the bound one.
        glBindBuffer(GL_ARRAY_BUFFER, gpu->buffers[l.buffer]);
        if (!glUnmapBuffer(GL_ARRAY_BUFFER))
            end = gpu->mapped;  // the store was lost while mapped: draw nothing
    }
    // The length is in floats, from the start to one past the last float written: six vertices of
    // seven floats give 42. A null end empties the list.
    l.used = end ? int32_t(end - gpu->mapped) : 0;
    gpu->mapped = nullptr;
}

void gpu_clearTris(GpuState* gpu, int list)
{
    // Only the length is reset; the buffer keeps its contents and gpu_drawTris then draws nothing.
    gpu->lists[list].used = 0;
}

// Takes its range in floats and leaves the choice of program and textures to the caller.
static void drawBuffer(GpuState* gpu, const DrawList& l, int32_t startFloat, int32_t floats)
{
    if (gpu->headless || floats <= 0)
        return;
    glBindVertexArray(gpu->vertexArrays[l.buffer]);
    // GL counts in vertices: with seven floats each, a start of 84 and a length of 42 become first
    // vertex 12 and count 6. The start must be a multiple of the vertex size, as the division
    // drops the rest.
    glDrawArrays(GL_TRIANGLES, startFloat / l.floatsPerVertex, floats / l.floatsPerVertex);
    glBindVertexArray(0);
}

void gpu_drawTris(GpuState* gpu, int list)
{
    const DrawList& l = gpu->lists[list];
    // Uses the length stored by gpu_endTris. gpu_updateWorkBuffer does not set it, so lists filled
    // that way are drawn through gpu_drawTrisRegion.
    drawBuffer(gpu, l, 0, l.used);
}

void gpu_enableGui(GpuState* gpu, int widgetId, int pressed)
{
    if (gpu->headless)
        return;
    glUseProgram(gpu->guiProgram);
    // Widget numbers are sent as -1 minus the number, so 0 becomes -1 and 3 becomes -4, which
    // keeps widget 0 apart from a plain zero. Any negative number means no widget.
    glUniform3f(gpu->guiWidgetFx, widgetId >= 0 ? float(-1 - widgetId) : -999.0f, float(pressed),
                0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu->textures[GPU_TEX_GUI]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, gpu->textures[GPU_TEX_FONT]);
    // Leaves unit 0 active for later texture calls.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void gpu_drawGui(GpuState* gpu, int list, int widgetId, int pressed)
{
    // Selects the program, textures and blending that the draw itself does not touch.
    gpu_enableGui(gpu, widgetId, pressed);
    gpu_drawTris(gpu, list);
}

void gpu_guiClutUV(const GpuState* gpu, float uv[4], int index)
{
    // Both corners get the same point, so a whole shape takes one colour from the picture's first
    // row. The half aims at the middle of the texel: index 3 in a picture 256 wide gives 3.5 /
    // 256, clear of its neighbours under linear filtering.
    uv[0] = uv[2] = (float(index) + 0.5f) / gpu->guiTexW;
    uv[1] = uv[3] = 0.5f / gpu->guiTexH;
}

void gpu_guiSetOrigin(GpuState* gpu, float x, float y)
{
    // The GUI program must be in use, so call gpu_enableGui first. The origin keeps its value
    // until the next call and so shifts every later GUI draw.
    if (!gpu->headless)
        glUniform3f(gpu->guiOrigin, x, y, 0.0f);
}

//----------------------------------------------------------------------------
// Work-buffer upload

void gpu_updateWorkBuffer(GpuState* gpu, int list, WorkBuffer* buf)
{
    // The span is counted in floats from the start of the work buffer, and the list's buffer uses
    // the same positions.
    int32_t start = 0, end = 0;
    if (!gpu_workBufferSpan(buf, &start, &end))
        return;
    const DrawList& l = gpu->lists[list];
    // Never past the list: a work buffer larger than its list loses its tail.
    end = std::min<int32_t>(end, l.capacity / int32_t(sizeof(float)));
    if (end > start) {
        // The address of the span's first float, not of the buffer's; the copy below subtracts
        // start for that reason.
        float* dst;
        if (gpu->headless) {
            dst = gpu->memBuffers[l.buffer] + start;
        } else {
            glBindBuffer(GL_ARRAY_BUFFER, gpu->buffers[l.buffer]);
            // Unlike gpu_beginTris this does not discard the old contents, because clean regions
            // within the span are not copied and must keep what they hold.
            dst = static_cast<float*>(glMapBufferRange(
                GL_ARRAY_BUFFER, GLintptr(start) * 4, GLsizeiptr(end - start) * 4, GL_MAP_WRITE_BIT));
        }
        if (dst) {
            for (int i = 0; i < buf->regionCount; ++i) {
                const WorkRegion& r = buf->regions[i];
                // Bit i of dirty stands for region i.
                if (!(buf->dirty & (1u << i)))
                    continue;
                // Cut at the list's end: a region starting at 150 with 40 floats used and an end
                // of 170 copies 20. It turns negative for a region wholly past the end, which the
                // test below skips.
                const int32_t n = std::min(r.used, end - r.start);
                if (n > 0)
                    std::memcpy(dst + (r.start - start), buf->data + r.start, size_t(n) * 4);
            }
            if (!gpu->headless)
                glUnmapBuffer(GL_ARRAY_BUFFER);
        }
    }
    buf->dirty = 0;
}

void gpu_drawTrisRegion(GpuState* gpu, int list, const WorkRegion* region)
{
    // Draws only the used part of the region, so unused room behind it does not show.
    drawBuffer(gpu, gpu->lists[list], region->start, region->used);
}
