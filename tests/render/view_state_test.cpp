// The field view: aiming the camera, scroll transitions, camera records and
// the background animation groups.
#include "support/bg_fixture.h"

#include "game/render/field_background.h"
#include "game/render/field_frame.h"
#include "game/render/view_state.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"

#include <gtest/gtest.h>

namespace
{

using bgtest::Entry;
using bgtest::Scene;

// A 640 x 448 picture scrolling over (0..320, 0..224), camera 1000 units in
// front of the origin looking down +z.
bgtest::Camera WideCamera()
{
    bgtest::Camera c;
    c.width = 640;
    c.height = 448;
    c.bounds[0] = 0, c.bounds[1] = 320, c.bounds[2] = 0, c.bounds[3] = 224;
    c.translation[2] = 1000;
    return c;
}

Vector Whole(int x, int y, int z)
{
    return {x * 65536, y * 65536, z * 65536, 0};
}

TEST(ViewState, CameraFollowsThePlayer)
{
    struct Case {
        const char *name;
        Vector second;
        int offset_x, scroll_x;
    } cases[] = {
        // Both frames at the centre: the smoothed point is the centre.
        {"at the picture centre", Whole(0, 0, 0), 160, 320},
        // 250 units right projects to x 224; smoothed 192 asks for scroll 352,
        // past the bound 320: the offset follows the bound, the picture stops.
        {"past the right bound", Whole(250, 0, 0), 160, 320},
        // 125 units left projects to 128; smoothed 144: scroll 304, offset 176.
        {"inside the bounds", Whole(-125, 0, 0), 176, 304},
    };
    for (const Case &c : cases) {
        Scene s(bgtest::Build({}, {WideCamera()}));
        ASSERT_EQ(Render_PrepareFrame(), 0);
        const Vector centre = Whole(0, 0, 0);
        ASSERT_EQ(Render_SetViewport(&centre), 0);
        EXPECT_EQ(g_GeomScroll.screen_offset[0], 160) << c.name;
        EXPECT_EQ(g_GeomScroll.screen_offset[1], 112) << c.name;
        Render_ScrollEntries(); // consumes the dirty bit
        ASSERT_EQ(Render_SetViewport(&c.second), 0);
        EXPECT_EQ(g_GeomScroll.screen_offset[0], c.offset_x) << c.name;
        EXPECT_EQ(g_GeomScroll.scroll[0], c.scroll_x) << c.name;
        EXPECT_EQ(g_GeomScroll.screen_offset[1], 112) << c.name;
    }
}

TEST(ViewState, EasedScrollIsHalfWayAtStep15)
{
    struct Case {
        const char *name;
        int easing;
    } cases[] = {{"cosine", 8}, {"linear", 0}};
    for (const Case &c : cases) {
        Scene s(bgtest::Build({}, {WideCamera()}));
        ASSERT_EQ(Render_PrepareFrame(), 0);
        g_GeomScroll.scroll[0] = 0;
        g_GeomScroll.scroll[1] = 20;
        ASSERT_EQ(Render_SetScrollMode(100, 60, 30, c.easing), 0);
        for (int i = 0; i < 15; ++i)
            ASSERT_EQ(Render_StepCameraTransition(), 0);
        EXPECT_EQ(g_GeomScroll.scroll[0], 50) << c.name;
        EXPECT_EQ(g_GeomScroll.scroll[1], 40) << c.name;
        EXPECT_EQ(g_GeomScroll.screen_offset[0], 320 - 50 + 160) << c.name;
        for (int i = 0; i < 15; ++i)
            Render_StepCameraTransition();
        EXPECT_EQ(g_GeomScroll.scroll[0], 100) << c.name;
        EXPECT_EQ(g_GeomScroll.flags & VIEW_MODE_MASK, 4u) << c.name << ": held";
        const Vector p = Whole(0, 0, 0);
        EXPECT_EQ(Render_SetViewport(&p), -23) << c.name;
    }
}

TEST(ViewState, ScrollToAPointEndsInModeZero)
{
    Scene s(bgtest::Build({}, {WideCamera()}));
    ASSERT_EQ(Render_PrepareFrame(), 0);
    Render_ScrollEntries();
    // (0, 384, 0) less the target height 384 projects to the centre.
    const Vector p = Whole(0, 384, 0);
    ASSERT_EQ(Render_UpdateScrollPosition(&p, 5, -1), 0);
    EXPECT_EQ(g_GeomScroll.transition_target[0], 320);
    EXPECT_EQ(g_GeomScroll.transition_target[1], 224);
    for (int i = 0; i < 5; ++i)
        Render_StepCameraTransition();
    EXPECT_EQ(g_GeomScroll.flags & VIEW_MODE_MASK, 0u);
    EXPECT_TRUE(g_GeomScroll.flags & VIEW_DIRTY);
    EXPECT_EQ(g_GeomScroll.scroll[0], 320);
    EXPECT_EQ(Render_SetViewport(&p), 0);
}

TEST(ViewState, InactiveViewRefuses)
{
    Scene s(bgtest::Build({}, {WideCamera()}));
    ASSERT_EQ(Render_PrepareFrame(), 0);
    g_GeomScroll.flags &= ~VIEW_ACTIVE;
    const Vector p = Whole(0, 0, 0);
    EXPECT_EQ(Render_SetViewport(&p), -24);
    EXPECT_EQ(Render_StepCameraTransition(), -20);
    EXPECT_EQ(Render_SetScrollMode(1, 1, 1, 0), -19);
    EXPECT_EQ(Render_UpdateScrollPosition(&p, 1, 0), -21);
}

TEST(ViewState, LoadGeomStateReadsTheRecord)
{
    bgtest::Camera second = WideCamera();
    second.projection = 300;
    second.rotation[1] = 7;
    second.translation[0] = -5;
    Scene s(bgtest::Build({}, {WideCamera(), second}));
    ASSERT_EQ(Render_PrepareFrame(), 0);
    ASSERT_EQ(Render_LoadGeomState(1), 0);
    EXPECT_EQ(g_GeomScroll.camera_index, 1);
    EXPECT_EQ(*g_GeomScroll.projection, 300);
    EXPECT_EQ(g_GeomScroll.camera->m[0][1], 7);
    EXPECT_EQ(g_GeomScroll.camera->t[0], -5);
    EXPECT_EQ(Render_LoadGeomState(2), 0) << "past the records";
    EXPECT_EQ(g_GeomScroll.camera_index, 1) << "keeps the current camera";
}

// Visibility of entries 0..n-1.
std::vector<int> Visible(int n)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(Render_BackgroundEntry(i)[0] & ENTRY_VISIBLE ? 1 : 0);
    return v;
}

TEST(ViewState, AnimationGroupsStepLoopAndStop)
{
    std::vector<Entry> entries(3);
    for (Entry &e : entries)
        e.flags = 0;
    struct Case {
        const char *name;
        uint32_t flags;
        std::vector<std::vector<int>> visible; // after each step
        int final_frame;
    } cases[] = {
        {"loop and keep playing", 0x30, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, 1},
        {"no loop ends at frame 0", 0x00, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}}, 0},
    };
    for (const Case &c : cases) {
        bgtest::Group g{0, 0, {{0, 0}, {1, 0}, {2, 0}}};
        Scene s(bgtest::Build(entries, {bgtest::Camera{}}, {g}));
        ASSERT_EQ(Render_PrepareFrame(), 0);
        EXPECT_EQ(Visible(3), (std::vector<int>{1, 0, 0})) << c.name << ": frame 0 shown";
        Render_SetEntryFlags(0, int(c.flags));
        Render_SetFlagSlot(0, 1);
        for (size_t k = 0; k < c.visible.size(); ++k) {
            Render_StepGroupAnimations();
            EXPECT_EQ(Visible(3), c.visible[k]) << c.name << " step " << k;
        }
        EXPECT_EQ(Render_GetEntryField6(0), c.final_frame) << c.name;
    }
}

TEST(ViewState, StopFrameHaltsTheGroupPass)
{
    std::vector<Entry> entries(4);
    for (Entry &e : entries)
        e.flags = 0;
    bgtest::Group a{0, 0, {{0, 0}, {1, 0}}}, b{0, 0, {{2, 0}, {3, 0}}};
    Scene s(bgtest::Build(entries, {bgtest::Camera{}}, {a, b}));
    ASSERT_EQ(Render_PrepareFrame(), 0);
    Menu_SetSlotEntry(0, 1, 0); // play back from frame 1 to the stop frame 0
    Render_SetFlagSlot(1, 1);
    Render_SetEntryFlags(1, 0x10); // group 1 would go on playing
    Render_SetEntryLimit(1, 1);
    Render_StepGroupAnimations(); // group 0 shows frame 1, steps to frame 0; group 1 too
    EXPECT_EQ(Visible(4), (std::vector<int>{0, 1, 0, 1}));
    Render_StepGroupAnimations(); // group 0 reaches its stop frame: the pass ends
    EXPECT_EQ(Visible(4), (std::vector<int>{1, 0, 0, 1})) << "group 1 did not run";
    EXPECT_EQ(Render_GetEntryField6(1), 0) << "group 1 kept its frame";
}

TEST(ViewState, GroupWithoutFramesIsSkipped)
{
    std::vector<Entry> entries(1);
    bgtest::Group empty{0x16, 0, {}};
    Scene s(bgtest::Build(entries, {bgtest::Camera{}}, {empty}));
    ASSERT_EQ(Render_PrepareFrame(), 0);
    Render_SetFlagSlot(0, 1);
    Render_SetEntryFlags(0, 0x30);
    const std::vector<uint8_t> before = s.block;
    Render_StepGroupAnimations();
    EXPECT_EQ(s.block, before);
}

} // namespace

namespace
{

// The movement frame: rotation about y by the camera yaw; in mirrored rooms
// (move lock 0x10, with a player) the yaw is turned half round and then by
// the combat record's quarter-turn count, status bits 17-18.
TEST(ViewState, DirectionMatrixTurnsWithTheQuarterTurnCount)
{
    struct Case {
        const char *name;
        uint32_t lock, status;
        int16_t cos, sin; // rows (cos, 0, sin), (0, 4096, 0), (-sin, 0, cos)
    };
    const Case cases[] = {
        {"not mirrored", 0, 0x60000, 4096, 0},
        {"mirrored: half a turn", 0x10, 0, -4096, 0},
        {"one quarter more", 0x10, 0x20000, 0, -4096},   // yaw 3072
        {"two quarters more", 0x10, 0x40000, 4096, 0},   // yaw 4096 wraps to 0
        {"three quarters more", 0x10, 0x60000, 0, 4096}, // yaw 5120 wraps to 1024
        {"other status bits ignored", 0x10, 0x1FFFF, -4096, 0},
    };
    FieldActor player = {};
    CombatRecord record = {};
    player.combat_record = &record;
    FieldActor *const saved_player = g_PlayerEntity;
    const uint32_t saved_lock = g_FieldMoveLock;
    g_PlayerEntity = &player;
    g_PadPackets[0][3] = 0; // digital pad: the digital camera yaw
    g_GeomScroll.digital_yaw = 0;
    for (const Case &c : cases) {
        g_FieldMoveLock = c.lock;
        record.status = c.status;
        Render_DrawSprite();
        const Matrix &m = g_GeomScroll.direction;
        EXPECT_EQ(m.m[0][0], c.cos) << c.name;
        EXPECT_EQ(m.m[0][2], c.sin) << c.name;
        EXPECT_EQ(m.m[1][1], 4096) << c.name;
        EXPECT_EQ(m.m[2][0], -c.sin) << c.name;
        EXPECT_EQ(m.m[2][2], c.cos) << c.name;
    }
    g_PlayerEntity = saved_player;
    g_FieldMoveLock = saved_lock;
}

} // namespace

namespace
{

// Frame preparation leaves the smoothed screen point at the player's
// projected position: camera 1000 units away, projection 256, so the GTE's
// scale is ((256 x 0x20000 / 1000) + 1) / 2 = 16777 / 65536 and a point
// (x, y) lands at 160 + floor(x x 16777 / 65536), 112 + floor(y x ...).
TEST(ViewState, PrepareFrameProjectsThePlayer)
{
    struct Case {
        const char *name;
        bool player;
        int x, y;
        int16_t sx, sy;
    };
    const Case cases[] = {
        {"no player: the screen centre", false, 100, 50, 160, 112},
        {"player at the origin", true, 0, 0, 160, 112},
        {"player right and below", true, 100, 50, 185, 124},
        {"player left and above", true, -100, -50, 134, 99},
    };
    bgtest::Camera camera;
    camera.translation[2] = 1000;
    FieldActor player = {};
    FieldActor *const saved = g_PlayerEntity;
    for (const Case &c : cases) {
        Scene s(bgtest::Build({Entry{}}, {camera}));
        player.position = Whole(c.x, c.y, 0);
        g_PlayerEntity = c.player ? &player : nullptr;
        ASSERT_EQ(Render_PrepareFrame(), 0) << c.name;
        EXPECT_EQ(g_GeomScroll.smoothed[0], c.sx) << c.name;
        EXPECT_EQ(g_GeomScroll.smoothed[1], c.sy) << c.name;
    }
    g_PlayerEntity = saved;
}

} // namespace
