#version 330 core
// VRAM fills: a rectangle of VRAM pixels in one colour.

layout(location = 0) in ivec2 pos;
layout(location = 1) in vec4 color;

out vec4 v_color;

void main()
{
    gl_Position = vec4(float(pos.x) / 512.0 - 1.0, 1.0 - float(pos.y) / 256.0, 0.0, 1.0);
    v_color = color;
}
