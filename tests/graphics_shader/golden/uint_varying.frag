#version 300 es
precision mediump float;
in vec2 vertex_pos;
in uint vertex_c;
out vec4 pixel;
void main()
{
pixel = vec4(1.0, 1.0, 1.0, 1.0);
}
