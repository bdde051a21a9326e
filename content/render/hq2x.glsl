#define SCALE 2
// HQX filter: each source pixel becomes SCALE x SCALE output pixels, blended
// with its neighbours by the rules of the look-up table on unit 4 (made by
// tools/mkhqxlut).  The pattern of neighbours that differ from the centre
// in YUV and whether the two edge neighbours of the output pixel's quadrant
// are alike pick a column; the output pixel's place in the source pixel
// picks the row.  The table's texel holds the weights of the centre, the
// horizontal, the vertical and the diagonal neighbour.

#ifdef VERTEX
uniform mat4 MVPMatrix;
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 uv;
out vec2 texCoord;

void main()
{
    texCoord = uv.xy;
    gl_Position = MVPMatrix * vec4(position, 1.0);
}
#endif

#ifdef FRAGMENT
uniform sampler2D Texture;
uniform sampler2D LUT;
uniform vec2 TextureSize;   // the source size comes from the texture itself
in vec2 texCoord;
out vec4 fragColor;

// Differences beyond these (of 255) in Y, U and V make two colours differ.
const vec3 threshold = vec3(48.0, 7.0, 6.0) / 255.0;
const mat3 toYuv = mat3(0.299, -0.169, 0.500,
                        0.587, -0.331, -0.419,
                        0.114, 0.500, -0.081);

ivec2 size;

vec3 source(ivec2 p)
{
    return texelFetch(Texture, clamp(p, ivec2(0), size - 1), 0).rgb;
}

bool differ(vec3 a, vec3 b)
{
    vec3 d = abs(toYuv * (a - b));
    return any(greaterThan(d, threshold));
}

void main()
{
    size = textureSize(Texture, 0);
    vec2 pos = texCoord * vec2(size);
    ivec2 p = clamp(ivec2(floor(pos)), ivec2(0), size - 1);
    ivec2 s = clamp(ivec2(floor(fract(pos) * float(SCALE))), ivec2(0), ivec2(SCALE - 1));

    vec3 c = source(p);
    int pattern = 0;
    int bit = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0)
                continue;
            if (differ(source(p + ivec2(dx, dy)), c))
                pattern |= 1 << bit;
            ++bit;
        }
    }

    // The quadrant of the output pixel: -1, 0 (middle of an odd scale), 1.
    ivec2 side = ivec2(sign(vec2(2 * s + 1 - SCALE)));
    vec3 h = source(p + ivec2(side.x, 0));
    vec3 v = source(p + ivec2(0, side.y));
    vec3 d = source(p + side);
    if (!differ(h, v))
        pattern += 256;

    vec4 w = texelFetch(LUT, ivec2(pattern, s.y * SCALE + s.x), 0);
    fragColor = vec4(w.r * c + w.g * h + w.b * v + w.a * d, 1.0);
}
#endif
