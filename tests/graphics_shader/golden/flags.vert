#version 300 es
precision mediump float;
uniform int Flags;
layout (location=0) in vec4 input_p;
out vec4 vertex_pos;
void main()
{
vertex_pos = input_p;
gl_Position=vertex_pos;
}
