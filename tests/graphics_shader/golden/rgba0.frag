#version 300 es
precision mediump float;
uniform mat4 WV;
uniform mat4 P;
in vec4 vertex_pos;
in vec4 vertex_c;
out vec4 pixel;
void main()
{
if (vertex_c.a < 0.5) discard;
pixel = vertex_c;
}
