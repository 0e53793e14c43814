float4x4 Combo : register(c0);
float4 Tint : register(c4);
float Now : register(c5);
sampler Base;
sampler Detail;
static const float w[3]={1.0,2.0,3.0};
float4 main(in float4 pos : POSITION,in float4 c : TEXCOORD0,in float2 t : TEXCOORD0,in int layer : TEXCOORD1): COLOR0
{
float4 pixel;
float4 base = tex2D(Base, t);
float4 detail = tex2D(Detail, t * w[1]);
pixel = lerp(base, detail, frac(Now)) * c;
return pixel;
}
