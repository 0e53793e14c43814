#version 300 es
precision mediump float;
uniform mat4 Combo;
uniform vec4 Tint;
uniform float Now;
uniform sampler2D Base;
uniform sampler2D Detail;
const float w[3]=float[3](1.0,2.0,3.0);
in vec4 vertex_pos;
in vec4 vertex_c;
in vec2 vertex_t;
flat in int vertex_layer;
out vec4 pixel;
void main()
{
vec4 base = texture(Base, vertex_t);
vec4 detail = texture(Detail, vertex_t * w[1]);
pixel = mix(base, detail, fract(Now)) * vertex_c;
}
