float4x4 WV : register(c0);
float4x4 P : register(c4);
struct _VERTEX
{
float4 pos : POSITION;
float4 c : COLOR0;
};
_VERTEX main(in float4 p : POSITION,in float4 c : COLOR0)
{
_VERTEX vertex;
vertex.pos = mul(mul(p, WV), P);
vertex.c = c;
return vertex;
}
