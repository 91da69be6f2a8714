#version 330 core
// The overlay's quads: clip-space positions through one matrix, colour and
// texture coordinate passed on.

layout(location = 0) in vec2 position;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 texcoord;

SLOT(0) layout(std140) uniform Transform
{
    mat4 mvp;
};

out vec4 v_color;
out vec2 v_texcoord;

void main()
{
    gl_Position = mvp * vec4(position, 0.0, 1.0);
    v_color = color;
    v_texcoord = texcoord;
}
