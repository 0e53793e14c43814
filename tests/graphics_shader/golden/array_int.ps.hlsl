static const float w[3]={1,2,3};
float4 main(in float4 pos : POSITION): COLOR0
{
float4 pixel;
pixel = float4(w[2], 0.0, 0.0, 1.0);
return pixel;
}
