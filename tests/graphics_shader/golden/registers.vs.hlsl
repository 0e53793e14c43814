float4x4 M : register(c0);
float4 Fade : register(c4);
sampler Tex;
static const float Scale = 2.0;
float4 Extra : register(c5);
struct _VERTEX
{
float4 pos : POSITION;
float2 t : TEXCOORD0;
float4 c  : TEXCOORD1;
};
float4 Brighten(float4 x)
{
return x * Scale;
}
_VERTEX main(in float4 p : POSITION,in float4 c : COLOR0,in float4 c2 : COLOR1,in float2 t0 : TEXCOORD0,in float2 t1 : TEXCOORD1)
{
_VERTEX vertex;
vertex.pos = mul(p, M);
vertex.t = t0 + t1;
vertex.c = c2 * Fade * Scale + Extra;
return vertex;
}
