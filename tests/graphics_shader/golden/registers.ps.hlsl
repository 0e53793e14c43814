float4x4 M : register(c0);
float4 Fade : register(c4);
sampler Tex;
static const float Scale = 2.0;
float4 Extra : register(c5);
float4 Brighten(float4 x)
{
return x * Scale;
}
float4 main(in float4 pos : POSITION,in float2 t : TEXCOORD0,in float4 c : TEXCOORD1): COLOR0
{
float4 pixel;
pixel = tex2D(Tex, t) * c;
return pixel;
}
