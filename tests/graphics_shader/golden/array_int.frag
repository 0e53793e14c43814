#version 300 es
precision mediump float;
const float w[3]=float[3](1,2,3);
in vec4 vertex_pos;
out vec4 pixel;
void main()
{
pixel = vec4(w[2], 0.0, 0.0, 1.0);
}
