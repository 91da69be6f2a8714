// Actor ground shadows: the quad's words, its corners and its link.
#include "game/render/actor_shadow.h"
#include "game/render/field_background.h"
#include "game/render/view_state.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "lumo/libgpu.h"
#include "lumo/libgte.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <vq/bytes_le.h>

namespace
{

constexpr int kShadowSize = 200; // model bytes 20-21
constexpr int32_t kProjection = 600;

// An actor with one bone, plus the buffers its shadow is written to. The constructor points the
// renderer's globals at this object's own members, so a Scene must stay where it was built, and
// the most recently built one is the one being drawn into.
struct Scene {
    std::vector<uint8_t> model = std::vector<uint8_t>(28);
    // Room for two 56-byte quads, one per draw slot. They start as zeros, so a code of 0 later
    // means that the quad was never written.
    std::vector<uint8_t> block = std::vector<uint8_t>(2 * 56);
    // Entries are indexed by depth / 4, so 4096 of them reach depth 4095 x 4 = 16380.
    std::vector<PrimTag> table = std::vector<PrimTag>(4096);
    Matrix bone{};
    Matrix camera{};
    int32_t projection = kProjection;
    FieldActor actor{};

    // Camera looking down +z from 1000 units back; the bone at the origin.
    Scene()
    {
        model[MODEL_GROUP_COUNT] = 1;
        vq::WriteU16(model.data() + MODEL_CONTACT_DIAMETER, kShadowSize);
        // 4096 is 1.0 in the matrices' fixed-point format, so both rotations are the identity.
        for (int i = 0; i < 3; ++i)
            bone.m[i][i] = camera.m[i][i] = 4096;
        camera.t[2] = 1000;
        actor.model = model.data();
        actor.model_block = block.data();
        actor.render.bones = &bone;
        actor.render.drawn = 1;
        actor.shadow_intensity = 128;
        g_GeomScroll.camera = &camera;
        g_GeomScroll.projection = &projection;
        // Both slots share one table, so a test can look up the link the same way whichever slot
        // is active.
        g_GameState.work_areas.ordering_tables[0] = table.data();
        g_GameState.work_areas.ordering_tables[1] = table.data();
        g_ActiveDrawSlot = 0;
        SetGeomOffset(160, 112);
    }
    const PolyFT4 *Quad(int slot) const
    {
        return reinterpret_cast<const PolyFT4 *>(block.data() + 56 * slot);
    }
};

// Reads a little-endian word at a byte offset, so the tests check the exact packed layout and not
// just the named fields.
uint32_t Word(const PolyFT4 *q, size_t at)
{
    return vq::ReadU32(reinterpret_cast<const uint8_t *>(q) + at);
}

TEST(ActorShadow, QuadWordsCornersAndLink)
{
    Scene s;
    EXPECT_EQ(Render_DrawActorShadow(&s.actor), 0);
    const PolyFT4 *q = s.Quad(0);
    EXPECT_EQ(q->code, 0x2E) << "textured quad, semi-transparent";
    EXPECT_EQ(Word(q, 16) & 0xFFFFFF, 0x404040u) << "128 x 128 >> 8";
    EXPECT_EQ(Word(q, 24), 0x72104000u);
    EXPECT_EQ(Word(q, 32), 0x00CB403Fu);
    EXPECT_EQ(Word(q, 40), 0x7F00u);
    EXPECT_EQ(Word(q, 48), 0x7F3Fu);
    // The side axis is forward x up = (-1, 0, 0): corner (-s, 0, s) lies at
    // world (s, 0, s), depth 1200: x = 160 + 200 x 600 / 1200; corners at
    // z = -s lie at depth 800: x = 160 -/+ 150.
    EXPECT_EQ(q->x0, 260);
    EXPECT_EQ(q->x1, 60);
    EXPECT_EQ(q->x2, 310);
    EXPECT_EQ(q->x3, 10);
    // Camera and ground are both at height 0, so every corner projects onto the centre line set by
    // SetGeomOffset, whatever its depth.
    for (int16_t y : {q->y0, q->y1, q->y2, q->y3})
        EXPECT_EQ(y, 112);
    // The corners lie at depths 800 and 1200. Linking by the deeper one gives entry 1200 / 4 =
    // 300.
    EXPECT_EQ(s.table[1200 / 4].next, reinterpret_cast<uintptr_t>(q)) << "deepest corner";
    EXPECT_EQ(s.Quad(1)->code, 0) << "the other slot's quad is untouched";
}

TEST(ActorShadow, FacesTheBonesForwardAxisOnTheGround)
{
    Scene s;
    // A quarter turn about y: forward (1, 0, 0), side (0, 0, 1); corner
    // (-s, 0, s) lands at (s, 0, -s) (depth 800) and (s, 0, -s) at (-s, 0, s)
    // (depth 1200).
    s.bone.m[0][0] = s.bone.m[2][2] = 0;
    // The third column of the bone matrix is its forward axis: (4096, 0, 0) here is (1, 0, 0).
    s.bone.m[0][2] = 4096;
    s.bone.m[2][0] = -4096;
    g_ActiveDrawSlot = 1;
    Render_DrawActorShadow(&s.actor);
    const PolyFT4 *q = s.Quad(1);
    // At depth 800 the offset is 200 x 600 / 800 = 150, giving 160 + 150 = 310. Corner 3, at depth
    // 1200, is offset by 100 the other way: 160 - 100 = 60.
    EXPECT_EQ(q->x0, 310);
    EXPECT_EQ(q->x3, 60);
    EXPECT_EQ(s.Quad(0)->code, 0);
}

TEST(ActorShadow, WhoCastsOneAndHowDark)
{
    // The shade is a base times the intensity, shifted right by 8. The base is 128 normally, so
    // 128 x 255 >> 8 = 127. While fading it is the mean of the fade colour: 60 x 200 >> 8 = 46.
    struct Case {
        const char *name;
        uint32_t actor_flags;
        uint8_t drawn;
        uint16_t render_flags;
        uint8_t intensity;
        int shade; // -1: no shadow
    };
    const Case cases[] = {
        {"plain", 0, 1, 0, 128, 64},
        {"full intensity", 0, 1, 0, 255, 127},
        {"fading out: (30 + 60 + 90) / 3 x 200 >> 8", 0, 1, RENDER_FLAG_FADE_OUT, 200, 46},
        {"fading in", 0, 1, RENDER_FLAG_FADE_IN, 200, 46},
        {"casts no shadow", ACTOR_NO_SHADOW, 1, 0, 128, -1},
        {"not drawn", 0, 0, 0, 128, -1},
    };
    for (const Case &c : cases) {
        // Built anew for each case, so that a quad or link from the case before cannot be mistaken
        // for this one's.
        Scene s;
        s.actor.flags = c.actor_flags;
        s.actor.render.drawn = c.drawn;
        s.actor.render.flags = c.render_flags;
        // Set in every case, also without a fade flag: the plain cases thereby show that the
        // colour is ignored unless the actor is fading.
        s.actor.render.fade_colour[0] = 30;
        s.actor.render.fade_colour[1] = 60;
        s.actor.render.fade_colour[2] = 90;
        s.actor.shadow_intensity = c.intensity;
        EXPECT_EQ(Render_DrawActorShadow(&s.actor), 0) << c.name;
        const PolyFT4 *q = s.Quad(0);
        if (c.shade < 0) {
            EXPECT_EQ(q->code, 0) << c.name;
            // Entry 300 is where this scene's shadow would be linked, so it must stay empty as
            // well as the quad.
            EXPECT_EQ(s.table[300].next, 0u) << c.name;
        } else {
            EXPECT_EQ(q->r0, c.shade) << c.name;
            EXPECT_EQ(q->g0, c.shade) << c.name;
            EXPECT_EQ(q->b0, c.shade) << c.name;
        }
    }
}

TEST(ActorShadow, RoomFloorHeightAndTooDeep)
{
    Scene s;
    // Positions carry 16 fraction bits, so this is 50 units. At depth 1200 it moves the quad by 50
    // x 600 / 1200 = 25 lines, to 137.
    s.actor.position.vy = 50 << 16;
    Render_DrawActorShadow(&s.actor);
    EXPECT_EQ(s.Quad(0)->y0, 112 + 50 * 600 / 1200) << "ground at the actor's y";

    Scene floor;
    // The actor keeps its own height of 50, so the expected 112 - 60 = 52 can only come from the
    // room floor.
    floor.actor.position.vy = 50 << 16;
    floor.actor.flags = ACTOR_SHADOW_ON_ROOM_FLOOR;
    g_RoomFloorY = -120;
    Render_DrawActorShadow(&floor.actor);
    EXPECT_EQ(floor.Quad(0)->y0, 112 - 120 * 600 / 1200) << "ground at the room floor";
    // A plain TEST has no fixture to restore this global, so it is put back by hand for the tests
    // that follow.
    g_RoomFloorY = 0;

    Scene far;
    far.camera.t[2] = 20000; // corners past depth 4095 x 4
    Render_DrawActorShadow(&far.actor);
    // At a depth near 20000 the index would be about 5000, outside the 4096 entries. The shadow
    // must be left out of the table altogether.
    for (const PrimTag &t : far.table)
        EXPECT_EQ(t.next, 0u);
}

TEST(ActorShadow, ABonePastTheGroupsCastsNone)
{
    Scene s;
    // The model has one group, so bone 0 is the only valid index and the scene supplies just one
    // matrix. Drawing with index 1 would read past it.
    s.actor.shadow_bone = 1;
    Render_DrawActorShadow(&s.actor);
    EXPECT_EQ(s.Quad(0)->code, 0);
}

} // namespace
