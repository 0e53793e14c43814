#version 300 es
precision mediump float;
uniform float Sat;
layout (location=0) in vec4 input_p;
void main()
{
gl_Position = input_p;
}
