#version 330 core
// The overlay picture (premultiplied RGBA) times the vertex colour.

in vec4 v_color;
in vec2 v_texcoord;

SLOT(0) layout(std140) uniform ColorScale
{
    vec4 color_scale; // x scales red, green and blue
};

SLOT(0) uniform sampler2D u_texture;

layout(location = 0) out vec4 frag;

void main()
{
    vec4 texel = texture(u_texture, v_texcoord);
    frag = vec4(texel.rgb * color_scale.x, texel.a) * v_color;
}
