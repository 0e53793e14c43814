#version 300 es
precision mediump float;
out vec2 vertex_pos;
out uint vertex_c;
void main()
{
vertex_pos = vec2(0.0, 0.0);
vertex_c = 0u;
gl_Position=vertex_pos;
}
