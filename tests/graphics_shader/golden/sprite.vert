#version 300 es
precision mediump float;
uniform mat4 Combo;
uniform vec4 Tint;
uniform float Now;
uniform sampler2D Base;
uniform sampler2D Detail;
const float w[3]=float[3](1.0,2.0,3.0);
layout (location=0) in vec4 input_p;
layout (location=1) in uint input_rgba_c;
layout (location=2) in vec2 input_t;
out vec4 vertex_pos;
out vec4 vertex_c;
out vec2 vertex_t;
flat out int vertex_layer;
void main()
{
vec4 input_c=vec4(float(((input_rgba_c)&0x000000FFu))/255.0f,float(((input_rgba_c)&0x0000FF00u)>>8)/255.0f,float(((input_rgba_c)&0x00FF0000u)>>16)/255.0f,float(((input_rgba_c)&0xFF000000u)>>24)/255.0f);
vertex_pos = (input_p* Combo);
vertex_c = input_c * Tint;
vertex_t = input_t;
vertex_layer = 1;
gl_Position=vertex_pos;
}
