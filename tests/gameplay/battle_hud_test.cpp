// The battle HUD as drawn: the packets linked into the active slot's ordering
// table read back. Glyph descriptor n of the fixture pack has u = n, so a
// status icon shows as u 106 + icon; HUD digits have u = 8 x digit.
#include "support/battle_fixture.h"
#include "support/hud_support.h"

#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/render/render_object.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using hudtest::Sprite;

// Tests set the player record, draw one frame into fresh tables and read the packets back by
// ordering table entry. Entry 4 gives the gauge marker and the ammunition digits, 5 the gauge
// fills and HP digits, 6 the gauge track, 7 the backgrounds, status icons and pop-ups. A change of
// drawing depth therefore breaks these tests even when the picture looks the same.
class BattleHud : public battletest::BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        invtest::PackExtras extras;
        extras.glyphs = true;
        // The glyph pack is asked for because icons are recognised by descriptor: icon 4 must read
        // back as u 110.
        ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems(), 235, extras));
        tables_ = std::make_unique<hudtest::Tables>();
        g_ActiveActor = &P();
        P().max_hp = 999;
        P().hp = 5;
        P().gauge = 0;
        P().status = 0;
        // Corner mode 0 puts the panel origin at (221, 177). Tests add X0() and Y0() to their
        // offsets, so they follow whatever corner is set.
        Battle_SetWindowBoundsByMode(0);
        g_BattleStatusPanelSlot = 0;
        g_BattleModeState = BATTLE_ACTIVE_TIME;
        Menu_ClampRange(0x1FD); // no energy gauge unless a test opens the spell row
    }
    // The globals outlive the fixture, so the active actor must stop pointing at its record and
    // the menu range narrowed in SetUp is widened again before the base class tears down.
    void TearDown() override
    {
        tables_.reset();
        g_ActiveActor = nullptr;
        g_BattleStatusPanelSlot = 0;
        g_BattleSpritePrimCountdown = 0;
        Menu_ClampRange(0x1FF);
        BattleTest::TearDown();
    }
    // The panel of one fresh frame.
    void Panel()
    {
        // Starting a new frame first keeps the packets of an earlier case out of the counts, which
        // the looping tests compare exactly.
        tables_->NewFrame();
        Battle_DrawActiveStatus();
    }
    static int X0() { return g_HudOrigin[0]; }
    static int Y0() { return g_HudOrigin[1]; }

    std::unique_ptr<hudtest::Tables> tables_;
};

// The shaded quads of an entry.
std::vector<d2dtest::Packet> Quads(int entry)
{
    std::vector<d2dtest::Packet> out;
    // Masking the low two bits accepts codes 0x38 to 0x3B, so a semi-transparent shaded quad
    // counts as well.
    for (const d2dtest::Packet &p : hudtest::Entry(entry))
        if ((p.code & 0xFC) == 0x38) out.push_back(p);
    return out;
}

TEST_F(BattleHud, TheGaugeFillIsGaugeTimes56Over9000)
{
    // The division truncates: 161 x 56 = 9016 gives 1 pixel, while 160 x 56 = 8960 stays below
    // 9000 and gives 0. A gauge of 9500 is cut to 9000 before the width is worked out, so the fill
    // stays at 56.
    const struct {
        const char *name;
        uint16_t gauge;
        int width;
    } cases[] = {
        {"empty", 0, 0},      {"half", 4500, 28},     {"full", 9000, 56},
        {"one step", 161, 1}, {"just below", 160, 0}, {"past full is cut", 9500, 56},
    };
    for (const auto &c : cases) {
        P().gauge = c.gauge;
        Panel();
        const std::vector<d2dtest::Packet> fill = Quads(5);
        // One quad is expected because SetUp switched the energy gauge off; with it there would be
        // three. An empty gauge still links its quad, with width 0.
        ASSERT_EQ(fill.size(), 1u) << c.name;
        EXPECT_EQ(fill[0].x(0), X0() + 8) << c.name;
        EXPECT_EQ(fill[0].x(1) - fill[0].x(0), c.width) << c.name;
        // The marker sits at the fill's end.
        bool marker = false;
        // The whole entry is searched, so other sprites at this depth do no harm. For the half
        // gauge the marker must stand at X0() + 36.
        for (const Sprite &s : hudtest::Sprites(4))
            marker |= s.u == 200 && s.v == 224 && s.x == X0() + 8 + c.width && s.y == Y0() + 2;
        EXPECT_TRUE(marker) << c.name;
    }
    // The last case stored 9500, so reading 9000 here proves that drawing wrote the limit back to
    // the actor and did not just limit the width.
    EXPECT_EQ(P().gauge, 9000) << "the record is cut too";
}

TEST_F(BattleHud, HpAndMaxHpShareOneRightAlignedRow)
{
    // Cells are 6 pixels apart and the last digit always stands at x 56, so the row grows to the
    // left. For 5 of 999 the maximum takes 44 to 56, the separator 38 and the 5 goes to 32; a
    // four-digit maximum pushes the separator to 32.
    const struct {
        const char *name;
        int16_t hp, max_hp;
        std::vector<std::pair<int, int>> digits; // (x - x0, glyph); glyph 10 the separator
    } cases[] = {
        {"5 of 999", 5, 999, {{32, 5}, {38, 10}, {44, 9}, {50, 9}, {56, 9}}},
        {"120 of 1000",
         120,
         1000,
         {{14, 1}, {20, 2}, {26, 0}, {32, 10}, {38, 1}, {44, 0}, {50, 0}, {56, 0}}},
        {"0 of 30", 0, 30, {{38, 0}, {44, 10}, {50, 3}, {56, 0}}},
        {"above the maximum shows the maximum",
         50,
         40,
         {{32, 4}, {38, 0}, {44, 10}, {50, 4}, {56, 0}}},
    };
    for (const auto &c : cases) {
        P().hp = c.hp;
        P().max_hp = c.max_hp;
        Panel();
        std::vector<std::pair<int, int>> drawn;
        for (const Sprite &s : hudtest::Sprites(5)) {
            EXPECT_EQ(s.y, Y0() + 11) << c.name;
            EXPECT_EQ(s.v, 232) << c.name;
            // Dividing u by the 8-pixel cell width gives the glyph number, so the separator at u
            // 80 reads as 10.
            drawn.push_back({s.x - X0(), s.u / 8});
        }
        // Sorting by x makes the comparison independent of the order in which the digits were
        // linked.
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, c.digits) << c.name;
    }
}

TEST_F(BattleHud, CornerModesMoveThePanelAndItsIcons)
{
    // The icon row starts on the side of the screen away from the panel and grows towards it. In
    // mode 0 the panel is at x 221 and the icons at 15 and 31; in mode 1 the panel is at 15 and
    // the icons at 289 and 273.
    const struct {
        int mode;
        int x, y, icon_x, icon_y, step;
    } cases[] = {
        {0, 221, 177, 15, 193, 16},
        {1, 15, 177, 289, 193, -16},
        {2, 15, 15, 289, 15, -16},
        {3, 221, 15, 15, 15, 16},
    };
    // Stiffness protected (field 3) shows icon 4, then haste icon 9.
    P().status = 0xC | STATUS_HASTE;
    for (const auto &c : cases) {
        Battle_SetWindowBoundsByMode(c.mode);
        EXPECT_EQ(Menu_GetActiveMode(), c.mode);
        EXPECT_EQ(X0(), c.x);
        EXPECT_EQ(Y0(), c.y);
        Panel();
        std::vector<std::vector<int>> icons;
        for (const Sprite &s : hudtest::Sprites(7))
            icons.push_back({s.u, s.x, s.y});
        // u comes first in each row, so icon 4 sorts before icon 9 even in the corners where the
        // second icon lies to the left.
        std::sort(icons.begin(), icons.end());
        const std::vector<std::vector<int>> expected = {{106 + 4, c.icon_x, c.icon_y},
                                                        {106 + 9, c.icon_x + c.step, c.icon_y}};
        EXPECT_EQ(icons, expected) << "corner " << c.mode;
    }
    // Values past 3 (and negative ones) change nothing.
    for (int ignored : {4, -1, 200}) {
        // The loop above ended in corner 3, so an ignored value must leave mode 3 and its origin
        // (221, 15) in place.
        Battle_SetWindowBoundsByMode(ignored);
        EXPECT_EQ(Menu_GetActiveMode(), 3) << ignored;
        EXPECT_EQ(X0(), 221) << ignored;
        EXPECT_EQ(Y0(), 15) << ignored;
    }
}

TEST_F(BattleHud, EachStatusIconInItsOrder)
{
    // An ailment is a two-bit field: either bit alone shows its icon, both together the icon 4
    // higher. Poison is icon 3 for 0x1 and for 0x2, but 7 for 0x3. The places run stiffness,
    // darkness, bits 6-7, poison, which is not the order of the bits.
    const struct {
        const char *name;
        uint32_t status;
        std::vector<int> icons; // in place order
    } cases[] = {
        {"nothing", 0, {}},
        {"poison", 0x1, {3}},
        {"poison protected", 0x3, {7}},
        {"darkness", 0x10, {1}},
        {"bits 6-7", 0x80, {2}},
        {"every ailment: stiffness, darkness, bits 6-7, poison",
         0x4 | 0x10 | 0x40 | 0x2,
         {0, 1, 2, 3}},
        {"effects",
         STATUS_DEFENSE_DOWN | STATUS_HASTE | STATUS_REGENERATION | STATUS_AUTO_REVIVE |
             STATUS_BARRIER,
         {8, 9, 10, 11, 12}},
    };
    for (const auto &c : cases) {
        P().status = c.status;
        Panel();
        std::vector<std::pair<int, int>> placed;
        for (const Sprite &s : hudtest::Sprites(7))
            placed.push_back({s.x, s.u - 106});
        // Corner mode 0 steps the icons to the right, so sorting by x gives the place order.
        std::sort(placed.begin(), placed.end());
        std::vector<int> icons;
        for (const auto &p : placed)
            icons.push_back(p.second);
        EXPECT_EQ(icons, c.icons) << c.name;
    }
}

TEST_F(BattleHud, TheEnergyGaugeShowsOnceTheSpellRowIsOpen)
{
    // Half of the maximum makes the fill 56 x 50 / 100 = 28 pixels wide, the same width as a
    // half-full action gauge.
    P().energy = 50 * battletest::kF;
    P().energy_max = 100 * battletest::kF;
    Panel();
    EXPECT_EQ(Quads(5).size(), 1u) << "the gauge fill only";
    // Byte 26 is the low byte of the height, enough for values under 256. The energy gauge makes
    // the panel 7 pixels taller, from 25 to 32.
    EXPECT_EQ(hudtest::Entry(7)[0].bytes[26], 25) << "panel height";
    // This range differs from the one in SetUp by bit 1 alone, and that bit brings in the energy
    // gauge.
    Menu_ClampRange(0x1FF);
    Panel();
    const std::vector<d2dtest::Packet> quads = Quads(5);
    ASSERT_EQ(quads.size(), 3u);
    // Linked fill, rest, then the gauge: drawn in the reverse order.
    EXPECT_EQ(quads[0].x(0), X0() + 8 + 28) << "the rest from the fill's end";
    EXPECT_EQ(quads[0].x(1), X0() + 64);
    EXPECT_EQ(quads[1].x(0), X0() + 8);
    EXPECT_EQ(quads[1].x(1), X0() + 8 + 28);
    EXPECT_EQ(quads[1].y(0), Y0() + 25);
    EXPECT_EQ(quads[1].y(2), Y0() + 28);
    EXPECT_EQ(hudtest::Entry(7)[0].bytes[26], 32) << "panel height";
    // With a maximum of 0 no ratio can be formed. The fill quad is still linked, but its right
    // edge falls on its left edge at X0() + 8.
    P().energy_max = 0;
    Panel();
    EXPECT_EQ(Quads(5)[1].x(1), X0() + 8) << "no maximum: an empty fill";
}

TEST_F(BattleHud, OutsideBattleThePanelHasNoGaugeAndSitsLower)
{
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
    // Starting from null shows that the panel finds the player's record by itself when no battle
    // has chosen an actor.
    g_ActiveActor = nullptr;
    Panel();
    EXPECT_EQ(g_ActiveActor, &P()) << "the player's record becomes the active one";
    EXPECT_TRUE(Quads(5).empty());
    EXPECT_TRUE(hudtest::Entry(6).empty()) << "no gauge track";
    const std::vector<d2dtest::Packet> back = hudtest::Entry(7);
    ASSERT_EQ(back.size(), 1u);
    // Without the action gauge the background starts 7 pixels below the origin instead of at the
    // top of the gauge area.
    EXPECT_EQ(back[0].y(0), Y0() + 7);
    g_GameStateBlock |= STATE_BATTLE;
}

TEST_F(BattleHud, PopUpNumbers)
{
    // Used for the overflow check at the end: three digits per pop-up make ten pop-ups exactly 30
    // sprites.
    BattlePopup pop = {123, 100, 50, 30, 0};
    // Height and brightness both follow the frames left out of 30. With 10 left, the number has
    // risen 20 pixels, from 50 to 30, and its colour is 120 x 10 / 30 = 40, or 0x28. Red is the
    // low byte of rgb. Digits are centred on x + 8: one digit starts at 104, three start at 96.
    const struct {
        const char *name;
        int kind;
        BattlePopup pop;
        std::vector<std::vector<int>> sprites; // x, y, u, w, rgb
    } cases[] = {
        {"three digits, frames 30, white",
         0,
         {123, 100, 50, 30, 0},
         {{96, 50, 8, 8, 0x787878}, {104, 50, 16, 8, 0x787878}, {112, 50, 24, 8, 0x787878}}},
        {"one digit rises with the frames, green",
         0,
         {7, 100, 50, 10, 1},
         {{104, 30, 56, 8, 0x002800}}},
        {"yellow", 0, {5, 100, 50, 30, 2}, {{104, 50, 40, 8, 0x007878}}},
        {"magenta", 0, {5, 100, 50, 30, 3}, {{104, 50, 40, 8, 0x780078}}},
        {"a negative player value shows 0", 0, {-4, 100, 50, 30, 0}, {{104, 50, 0, 8, 0x787878}}},
        {"the miss mark starts red 120", 1, {-1, 100, 50, 30, 0}, {{84, 50, 80, 24, 0x000078}}},
        {"and fades to black 30 pixels higher",
         1,
         {-1, 100, 50, 0, 0},
         {{84, 20, 80, 24, 0x000000}}},
    };
    for (const auto &c : cases) {
        tables_->NewFrame();
        g_BattleStatusPanelSlot = 0;
        // The draw call takes a non-const pointer, so it gets a copy and the case table stays as
        // written.
        BattlePopup p = c.pop;
        Battle_DrawStatusPanel(c.kind, &p);
        std::vector<std::vector<int>> drawn;
        for (const Sprite &s : hudtest::Sprites(7))
            drawn.push_back({s.x, s.y, s.u, s.w, int(s.rgb)});
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, c.sprites) << c.name;
        // A pop-up takes one slot however many digits it has.
        EXPECT_EQ(g_BattleStatusPanelSlot, 1) << c.name;
    }
    // Ten pop-ups fit in a frame; the eleventh is dropped.
    tables_->NewFrame();
    g_BattleStatusPanelSlot = 0;
    for (int i = 0; i < 11; ++i) {
        pop.x = int16_t(10 * i);
        Battle_DrawStatusPanel(0, &pop);
    }
    EXPECT_EQ(hudtest::Sprites(7).size(), 30u);
    // The count stops at the limit, so the dropped eleventh call must not advance it.
    EXPECT_EQ(g_BattleStatusPanelSlot, HUD_POPUPS);
}

TEST_F(BattleHud, TheTargetPanelSitsBesideTheTarget)
{
    RenderObject target{};
    // In the modes that follow the target, a panel on the right starts at x + 35 and one on the
    // left at x - 115, which leaves 35 pixels beside its 80-pixel width. Vertically it moves 35
    // pixels down for a high target, up for a low one. Modes 1, 2 and 8 ignore the target and
    // centre the panel on (160, 120), so a height of 32 gives y 104 and 24 gives y 108.
    const struct {
        const char *name;
        int sx, sy, mode;
        int x, y, h;
    } cases[] = {
        {"right and high", 200, 60, 0, 85, 95, 40},
        {"left and low", 100, 100, 0, 135, 65, 40},
        {"the edges: 167 and 82 go the other way", 167, 82, 5, 52, 47, 32},
        {"random fire stays put", 200, 60, 1, 120, 104, 32},
        {"attack all too", 10, 10, 2, 120, 104, 32},
        {"melee", 150, 150, 3, 185, 115, 28},
        {"nothing to target", 200, 60, 8, 120, 108, 24},
    };
    for (const auto &c : cases) {
        tables_->NewFrame();
        // Screen y sits in the upper 16 bits and x in the lower. The cast keeps x from spilling
        // into y if a case ever uses a negative value.
        target.base_screen = uint32_t(c.sy) << 16 | uint16_t(c.sx);
        Battle_DrawStatusOverlay(&target, c.mode, 0, 3);
        const std::vector<d2dtest::Packet> bevel = hudtest::Entry(7);
        ASSERT_EQ(bevel.size(), 3u) << c.name;
        // Drawn outer first: 80 x H, then one and two pixels in.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(bevel[size_t(i)].x(0), c.x + i) << c.name;
            EXPECT_EQ(bevel[size_t(i)].y(0), c.y + i) << c.name;
            // The size is stored as two little-endian 16-bit values at bytes 24 and 26. A height
            // of 40 reads as 80 x 40, then 78 x 38, then 76 x 36.
            const uint8_t *b = bevel[size_t(i)].bytes;
            EXPECT_EQ(int16_t(b[24] | b[25] << 8), 80 - 2 * i) << c.name;
            EXPECT_EQ(int16_t(b[26] | b[27] << 8), c.h - 2 * i) << c.name;
        }
        // The outer rectangle is the light rim and the innermost the dark face. Swapping the link
        // order would hide the smaller ones behind the rim.
        EXPECT_EQ(bevel[0].rgb(), 0xE0E0E0u) << c.name;
        EXPECT_EQ(bevel[2].rgb(), 0x101010u) << c.name;
    }
}

TEST_F(BattleHud, ThePointerDarkensOutOfRange)
{
    RenderObject target{};
    target.base_screen = uint32_t(60) << 16 | 200u;
    for (int out : {0, 1}) {
        tables_->NewFrame();
        // Mode 9 shows the pointer alone; the third argument is the out-of-range flag.
        Battle_DrawStatusOverlay(&target, 9, out, 0);
        EXPECT_TRUE(hudtest::Entry(7).empty()) << "no panel from mode 9 on";
        const std::vector<Sprite> marks = hudtest::Sprites(5);
        ASSERT_EQ(marks.size(), 1u);
        // The mark is placed 12 pixels left of and above the target's screen point (200, 60).
        EXPECT_EQ(marks[0].x, 188);
        EXPECT_EQ(marks[0].y, 48);
        // Out of range, red drops from 150 to 50 and the other two channels from 20 to 10, so the
        // colour is not simply halved.
        EXPECT_EQ(marks[0].rgb, out ? 0x0A0A32u : 0x141496u);
    }
}

TEST_F(BattleHud, TheAmmunitionCountLeavesOutWhatTheQueueFires)
{
    RenderObject target{};
    weapon_.kind = 8; // no pool
    weapon_.rounds = 12;
    // The low bits of the effects hold the rounds per command and bits 6-7 the firing mode, and
    // both decide what a queued volley costs. Attack-all with 3 rounds takes 12 to 9, while the
    // random-fire volley takes it to 11. Two volleys of 10 would need 20, so the count stops at 0.
    const struct {
        const char *name;
        uint32_t effects;
        std::vector<uint16_t> queue;
        int shown;
    } cases[] = {
        {"nothing queued", 0, {}, 12},
        {"three shots and an energy shot", 0, {1, 1, 1, 393}, 8},
        {"a random-fire volley counts one", 0x40 | 3, {2}, 11},
        {"an attack-all volley its rounds per command", 0xC0 | 3, {2}, 9},
        {"items and spells fire nothing", 0, {3, 390}, 12},
        {"never below 0", 0xC0 | 10, {2, 2}, 0},
    };
    for (const auto &c : cases) {
        tables_->NewFrame();
        weapon_.effects = c.effects;
        g_BattleActionQueueCount = uint8_t(c.queue.size());
        for (size_t i = 0; i < c.queue.size(); ++i)
            g_BattleActionQueue[i].code = c.queue[i];
        // Mode 1 fixes the panel at (120, 104) whatever the target, so the digit positions below
        // can be constants.
        Battle_DrawStatusOverlay(&target, 1, 0, 0);
        std::vector<std::pair<int, int>> digits;
        for (const Sprite &s : hudtest::Sprites(4))
            if (s.v == 242 && s.y == 104 + 21) digits.push_back({s.x, s.u / 8});
        std::sort(digits.begin(), digits.end());
        ASSERT_FALSE(digits.empty()) << c.name;
        // The last digit starts at 178, and its 6-pixel advance ends at 184, which is x + 64.
        EXPECT_EQ(digits.back().first, 120 + 58) << c.name << ": right-aligned to x + 64";
        int value = 0;
        // Reading the digits from left to right rebuilds the number: 1, then 1 x 10 + 2 = 12.
        for (const auto &d : digits)
            value = value * 10 + d.second;
        EXPECT_EQ(value, c.shown) << c.name;
    }
    g_BattleActionQueueCount = 0;
}

TEST_F(BattleHud, TheCureSparkleRisesForThirtyFrames)
{
    enemy_.render.base_screen = uint32_t(80) << 16 | 100u;
    Draw_SetupSprites(&enemy_, 0, 7);
    EXPECT_EQ(g_BattleSpritePrimCountdown, HUD_SPARKLE_FRAMES);
    tables_->NewFrame();
    Draw_QueuePrimitive();
    std::vector<Sprite> s = hudtest::Sprites(7);
    ASSERT_EQ(s.size(), 1u);
    // The icon starts 8 pixels left of and 18 above the enemy's screen point (100, 80).
    EXPECT_EQ(s[0].x, 92);
    EXPECT_EQ(s[0].y, 62);
    EXPECT_EQ(s[0].u, 106 + 7) << "icon 7's cell";
    EXPECT_EQ(s[0].w, 16);
    // The count starts at 1 because the frame drawn above has already used one. No new table is
    // needed here, since only the countdown is checked.
    for (int frame = 1; frame < HUD_SPARKLE_FRAMES; ++frame)
        Draw_QueuePrimitive();
    EXPECT_EQ(g_BattleSpritePrimCountdown, 0);
    tables_->NewFrame();
    Draw_QueuePrimitive();
    EXPECT_TRUE(hudtest::Entry(7).empty()) << "done";
}

TEST_F(BattleHud, TheRangeRingStepsItsFrame)
{
    g_BattleAttackAnimFrame = 0;
    g_DrawPacketOffset = 0;
    Render_AnimationFrame();
    Render_AnimationFrame();
    EXPECT_EQ(g_BattleAttackAnimFrame, 2);
    // A full effect buffer draws nothing and holds the frame.
    g_DrawPacketOffset = WORK_EFFECT_PACKETS + 1;
    Render_AnimationFrame();
    EXPECT_EQ(g_BattleAttackAnimFrame, 2);
    g_DrawPacketOffset = 0;
}

TEST_F(BattleHud, TheRangeRingDrawsTheGameStatesLineModel)
{
    // A flat ring of eight points whose faces each draw one edge.
    enum { kPoints = 8, kAttributesAt = 28 + 8 * kPoints + 4 * kPoints };
    uint8_t model[kAttributesAt + 4] = {};
    model[1] = kPoints;
    model[6] = kAttributesAt / 4;
    model[10] = kPoints;
    // The points lie on a circle of radius 16384; 11585 is that radius divided by the square root
    // of 2.
    const int16_t ring[kPoints][2] = {{16384, 0},  {11585, 11585},   {0, 16384},  {-11585, 11585},
                                      {-16384, 0}, {-11585, -11585}, {0, -16384}, {11585, -11585}};
    for (int i = 0; i < kPoints; ++i) {
        // The two coordinates go to bytes 0 and 4 of a point. Bytes 2 and 3 stay 0, which keeps
        // the ring flat.
        std::memcpy(model + 28 + 8 * i, &ring[i][0], 2);
        std::memcpy(model + 28 + 8 * i + 4, &ring[i][1], 2);
        uint8_t *face = model + 28 + 8 * kPoints + 4 * i;
        // The third corner repeats the first, so the face collapses to the edge from point i to
        // the next. The modulo closes the ring: face 7 joins points 7 and 0.
        face[0] = face[2] = uint8_t(i), face[1] = uint8_t((i + 1) % kPoints);
    }
    Matrix camera{};
    // 4096 is 1.0 in the fixed-point matrix, so the camera does not rotate, and the depth of 4000
    // moves the ring in front of it.
    camera.m[0][0] = camera.m[1][1] = camera.m[2][2] = 4096;
    camera.t[2] = 4000;
    std::vector<uint8_t> packets(WORK_EFFECT_PACKETS);
    GameWorkAreas &areas = g_GameState.work_areas;
    // The buffer and the camera are locals of this test, so the global pointers must be put back
    // at the end or they would dangle.
    uint8_t *saved_packets = areas.effect_packets[0];
    Matrix *saved_camera = g_GeomScroll.camera;
    areas.effect_packets[0] = packets.data();
    g_GeomScroll.camera = &camera;
    SetGeomScreen(256);
    weapon_.range = 1500;
    const struct Case {
        const char *name;
        uint8_t *model;
        uint32_t bytes; // packet bytes used
    } cases[] = {{"no model, no ring", nullptr, 0}, {"one line an edge", model, 32 * kPoints}};
    for (const Case &c : cases) {
        g_GameState.range_ring_model = c.model;
        g_BattleAttackAnimFrame = 10;
        // Starting at 0 makes the offset after the call equal to the bytes the ring used: 8 lines
        // of 32 bytes make 256.
        g_DrawPacketOffset = 0;
        Render_AnimationFrame();
        EXPECT_EQ(g_DrawPacketOffset, c.bytes) << c.name;
        for (uint32_t at = 0; at < c.bytes; at += 32) {
            LineG2 line;
            std::memcpy(&line, packets.data() + at, sizeof line);
            EXPECT_EQ(line.code, 0x50) << c.name << ": an opaque line at " << at;
            EXPECT_EQ(line.b0, 255) << c.name << ": flat edges are cyan";
            // A line with two equal ends would mean that the projection had collapsed the ring to
            // a point.
            EXPECT_TRUE(line.x0 != line.x1 || line.y0 != line.y1) << c.name << ": a line at " << at;
        }
    }
    g_GameState.range_ring_model = nullptr;
    g_DrawPacketOffset = 0;
    areas.effect_packets[0] = saved_packets;
    g_GeomScroll.camera = saved_camera;
}

} // namespace
