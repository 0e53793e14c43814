#version 300 es
precision mediump float;
uniform int Flags;
in vec4 vertex_pos;
out vec4 pixel;
void main()
{
pixel = ((Flags & 1) != 0) ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
