#version 300 es
precision mediump float;
in vec2 vertex_pos;
out vec4 pixel;
void main()
{
pixel = vec4(vertex_pos, 0.0, 1.0);
}
