// The stock slot-script classes 0 to 7 through the effect-module runner:
// when the weapon glows add their floor glow and halo, how long their
// slots live, which hit actors the impact bursts mark, the point sprite's
// spark counts, and the guarded inputs (odd weapon types, a missing hit
// list, a short skeleton, the kill value).
#include "fx_bench.h"

#include "game/effects/fx_script.h"
#include "game/effects/stock_fx.h"
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/render/render_object.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/kernel.h"

#include <cstdlib>
#include <vector>

namespace fxtest
{
namespace
{

class StockClasses : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        StockFx_Install();
        MakePlayer(&player_, 100);
        player_.player.weapon_block = &weapon_;
        weapon_.kind = 1;
        player_.joints[19].t[0] = 10;
        player_.joints[19].t[1] = -200;
        player_.joints[19].t[2] = 30;
        for (int i = 0; i < 5; ++i) {
            MakeEnemy(&enemies_[i], 40);
            enemies_[i].actor.render.top_point[0] = int16_t(1000 * (i + 1));
        }
        for (FieldActor *&a : g_BattleActionActors)
            a = nullptr;
        Lumo_Srand(3);
    }
    void TearDown() override
    {
        for (FieldActor *&a : g_BattleActionActors)
            a = nullptr;
        StockFx_Install();
        EffectsTest::TearDown();
    }
    int Start(int type, FieldActor *owner)
    {
        const int slot = Create(type, owner);
        EXPECT_GE(slot, 0) << "type " << type;
        return slot;
    }
    void Send(int slot, int variable, intptr_t value)
    {
        Pm_SendCmd(slot, 0, variable, value, 0, 0);
    }
    void Frame()
    {
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        RunFrames(1);
    }
    // A burst at the first n enemies, from the battle's own list.
    void HitList(int n)
    {
        for (int i = 0; i < BATTLE_STRUCK_ACTORS; ++i)
            g_BattleActionActors[i] = i < n ? &enemies_[i].actor : nullptr;
    }
    // Frames in which a slot of `type` is drawn (live before the frame's
    // draw pass), counted from the frame after the shot.
    int DrawnFrames(int slot, int type);
    FakeActor player_, enemies_[5];
    WeaponCombatBlock weapon_{};
};

struct LiveSlot {
    int type, age;
    const uint8_t *data;
};

std::vector<LiveSlot> Slots(int slot)
{
    std::vector<LiveSlot> out;
    FieldFxScriptInstance *s = FieldFx_ScriptOf(Pm_Slot(slot));
    for (const FieldFxScriptSlot &x : s->slots)
        if (x.state == FXSLOT_LIVE) out.push_back({x.type, x.age, s->data + x.offset});
    return out;
}

// Slots of `type` started in the last script call.
std::vector<LiveSlot> Started(int slot, int type)
{
    std::vector<LiveSlot> out;
    for (const LiveSlot &s : Slots(slot))
        if (s.type == type && s.age == 0) out.push_back(s);
    return out;
}

int StockClasses::DrawnFrames(int slot, int type)
{
    int drawn = 0;
    for (int f = 0; f < 40; ++f) {
        bool live = false;
        for (const LiveSlot &s : Slots(slot))
            live |= s.type == type;
        if (!live) break;
        ++drawn;
        Frame();
    }
    return drawn;
}

int16_t Field(const LiveSlot &s, int index)
{
    return reinterpret_cast<const int16_t *>(s.data)[index];
}

TEST_F(StockClasses, FloorGlowAndHaloComeOnlyWithTheFirstShotAfterTenIdleCalls)
{
    // Script calls with a shot, and whether the shot adds types 4 and 5.
    const struct {
        int call;
        bool rested;
    } shots[] = {{1, false}, {12, true}, {13, false}, {21, false}, {32, true}};
    const int slot = Start(0, &player_.actor);
    size_t next = 0;
    for (int call = 1; call <= 32; ++call) {
        const bool shot = next < std::size(shots) && shots[next].call == call;
        if (shot) Send(slot, 0, 1);
        Frame();
        if (!shot) continue;
        EXPECT_EQ(Started(slot, 2).size(), 1u) << "call " << call;
        EXPECT_EQ(Started(slot, 4).size(), shots[next].rested ? 1u : 0u) << "call " << call;
        EXPECT_EQ(Started(slot, 5).size(), shots[next].rested ? 1u : 0u) << "call " << call;
        ++next;
    }
}

TEST_F(StockClasses, CasingAndFlareLayersLiveTheirCountedUpdates)
{
    // The casing dies in its 21st update (drawn after 20 of them and once
    // before the first); the flare layers are drawn six times.
    const struct {
        int type, draws;
    } cases[] = {{1, 21}, {2, 6}};
    for (const auto &c : cases) {
        const int slot = Start(0, &player_.actor);
        Send(slot, 0, 1);
        Frame();
        EXPECT_EQ(DrawnFrames(slot, c.type), c.draws) << "type " << c.type;
        Send(slot, 0, 2);
        RunFrames(40);
    }
}

TEST_F(StockClasses, OddWeaponTypesReadTheEmptyLastRow)
{
    // The flare layers sit at the weapon joint plus the weapon's offset
    // (identity joint rotation): type 1 is 150 in front; types 0 and 9 read
    // the zero row of type 8 instead of memory past the tables.
    const struct {
        int kind, z;
    } cases[] = {{1, 30 - 150}, {6, 30 - 300}, {8, 30}, {0, 30}, {9, 30}};
    for (const auto &c : cases) {
        weapon_.kind = uint16_t(c.kind);
        const int slot = Start(0, &player_.actor);
        Send(slot, 0, 1);
        Frame();
        const std::vector<LiveSlot> flares = Started(slot, 2);
        ASSERT_EQ(flares.size(), 1u) << "kind " << c.kind;
        EXPECT_EQ(Field(flares[0], 2), 10) << "kind " << c.kind;
        EXPECT_EQ(Field(flares[0], 4), c.z) << "kind " << c.kind;
        Send(slot, 0, 2);
        RunFrames(40);
    }
}

TEST_F(StockClasses, ImpactBurstMarksEveryFourthTargetWithFloorGlowAndSparkPoint)
{
    // Bursts of 5, 2 and 2 targets count 1-5, 6-7 and 8-9: the floor glow
    // and the spark point come at counts 1, 5 and 9.
    const struct {
        int targets;
        std::vector<int> marked; // target x of the floor glows
    } bursts[] = {{5, {1000, 5000}}, {2, {}}, {2, {2000}}};
    const int slot = Start(5, &player_.actor);
    Frame();
    for (const auto &b : bursts) {
        HitList(b.targets);
        Send(slot, 1, intptr_t(g_BattleActionActors));
        Send(slot, 0, 1);
        Frame();
        std::vector<int> glows;
        for (const LiveSlot &s : Started(slot, 1))
            glows.push_back(Field(s, 2));
        EXPECT_EQ(glows, b.marked) << b.targets << " targets";
        EXPECT_EQ(Started(slot, 3).size(), b.marked.size());
        EXPECT_EQ(Started(slot, 2).size(), size_t(b.targets)) << "a spark pair per target";
        Frame();
        EXPECT_NE(DumpOrderingTable(g_ActiveDrawSlot), "") << "the burst is drawn";
    }
}

TEST_F(StockClasses, TimedSparksOfTheNextTargetStartSixCallsLater)
{
    const int slot = Start(6, &player_.actor);
    Frame();
    HitList(2);
    Send(slot, 1, intptr_t(g_BattleActionActors));
    Send(slot, 0, 1);
    // Call of each start, and which target it sparks at.
    std::vector<std::pair<int, int>> starts;
    for (int call = 1; call <= 16; ++call) {
        Frame();
        for (const LiveSlot &s : Started(slot, 1))
            starts.push_back({call, std::abs(Field(s, 1) - 1000) <= 40 ? 1 : 2});
    }
    const std::vector<std::pair<int, int>> want = {{1, 1}, {4, 1},  {7, 1},
                                                   {7, 2}, {10, 2}, {13, 2}};
    EXPECT_EQ(starts, want);
}

TEST_F(StockClasses, ABurstFollowsAnyActorListItIsSent)
{
    // A room module's own null-ended list, not the battle's (which holds
    // only the first enemy): every class bursts at the listed actors, each
    // with its own spark slots. x of each spark slot is the target's x
    // (class 6 scatters it by up to 40).
    FieldActor *room_list[] = {&enemies_[3].actor, &enemies_[1].actor, nullptr};
    const struct {
        int type, spark_type, x_field, per_target;
    } cases[] = {{4, 1, 1, 1}, {5, 2, 2, 1}, {6, 1, 1, 3}};
    for (const auto &c : cases) {
        HitList(1);
        const int slot = Start(c.type, &player_.actor);
        Frame();
        Send(slot, 1, intptr_t(room_list));
        Send(slot, 0, 1);
        std::vector<int> sparks(5); // by enemy
        for (int f = 0; f < 16; ++f) {
            Frame();
            for (const LiveSlot &s : Started(slot, c.spark_type)) {
                const int x = Field(s, c.x_field);
                const int enemy = (x + 500) / 1000 - 1;
                ASSERT_TRUE(enemy >= 0 && enemy < 5 && std::abs(x - 1000 * (enemy + 1)) <= 40)
                    << "class " << c.type << " x " << x;
                ++sparks[size_t(enemy)];
            }
        }
        const std::vector<int> want = {0, c.per_target, 0, c.per_target, 0};
        EXPECT_EQ(sparks, want) << "class " << c.type;
        Send(slot, 0, 2);
        RunFrames(10);
    }
}

TEST_F(StockClasses, WithoutAListABurstBurstsNothing)
{
    for (int type : {4, 5, 6}) {
        const int slot = Start(type, &player_.actor);
        Frame();
        Send(slot, 1, 0);
        Send(slot, 0, 1);
        for (int f = 0; f < 8; ++f) {
            Frame();
            for (const LiveSlot &s : Slots(slot))
                EXPECT_EQ(s.type, 0) << "class " << type << " frame " << f;
            EXPECT_EQ(DumpOrderingTable(g_ActiveDrawSlot), "") << "class " << type;
        }
        Send(slot, 0, 2);
        RunFrames(4);
    }
}

TEST_F(StockClasses, AShortSkeletonReadsItsFirstJointForTheWeaponJoint)
{
    // A model of four groups has four bone matrices and no weapon joint
    // (19): the glows and the stock programs' anchor read joint 0 instead.
    std::vector<Matrix> bones(4, player_.joints[1]);
    bones[0].t[0] = 7, bones[0].t[1] = -80, bones[0].t[2] = 9;
    uint8_t model[32] = {};
    model[MODEL_GROUP_COUNT] = 4;
    player_.actor.render.bones = bones.data();
    player_.actor.render.model = model;

    const SVector anchor = stockfx::PlayerJoint(19);
    EXPECT_EQ(anchor.vx, 7);
    EXPECT_EQ(anchor.vy, -80);
    EXPECT_EQ(anchor.vz, 9);

    const int slot = Start(0, &player_.actor);
    Send(slot, 0, 1);
    Frame();
    const std::vector<LiveSlot> flares = Started(slot, 2);
    EXPECT_EQ(flares.size(), 1u);
    for (const LiveSlot &f : flares) {
        EXPECT_EQ(Field(f, 2), 7) << "weapon 1's flare sits 150 ahead in z";
        EXPECT_EQ(Field(f, 3), -80);
        EXPECT_EQ(Field(f, 4), 9 - 150);
    }
    Send(slot, 0, 2);
    RunFrames(40);
    player_.actor.render.bones = player_.joints;
    player_.actor.render.model = nullptr;
}

TEST_F(StockClasses, KillValueClearsEverySlotAndEndsTheCall)
{
    for (int type : {4, 5}) {
        const int slot = Start(type, &player_.actor);
        Frame();
        HitList(3);
        Send(slot, 1, intptr_t(g_BattleActionActors));
        Send(slot, 0, 1);
        Frame();
        ASSERT_FALSE(Slots(slot).empty());
        Send(slot, 0, 3);
        Frame();
        EXPECT_TRUE(Slots(slot).empty()) << "class " << type;
        FieldFxScriptInstance *s = FieldFx_ScriptOf(Pm_Slot(slot));
        EXPECT_EQ(s->script.variables[0], 3) << "the value stays";
        Send(slot, 0, 2);
        RunFrames(3);
        EXPECT_NE(Pm_Slot(slot)->state, PM_RUNNING) << "class " << type << " ends on 2";
    }
}

TEST_F(StockClasses, PointSpriteSparkCountsFollowTheWeaponType)
{
    FakeActor bare;
    MakeBare(&bare);
    const struct {
        int kind, fountain, falling;
    } cases[] = {{3, 8, 4}, {2, 16, 16}, {0, 16, 16}};
    for (const auto &c : cases) {
        weapon_.kind = uint16_t(c.kind);
        const int slot = Start(7, &bare.actor);
        int fountain = -1, falling = -1;
        for (int f = 0; f < 30; ++f) {
            Frame();
            for (const LiveSlot &s : Started(slot, 1))
                fountain = s.data[1];
            for (const LiveSlot &s : Started(slot, 4))
                falling = Field(s, 1);
        }
        EXPECT_EQ(fountain, c.fountain) << "weapon " << c.kind;
        EXPECT_EQ(falling, c.falling) << "weapon " << c.kind;
        RunFrames(80);
        EXPECT_EQ(Pm_Slot(slot)->state, PM_FREE) << "the burst ends by itself";
    }
}

TEST_F(StockClasses, PointSpriteWithValueOneOrTwoEndsWithoutABurst)
{
    FakeActor bare;
    MakeBare(&bare);
    for (int value : {1, 2}) {
        const int slot = Start(7, &bare.actor);
        Send(slot, 0, value);
        int ended = 0;
        for (int f = 1; f <= 10 && !ended; ++f) {
            Frame();
            EXPECT_TRUE(Slots(slot).empty());
            if (Pm_Slot(slot)->state != PM_RUNNING && Pm_Slot(slot)->state != PM_CREATED) ended = f;
        }
        EXPECT_GE(ended, 1) << "value " << value;
        EXPECT_LE(ended, 3) << "value " << value;
        RunFrames(2);
    }
}

} // namespace
} // namespace fxtest
