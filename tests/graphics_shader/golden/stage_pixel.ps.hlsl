float4 Res : register(c0);
info
{
author=tests;
}
pixelformat
{
16;
}
float4 main(in float2 t : TEXCOORD0,in float4 extra : TEXCOORD1,in float2 t2 : TEXCOORD1): COLOR0
{
float4 pixel;
pixel = uvec4(t * Res.xy, 0, 1);
return pixel;
}
