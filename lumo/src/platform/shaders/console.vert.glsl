#version 330 core
// The console primitive program, vertex side. Positions are VRAM pixels;
// clip y +1 is the top row (the SDL GPU convention on every backend).

layout(location = 0) in ivec2 pos;
layout(location = 1) in uvec4 tex; // u, v, CLUT word, texture word
layout(location = 2) in vec4 color;
layout(location = 3) in uvec4 twin; // AND u, AND v, OR u, OR v
layout(location = 4) in vec2 polygonUV;
layout(location = 5) in vec3 polygonRGB;
layout(location = 6) in vec3 pgxpPos;
layout(location = 7) in vec4 atlasBounds;
layout(location = 8) in vec3 hdCoordinates;
layout(location = 9) in uvec4 polygonGradientUV; // signed values
layout(location = 10) in uvec4 polygonGradientRG;
layout(location = 11) in uvec2 polygonGradientB;
layout(location = 12) in ivec4 polygonCoverageAB;
layout(location = 13) in ivec4 polygonCoverageC;

SLOT(0) layout(std140) uniform UBO
{
    vec4 drawOffset; // offset x, offset y, flags, high resolution
    vec4 widescreen; // x scale, centre x, field shift x, field shift y
};

out vec4 v_color;
out vec2 v_uv;
out vec3 v_hd;
flat out int v_mode;      // 0 untextured, 1 direct 15-bit, 2 indexed
flat out ivec4 v_indexed; // sub-pixel mask, texel shift, index shift, index mask
flat out int v_page;
flat out int v_clut;
flat out ivec2 v_pageBase;
flat out ivec4 v_twin;
flat out ivec4 v_flags; // polygon, model, dither, exact grid
flat out vec4 v_clamp;
flat out ivec4 v_origin;    // position x, y; u, v in 1/4096
flat out ivec3 v_originRGB; // in 1/4096
flat out ivec4 v_gradUV;
flat out ivec4 v_gradRG;
flat out ivec2 v_gradB;
flat out ivec4 v_cornersAB;
flat out ivec4 v_cornersC; // x2, y2, orientation, doubled area

void main()
{
    int word = int(tex.w);
    bool polygon = (word & 0x2000) != 0;
    bool model = (word & 0x1000) != 0;
    int flags = int(drawOffset.z);
    bool precise = polygon && (flags & 1) != 0 && pgxpPos.z > 0.0;
    bool inBetween = (flags & 2) != 0 && pgxpPos.z > 0.0;
    bool highRes = drawOffset.w != 0.0;
    vec2 shift = widescreen.zw;
    vec2 offset = drawOffset.xy + shift;
    bool exactGrid = polygon && flags == 0 && !highRes && widescreen.x == 1.0 &&
                     offset == floor(offset);

    vec2 position;
    if (precise || inBetween)
        position = pgxpPos.xy;
    else
        position = vec2(pos) + ((polygon && !highRes) ? 0.5 : 0.0);
    if (exactGrid && polygonCoverageC.w > 0) {
        // Grow the triangle a little so that the rasteriser reaches every
        // pixel the exact coverage test of the fragment side may accept.
        vec2 a = vec2(polygonCoverageAB.xy), b = vec2(polygonCoverageAB.zw), c = vec2(polygonCoverageC.xy);
        vec2 middle = (a + b + c) / 3.0 + 0.5;
        vec2 e0 = abs(b - a), e1 = abs(c - b), e2 = abs(a - c);
        float longest = max(e0.x + e0.y, max(e1.x + e1.y, e2.x + e2.y));
        position += (position - middle) * (3.0 * longest / (8.0 * float(polygonCoverageC.w)));
    }
    float w = precise ? pgxpPos.z : 1.0;
    float x = position.x + shift.x + drawOffset.x;
    if (widescreen.x != 1.0) x = widescreen.y + (x - widescreen.y) * widescreen.x;
    float y = position.y + shift.y + drawOffset.y;
    gl_Position = vec4((x / 512.0 - 1.0) * w, (1.0 - y / 256.0) * w, 0.0, w);

    v_color = color;
    if (polygon) v_color.rgb = (precise || inBetween) ? color.rgb + 0.5 / 255.0 : polygonRGB / 255.0;
    if (polygon && !(precise || inBetween))
        v_uv = polygonUV - (highRes ? 0.5 : 0.0);
    else
        v_uv = vec2(tex.xy);
    v_hd = hdCoordinates;

    ivec2 intOffset = ivec2(drawOffset.xy);
    v_origin = ivec4(pos + intOffset, ivec2(polygonUV * 4096.0));
    v_originRGB = ivec3(polygonRGB * 4096.0);
    v_gradUV = ivec4(polygonGradientUV);
    v_gradRG = ivec4(polygonGradientRG);
    v_gradB = ivec2(polygonGradientB);
    v_cornersAB = polygonCoverageAB + ivec4(intOffset, intOffset);
    v_cornersC = ivec4(polygonCoverageC.xy + intOffset, polygonCoverageC.zw);

    int page = word & 0x1FF;
    int depth = (page >> 7) & 3;
    if ((word & 0x8000) != 0) {
        v_mode = 0;
        v_indexed = ivec4(0);
    } else {
        v_color.rgb *= 2.0; // 128 modulates by 1.0
        if (depth >= 2) {
            v_mode = 1;
            v_indexed = ivec4(0);
        } else {
            v_mode = 2;
            v_indexed = depth == 1 ? ivec4(1, 1, 8, 255) : ivec4(3, 2, 4, 15);
        }
    }
    v_page = page;
    v_clut = int(tex.z);
    v_pageBase = ivec2((page % 16) * 64, ((page % 32) / 16) * 256);
    v_twin = ivec4(twin);
    v_flags = ivec4(polygon ? 1 : 0, model ? 1 : 0, (word & 0x4000) != 0 ? 1 : 0, exactGrid ? 1 : 0);
    v_clamp = atlasBounds;
}
