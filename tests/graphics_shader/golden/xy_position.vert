#version 300 es
precision mediump float;
out vec2 vertex_pos;
void main()
{
vertex_pos = vec2(0.0, 0.0);
gl_Position=vertex_pos;
}
