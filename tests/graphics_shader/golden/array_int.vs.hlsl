static const float w[3]={1,2,3};
struct _VERTEX
{
float4 pos : POSITION;
};
_VERTEX main()
{
_VERTEX vertex;
vertex.pos = float4(w[0], w[1], w[2], 1.0);
return vertex;
}
