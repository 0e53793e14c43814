float Sat : register(c0);
_VERTEX main(in float4 p : POSITION)
{
_VERTEX vertex;
gl_Position = p;
return vertex;
}
