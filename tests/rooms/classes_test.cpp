// The thrown-object, floor-walker, grab and mirror classes driven through
// the effect runner.
#include "fx_bench.h"

#include "game/gameplay/battle/battle.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_floor_walker.h"
#include "game/rooms/lib/room_grab.h"
#include "game/rooms/lib/room_mirror.h"
#include "game/rooms/lib/room_window.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using fxtest::FakeActor;

constexpr int32_t U(int32_t units)
{
    return int32_t(uint32_t(units) << 16);
}

class RoomClasses : public fxtest::EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        head_ = g_FieldActorListHead;
        floor_y_ = g_RoomFloorY;
        poly_ = g_FloorPolygonVertices;
        poly_count_ = g_FloorPolygonVertexCount;
        move_lock_ = g_FieldMoveLock;
        g_FieldActorListHead = nullptr;
        g_RoomFloorY = 0;
    }
    void TearDown() override
    {
        g_FieldActorListHead = head_;
        g_RoomFloorY = floor_y_;
        g_FloorPolygonVertices = poly_;
        g_FloorPolygonVertexCount = poly_count_;
        g_FieldMoveLock = move_lock_;
        EffectsTest::TearDown();
    }
    int Spawn(int type, const PmClass *cls, FieldActor *owner)
    {
        g_PmCmdHandlerArray[type] = cls;
        return Create(type, owner);
    }
    static void Frame(int slot)
    {
        Pm_Start(slot);
        Pm_Exec(slot);
    }
    static void Send(int slot, int number, intptr_t x = 0, intptr_t y = 0, intptr_t z = 0)
    {
        Pm_SendCmd(slot, 0, number, x, y, z);
    }
    static void KeepReport(int slot, int number, int32_t *word)
    {
        Pm_SendCmd(slot, 1, number, reinterpret_cast<intptr_t>(word), 0, 0);
    }
    static uint8_t State(int slot) { return Pm_Slot(slot)->state; }
    FieldActor *head_ = nullptr;
    int32_t floor_y_ = 0;
    const int32_t *poly_ = nullptr;
    int32_t poly_count_ = 0;
    uint32_t move_lock_ = 0;
};

// A thrower at the origin facing +z throws 600 units ahead; the player
// stands there. The object is struck once, comes back and is caught.
TEST_F(RoomClasses, ThrownObjectStrikesOnceAndIsCaught)
{
    for (const bool record : {true, false}) {
        FakeActor thrower, object, player;
        fxtest::MakePlayer(&player, 40);
        player.actor.position = Vector{U(128), 0, U(250), 0};
        if (record)
            fxtest::MakeEnemy(&thrower, 30);
        else
            fxtest::MakeBare(&thrower);
        thrower.actor.last_frame = 60;
        fxtest::MakeBare(&object);
        object.actor.parent = &thrower.actor;
        const int s = Spawn(74, &g_RoomWindowClassHandlers, &object.actor);
        Send(s, 4, 0x100000);
        Send(s, 17, U(128), 0, U(250));
        int hits = 0, frames = 0;
        bool caught = false;
        while (State(s) <= PM_RUNNING && ++frames < 500) {
            Frame(s);
            if (player.player.status & 0x4000) {
                ++hits;
                player.player.status &= ~0x4000u;
            }
            if (frames == 1) {
                EXPECT_NE(object.actor.flags & ACTOR_NO_MODEL_MATRIX, 0u);
                // Released beside the thrower: (128, 0, -350) turned by its yaw.
                EXPECT_LE(std::abs((object.actor.position.vz >> 16) + 350), 20);
            }
            if (!caught && thrower.actor.frame == 0x380000) {
                caught = true;
                EXPECT_EQ(object.actor.flags & ACTOR_NO_MODEL_MATRIX, 0u);
                thrower.actor.previous_frame = U(59);
            }
        }
        EXPECT_TRUE(caught) << (record ? "record" : "bare");
        EXPECT_EQ(hits, 1) << (record ? "record" : "bare");
        EXPECT_EQ(State(s), PM_STOP_REQUESTED);
        if (record) {
            EXPECT_EQ(thrower.enemy.flags & 0xC0000000u, 0xC0000000u);
            EXPECT_EQ(thrower.enemy.attacks[0].state, 4);
        }
    }
}

TEST_F(RoomClasses, WalkerWithoutACarrierEndsAtOnce)
{
    FakeActor f;
    fxtest::MakeBare(&f);
    const int s = Spawn(79, &g_RoomFloorWalkerHandlers, &f.actor);
    int32_t report = 0;
    KeepReport(s, 25, &report);
    EXPECT_EQ(report, 1);
    Send(s, 0, 6, 1);
    EXPECT_EQ(State(s), PM_STOP_REQUESTED);
    EXPECT_EQ(report, 0);
}

class Walker : public RoomClasses
{
  protected:
    void SetUp() override
    {
        RoomClasses::SetUp();
        fxtest::MakeEnemy(&carrier_, 20);
        carrier_.actor.type = 6;
        carrier_.actor.sub = 1;
        model_[2] = 32; // joint count
        carrier_.actor.model = model_;
        carrier_.joints[4].t[0] = 10;
        carrier_.joints[4].t[1] = -20;
        carrier_.joints[4].t[2] = 30;
        g_FieldActorListHead = &carrier_.actor;
        fxtest::MakeEnemy(&walker_, 9);
        slot_ = Spawn(79, &g_RoomFloorWalkerHandlers, &walker_.actor);
        Send(slot_, 0, 6, 1);
        Send(slot_, 4, 0xA0000); // 10 units a hop frame
        Send(slot_, 12, 0, 0, 8);
    }
    void Release()
    {
        carrier_.actor.action = 7;
        carrier_.actor.previous_frame = U(2);
        carrier_.actor.frame = U(3);
        Frame(slot_);
    }
    FakeActor carrier_, walker_;
    uint8_t model_[32] = {};
    int slot_ = -1;
};

TEST_F(Walker, CarriedAtJointFourUntilTheThrowAndDiesWithItsCarrier)
{
    Frame(slot_);
    EXPECT_EQ(walker_.actor.position.vx, U(10));
    EXPECT_EQ(walker_.actor.position.vy, U(-20));
    EXPECT_EQ(walker_.actor.position.vz, U(30));
    carrier_.enemy.hp = 0;
    Frame(slot_);
    EXPECT_EQ(walker_.enemy.hp, 0);
    EXPECT_EQ(State(slot_), PM_STOP_REQUESTED);
}

TEST_F(Walker, ReflectsOffAnEdgeAndMovesOnInTheSameFrame)
{
    // Clockwise in x-z, so that the inside passes every edge.
    const int32_t square[] = {U(-100), U(100), U(100), U(100), U(100), U(-100), U(-100), U(-100)};
    g_FloorPolygonVertices = square;
    g_FloorPolygonVertexCount = 4;
    carrier_.joints[4].t[0] = 75;
    carrier_.joints[4].t[1] = -10;
    carrier_.joints[4].t[2] = 0;
    carrier_.actor.rotation.vy = 3072; // heading 3072 moves along +x
    Release();
    for (int x : {85, 95}) {
        Frame(slot_);
        EXPECT_EQ(walker_.actor.position.vx, U(x));
    }
    Frame(slot_); // 105 lies outside: mirrored about the edge x = 100
    EXPECT_EQ(walker_.actor.position.vx, U(85));
    EXPECT_EQ(walker_.actor.position.vz, 0);
}

// With the polygon at +-30000 the products of the edge test pass 2^31: the
// point (29000, 29000) is inside, yet the wrapped cross product of the first
// edge is negative, so the move counts as blocked and the walker turns to
// the player (straight -z of it).
TEST_F(Walker, EdgeTestWrapsAs32Bits)
{
    const int32_t big[] = {U(-30000), U(30000),  U(30000),  U(30000),
                           U(30000),  U(-30000), U(-30000), U(-30000)};
    g_FloorPolygonVertices = big;
    g_FloorPolygonVertexCount = 4;
    FakeActor player;
    fxtest::MakePlayer(&player, 10);
    player.actor.position = Vector{U(29000), 0, U(-1000), 0};
    carrier_.joints[4].t[0] = 28990;
    carrier_.joints[4].t[1] = -10;
    carrier_.joints[4].t[2] = 29000;
    carrier_.actor.rotation.vy = 3072;
    Release();
    Frame(slot_);
    EXPECT_EQ(walker_.actor.position.vx, U(29000)) << "the blocked candidate is still taken";
    Frame(slot_);
    EXPECT_EQ(walker_.actor.position.vx, U(29000));
    EXPECT_EQ(walker_.actor.position.vz, U(28990)) << "heading for the player";
}

// Dropped from joint 4 (20 units up) with a hop velocity of 4 units a frame
// down and gravity 1: three falling frames, the landing, eight frames squashed
// along a half sine (1.5 times wider and half as tall at the middle one),
// then a hop up at the hop velocity reversed.
TEST_F(Walker, LandsSquashesForItsFramesAndHopsBackUp)
{
    g_FloorPolygonVertices = nullptr;
    g_FloorPolygonVertexCount = 0;
    walker_.actor.scale = 4096;
    Send(slot_, 12, 0x40000, 0x10000, 8);
    Release(); // heading 0: the walker moves along -z
    struct Step {
        int y, z, k; // k: squash frame shown, -1 none
    } trace[] = {
        {-16, 20, -1}, {-11, 10, -1}, {-5, 0, -1}, {0, -10, 0}, // falls, lands
        {0, -10, 1},   {0, -10, 2},   {0, -10, 3}, {0, -10, 4}, // sits squashed
        {0, -10, 5},   {0, -10, 6},   {0, -10, 7},              //
        {-4, -20, -1}, {-7, -30, -1},                           // hops up
    };
    int n = 0;
    for (const Step &t : trace) {
        Frame(slot_);
        const FieldActor &a = walker_.actor;
        EXPECT_EQ(a.position.vy, U(t.y)) << "frame " << n;
        EXPECT_EQ(a.position.vz, U(t.z)) << "frame " << n;
        EXPECT_EQ(a.render.matrix.t[1], t.y) << "frame " << n;
        const int o = t.k < 0 ? 0 : rsin(256 * t.k);
        EXPECT_EQ(a.render.matrix.m[0][0], 4096 + (o >> 1)) << "frame " << n;
        EXPECT_EQ(a.render.matrix.m[1][1], 4096 - (o >> 1)) << "frame " << n;
        EXPECT_EQ(a.render.matrix.m[2][2], 4096 + (o >> 1)) << "frame " << n;
        if (t.k == 4) {
            EXPECT_EQ(a.render.matrix.m[0][0], 6144) << "1.5 times wider at the middle frame";
            EXPECT_EQ(a.render.matrix.m[1][1], 2048) << "half as tall";
        }
        ++n;
    }
    EXPECT_EQ(State(slot_), PM_RUNNING) << "hopping never ends by itself";
}

class Grab : public RoomClasses
{
  protected:
    void SetUp() override
    {
        RoomClasses::SetUp();
        fxtest::MakePlayer(&player_, 40);
        player_.actor.action = 2;
        fxtest::MakeEnemy(&monster_, 50);
        fxtest::MakeBare(&hand_);
        hand_.actor.type = 7;
        hand_.actor.sub = 3;
        hand_model_[3] = 1; // one attachment record: group 6 at (0, -40, 0)
        hand_attachment_[2] = uint8_t(-40);
        hand_attachment_[3] = 0xFF;
        hand_attachment_[6] = 6;
        hand_.actor.render.model = hand_model_;
        hand_.actor.render.attachments = hand_attachment_;
        g_FieldActorListHead = &hand_.actor;
        slot_ = Spawn(77, &g_RoomGrabHandlers, &monster_.actor);
        monster_.actor.action = 16;
        Frame(slot_); // sees the seize animation
    }
    void AtFrame(int f)
    {
        monster_.actor.previous_frame = monster_.actor.frame;
        monster_.actor.frame = U(f);
        Frame(slot_);
    }
    bool Pinned() const { return player_.actor.render.parent == &hand_.actor.render; }
    FakeActor player_, monster_, hand_;
    uint8_t hand_model_[28] = {};
    uint8_t hand_attachment_[12] = {};
    int slot_ = -1;
};

TEST_F(Grab, ReachAndFrameWindow)
{
    struct Case {
        const char *name;
        bool hand;
        int32_t player_x;
        int frame;
        bool pinned, stopped;
    };
    const Case cases[] = {
        {"255 away", true, 255, 8, true, false},
        {"256 away", true, 256, 8, false, false},
        {"frame 7 waits", true, 0, 7, false, false},
        {"frame 15 releases", true, 0, 15, false, true},
        {"no hand", false, 0, 10, false, false},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        if (c.hand) Send(slot_, 512, 7, 3);
        player_.actor.position = Vector{U(c.player_x), 0, 0, 0};
        AtFrame(c.frame);
        EXPECT_EQ(Pinned(), c.pinned) << c.name;
        EXPECT_EQ(State(slot_) == PM_STOP_REQUESTED, c.stopped) << c.name;
        if (Pm_Slot(slot_)->state <= PM_RUNNING) Pm_Stop(slot_, nullptr, 1);
    }
}

TEST_F(Grab, SqueezeHitsOnceAndPutsThePlayerDownAtTheHand)
{
    Send(slot_, 512, 7, 3);
    int32_t out = 0;
    KeepReport(slot_, 25, &out);
    player_.actor.position = Vector{U(30), U(-5), U(40), 0};
    AtFrame(9);
    ASSERT_TRUE(Pinned());
    monster_.actor.action = 7;
    monster_.actor.frame = 0;
    int hits = 0;
    for (int f = 1; f <= 14; ++f) {
        AtFrame(f);
        if (player_.player.status & 0x4000) {
            ++hits;
            player_.player.status &= ~0x4000u;
        }
        if (f < 14) {
            EXPECT_EQ(player_.actor.position.vx, U(30)) << "held at the grab point";
        }
    }
    EXPECT_EQ(hits, 1);
    EXPECT_NE(monster_.enemy.flags & ENEMY_TOUCHED_PLAYER, 0u);
    EXPECT_FALSE(Pinned());
    EXPECT_EQ(player_.actor.position.vx, 0) << "put down at the hand point";
    EXPECT_EQ(out, 0);
    EXPECT_EQ(State(slot_), PM_STOP_REQUESTED);
}

TEST_F(Grab, CollectedHandReadsAsUnbound)
{
    Send(slot_, 512, 7, 3);
    g_FieldActorListHead = nullptr;
    AtFrame(10);
    EXPECT_FALSE(Pinned());
}

class Mirror : public RoomClasses
{
  protected:
    void SetUp() override
    {
        RoomClasses::SetUp();
        fxtest::MakeBare(&source_);
        source_.actor.type = 4;
        source_.actor.sub = 0;
        fxtest::MakeBare(&owner_);
        g_FieldActorListHead = &source_.actor;
        slot_ = Spawn(69, &g_RoomFxMirrorHandlers, &owner_.actor);
    }
    FakeActor source_, owner_;
    int slot_ = -1;
};

TEST_F(Mirror, CommandsAndFirstCall)
{
    EXPECT_EQ(Pm_SendCmd(slot_, 0, 4, 0, 0, 0), -6);
    EXPECT_EQ(Pm_SendCmd(slot_, 0, 1, 1123, -902, 0), 0);
    EXPECT_EQ(Pm_SendCmd(slot_, 0, 2, -1169, -1004, 0), 0);
    owner_.actor.render.matrix.t[0] = 77;
    Pm_Start(slot_);
    const RenderObject &ro = owner_.actor.render;
    EXPECT_NE(ro.flags & RENDER_FLAG_ROOM_DRAWN, 0);
    EXPECT_EQ(ro.draw_mode, 5);
    const int16_t level[4] = {1123, -953, -1169, -953};
    EXPECT_TRUE(std::equal(level, level + 4, ro.mirror_line)) << "the skewed line is levelled";
    EXPECT_EQ(ro.matrix.t[0], 77) << "not visible: nothing transformed";
    Pm_SendCmd(slot_, 0, 3, 1, 0, 0);
    Pm_Start(slot_);
    EXPECT_EQ(ro.matrix.t[0], 77) << "no source: nothing transformed";
    // Command 0 with the get flag binds nothing, even naming the source.
    RoomEffect_MirrorSelect(Pm_Slot(slot_), 1, 0, 4, 0, 0);
    Pm_Start(slot_);
    EXPECT_EQ(ro.matrix.t[0], 77) << "binding asked with the get flag: ignored";
}

// The owner's render object after the commands and the first call, with
// the commands sent as values (command 0) or as operand addresses (command
// 1): draw mode 5, the bound source, the line (addresses cut to 16 bits)
// and the visibility (an address's low byte). Binding takes only the value
// form. The owner is drawn when visible with a source: it then takes the
// source's y.
TEST_F(Mirror, OwnerTakesDrawModeSourceAndLineInBothCommandForms)
{
    int32_t words[4] = {};
    const auto at = [&](int i) { return reinterpret_cast<intptr_t>(&words[i]); };
    // Of two words four bytes apart, one has an address whose low byte is not 0.
    const intptr_t shown = uint8_t(at(0)) ? at(0) : at(1);
    struct Command {
        int form, number;
        intptr_t x, y;
    };
    struct Case {
        const char *name;
        std::vector<Command> commands;
        bool bound;
        int16_t line[4];
        bool drawn;
    };
    const int16_t a0 = int16_t(at(0)), a1 = int16_t(at(1)), a2 = int16_t(at(2)),
                  a3 = int16_t(at(3));
    const Case cases[] = {
        {"values",
         {{0, 0, 4, 0}, {0, 1, -500, 0}, {0, 2, 500, 0}, {0, 3, 1, 0}},
         true,
         {-500, 0, 500, 0},
         true},
        {"values, not visible",
         {{0, 0, 4, 0}, {0, 1, 30, -40}, {0, 2, 50, 60}},
         true,
         {30, -40, 50, 60},
         false},
        {"addresses for the line and the visibility",
         {{0, 0, 4, 0}, {1, 1, at(0), at(1)}, {1, 2, at(2), at(3)}, {1, 3, shown, at(2)}},
         true,
         {a0, a1, a2, a3},
         true},
        {"binding asked in the address form",
         {{1, 0, at(0), at(1)}, {0, 1, -500, 0}, {0, 2, 500, 0}, {0, 3, 1, 0}},
         false,
         {-500, 0, 500, 0},
         false},
        {"no commands", {}, false, {0, 0, 0, 0}, false},
    };
    for (const Case &c : cases) {
        fxtest::MakeBare(&owner_);
        source_.actor.render.matrix.t[1] = 4321;
        owner_.actor.render.matrix.t[1] = 77;
        const int s = Spawn(69, &g_RoomFxMirrorHandlers, &owner_.actor);
        ASSERT_GE(s, 0) << c.name;
        for (const Command &k : c.commands)
            EXPECT_EQ(Pm_SendCmd(s, k.form, k.number, k.x, k.y, k.form ? at(3) : 0), 0) << c.name;
        const RenderObject &ro = owner_.actor.render;
        EXPECT_EQ(ro.draw_mode, 0) << c.name << ": commands alone leave the owner";
        Pm_Start(s);
        EXPECT_EQ(ro.draw_mode, 5) << c.name;
        EXPECT_NE(ro.flags & RENDER_FLAG_ROOM_DRAWN, 0) << c.name;
        EXPECT_EQ(ro.mirrored, c.bound ? &source_.actor : nullptr) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ro.mirror_line[i], c.line[i]) << c.name << ", line word " << i;
        EXPECT_EQ(ro.matrix.t[1], c.drawn ? 4321 : 77) << c.name;
        Pm_Stop(s, &owner_.actor, 1);
    }
}

// The owner keeps the line of its first call; a source collected since is
// dropped from the owner and the owner is no longer posed.
TEST_F(Mirror, OwnerKeepsItsFirstLineAndDropsACollectedSource)
{
    Pm_SendCmd(slot_, 0, 0, 4, 0, 0);
    Pm_SendCmd(slot_, 0, 1, -500, 0, 0);
    Pm_SendCmd(slot_, 0, 2, 500, 0, 0);
    Pm_SendCmd(slot_, 0, 3, 1, 0, 0);
    source_.actor.render.matrix.t[1] = 4321;
    Pm_Start(slot_);
    const RenderObject &ro = owner_.actor.render;
    EXPECT_EQ(ro.matrix.t[1], 4321);
    Pm_SendCmd(slot_, 0, 1, 7, 8, 0);
    Pm_Start(slot_);
    EXPECT_EQ(ro.mirror_line[0], -500) << "the line is the first call's";
    EXPECT_EQ(ro.mirror_line[1], 0);
    g_FieldActorListHead = nullptr; // the source is collected
    owner_.actor.render.matrix.t[1] = 77;
    Pm_Start(slot_);
    EXPECT_EQ(ro.mirrored, nullptr);
    EXPECT_EQ(ro.matrix.t[1], 77);
}

// The owner is the source moved by twice its distance from the line along
// the line's normal (sin, cos of the line's angle): a source on the other
// side moves the same way, as the distance is taken as an absolute value.
TEST_F(Mirror, ReflectsTheSourceAcrossTheLine)
{
    struct Case {
        const char *name;
        int16_t line[4];
        int32_t source[2], mirrored[2];
    };
    const Case cases[] = {
        // z = 0, normal +z: (a, -b) -> (a, b).
        {"along x", {-500, 0, 500, 0}, {100, -60}, {100, 60}},
        {"other side", {-500, 0, 500, 0}, {100, 60}, {100, 180}},
        // Vertical line x = 50 (dx taken as 1): k = 1000, d = |(a - 50) k - b + 500| / 1000.
        {"vertical", {50, -500, 50, 500}, {130, 0}, {-30, 0}},
    };
    owner_.actor.render.mirrored = &source_.actor;
    for (const Case &c : cases) {
        std::copy(c.line, c.line + 4, owner_.actor.render.mirror_line);
        source_.actor.render.matrix.t[0] = c.source[0];
        source_.actor.render.matrix.t[2] = c.source[1];
        RoomEffect_ModelUpdate(&owner_.actor);
        EXPECT_NEAR(owner_.actor.render.matrix.t[0], c.mirrored[0], 2) << c.name;
        EXPECT_NEAR(owner_.actor.render.matrix.t[2], c.mirrored[1], 2) << c.name;
    }
}

// A steep line, k = 30000: the distance is |99 x 30000 + 15000| / 30000.
TEST_F(Mirror, SteepSlopeTakes64Bits)
{
    const int16_t line[4] = {0, -15000, 1, 15000};
    std::copy(line, line + 4, owner_.actor.render.mirror_line);
    owner_.actor.render.mirrored = &source_.actor;
    source_.actor.render.matrix.t[0] = 100;
    source_.actor.render.matrix.t[2] = 0;
    RoomEffect_ModelUpdate(&owner_.actor);
    EXPECT_NEAR(owner_.actor.render.matrix.t[0], -100, 2);
}

} // namespace
