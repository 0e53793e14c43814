#version 300 es
precision mediump float;
uniform mat4 M;
uniform vec4 Fade;
uniform sampler2D Tex;
const float Scale = 2.0;
uniform vec4 Extra;
in vec4 vertex_pos;
in vec2 vertex_t;
in vec4 vertex_c;
out vec4 pixel;
vec4 Brighten(vec4 x)
{
return x * Scale;
}
void main()
{
pixel = texture(Tex, vertex_t) * vertex_c;
}
