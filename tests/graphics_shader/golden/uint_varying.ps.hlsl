float4 main(in float2 pos : TEXCOORD0,in float4 c : COLOR0): COLOR0
{
float4 pixel;
pixel = float4(1.0, 1.0, 1.0, 1.0);
return pixel;
}
