int Flags : register(c0);
struct _VERTEX
{
float4 pos : POSITION;
};
_VERTEX main(in float4 p : POSITION)
{
_VERTEX vertex;
vertex.pos = p;
return vertex;
}
