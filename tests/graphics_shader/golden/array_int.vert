#version 300 es
precision mediump float;
const float w[3]=float[3](1,2,3);
out vec4 vertex_pos;
void main()
{
vertex_pos = vec4(w[0], w[1], w[2], 1.0);
gl_Position=vertex_pos;
}
