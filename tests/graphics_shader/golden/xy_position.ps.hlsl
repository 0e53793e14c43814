float4 main(in float2 pos : TEXCOORD0): COLOR0
{
float4 pixel;
pixel = float4(pos, 0.0, 1.0);
return pixel;
}
