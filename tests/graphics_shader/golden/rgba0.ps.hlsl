float4x4 WV : register(c0);
float4x4 P : register(c4);
float4 main(in float4 pos : POSITION,in float4 c : COLOR0): COLOR0
{
float4 pixel;
if (c.a < 0.5) clip(-1);
pixel = c;
return pixel;
}
