// GUI program: text from the distance-field font picture, colour fills
// and button art from the GUI picture.
//
// Vertex stream (x, y, 0, u, v, p, q); positions are view pixels, moved by
// origin and mapped to clip space by transform.  p tells what the vertex
// draws:
//   p > 0   a glyph: p is the field's range in screen pixels at this size,
//           q the GUI colour-table index of its colour;
//   p = 0   a fill or picture from the GUI texture;
//   p < 0   a button, p = -1 - its area id: drawn pressed (darker, moved
//           by a texel) while widgetFx = (p, pressed != 0, 0).

#ifdef VERTEX
uniform mat4 transform;
uniform vec3 origin;
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 uv;
out vec4 texCoord;

void main()
{
    texCoord = uv;
    gl_Position = transform * vec4(position + origin, 1.0);
}
#endif

#ifdef FRAGMENT
uniform sampler2D cmap;     // gui.png
uniform sampler2D msdf;     // cfont.png
uniform vec3 widgetFx;
uniform vec4 fgColor;
in vec4 texCoord;
out vec4 fragColor;

float median(vec3 v)
{
    return max(min(v.r, v.g), min(max(v.r, v.g), v.b));
}

void main()
{
    float p = texCoord.p;
    if (p > 0.0) {
        float sd = median(texture(msdf, texCoord.st).rgb);
        float alpha = clamp((sd - 0.5) * p + 0.5, 0.0, 1.0);
        vec4 c = texelFetch(cmap, ivec2(int(texCoord.q), 0), 0) * fgColor;
        fragColor = vec4(c.rgb, c.a * alpha);
    } else if (p == 0.0) {
        fragColor = texture(cmap, texCoord.st) * fgColor;
    } else {
        vec2 st = texCoord.st;
        bool pressed = p == widgetFx.x && widgetFx.y != 0.0;
        if (pressed)
            st -= 1.0 / vec2(textureSize(cmap, 0));
        vec4 c = texture(cmap, st);
        fragColor = pressed ? vec4(c.rgb * 0.75, c.a) : c;
    }
}
#endif
