struct _VERTEX
{
float2 pos  : TEXCOORD0;
float4 c : COLOR0;
};
_VERTEX main()
{
_VERTEX vertex;
vertex.pos = float2(0.0, 0.0);
vertex.c = 0u;
return vertex;
}
