#define SCALE 2
// xBR level 2 filter.  For the corner of the source pixel E that the output
// pixel lies in, the neighbourhood is mirrored so that the corner points
// down and to the right:
//
//          A1 B1 C1
//       A0 A  B  C  C4
//       D0 D  E  F  F4
//       G0 G  H  I  I4
//          G5 H5 I5
//
// Colour changes summed along the two diagonals, the one through E and I
// weighted against the one through F and H, tell whether an edge runs
// across the corner.  When it does, the corner of E takes the colour of the
// nearer of F and H beyond a line: at 45 degrees, or at the shallow or
// steep slopes of level 2 when the edge continues two pixels that way.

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
in vec2 texCoord;
out vec4 fragColor;

const vec3 yuvWeight = vec3(48.0, 7.0, 6.0);
const mat3 toYuv = mat3(0.299, -0.169, 0.500,
                        0.587, -0.331, -0.419,
                        0.114, 0.500, -0.081);
// Colours closer than this count as equal.
const float sameness = 0.03;

ivec2 size;
ivec2 centre;
ivec2 dir;

vec3 at(int x, int y)
{
    return texelFetch(Texture, clamp(centre + ivec2(x, y) * dir, ivec2(0), size - 1), 0).rgb;
}

float df(vec3 a, vec3 b)
{
    return dot(abs(toYuv * (a - b)), yuvWeight);
}

bool eq(vec3 a, vec3 b)
{
    return df(a, b) < sameness * 48.0;
}

void main()
{
    size = textureSize(Texture, 0);
    vec2 pos = texCoord * vec2(size);
    centre = clamp(ivec2(floor(pos)), ivec2(0), size - 1);
    vec2 f = fract(pos) - 0.5;
    dir = ivec2(f.x < 0.0 ? -1 : 1, f.y < 0.0 ? -1 : 1);
    // The output pixel's place in the mirrored frame, corner at (0.5, 0.5).
    vec2 q = abs(f);

    vec3 B = at(0, -1), C = at(1, -1);
    vec3 D = at(-1, 0), E = at(0, 0), F = at(1, 0);
    vec3 G = at(-1, 1), H = at(0, 1), I = at(1, 1);
    vec3 F4 = at(2, 0), I4 = at(2, 1);
    vec3 H5 = at(0, 2), I5 = at(1, 2);

    float across = df(E, C) + df(E, G) + df(I, F4) + df(I, H5) + 4.0 * df(H, F);
    float along = df(H, D) + df(H, I5) + df(F, I4) + df(F, B) + 4.0 * df(E, I);

    vec3 colour = E;
    bool edge = across < along &&
                ((!eq(F, B) && !eq(H, D)) ||
                 (eq(E, I) && ((!eq(F, I4) && !eq(H, I5)) || eq(E, G) || eq(E, C))));
    if (edge) {
        bool shallow = 2.0 * df(F, G) <= df(H, C) && !eq(E, G) && !eq(D, G);
        bool steep = df(F, G) >= 2.0 * df(H, C) && !eq(E, C) && !eq(B, C);
        // Signed distances (in source pixels) past each line toward the
        // corner, smoothed over one output pixel.
        float width = 0.5 / float(SCALE);
        float cover = smoothstep(-width, width, q.x + q.y - 0.5);
        if (shallow)
            cover = max(cover, smoothstep(-width, width, 0.5 * q.x + q.y - 0.25));
        if (steep)
            cover = max(cover, smoothstep(-width, width, q.x + 0.5 * q.y - 0.25));
        vec3 other = df(E, F) <= df(E, H) ? F : H;
        colour = mix(E, other, cover);
    }
    fragColor = vec4(colour, 1.0);
}
#endif
