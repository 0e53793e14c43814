#version 300 es
precision mediump float;
uniform vec4 Res;
layout (location=0) in float input_level;
in vec2 vertex_t;
in vec4 vertex_extra;
in vec2 vertex_t2;
out uvec4 pixel;
void main()
{
pixel = uvec4(vertex_t * Res.xy, 0, 1);
}
