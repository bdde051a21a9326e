#define SCALE 2
// xBRZ filter at any output size.  Every corner of a source pixel is
// judged on the 4x4 pixels around it: when colours change less along one
// diagonal of the corner's 2x2 block than along the other, an edge runs
// across the corner and the pixel on the corner's side blends toward its
// neighbour beyond the edge; a much smaller change along one diagonal makes
// the edge dominant.  The output pixel, lying in one corner of its source
// pixel, takes the blend of that corner, shaped by a line: at 45 degrees,
// shallow or steep when the edge runs on past the neighbours, or a small
// corner only where a line would eat into a lone pixel or an L shape.
//
// In the frame mirrored so that the corner points down and to the right,
// the source pixel is e:
//
//          a  b  c
//          d  e  f  f4
//          g  h  i  i4
//             h5 i5

#ifdef VERTEX
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 uv;
out vec2 texCoord;

void main()
{
    texCoord = uv.xy;
    gl_Position = vec4(position, 1.0);
}
#endif

#ifdef FRAGMENT
uniform sampler2D Texture;
uniform vec2 TextureSize;   // the source size comes from the texture itself
uniform vec2 OutputSize;
in vec2 texCoord;
out vec4 fragColor;

const vec3 yuvWeight = vec3(48.0, 7.0, 6.0);
const mat3 toYuv = mat3(0.299, -0.169, 0.500,
                        0.587, -0.331, -0.419,
                        0.114, 0.500, -0.081);
const float sameness = 0.03 * 48.0;
// How much smaller one diagonal's change must be to make its edge dominant.
const float dominance = 3.6;
// How much steeper a line's neighbours must differ to make it shallow or
// steep.
const float steepness = 2.2;

const int BLEND_NONE = 0;
const int BLEND_NORMAL = 1;
const int BLEND_DOMINANT = 2;

ivec2 size;
ivec2 centre;

vec3 at(ivec2 dir, int x, int y)
{
    return texelFetch(Texture, clamp(centre + ivec2(x, y) * dir, ivec2(0), size - 1), 0).rgb;
}

float df(vec3 a, vec3 b)
{
    return dot(abs(toYuv * (a - b)), yuvWeight);
}

bool eq(vec3 a, vec3 b)
{
    return df(a, b) < sameness;
}

// The blend of the centre pixel's corner in direction dir.
int cornerBlend(ivec2 dir)
{
    vec3 b = at(dir, 0, -1), c = at(dir, 1, -1);
    vec3 d = at(dir, -1, 0), e = at(dir, 0, 0), f = at(dir, 1, 0), f4 = at(dir, 2, 0);
    vec3 g = at(dir, -1, 1), h = at(dir, 0, 1), i = at(dir, 1, 1), i4 = at(dir, 2, 1);
    vec3 h5 = at(dir, 0, 2), i5 = at(dir, 1, 2);
    // A block of two flat halves has no edge across its corner.
    if ((eq(e, f) && eq(h, i)) || (eq(e, h) && eq(f, i)))
        return BLEND_NONE;
    float across = df(g, e) + df(e, c) + df(h5, i) + df(i, f4) + 4.0 * df(h, f);
    float along = df(d, h) + df(h, i5) + df(b, f) + df(f, i4) + 4.0 * df(e, i);
    if (across < along && !eq(e, f) && !eq(e, h))
        return dominance * across < along ? BLEND_DOMINANT : BLEND_NORMAL;
    return BLEND_NONE;
}

void main()
{
    size = textureSize(Texture, 0);
    vec2 pos = texCoord * vec2(size);
    centre = clamp(ivec2(floor(pos)), ivec2(0), size - 1);
    vec2 fr = fract(pos) - 0.5;
    ivec2 dir = ivec2(fr.x < 0.0 ? -1 : 1, fr.y < 0.0 ? -1 : 1);
    vec2 q = abs(fr);

    vec3 e = at(dir, 0, 0);
    int blend = cornerBlend(dir);
    if (blend == BLEND_NONE) {
        fragColor = vec4(e, 1.0);
        return;
    }
    vec3 b = at(dir, 0, -1), c = at(dir, 1, -1);
    vec3 d = at(dir, -1, 0), f = at(dir, 1, 0);
    vec3 g = at(dir, -1, 1), h = at(dir, 0, 1), i = at(dir, 1, 1);

    bool line = true;
    if (blend < BLEND_DOMINANT) {
        // A second blend at a neighbouring corner of e: a lone pixel.
        if (cornerBlend(dir * ivec2(1, -1)) != BLEND_NONE && !eq(e, g))
            line = false;
        if (cornerBlend(dir * ivec2(-1, 1)) != BLEND_NONE && !eq(e, c))
            line = false;
        // An L shape keeps its corner.
        if (!eq(e, i) && eq(g, h) && eq(h, i) && eq(i, f) && eq(f, c))
            line = false;
    }

    float scale = OutputSize.x > 0.0 ? OutputSize.x / float(size.x) : float(SCALE);
    float width = 0.5 / max(scale, 1.0);
    float cover;
    if (line) {
        float fg = df(f, g), hc = df(h, c);
        bool shallow = steepness * fg <= hc && !eq(e, g) && !eq(d, g);
        bool steep = steepness * hc <= fg && !eq(e, c) && !eq(b, c);
        cover = smoothstep(-width, width, q.x + q.y - 0.5);
        if (shallow)
            cover = max(cover, smoothstep(-width, width, 0.5 * q.x + q.y - 0.125));
        if (steep)
            cover = max(cover, smoothstep(-width, width, q.x + 0.5 * q.y - 0.125));
    } else {
        cover = 0.42 * smoothstep(-width, width, q.x + q.y - 0.5);
    }
    vec3 other = df(e, f) <= df(e, h) ? f : h;
    fragColor = vec4(mix(e, other, cover), 1.0);
}
#endif
