#version 300 es
precision mediump float;
uniform mat4 WV;
uniform mat4 P;
layout (location=0) in vec4 input_p;
layout (location=1) in uint input_rgba_c;
out vec4 vertex_pos;
out vec4 vertex_c;
void main()
{
vec4 input_c;
if (input_rgba_c==uint(0)) input_c=vec4(0,0,0,0);
else input_c=vec4(float(((input_rgba_c)&0x000000FFu))/255.0f,float(((input_rgba_c)&0x0000FF00u)>>8)/255.0f,float(((input_rgba_c)&0x00FF0000u)>>16)/255.0f,float(((input_rgba_c)&0xFF000000u)>>24)/255.0f);
vertex_pos = ((input_p* WV)* P);
vertex_c = input_c;
gl_Position=vertex_pos;
}
