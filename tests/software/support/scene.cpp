// The headless scene: ordering tables of every primitive kind built with the
// SDK calls, drawn by whichever renderer the run picked, and the fixture
// builder's independent expectation of its VRAM and frame.
#include "support/scene.h"

#include "lumo/libgpu.h"
#include "platform/lumo_video.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace vqtest
{

namespace
{

// Builds a fixed test frame through the SDK and gives the tests helpers to check it. Small
// formulas define the palettes and textures, which are uploaded to set places in VRAM; the page
// and CLUT coordinates in the records must match those places. The records are then linked into an
// ordering table that is drawn over a cleared background, followed by an overlapping VRAM copy and
// the display of the result. A Python script computes the expected bytes separately, so a change
// to a formula, position or colour here needs the same change there.
uint16_t Clut4(int i)
{
    return i == 0 ? 0 : uint16_t(i | (31 - i) << 5 | ((2 * i) & 31) << 10);
}
// The constant blue of 1 keeps entries away from 0, which would be transparent: index 0 gives
// 0x0400.
uint16_t Clut8(int i)
{
    return uint16_t((i & 31) | ((i >> 3) & 31) << 5 | 1 << 10);
}
// Blue runs from 1 to 8 over u 0..255, so no texel is 0. Bit 15 is set only from row 16 down and
// in the right half of each 16-texel column, which gives a semi-transparent sprite both opaque and
// blended texels.
uint16_t Tex15(int u, int v)
{
    uint16_t value = uint16_t((u & 31) | (v & 31) << 5 | ((u >> 5) + 1) << 10);
    if (v >= 16 && (u & 15) >= 8) value |= 0x8000;
    return value;
}

// The width counts 16-bit VRAM words, not texels, and `pixels` must hold w * h of them: 16 texels
// are 4 words at 4 bits and 8 words at 8 bits.
void Upload(int x, int y, int w, int h, const std::vector<uint16_t> &pixels)
{
    const Rect r = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
    LoadImage(&r, pixels.data());
}

void UploadTextures()
{
    std::vector<uint16_t> clut4(16), tex4(4 * 16), clut8(256), tex8(8 * 16), tex15(256 * 32),
        pattern(64);
    for (int i = 0; i < 16; i++)
        clut4[i] = Clut4(i);
    // Texel u = 4k + n has index (u + v) & 15, leftmost in the lowest four bits. Row 1 starts with
    // indices 1, 2, 3, 4, so its first word is 0x4321. The OR relies on the vector starting at
    // zero.
    for (int v = 0; v < 16; v++)
        for (int k = 0; k < 4; k++)
            for (int n = 0; n < 4; n++)
                tex4[v * 4 + k] |= uint16_t(((4 * k + n + v) & 15) << (4 * n));
    for (int i = 0; i < 256; i++)
        clut8[i] = Clut8(i);
    // Texel u has index u * 16 + v, even u in the low byte, so the 16x16 texture uses each of the
    // 256 entries once. For k = 1, v = 2 the word is 0x3222.
    for (int v = 0; v < 16; v++)
        for (int k = 0; k < 8; k++)
            tex8[v * 8 + k] =
                uint16_t(((2 * k * 16 + v) & 255) | (((2 * k + 1) * 16 + v) & 255) << 8);
    for (int v = 0; v < 32; v++)
        for (int u = 0; u < 256; u++)
            tex15[v * 256 + u] = Tex15(u, v);
    // Red holds the row and green the column, so the copy in DrawSceneFrame shows which source row
    // each line came from.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            pattern[y * 8 + x] = uint16_t((y + 1) | (x + 1) << 5);
    Upload(640, 256, 16, 1, clut4);
    Upload(640, 0, 4, 16, tex4);
    Upload(640, 257, 256, 1, clut8);
    Upload(704, 0, 8, 16, tex8);
    Upload(768, 0, 256, 32, tex15);
    Upload(400, 100, 8, 8, pattern);
}

// A polyline has no SDK record: a tag and its raw words.
struct Polyline3 {
    PrimTag tag;
    uint32_t words[5];
};

// The table links to these records by address, so a Scene must stay in place until its drawing has
// finished.
struct Scene {
    PrimTag ot[32];
    DrawTPage page_add, page_plain, page_sprite;
    PolyF3 flat, shared_a, shared_b;
    PolyG3 gouraud;
    PolyG4 ramp;
    PolyFT4 tex4;
    PolyGT4 tex8;
    Sprt semi_sprite, wrap_sprite;
    Tile tile;
    Tile1 dot;
    LineF2 across, down, diagonal;
    Polyline3 poly_ok, poly_bad;
};

template <typename T> void SetColour(T *p, int r, int g, int b)
{
    p->r0 = uint8_t(r), p->g0 = uint8_t(g), p->b0 = uint8_t(b);
}

// Coordinates must not be negative: the sign bits of x would spill into the y half of the word.
void SetPolyline(Polyline3 *p, uint32_t terminator, int x0, int y0, int x1, int y1, int x2, int y2)
{
    // The length counts the words after the tag: command, three vertices and terminator.
    p->tag.length = 5;
    p->words[0] = 0x48FFFFFFu;
    p->words[1] = uint32_t(x0) | uint32_t(y0) << 16;
    p->words[2] = uint32_t(x1) | uint32_t(y1) << 16;
    p->words[3] = uint32_t(x2) | uint32_t(y2) << 16;
    p->words[4] = terminator;
}

// Fills the scene's records and links them so they draw in declaration
// order (the highest table entry draws first).
void BuildScene(Scene *s)
{
    // Fields not set below rely on this zero, such as the left colours of the ramp and the u0 and
    // v0 of most textured records.
    std::memset(s, 0, sizeof *s);
    ClearOTagR(s->ot, 32);
    int slot = 31;
    // Each record gets its own entry because AddPrim puts a record ahead of those already in the
    // entry. The 19 records use entries 31 down to 13; more than 32 would run below the table.
    auto add = [&](void *p) { AddPrim(&s->ot[slot--], p); };

    // Turns on dithering and additive blending for the records up to page_plain.
    SetDrawTPage(&s->page_add, 1, 1, GetTPage(0, 1, 0, 0));
    add(&s->page_add);

    SetPolyF3(&s->flat);
    SetColour(&s->flat, 255, 0, 0);
    s->flat.x0 = 10, s->flat.y0 = 10, s->flat.x1 = 14, s->flat.y1 = 10, s->flat.x2 = 10,
    s->flat.y2 = 14;
    add(&s->flat);

    // The two triangles share a diagonal and add 5 to each 5-bit channel of the background 2, 4,
    // 8. Pixels should become 7, 9, 13; one drawn by both would show 12, 14, 18.
    for (PolyF3 *p : {&s->shared_a, &s->shared_b}) {
        SetPolyF3(p);
        SetSemiTrans(p, 1);
        SetColour(p, 40, 40, 40);
    }
    s->shared_a.x0 = 20, s->shared_a.y0 = 10, s->shared_a.x1 = 28, s->shared_a.y1 = 10;
    s->shared_a.x2 = 20, s->shared_a.y2 = 18;
    s->shared_b.x0 = 28, s->shared_b.y0 = 10, s->shared_b.x1 = 28, s->shared_b.y1 = 18;
    s->shared_b.x2 = 20, s->shared_b.y2 = 18;
    add(&s->shared_a);
    add(&s->shared_b);

    SetPolyG3(&s->gouraud);
    PolyG3 &g = s->gouraud;
    // Equal corner colours leave dithering as the only source of variation: red 102 becomes 12 or
    // 13 depending on the matrix offset.
    g.r0 = g.r1 = g.r2 = 102, g.g0 = g.g1 = g.g2 = 97, g.b0 = g.b1 = g.b2 = 0;
    g.x0 = 60, g.y0 = 30, g.x1 = 68, g.y1 = 30, g.x2 = 60, g.y2 = 38;
    add(&g);

    SetDrawTPage(&s->page_plain, 1, 0, GetTPage(0, 0, 0, 0));
    add(&s->page_plain);

    SetPolyG4(&s->ramp);
    PolyG4 &q = s->ramp;
    // Red climbs 128 over 16 pixels, 8 per pixel, which is one 5-bit level per column. Dithering
    // must be off by now or the steps would blur.
    q.r1 = q.r3 = 128;
    q.x0 = 40, q.y0 = 10, q.x1 = 56, q.y1 = 10, q.x2 = 40, q.y2 = 26, q.x3 = 56, q.y3 = 26;
    add(&q);

    SetPolyFT4(&s->tex4);
    SetShadeTex(&s->tex4, 1);
    PolyFT4 &t4 = s->tex4;
    t4.tpage = GetTPage(0, 0, 640, 0), t4.clut = GetClut(640, 256);
    t4.x0 = 80, t4.y0 = 10, t4.x1 = 96, t4.y1 = 10, t4.x2 = 80, t4.y2 = 26, t4.x3 = 96, t4.y3 = 26;
    // The far edges are not drawn, so 16 maps one texel to each pixel and u or v 16 is never read.
    t4.u1 = t4.u3 = 16, t4.v2 = t4.v3 = 16;
    add(&t4);

    SetPolyGT4(&s->tex8);
    PolyGT4 &t8 = s->tex8;
    // 128 is the neutral shade, leaving texel colours unchanged.
    t8.r0 = t8.g0 = t8.b0 = t8.r1 = t8.g1 = t8.b1 = 128;
    t8.r2 = t8.g2 = t8.b2 = t8.r3 = t8.g3 = t8.b3 = 128;
    t8.tpage = GetTPage(1, 0, 704, 0), t8.clut = GetClut(640, 257);
    t8.x0 = 100, t8.y0 = 10, t8.x1 = 116, t8.y1 = 10, t8.x2 = 100, t8.y2 = 26;
    t8.x3 = 116, t8.y3 = 26;
    t8.u1 = t8.u3 = 16, t8.v2 = t8.v3 = 16;
    add(&t8);

    // Sprites carry no page of their own and would otherwise use the one left by the polygon
    // before them.
    SetDrawTPage(&s->page_sprite, 1, 0, GetTPage(2, 0, 768, 0));
    add(&s->page_sprite);

    SetSprt(&s->semi_sprite);
    SetSemiTrans(&s->semi_sprite, 1);
    SetShadeTex(&s->semi_sprite, 1);
    s->semi_sprite.x0 = 120, s->semi_sprite.y0 = 10, s->semi_sprite.v0 = 16;
    s->semi_sprite.w = 16, s->semi_sprite.h = 16;
    add(&s->semi_sprite);

    SetSprt(&s->wrap_sprite);
    SetColour(&s->wrap_sprite, 128, 128, 128);
    // Columns 140 to 145 read u 250 to 255, then u wraps and 146 to 155 read 0 to 9.
    s->wrap_sprite.x0 = 140, s->wrap_sprite.y0 = 10, s->wrap_sprite.u0 = 250;
    s->wrap_sprite.w = 16, s->wrap_sprite.h = 16;
    add(&s->wrap_sprite);

    SetTile(&s->tile);
    SetColour(&s->tile, 0, 255, 0);
    s->tile.x0 = 160, s->tile.y0 = 10, s->tile.w = 8, s->tile.h = 8;
    add(&s->tile);
    SetTile1(&s->dot);
    SetColour(&s->dot, 255, 255, 255);
    s->dot.x0 = 170, s->dot.y0 = 10;
    add(&s->dot);

    // Both end points are drawn, so these lines cover 4, 5 and 4 pixels.
    const int lines[3][4] = {{180, 10, 183, 10}, {190, 10, 190, 14}, {200, 10, 203, 13}};
    LineF2 *records[3] = {&s->across, &s->down, &s->diagonal};
    for (int i = 0; i < 3; i++) {
        SetLineF2(records[i]);
        SetColour(records[i], 255, 255, 255);
        records[i]->x0 = int16_t(lines[i][0]), records[i]->y0 = int16_t(lines[i][1]);
        records[i]->x1 = int16_t(lines[i][2]), records[i]->y1 = int16_t(lines[i][3]);
        add(records[i]);
    }
    SetPolyline(&s->poly_ok, 0x55555555u, 210, 10, 214, 10, 214, 14);
    add(&s->poly_ok);
    // With a wrong terminator the polyline must leave no pixels.
    SetPolyline(&s->poly_bad, 0x12345678u, 220, 20, 224, 20, 224, 24);
    add(&s->poly_bad);
}

} // namespace

std::vector<uint8_t> ReadBytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void DrawSceneFrame()
{
    ResetGraph(0);
    UploadTextures();
    DrawEnv draw;
    SetDefDrawEnv(&draw, 0, 0, 320, 240);
    draw.isbg = 1;
    draw.r0 = 16, draw.g0 = 32, draw.b0 = 64;
    DispEnv disp;
    SetDefDispEnv(&disp, 0, 0, 320, 240);
    // Static, so the records outlive this call if drawing is still queued when the assertion below
    // returns early.
    static Scene scene;
    BuildScene(&scene);
    PutDrawEnv(&draw);
    // ClearOTagR chains the table from its last entry down, so drawing starts at 31.
    DrawOTag(&scene.ot[31]);
    // Source rows 100 to 107 overlap target rows 104 to 111. Copied top row first, the first four
    // rows appear three times. The area lies right of the 320-pixel frame, so only the VRAM
    // comparison sees it.
    const Rect copy = {400, 100, 8, 8};
    ASSERT_EQ(MoveImage(&copy, 400, 104), 0);
    DrawSync(0);
    PutDispEnv(&disp);
    Lumo_VideoVSync(0);
}

// Compares 16-bit pixels and names the first difference.
void ExpectSamePixels(const uint16_t *got, const uint16_t *want, int width, int height)
{
    // All differences are counted but only the first eight are printed, so a badly wrong frame
    // does not flood the log.
    int differences = 0;
    for (int i = 0; i < width * height; i++) {
        if (got[i] == want[i]) continue;
        if (differences++ < 8)
            ADD_FAILURE() << "pixel (" << i % width << "," << i / width << ") is 0x" << std::hex
                          << got[i] << ", expected 0x" << want[i];
    }
    EXPECT_EQ(differences, 0);
}

void RunFixtureBuilder(const std::string &dir)
{
    const std::string cmd = std::string("python3 \"") + VQ_SOURCE_DIR +
                            "/tools/fixtures/gpu_scene_fixture.py\" \"" + dir + "\"";
    // A failure here does not stop the caller, which then finds its fixture files missing or
    // short.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

} // namespace vqtest
