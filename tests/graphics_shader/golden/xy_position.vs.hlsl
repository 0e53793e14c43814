struct _VERTEX
{
float2 pos  : TEXCOORD0;
};
_VERTEX main()
{
_VERTEX vertex;
vertex.pos = float2(0.0, 0.0);
return vertex;
}
