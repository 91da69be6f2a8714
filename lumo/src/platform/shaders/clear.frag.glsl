#version 330 core
// VRAM fills: the colour as given, alpha (the mask bit) included.

in vec4 v_color;
layout(location = 0) out vec4 frag;

void main()
{
    frag = v_color;
}
