// Room 418's four classes driven through the effect runner on a live
// monster: the hit relay, the orbs' turned paths, the spark cluster, the
// binding attack's chance, battle hold and forced hit, and the rim ring.
#include "support/boss_room_test.h"

#include "game/effects/fx_owner.h"
#include "game/effects/fx_script.h"
#include "game/gameplay/battle/battle.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/m418/room_m418.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/kernel.h"
#include "lumo/libgte.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// One handler number serves every test here: Spawn puts the class under test into this table entry
// and TearDown empties it, so two of the room's classes are not installed side by side.
constexpr int kType = 20;

// Each test installs one class, creates it on the fake monster, then alternates RunFrames with
// direct reads or writes of the script's slot data. Script, Slot and Data all go through slot_, so
// they need a Spawn first and follow the most recent one.
class Scene418 : public roomtest::BossRoomTest
{
  protected:
    void ResetModule() override { SceneE08_ResetModule(); }
    void SetUp() override
    {
        BossRoomTest::SetUp();
        // Positions are 16.16 fixed point, so the shift makes this 4000 whole units along z. The
        // orb test's expected vector is built on that distance.
        player_.actor.position = {0, 0, 4000 << 16, 0};
        fxtest::MakeEnemy(&owner_, 1000, 2);
        Lumo_Srand(5);
    }
    void TearDown() override
    {
        BossRoomTest::TearDown();
        // The handler table is global and outlives the fixture, so the entry is cleared to keep a
        // later test from finding this room's class in it.
        g_PmCmdHandlerArray[kType] = nullptr;
    }
    // Installs class `row`, creates it on the owner and then sends each pair as script variable n
    // and value v. No frame runs in between, so the first update already sees the variables.
    int Spawn(int row, std::initializer_list<std::pair<int, int64_t>> vars = {})
    {
        g_PmCmdHandlerArray[kType] = &g_SceneE08Classes[row];
        slot_ = Create(kType, &owner_.actor);
        EXPECT_GE(slot_, 0);
        for (const auto &[n, v] : vars)
            Pm_SendCmd(slot_, 0, n, intptr_t(v), 0, 0);
        return slot_;
    }
    FieldFxScriptInstance *Script() { return FieldFx_ScriptOf(Pm_Slot(slot_)); }
    // The n-th live slot of `type` and its data, or nulls.
    FieldFxScriptSlot *Slot(int type, int n = 0)
    {
        // n is counted down only by slots that are live and of the right type, because && stops
        // earlier for the others. With n = 1 the first match lowers it to 0 and the second match
        // is returned.
        for (FieldFxScriptSlot &s : Script()->slots)
            if (s.state == FXSLOT_LIVE && s.type == type && n-- == 0) return &s;
        return nullptr;
    }
    // Turns the slot's byte offset into a typed pointer into the instance's data block. Nothing
    // checks that T belongs to `type`; the caller must pair them correctly.
    template <typename T> T *Data(int type, int n = 0)
    {
        FieldFxScriptSlot *s = Slot(type, n);
        return s ? reinterpret_cast<T *>(Script()->data + s->offset) : nullptr;
    }
};

TEST_F(Scene418, TheHitRelayPassesOneHitPer30Frames)
{
    // Requests at these context updates (0 = its first); orbs fly only
    // from frame 34, far from the player.
    const struct {
        const char *name;
        std::vector<int> requests;
        int hits;
    } cases[] = {
        {"three frames apart", {1, 4}, 1},
        {"on the expiry frame", {1, 31}, 2},
        {"one before expiry", {1, 30}, 1},
        {"after expiry", {1, 32}, 2},
    };
    // The window is 30 updates from the hit that passed: after one at update 1, a request at 30 is
    // swallowed and one at 31 passes.
    for (const auto &c : cases) {
        fxtest::MakeEnemy(&owner_, 1000, 2);
        Spawn(1);
        RunFrames(1); // the script starts the context
        int hits = 0;
        for (int u = 0; u <= 33; ++u) {
            auto *ctx = Data<SceneE08Context>(0);
            ASSERT_NE(ctx, nullptr) << c.name;
            // The request is written before the frame, so the update numbered u is the one that
            // reads it.
            if (std::count(c.requests.begin(), c.requests.end(), u)) ctx->hit_request = 1;
            // The battle takes the hit: the owner's trigger runs again.
            owner_.enemy.attacks[0].state = 2;
            RunFrames(1);
            hits += Struck();
        }
        EXPECT_EQ(hits, c.hits) << c.name;
        // The runner gets two frames after the stop, so the next case does not start beside this
        // one's instance.
        Pm_StopAllBoth();
        RunFrames(2);
    }
}

TEST_F(Scene418, EachOrbIsTurnedAboutYByItsRegister)
{
    // The player 4000 ahead in z of the owner; the jitter moves the
    // target at most 150 in x and z.
    Spawn(1);
    std::vector<SceneE08PlayerOrb> orbs;
    for (int n = 0; n < 60; ++n) {
        RunFrames(1);
        // An orb is copied while its age is 0, before its flight can alter the record. Several can
        // be live at once, so up to seven matches are looked at each frame.
        for (int k = 0; k < 7; ++k)
            if (FieldFxScriptSlot *s = Slot(2, k); s && s->age == 0)
                orbs.push_back(*reinterpret_cast<SceneE08PlayerOrb *>(Script()->data + s->offset));
    }
    // A full turn is 4096 units, so 100 is about 8.8 degrees. At 4000 units, turns of 200 and 300
    // land about 1208 and 1777 to the side; that gap of 569 exceeds twice the tolerance of 220, so
    // a swapped pair would fail.
    const int turns[7] = {0, 100, -100, 200, -200, 300, -300}; // in start order
    ASSERT_EQ(orbs.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        const SVector yaw = {0, int16_t(turns[i]), 0, 0};
        Matrix m{};
        RotMatrix(&yaw, &m);
        const SVector ahead = {0, 0, 4000, 0};
        Vector want{};
        ApplyMatrix(&m, &ahead, &want);
        EXPECT_NEAR(orbs[i].target[0] - orbs[i].start[0], want.vx, 220) << "turn " << turns[i];
        EXPECT_NEAR(orbs[i].target[2] - orbs[i].start[2], want.vz, 220) << "turn " << turns[i];
    }
}

TEST_F(Scene418, Kind88SparksShowCells95DownTo88AndTheClusterWaitsForItsLast)
{
    Spawn(0);
    auto *cl = static_cast<SceneE08SparkCluster *>(nullptr);
    for (int n = 0; n < 20 && !cl; ++n) {
        RunFrames(1);
        cl = Data<SceneE08SparkCluster>(2);
    }
    ASSERT_NE(cl, nullptr);
    // One kind-88 spark left to show, going live on the next update.
    for (SceneE08ClusterSpark &s : cl->sparks)
        s.live = 0, s.delay = 0;
    cl->sparks[7] = {0, 0, 0, 800, 0, 255, 88, 6, 0, 0, 1, 0};
    // `left` counts the sparks still waiting or showing, so it must agree with the single spark
    // set up above for the cluster to end with it.
    cl->left = 1;
    std::vector<int> cells;
    for (int n = 0; n < 30 && Slot(2); ++n) {
        // Zero marks a frame in which no spark was drawn. The cells under test are 88 to 95, so a
        // drawn one cannot be mistaken for the mark.
        g_SceneE08ParticleClusterSprite.cell = 0;
        RunFrames(1); // draw, then update
        if (int cell = g_SceneE08ParticleClusterSprite.cell) cells.push_back(cell);
    }
    ASSERT_EQ(cells.size(), 15u);
    EXPECT_EQ(cells.front(), 95);
    EXPECT_EQ(cells.back(), 88);
    // Ascending order read backwards means the cells never rise from frame to frame, while repeats
    // such as 95, 94, 94 are still accepted.
    EXPECT_TRUE(std::is_sorted(cells.rbegin(), cells.rend()));
    EXPECT_EQ(Slot(2), nullptr) << "ended with its last spark";
}

TEST_F(Scene418, TheClusterEndsOnlyAfterItsThirtiethSpark)
{
    Spawn(0);
    SceneE08SparkCluster *cl = nullptr;
    for (int n = 0; n < 20 && !cl; ++n) {
        RunFrames(1);
        cl = Data<SceneE08SparkCluster>(2);
    }
    ASSERT_NE(cl, nullptr);
    int frames = 0;
    // Before every frame the counter must equal the sparks that are live or still delayed, and
    // must not be zero while the slot exists. The cap of 100 stops a cluster that never ends from
    // hanging the test.
    while (Slot(2) && frames < 100) {
        int unfinished = 0;
        for (const SceneE08ClusterSpark &s : cl->sparks)
            unfinished += s.live || s.delay;
        ASSERT_GT(unfinished, 0) << "still live with every spark done";
        ASSERT_EQ(cl->left, unfinished);
        RunFrames(1);
        ++frames;
    }
    EXPECT_EQ(cl->left, 0);
    EXPECT_GT(frames, 50 - 16) << "its delays reach 51 frames";
}

TEST_F(Scene418, TheBindingChanceIsVariableTwoOutOf256)
{
    for (int seed = 1; seed <= 24; ++seed) {
        const struct {
            int64_t chance;
            int want; // -1: the seeded draw
        } cases[] = {{0, 0}, {256, 1}, {1000, 1}, {128, -1}};
        // The draw lies in 0 to 255 and succeeds when below the chance: 0 can't succeed, 256 and
        // 1000 can't fail, and 128 depends on the seed.
        for (const auto &c : cases) {
            Lumo_Srand(uint32_t(seed));
            // The expected result replays the script's own sequence: ten draws are discarded and
            // the eleventh decides. A change in how many numbers the script draws beforehand must
            // be matched here.
            for (int i = 0; i < 10; ++i)
                Lumo_Rand(); // the beams' base angles
            const int seeded = Lumo_Rand() % 256 < 128;
            Lumo_Srand(uint32_t(seed));
            // A value of variable 1 set by the room script changes nothing.
            Spawn(2, {{2, c.chance}, {1, 1}});
            RunFrames(1);
            EXPECT_EQ(Script()->script.variables[1], c.want < 0 ? seeded : c.want)
                << "seed " << seed << " chance " << c.chance;
            Pm_StopAllBoth();
            RunFrames(2);
        }
    }
}

TEST_F(Scene418, TheBindingHoldsTheBattleUntilAge240ThenForcesTheHitOnALiveOwner)
{
    for (bool alive : {true, false}) {
        SCOPED_TRACE(alive ? "owner alive" : "owner dead at 240");
        fxtest::MakeEnemy(&owner_, 1000, 2);
        player_.player.status = 0;
        Spawn(2, {{2, 256}});
        RunFrames(1);
        std::vector<int> held;
        bool struck = false;
        for (int n = 0; n < 300 && !Ended(); ++n) {
            // The age is read before the frame, so it is the age the coming update starts from; -1
            // stands for no context slot.
            FieldFxScriptSlot *ctx = Slot(0);
            const int age = ctx ? ctx->age : -1;
            if (age == 240 && !alive) owner_.enemy.hp = 0;
            // The halt bit is cleared before each frame, so finding it afterwards means that this
            // very frame set it.
            player_.player.status &= ~uint32_t(STATUS_HALT);
            RunFrames(1);
            if (player_.player.status & STATUS_HALT) held.push_back(age);
            if (Struck()) {
                struck = true;
                EXPECT_EQ(age, 240);
            }
        }
        // 240 entries running from 0 to 239 leave no gap in the hold, given an age that rises by
        // one each frame.
        ASSERT_EQ(held.size(), 240u);
        EXPECT_EQ(held.front(), 0);
        EXPECT_EQ(held.back(), 239);
        EXPECT_EQ(struck, alive);
        EXPECT_EQ((owner_.enemy.flags & 0x80000000u) != 0, alive);
        Pm_StopAllBoth();
        RunFrames(2);
    }
}

TEST_F(Scene418, TheRimRingStopsAt5192AndTheDiskAt2400)
{
    Spawn(2, {{2, 256}});
    int32_t disk = 0, rim = 0;
    bool seen = false;
    for (int n = 0; n < 300 && !Ended(); ++n) {
        RunFrames(1);
        // The ring is gone before the program ends, so its largest radii are kept. Comparing the
        // maxima for equality shows that both limits are reached and neither is overstepped.
        if (auto *r = Data<SceneE08RingEffect>(4)) {
            seen = true;
            disk = std::max(disk, r->disk), rim = std::max(rim, r->rim);
        }
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(disk, 2400);
    EXPECT_EQ(rim, 5192);
}

} // namespace
