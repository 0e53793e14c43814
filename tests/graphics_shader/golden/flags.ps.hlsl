int Flags : register(c0);
float4 main(in float4 pos : POSITION): COLOR0
{
float4 pixel;
pixel = ((Flags & FLAG_RENDERTO) != 0) ? float4(1.0, 0.0, 0.0, 1.0) : float4(0.0, 0.0, 0.0, 1.0);
return pixel;
}
