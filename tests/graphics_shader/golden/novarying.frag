#version 300 es
precision mediump float;
uniform float Sat;
out vec4 pixel;
void main()
{
pixel = vec4(Sat, 0.0, 0.0, 1.0);
}
