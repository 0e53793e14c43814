#version 300 es
precision mediump float;
uniform mat4 M;
uniform vec4 Fade;
uniform sampler2D Tex;
const float Scale = 2.0;
uniform vec4 Extra;
layout (location=0) in vec4 input_p;
layout (location=1) in uint input_rgba_c;
layout (location=2) in vec4 input_c2;
layout (location=3) in vec2 input_t0;
layout (location=4) in vec2 input_t1;
out vec4 vertex_pos;
out vec2 vertex_t;
out vec4 vertex_c;
vec4 Brighten(vec4 x)
{
return x * Scale;
}
void main()
{
vec4 input_c=vec4(float(((input_rgba_c)&0x000000FFu))/255.0f,float(((input_rgba_c)&0x0000FF00u)>>8)/255.0f,float(((input_rgba_c)&0x00FF0000u)>>16)/255.0f,float(((input_rgba_c)&0xFF000000u)>>24)/255.0f);
vertex_pos = (input_p* M);
vertex_t = input_t0 + input_t1;
vertex_c = input_c2 * Fade * Scale + Extra;
gl_Position=vertex_pos;
}
