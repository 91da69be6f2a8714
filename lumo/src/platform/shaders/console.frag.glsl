#version 330 core
// The console primitive program, fragment side: the console GPU's pixel
// rules in floating point (texture pages and CLUTs read from a VRAM copy,
// texture windows, 5-bit modulation, dithering, the four blend equations,
// the mask bit) plus precise geometry, model filtering and HD sprite cells at
// higher scales. Draw kinds: 0 composite (opaque runs), 1 mask (writes the
// mask bit into alpha), 2 shader blend (semi-transparent groups).
// The plain variants (VQ_VARIANT_COMPOSITE, _BLEND) each draw one kind and
// leave out the HD cells and model filtering, for the batches that use
// neither: a software rasteriser runs every branch of a program, taken or
// not. Their _SCALED forms draw above scale 1 only and leave out the exact
// console rasterisation as well. Without HD cells no opaque pixel is partly
// covered, so the plain composite draws an opaque run in one go: it writes
// the mask bit with the colour and drops transparent texels, with no
// blending and no mask draw. The sprite variants (VQ_VARIANT_SPRITE,
// _SPRITE_BLEND) are the plain composite and blend for textured sprites from
// 4- and 8-bit pages without the dither flag, with dithering on: most of a
// frame's pixels, so they leave out the polygon, untextured, direct-colour
// and undithered paths.

in vec4 v_color;
in vec2 v_uv;
in vec3 v_hd;
flat in int v_mode;
flat in ivec4 v_indexed;
flat in int v_page;
flat in int v_clut;
flat in ivec2 v_pageBase;
flat in ivec4 v_twin;
flat in ivec4 v_flags;
flat in vec4 v_clamp;
flat in ivec4 v_origin;
flat in ivec3 v_originRGB;
flat in ivec4 v_gradUV;
flat in ivec4 v_gradRG;
flat in ivec2 v_gradB;
flat in ivec4 v_cornersAB;
flat in ivec4 v_cornersC;

SLOT(0) layout(std140) uniform PassMode
{
    uvec4 passMode; // draw kind, pass scale, 1, flags (1 model filtering, 2 no dithering)
    uvec4 snapshotOrigin; // the target pixel of the blend snapshot's first texel
};

SLOT(0) uniform sampler2D texVram;  // the texture copy of VRAM, read texel by texel
SLOT(1) uniform sampler2D texBlend; // the pass's blend snapshot, read at the fragment's pixel
                                    // (less the snapshot's origin)
SLOT(2) uniform sampler2D texHD;    // the HD atlas

layout(location = 0) out vec4 frag;

#if defined(VQ_VARIANT_COMPOSITE) || defined(VQ_VARIANT_COMPOSITE_SCALED) || \
    defined(VQ_VARIANT_SPRITE)
#define PLAIN_KIND 0u
#elif defined(VQ_VARIANT_BLEND) || defined(VQ_VARIANT_BLEND_SCALED) || \
    defined(VQ_VARIANT_SPRITE_BLEND)
#define PLAIN_KIND 2u
#endif
#if defined(VQ_VARIANT_COMPOSITE_SCALED) || defined(VQ_VARIANT_BLEND_SCALED)
const bool kScaled = true;
#else
const bool kScaled = false;
#endif
#ifdef PLAIN_KIND
const bool kHdCells = false, kFiltering = false;
#else
const bool kHdCells = true, kFiltering = true;
#endif
#if defined(VQ_VARIANT_COMPOSITE) || defined(VQ_VARIANT_COMPOSITE_SCALED) || \
    defined(VQ_VARIANT_SPRITE)
const bool kMaskWithColour = true;
#else
const bool kMaskWithColour = false;
#endif
#if defined(VQ_VARIANT_SPRITE) || defined(VQ_VARIANT_SPRITE_BLEND)
const bool kSprite = true;
#else
const bool kSprite = false;
#endif

const int kDither[16] = int[16](-4, 0, -3, 1, 2, -2, 3, -1, -3, 1, -4, 0, 3, -1, 2, -2);

vec4 Vram(ivec2 p)
{
    return texelFetch(texVram, ivec2(p.x & 1023, p.y & 511), 0);
}

// A VRAM texel back to its 16-bit value.
int Value16(vec4 t)
{
    ivec4 c = ivec4(t * vec4(31.0, 31.0, 31.0, 1.0) + 0.5);
    return c.r | (c.g << 5) | (c.b << 10) | (c.a << 15);
}

bool Transparent(vec4 t)
{
    return t == vec4(0.0);
}

ivec3 Five(vec3 c)
{
    return ivec3(c * 31.0 + 0.5);
}

// The texel at a page position: texture window, then the page's colour depth.
vec4 Texel(ivec2 position)
{
    ivec2 t = ((position & 255) & v_twin.xy) | v_twin.zw;
    if (!kSprite && v_mode == 1) return Vram(v_pageBase + t);
    int value = Value16(Vram(v_pageBase + ivec2(t.x >> v_indexed.y, t.y)));
    int index = (value >> ((t.x & v_indexed.x) * v_indexed.z)) & v_indexed.w;
    return Vram(ivec2((v_clut % 64) * 16 + index, v_clut / 64));
}

vec4 ClampedTexel(ivec2 position)
{
    return Texel(clamp(position, ivec2(v_clamp.xy), ivec2(v_clamp.zw)));
}

// Outside an edge from a to b: beyond it, or on it without being a top or left edge.
bool Outside(ivec2 p, ivec2 a, ivec2 b)
{
    int d = (p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x);
    bool topLeft = b.y < a.y || (b.y == a.y && b.x > a.x);
    return d > 0 || (d == 0 && !topLeft);
}

void main()
{
#ifdef PLAIN_KIND
    uint kind = PLAIN_KIND;
#else
    uint kind = passMode.x;
#endif
    uint scale = passMode.y;
    uint passFlags = passMode.w;
    ivec2 p = ivec2(floor(gl_FragCoord.xy));
    bool polygon = !kSprite && v_flags.x != 0;
    bool model = v_flags.y != 0;
    bool ditherFlag = !kSprite && v_flags.z != 0;
    bool exact = !kScaled && polygon && scale == 1u && v_flags.w != 0;
    bool textured = kSprite || v_mode != 0;
    ivec2 d = p - v_origin.xy;
    // Derivatives in uniform control flow, before any branch.
    vec2 corner = v_uv - (dFdx(v_uv) + dFdy(v_uv)) * 0.5 + 1.0 / 512.0;

    // 1. Exact coverage: the console's rasterisation at scale 1.
    if (exact) {
        int orientation = v_cornersC.z;
        if (orientation == 0) discard;
        ivec2 a = v_cornersAB.xy, b = v_cornersAB.zw, c = v_cornersC.xy;
        if (orientation < 0) {
            ivec2 swap = b;
            b = c;
            c = swap;
        }
        if (Outside(p, a, b) || Outside(p, b, c) || Outside(p, c, a)) discard;
    }

    vec3 tint = min(floor(v_color.rgb * 127.5 + 0.5), 255.0) / 128.0;
    int hdMode = int(v_hd.z + 0.5);

    // 2. Sprites drawn from their HD cell alone, or hidden.
    if (hdMode == 3 || (hdMode == 2 && scale == 1u)) discard;
    if (!kHdCells) hdMode = 0;
    if (hdMode == 2) {
        vec4 s = texture(texHD, v_hd.xy);
        if (s.a < 0.5) discard;
        frag = vec4(clamp(s.rgb * tint, 0.0, 1.0), kind == 1u ? 0.0 : 1.0);
        return;
    }

    // 3. The texel.
    vec2 uv = polygon ? v_uv + (exact ? 1.0 / 8192.0 : 0.0) : corner;
    vec4 texel = vec4(1.0, 1.0, 1.0, 2.0);
    if (textured) {
        ivec2 position;
        if (exact)
            position = ivec2(v_origin.z + v_gradUV.x * d.x + v_gradUV.y * d.y,
                             v_origin.w + v_gradUV.z * d.x + v_gradUV.w * d.y) >>
                       12;
        else
            position = ivec2(floor(uv));
        texel = polygon ? Texel(position) : ClampedTexel(position);
    }

    // 4. Bilinear model textures.
    if (kFiltering && (passFlags & 1u) != 0u && textured && model && polygon) {
        vec2 q = v_uv - 0.5;
        ivec2 base = ivec2(floor(q));
        vec4 t00 = ClampedTexel(base), t10 = ClampedTexel(base + ivec2(1, 0));
        vec4 t01 = ClampedTexel(base + ivec2(0, 1)), t11 = ClampedTexel(base + ivec2(1, 1));
        bool solid = !Transparent(t00) && !Transparent(t10) && !Transparent(t01) && !Transparent(t11);
        if (solid && t00.a == t10.a && t00.a == t01.a && t00.a == t11.a) {
            vec2 f = fract(q);
            texel = mix(mix(t00, t10, f.x), mix(t01, t11, f.x), f.y);
        }
    }

    // 5. HD cell pictures with their own alpha.
    vec2 atlasSize = vec2(textureSize(texHD, 0));
    vec4 reference = texelFetch(texHD, ivec2(v_hd.xy * atlasSize) + ivec2(0, int(atlasSize.y) / 2), 0);
    bool witnessFailed = false;
    if ((hdMode == 6 || hdMode == 7) && scale > 1u && kind == 0u && textured && v_color.a >= 0.75 &&
        (hdMode == 7 || !Transparent(texel))) {
        bool agree = Five(reference.rgb) == Five(texel.rgb);
        if (agree && hdMode == 7 && reference.rgb == vec3(0.0)) {
            int w = int(reference.a * 255.0 + 0.5);
            ivec2 at = ivec2(w % 16, w / 16);
            vec2 pixel = v_hd.xy * atlasSize;
            vec2 cell = floor(pixel / 68.0) * 68.0;
            vec2 local = (pixel - cell - 2.0) / 4.0;
            vec4 native = Texel(ivec2(floor(v_uv - local + 0.5)) + at);
            vec4 hd = texelFetch(texHD, ivec2(cell) + 4 + 4 * at + ivec2(0, int(atlasSize.y) / 2), 0);
            bool pass = !Transparent(native) && hd.rgb != vec3(0.0) && Five(native.rgb) == Five(hd.rgb);
            witnessFailed = !pass;
            agree = pass;
        }
        if (agree) {
            vec4 s = texture(texHD, v_hd.xy);
            if (s.a <= 0.0) discard;
            frag = vec4(clamp(s.rgb * tint, 0.0, 1.0) * s.a, s.a);
            return;
        }
    }

    // 6. Transparent texels leave the target as it is.
    if (textured && Transparent(texel)) {
        if (kind != 0u || kMaskWithColour) discard;
        frag = vec4(0.0);
        return;
    }

    // 7. The mask bit.
    if (kind == 1u) {
        frag = vec4(0.0, 0.0, 0.0, textured ? texel.a : 0.0);
        return;
    }

    // 8. Semi-transparency applies to semi primitives with the texel's bit 15.
    bool semi = v_color.a < 0.75;
    bool stp = !textured || texel.a > 0.0;

    // 9. Modulation.
    ivec3 exactN = ivec3(v_originRGB.r + v_gradRG.x * d.x + v_gradRG.y * d.y,
                         v_originRGB.g + v_gradRG.z * d.x + v_gradRG.w * d.y,
                         v_originRGB.b + v_gradB.x * d.x + v_gradB.y * d.y);
    vec3 exactRGB = vec3(exactN) / 4096.0;
    vec3 colour;
    bool noDither = !kSprite && (passFlags & 2u) != 0u;
    if (!textured) {
        // Whole 8-bit values: a fraction just under one plus the rounding
        // margins below would otherwise reach the next step.
        colour = exact ? vec3(exactN >> 12) / 255.0 + 1.0 / (8192.0 * 255.0) : v_color.rgb;
    } else if (noDither) {
        colour = texel.rgb * v_color.rgb;
    } else {
        vec3 t5 = floor(texel.rgb * 31.0 + 0.5);
        vec3 c8 = exact ? exactRGB : v_color.rgb * 127.5;
        float bias = polygon ? (exact ? 1.0 / 8192.0 : 0.0) : 0.5;
        vec3 c = min(floor(c8 + bias), 255.0);
        vec3 product = min(t5 * c / 16.0, 255.0);
        colour = ditherFlag ? product / 255.0 : floor(product / 8.0) / 31.0;
    }

    // 10. Dithering to 5 bits. The values are whole or sixteenths before the
    // division by 255; the small term keeps float rounding from dropping one
    // just under a step.
    if (noDither) {
        colour = clamp(colour, 0.0, 1.0);
    } else {
        float m = ditherFlag ? float(kDither[(p.y & 3) * 4 + (p.x & 3)]) : 0.0;
        colour = clamp(floor((colour * 255.0 + 1.0 / 4096.0 + m) / 8.0), 0.0, 31.0) / 31.0;
    }

    // 11. HD replacement of the pixels that match the cell's reference picture.
    bool enhanced = false;
    if (scale > 1u && (hdMode == 1 || hdMode == 6 || hdMode == 7) && textured && !witnessFailed &&
        Five(reference.rgb) == Five(texel.rgb)) {
        colour = clamp(texture(texHD, v_hd.xy).rgb * tint, 0.0, 1.0);
        enhanced = true;
    }

    // 12. Soft edges of an enhanced sprite.
    if (enhanced && hdMode == 1 && !polygon && !semi && kind == 0u) {
        vec2 q = v_uv - 0.5;
        vec2 local = (mod(v_hd.xy * atlasSize, 68.0) - 2.0) / 4.0;
        ivec2 lo = ivec2(floor(v_uv - local + 0.5));
        ivec2 hi = lo + 15;
        ivec2 base = ivec2(floor(q));
        float c00 = Transparent(Texel(clamp(base, lo, hi))) ? 0.0 : 1.0;
        float c10 = Transparent(Texel(clamp(base + ivec2(1, 0), lo, hi))) ? 0.0 : 1.0;
        float c01 = Transparent(Texel(clamp(base + ivec2(0, 1), lo, hi))) ? 0.0 : 1.0;
        float c11 = Transparent(Texel(clamp(base + ivec2(1, 1), lo, hi))) ? 0.0 : 1.0;
        vec2 f = fract(q);
        float coverage = mix(mix(c00, c10, f.x), mix(c01, c11, f.x), f.y);
        frag = vec4(colour * coverage, coverage);
        return;
    }

    // 13. Semi-transparent groups blend here, against the snapshot.
    if (kind == 2u) {
        vec3 back = texelFetch(texBlend, p - ivec2(snapshotOrigin.xy), 0).rgb;
        int mode = (v_page >> 5) & 3;
        float alpha = textured ? texel.a : 0.0;
        if (enhanced || noDither) {
            if (stp && semi) {
                if (mode == 0) colour = (back + colour) * 0.5;
                else if (mode == 1) colour = back + colour;
                else if (mode == 2) colour = back - colour;
                else colour = back + colour * 0.25;
            }
            frag = vec4(clamp(colour, 0.0, 1.0), alpha);
        } else {
            ivec3 s = Five(colour);
            if (stp && semi) {
                ivec3 t = Five(back);
                if (mode == 0) s = (t + s) >> 1;
                else if (mode == 1) s = t + s;
                else if (mode == 2) s = t - s;
                else s = t + (s >> 2);
            }
            frag = vec4(vec3(clamp(s, 0, 31)) / 31.0, alpha);
        }
        return;
    }

    // 14. Opaque runs: the mask bit follows in a draw of its own, or here.
    frag = vec4(colour, kMaskWithColour ? (textured ? texel.a : 0.0) : 1.0);
}
