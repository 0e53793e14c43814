float Sat : register(c0);
float4 main(): COLOR0
{
float4 pixel;
pixel = float4(Sat, 0.0, 0.0, 1.0);
return pixel;
}
