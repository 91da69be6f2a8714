// The field background: preparation, linking with culling and the depth
// window, scrolled wraps, the fade-out, the menu tint, and setters given
// indices past their tables.
#include "support/bg_fixture.h"

#include "game/render/field_background.h"
#include "game/render/field_frame.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

using bgtest::Entry;
using bgtest::Scene;
using bgtest::Sprite;

// The arguments are CLUT x, CLUT row, page x, page y and v, as the first test shows by reading
// (32, 481, 640, 256, 48) back out of a packet. This is row 480 and the page at x 640, y 0.
const uint32_t kTex = bgtest::Tex0(0, 480, 640, 0, 0);

// The linked sprite packets of slot 0 as (x, y, table index).
struct Placed {
    int x, y, index;
    bool operator==(const Placed &o) const { return x == o.x && y == o.y && index == o.index; }
};
// Walks all 4096 table entries of a slot and keeps packets of length 7, which leaves out the
// one-word page packets linked among them. The result is in table order and then chain order, so
// tests with several sprites at one index sort it before comparing.
std::vector<Placed> PlacedSprites(const Scene &s, int slot = 0)
{
    std::vector<Placed> out;
    for (int i = 0; i < 4096; ++i)
        for (const PrimTag *p : s.Linked(slot, i))
            if (p->length == 7) {
                // The cast relies on the tag being the first member of the packet.
                const auto *sp = reinterpret_cast<const BgSpritePacket *>(p);
                out.push_back({sp->x, sp->y, i});
            }
    return out;
}

// Turns the list into text such as "(15,0@10)(319,208@10)", which gtest prints readably on a
// mismatch. A Placed has no printer of its own and would show as raw bytes.
std::string Show(const std::vector<Placed> &v)
{
    std::string s;
    for (const Placed &p : v)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "@" + std::to_string(p.index) +
             ")";
    return s;
}

TEST(FieldBackground, PreparedPacketsFollowTheirWords)
{
    Entry e;
    e.sprites = {{16, 32, 100, bgtest::Tex0(32, 481, 640, 256, 48), 0x10000000u | 32}};
    Scene s(bgtest::Build({e}));
    ASSERT_EQ(Render_PrepareFrame(), 0);
    uint8_t *entry = Render_BackgroundEntry(0);
    // Preparation builds a packet for each of the two draw slots, so both copies have to carry the
    // same values.
    for (int slot = 0; slot < 2; ++slot) {
        const BgSpritePacket *p = Render_EntrySprites(entry, slot);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->tag.length, 7u);
        EXPECT_EQ(p->hd_select, 0u) << "no HD image";
        EXPECT_EQ(p->marker, Lumo32BitPacketMarker);
        EXPECT_EQ(p->code, 0x7E) << "semi-transparent";
        EXPECT_EQ(p->r, 128);
        EXPECT_EQ(p->x, 16);
        EXPECT_EQ(p->y, 32);
        EXPECT_EQ(p->u, 32);
        EXPECT_EQ(p->v, 48);
        // The CLUT word holds the row above six bits of x / 16: 481 << 6 | 32 / 16 = 30786.
        EXPECT_EQ(p->clut, (481 << 6) | 2);
        const DrawTPage *page = Render_EntryPages(entry, slot);
        // 8-bit page at x 640, y 256: page bits 10 | 0x10 | colour mode 1 << 7.
        EXPECT_EQ(uint32_t(page->code[0]), 0xE1000600u | 10u | 0x10u | 0x80u);
    }
    EXPECT_EQ(g_GeomScroll.clut_mark, 2) << "highest CLUT row 481 - 479";
}

// The table index is the entry's depth plus the sprite's depth, and both ends of the window 8 to
// 4088 are included: 4000 + 88 = 4088 is linked, 4000 + 89 is not.
TEST(FieldBackground, LinksOnlyItsCameraAndTheDepthWindow)
{
    struct Case {
        const char *name;
        int entry_camera, entry_depth, sprite_depth;
        bool linked;
    } cases[] = {
        {"index 7", 0, 0, 7, false},        {"index 8", 0, 0, 8, true},
        {"index 4088", 0, 4000, 88, true},  {"index 4089", 0, 4000, 89, false},
        {"other camera", 1, 0, 100, false},
    };
    for (const Case &c : cases) {
        Entry e;
        e.camera = c.entry_camera;
        e.depth = c.entry_depth;
        e.sprites = {{0, 0, c.sprite_depth, kTex, 0}};
        bgtest::Camera cam;
        // Two camera records are built so that an entry for camera 1 names one that exists. That
        // case then goes undrawn because camera 0 is in view, not because a record is absent.
        Scene s(bgtest::Build({e}, {cam, cam}));
        ASSERT_EQ(Render_PrepareFrame(), 0) << c.name;
        Render_BuildMeshList();
        EXPECT_EQ(s.CountSprites(0), c.linked ? 1 : 0) << c.name;
        if (c.linked) {
            const auto chain = s.Linked(0, c.entry_depth + c.sprite_depth);
            // One page packet and one sprite. The page has to be drawn first, since the sprite
            // packet has no page field and samples whatever page was set last.
            ASSERT_EQ(chain.size(), 2u) << c.name;
            EXPECT_EQ(chain[0]->length, 1u) << c.name << ": the page packet comes first";
        }
    }
}

// A sprite is 16 pixels wide, so it is kept while any column is on the 320-pixel screen, that is
// for x from -15 to 319. Only the horizontal origin varies here.
TEST(FieldBackground, CullsAtTheScreenEdges)
{
    Entry e;
    e.sprites = {{0, 0, 10, kTex, 0}, {304, 208, 10, kTex, 0}};
    Scene s(bgtest::Build({e}));
    ASSERT_EQ(Render_PrepareFrame(), 0);
    struct Case {
        const char *name;
        int origin_x;
        std::vector<Placed> placed;
    } cases[] = {
        {"both on screen", 0, {{0, 0, 10}, {304, 208, 10}}},
        {"left one at -15", -15, {{-15, 0, 10}, {289, 208, 10}}},
        {"left one at -16 is culled", -16, {{288, 208, 10}}},
        {"right one at 319", 15, {{15, 0, 10}, {319, 208, 10}}},
        {"right one at 320 is culled", 16, {{16, 0, 10}}},
    };
    for (const Case &c : cases) {
        // The cases share one scene, so links left from the previous case would be counted again.
        s.ClearTables();
        // Copies the low two bytes of the int into the 16-bit origin, which gives the right value
        // on a little-endian host, negative ones included. The origin is added to each sprite's x:
        // 304 + 15 = 319.
        std::memcpy(&s.block[BG_ORIGIN], &c.origin_x, 2);
        Render_BuildMeshList();
        auto placed = PlacedSprites(s);
        std::sort(placed.begin(), placed.end(), [](auto &a, auto &b) { return a.x < b.x; });
        EXPECT_EQ(Show(placed), Show(c.placed)) << c.name;
    }
}

TEST(FieldBackground, ScrolledEntryWrapsOneWidthLeft)
{
    // Wrap width 330: v = 0 without widescreen; x = 320 + v moves by -330.
    Entry e;
    e.flags = ENTRY_VISIBLE | ENTRY_SCROLLED;
    e.wrap_w = 330;
    e.wrap_h = 224;
    // At 320 the first sprite would be culled as off screen, but the wrap brings it to 320 - 330 =
    // -10, where part of it shows. The second stays at 100, so the wrap is decided per sprite and
    // not for the whole entry.
    e.sprites = {{320, 0, 10, kTex, 0}, {100, 0, 10, kTex, 0}};
    Scene s(bgtest::Build({e}));
    ASSERT_EQ(Render_PrepareFrame(), 0);
    Render_BuildMeshList();
    auto placed = PlacedSprites(s);
    std::sort(placed.begin(), placed.end(), [](auto &a, auto &b) { return a.x < b.x; });
    EXPECT_EQ(Show(placed), Show({{-10, 0, 10}, {100, 0, 10}}));
}

// Checks that the fraction is carried between frames. In x, 99 + 1.5 = 100.5 wraps to 0.5 and
// shows 0, then 0.5 + 1.5 shows 2; with the fraction dropped it would show 1. In y, -0.5 and then
// -1.0 both show -1, where a dropped fraction would reach -2.
TEST(FieldBackground, ScrollRatesMoveAndWrap)
{
    Entry e;
    e.flags = ENTRY_VISIBLE;
    e.wrap_w = 100;
    e.wrap_h = 50;
    e.base_x = 99;
    e.sprites = {{0, 0, 10, kTex, 0}};
    Scene s(bgtest::Build({e}));
    ASSERT_EQ(Render_PrepareFrame(), 0);
    Render_SetEntryScrolled(0, 1, 0x18000, -0x8000); // 1.5 and -0.5 pixels a frame
    uint8_t *entry = Render_BackgroundEntry(0);
    auto pos = [&](int axis) {
        // Joins two little-endian bytes; the int16_t cast restores the sign, so FF FF reads as -1
        // and not 65535.
        return int(int16_t(entry[ENTRY_POS + 2 * axis] | entry[ENTRY_POS + 2 * axis + 1] << 8));
    };
    Render_ScrollEntries();
    EXPECT_EQ(pos(0), 0) << "99 + 1.5 wraps at 100";
    EXPECT_EQ(pos(1), -1) << "0 - 0.5 floors to -1 (truncating remainder keeps the sign)";
    Render_ScrollEntries();
    EXPECT_EQ(pos(0), 2);
    EXPECT_EQ(pos(1), -1);
}

// Despite its name, Render_StartFadeIn runs the sprite colour down from 128 to 0. The last step
// also moves the background's depth out of the table's range, so that later builds link nothing.
TEST(FieldBackground, FadeOutOver16FramesThenHidden)
{
    Entry e;
    e.sprites = {{0, 0, 10, kTex, 0}};
    Scene s(bgtest::Build({e}));
    ASSERT_EQ(Render_PrepareFrame(), 0);
    Render_StartFadeIn(16);
    std::vector<int> levels;
    for (int f = 0; f < 16; ++f) {
        // Each step is read back from the slot that was active for it, so the slot has to be set
        // before the call.
        g_ActiveDrawSlot = f & 1;
        Render_StepFade();
        levels.push_back(Render_EntrySprites(Render_BackgroundEntry(0), f & 1)->r);
    }
    EXPECT_EQ(levels.front(), 128);
    EXPECT_EQ(levels.back(), 0);
    // Frame f has the level 128 - f * 128 / 15 in integer division, stored modulo 256. For f = 8
    // that is 1024 / 15 = 68, and -128 - 68 = -196 becomes 60.
    EXPECT_EQ(levels[8], uint8_t(-128 - 8 * 128 / 15));
    EXPECT_TRUE(g_GeomScroll.flags & VIEW_BG_FADE_DONE);
    EXPECT_FALSE(g_GeomScroll.flags & VIEW_BG_FADE);
    // 0x1FF0 is 8176. Added to the sprite's depth of 10 it gives 8186, far past the last linked
    // index of 4088.
    EXPECT_EQ(int16_t(s.block[BG_DEPTH] | s.block[BG_DEPTH + 1] << 8), 0x1FF0);
    s.ClearTables();
    g_ActiveDrawSlot = 0;
    Render_BuildMeshList();
    EXPECT_EQ(s.CountSprites(0), 0) << "no entry lies in the table any more";
}

TEST(FieldBackground, MenuTintDimsBothSlotsAndRestores)
{
    Entry e;
    e.sprites = {{0, 0, 10, kTex, 0}};
    Scene s(bgtest::Build({e}));
    ASSERT_EQ(Render_PrepareFrame(), 0);
    uint8_t *entry = Render_BackgroundEntry(0);
    // One call tints only the packets of the active slot, so the slot is flipped after each call
    // and two frames cover both. An even count also leaves the active slot as it was.
    auto run = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            Render_ApplyScreenTint();
            g_ActiveDrawSlot ^= 1;
        }
        return std::vector<int>{Render_EntrySprites(entry, 0)->r, Render_EntrySprites(entry, 1)->r};
    };
    g_ActiveDrawSlot = 0;
    Render_BeginSceneLoad();
    // 128 is full texture brightness, so 96 shows the background at three quarters.
    EXPECT_EQ(run(2), (std::vector<int>{96, 96}));
    EXPECT_FALSE(g_GeomScroll.flags & VIEW_TINT_APPLY) << "both slots done";
    // Calling it a second time turns the tint back off, so the calls have to come in pairs.
    Render_BeginSceneLoad();
    EXPECT_EQ(run(2), (std::vector<int>{128, 128}));
}

// The block has one entry, one camera and one group, so index 1 is the first past each table and
// -1 lies before it.
TEST(FieldBackground, SettersPastTheTableChangeNothing)
{
    Entry e;
    e.sprites = {{0, 0, 10, kTex, 0}};
    bgtest::Group g{0x02, 0, {{0, 1}}};
    Scene s(bgtest::Build({e}, {bgtest::Camera{}}, {g}));
    ASSERT_EQ(Render_PrepareFrame(), 0);
    // A full copy of the block, so a stray write anywhere in it is found, not just one in the
    // field a setter is meant for.
    const std::vector<uint8_t> before = s.block;
    const uint32_t flags = g_GeomScroll.flags;
    const int camera = g_GeomScroll.camera_index;
    Render_SetEntryVisible(1, 0);
    Render_SetEntryScrolled(1, 1, 256, 256);
    Render_SetEntryMirrored(-1, 1, 256, 256);
    Render_SetEntryPosition(1, 5, 5);
    Render_SetEntryLimit(1, 0);
    Render_SetEntryLimit(0, 1);
    Render_SetFlagSlot(1, 1);
    Render_SetEntryField8(1, 512);
    Render_FillEntrySlotValues(1, 3);
    // The first index is valid and only the second is out of range, so checking the first alone
    // would not be enough.
    Render_SetEntrySlotValue(0, 1, 3);
    Render_SetEntryFlags(1, 0x30);
    Menu_SetSlotEntry(0, 0, 1);
    EXPECT_EQ(Render_LoadGeomState(1), 0);
    EXPECT_EQ(s.block, before);
    EXPECT_EQ(g_GeomScroll.flags, flags);
    EXPECT_EQ(g_GeomScroll.camera_index, camera);
    EXPECT_EQ(Render_GetEntryField6(5), 0);
}

TEST(FieldBackground, PrepareRefusesOverTheBudget)
{
    Entry e;
    e.sprites.resize(1);
    std::vector<uint8_t> block = bgtest::Build({e});
    // 58255 sprites need 8388720 bytes, 112 more than the 8 MiB area.
    const int count = 58255;
    // Overwrites entry 0's sprite count with 58255 = 0xE38F, low byte first. The block still holds
    // data for a single sprite, so the refusal has to come before the sprites are read.
    block[64 + ENTRY_SPRITES] = uint8_t(count);
    block[64 + ENTRY_SPRITES + 1] = uint8_t(count >> 8);
    Scene s(block);
    g_GeomScroll.tint = 7;
    EXPECT_EQ(Render_PrepareFrame(), -2);
    EXPECT_EQ(g_GeomScroll.tint, 7) << "nothing changed before the check";
    // A null background pointer gets the same -2 as one that is too large.
    Scene none(bgtest::Build({}));
    g_GameState.field_background = nullptr;
    EXPECT_EQ(Render_PrepareFrame(), -2);
}

} // namespace
