float4x4 Combo : register(c0);
float4 Tint : register(c4);
float Now : register(c5);
sampler Base;
sampler Detail;
static const float w[3]={1.0,2.0,3.0};
struct _VERTEX
{
float4 pos : POSITION;
float4 c  : TEXCOORD0;
float2 t : TEXCOORD0;
int layer  : TEXCOORD1;
};
_VERTEX main(in float4 p : POSITION,in float4 c : COLOR0,in float2 t : TEXCOORD0)
{
_VERTEX vertex;
vertex.pos = mul(p, Combo);
vertex.c = c * Tint;
vertex.t = t;
vertex.layer = 1;
return vertex;
}
