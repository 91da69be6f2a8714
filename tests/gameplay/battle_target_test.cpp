// Targets, evasion and escape: the target list and its order, the cursor,
// the burst-spray cone and the highlight pulse, the hit decision by range,
// the escape roll, the counterattack and the weapon's effect modules.
#include "support/battle_fixture.h"

#include "game/gameplay/battle/battle_action.h"
#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/battle_enemy.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/battle/battle_target.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/render/entity_draw.h"
#include "game/runtime/pad.h"
#include "game/runtime/scripts/pm_runner.h"
#include "call_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace
{

using battletest::BattleTest;

// Three bits hold 0 to 7, so a count that went past 7 would carry into bit 28 and change another
// status.
constexpr uint32_t kEscapeAttempts = 0x0E000000u; // status bits 25-27
constexpr int kCursorSound = 1102;

// Gives each test a loaded gun and one enemy in reach, with helpers to place enemies, add more and
// reach their records. The target list and the battle flags are globals, so TearDown puts them
// back for the next test.
class Targets : public BattleTest
{
  protected:
    void SetUp() override
    {
        // The base setup comes first because the lines below change the weapon and the enemy it
        // provides.
        BattleTest::SetUp();
        g_BattleTargetIndex = 0;
        weapon_.effects = 0x11;
        // With a range of 1000 the ratio q, distance times 1000 over range, equals the distance,
        // which lets the tables below give q directly.
        weapon_.range = 1000;
        weapon_.kind = 1;
        weapon_.rounds = 5;
        Aim(enemy_, 100, 0);
    }
    void TearDown() override
    {
        g_BattleTargetCount = 0;
        // The entry points at an actor of this fixture, which is about to be destroyed, so it must
        // not stay behind in the global list.
        g_BattleTargetList[0] = {};
        g_BattleActionQueueCount = 0;
        g_BattleSaveOverlayActive = 0;
        g_FieldPadPressed = 0;
        BattleTest::TearDown();
    }
    // The enemy's aim point, seen from the player at the origin.
    static void Aim(FieldActor &a, int x, int z)
    {
        a.render.top_point[0] = int16_t(x);
        a.render.top_point[2] = int16_t(z);
    }
    // Adds `n` more enemies after enemy_ in the live list, each with a slot
    // record while one is free, else with `spare_`.
    void AddEnemies(int n)
    {
        // Instance numbers start at 1 for the first added enemy. The actors come from more_, so
        // the total must not exceed its eight elements.
        for (int i = 0; i < n; ++i)
            AppendEnemy(more_[size_t(i)], uint8_t(i + 1), &spare_);
    }
    static EnemyCombatRecord &Rec(FieldActor &a)
    {
        // The actor must have a record already, as enemy_ and those added by AddEnemies do,
        // because the pointer is followed without a check.
        return *static_cast<EnemyCombatRecord *>(a.combat_record);
    }
    int Played(int id) const { return sounds_.Played(id); }

    battletest::SoundPackScope sounds_{kCursorSound};
    std::array<FieldActor, 8> more_{};
    EnemyCombatRecord spare_{};
};

TEST_F(Targets, EightEnemiesListTheFirstSevenFoundNearestFirst)
{
    E().hp = 10;
    AddEnemies(7);
    // Distances by list order; the eighth (nearest of all) is never found.
    const int distances[8] = {500, 90, 300, 90, 700, 60, 200, 10};
    Aim(enemy_, distances[0], 0);
    for (int i = 0; i < 7; ++i)
        Aim(more_[size_t(i)], 0, distances[i + 1]);
    // A marker value: building the full list of seven resets it to 0, while the next test finds
    // its own marker unchanged with one target or none.
    g_EzuSavedPos[0] = 1234;
    ASSERT_EQ(Battle_BuildTargetList(), 7);
    // The entry behind the last target has a null actor, which ends the list, so the array needs
    // one more entry than the seven targets.
    EXPECT_EQ(g_BattleTargetList[7].actor, nullptr);
    EXPECT_EQ(g_EzuSavedPos[0], 0);
    std::vector<int> got;
    for (int i = 0; i < 7; ++i) {
        got.push_back(g_BattleTargetList[i].distance);
        EXPECT_NE(g_BattleTargetList[i].actor, &more_[6]) << i;
    }
    EXPECT_EQ(got, (std::vector<int>{60, 90, 90, 200, 300, 500, 700}));
    // The farthest, at 700, is more_[3]. The nearest is more_[4], placed at x 0 and z 60, so its
    // bearing is 0.
    EXPECT_EQ(g_BattleTargetList[6].actor, &more_[3]);
    EXPECT_EQ(g_BattleTargetList[0].bearing, 0) << "straight ahead along z";
}

TEST_F(Targets, OnlyLiveVisibleEnemiesAreListed)
{
    const struct Case {
        const char *name;
        uint32_t flags;
        int32_t hp;
        bool listed;
    } cases[] = {
        {"plain", 0, 5, true},
        {"no HP", 0, 0, false},
        {"hidden", ACTOR_NOT_DRAWN, 5, false},
        {"hidden but drawn from its render object", ACTOR_NOT_DRAWN | 0x2000, 5, true},
        {"untargetable", 0x4000, 5, false},
    };
    for (const Case &c : cases) {
        enemy_.flags = c.flags;
        E().hp = c.hp;
        g_EzuSavedPos[0] = 9;
        EXPECT_EQ(Battle_BuildTargetList(), c.listed ? 1 : 0) << c.name;
        // An empty result still writes a null actor to entry 0, so a target found in an earlier
        // row does not linger.
        EXPECT_EQ(g_BattleTargetList[0].actor, c.listed ? &enemy_ : nullptr) << c.name;
        EXPECT_EQ(g_EzuSavedPos[0], 9) << c.name;
    }
    // No player: nothing at all.
    g_PlayerEntity = nullptr;
    EXPECT_EQ(Battle_BuildTargetList(), 0);
}

TEST_F(Targets, SortingKeepsNearerFirstAndUsesStrictComparison)
{
    // Entries named by their order in; the quicksort's swaps decide ties.
    BattleTarget list[5] = {};
    FieldActor actors[5];
    const int d[5] = {40, 10, 40, 30, 10};
    for (int i = 0; i < 5; ++i)
        list[i] = {&actors[i], d[i], 0, 0};
    // Both bounds are inclusive. By order of entry, the first pass around the middle pivot leaves
    // 4, 1, 3, 2, 0. The left part 4, 1, 3 then takes entry 1 as its pivot and becomes 1, 4, 3,
    // while 2, 0 stays. A comparison that also swapped equal distances would change these ties.
    Battle_SortTargets(list, 0, 4);
    for (int i = 1; i < 5; ++i)
        EXPECT_LE(list[i - 1].distance, list[i].distance) << i;
    // Pivot 40 (entry 2) moves first; the two 10s keep their order of
    // finding, the two 40s end swapped.
    EXPECT_EQ(list[0].actor, &actors[1]);
    EXPECT_EQ(list[1].actor, &actors[4]);
    EXPECT_EQ(list[3].actor, &actors[2]);
    EXPECT_EQ(list[4].actor, &actors[0]);
}

TEST_F(Targets, TheCursorMovesOnlyWhereItMay)
{
    AddEnemies(2);
    const struct Case {
        const char *name;
        int targets;
        int mode;
        uint32_t pad;
        int start, index;
    } cases[] = {
        {"one target never moves", 1, BATTLE_CURSOR_ONE, 0x10, 0, 0},
        {"next", 3, BATTLE_CURSOR_ONE, 0x10, 0, 1},
        {"next wraps", 3, BATTLE_CURSOR_ONE, 0x10, 2, 0},
        {"previous wraps", 3, BATTLE_CURSOR_ONE, 0x40, 0, 2},
        {"melee moves", 2, BATTLE_CURSOR_MELEE, 0x40, 1, 0},
        {"a spell's target step moves", 3, 5, 0x10, 1, 2},
        {"random fire never moves", 3, BATTLE_CURSOR_RANDOM, 0x10, 0, 0},
        {"attack all never moves", 3, BATTLE_CURSOR_ALL, 0x40, 1, 1},
    };
    for (const Case &c : cases) {
        g_BattleTargetCount = uint8_t(c.targets);
        g_BattleTargetList[0] = {&enemy_, 100, 0, 0};
        g_BattleTargetList[1] = {&more_[0], 200, 0, 0};
        g_BattleTargetList[2] = {&more_[1], 300, 0, 0};
        // Ends the list after three entries. Rows with fewer targets still have valid actors
        // behind their count, so the count decides how far the cursor goes.
        g_BattleTargetList[3] = {};
        g_BattleTargetIndex = int8_t(c.start);
        g_FieldPadPressed = c.pad;
        // Level 180 and step 8 differ from the restart values, so the two outcomes can be told
        // apart: 188 when the pulse just runs on, 120 when a move set it to 128 and turned it
        // downwards.
        g_BattleFadeLevel = 180;
        g_BattleFadeStep = 8;
        g_OrvoMessageQueueCount = 0;
        Battle_CycleTarget(c.mode);
        EXPECT_EQ(g_BattleTargetIndex, c.index) << c.name;
        const bool moved = c.index != c.start;
        EXPECT_EQ(Played(kCursorSound), moved ? 1 : 0) << c.name;
        // A move restarts the pulse at 128 (falling), then it steps once.
        EXPECT_EQ(g_BattleFadeLevel, moved ? 120 : 188) << c.name;
    }
    CallLog_Take();
}

TEST_F(Targets, TheBurstConeCoversWithin512EitherSideAcrossTheSeam)
{
    // Bits 6 and 7 of the effects choose how the weapon picks targets; the value 2 there is burst
    // spray, and it makes the highlight spread to neighbours.
    weapon_.effects = 0x11 | 2 << 6; // burst spray
    AddEnemies(4);
    const struct Case {
        const char *name;
        int16_t current;
        int16_t others[4];
        // Bearings run over a turn of 4096 and change sign at 2048. From 2000 the upper edge is
        // 2512, which reads as -1584, and the lower edge is 1488. Comparing plain differences
        // would miss the enemy at -1584, though it is just 512 away.
        bool covered[4];
    } cases[] = {
        {"512 in, 513 out", 100, {612, 613, -412, -413}, {true, false, true, false}},
        {"across the seam", 2000, {-1584, -1583, 1488, 1487}, {true, false, true, false}},
        {"across the seam backwards",
         -2000,
         {1584, 1583, -1488, -1487},
         {true, false, true, false}},
    };
    for (const Case &c : cases) {
        g_BattleTargetCount = 5;
        g_BattleTargetList[0] = {&enemy_, 100, c.current, 0};
        for (int i = 0; i < 4; ++i)
            g_BattleTargetList[i + 1] = {&more_[size_t(i)], 200, c.others[i], 0};
        g_BattleTargetList[5] = {};
        // Zeroing the component first means that a 92 found later was written by this step, and
        // that an enemy outside the cone keeps its 0.
        for (FieldActor *a = &enemy_; a; a = a->next)
            a->render.brightness[0] = 0;
        g_BattleFadeLevel = 100;
        g_BattleFadeStep = -8;
        // The step runs before the colour is written: 100 - 8 = 92 is both returned and stored on
        // the covered enemies.
        EXPECT_EQ(Battle_StepPlayerTurn(g_BattleTargetList, 0, BATTLE_CURSOR_ONE), 92) << c.name;
        EXPECT_EQ(enemy_.render.brightness[0], 92) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(more_[size_t(i)].render.brightness[0], c.covered[i] ? 92 : 0)
                << c.name << " " << i;
    }
}

TEST_F(Targets, PartsShowOnTheirParentAndGroupsTogether)
{
    AddEnemies(3);
    FieldActor parent{};
    Rec(more_[0]).kind = 1; // a part of `parent`
    more_[0].parent = &parent;
    // more_[2] is given the same kind but never enters the target list below. It pulses all the
    // same, so the members of a group are found outside that list.
    Rec(more_[1]).kind = 4; // a group of two
    Rec(more_[2]).kind = 4;
    g_BattleTargetCount = 3;
    g_BattleTargetList[0] = {&more_[0], 100, 0, 0};
    g_BattleTargetList[1] = {&more_[1], 100, 0, 0};
    g_BattleTargetList[2] = {&enemy_, 100, 0, 0};
    g_BattleTargetList[3] = {};
    // 64 is the lower end of the pulse. The step turns to 8 there, which gives 72 now and 80 on
    // the second call.
    g_BattleFadeLevel = 64;
    Battle_StepPlayerTurn(g_BattleTargetList, 0, 4);
    EXPECT_EQ(parent.render.brightness[1], 72) << "the part's parent pulses";
    // The colour goes to the parent in place of the part, so the part itself must stay untouched.
    EXPECT_EQ(more_[0].render.brightness[1], 0);
    EXPECT_EQ(g_BattleFadeStep, 8) << "at 64 the pulse turns upwards";
    Battle_StepPlayerTurn(g_BattleTargetList, 1, 4);
    EXPECT_EQ(more_[1].render.brightness[1], 80);
    EXPECT_EQ(more_[2].render.brightness[1], 80) << "the whole group pulses";
    EXPECT_EQ(enemy_.render.brightness[1], 0);
    // Clearing the highlight restores every covered colour and stops.
    Battle_MarkActiveEntities(g_BattleTargetList, 1);
    EXPECT_TRUE(more_[1].render.flags & RENDER_FLAG_RESTORE_BLEND);
    EXPECT_TRUE(more_[2].render.flags & RENDER_FLAG_RESTORE_BLEND);
    EXPECT_FALSE(enemy_.render.flags & RENDER_FLAG_RESTORE_BLEND);
    EXPECT_EQ(g_BattleFadeStep, 0);
}

TEST_F(Targets, DarknessReadsTheRangeAs200)
{
    const struct Case {
        const char *name;
        uint32_t status;
        int32_t range;
    } cases[] = {
        {"in the light", 0, 500},
        {"dark", 0x10, 200},
        {"a different field value is no darkness", 0x30, 500},
    };
    weapon_.range = 500;
    for (const Case &c : cases) {
        P().status = c.status;
        EXPECT_EQ(Battle_GetWeaponRange(), c.range) << c.name;
    }
    // The cursor steps with and without targets.
    E().instance = 7;
    g_BattleTargetCount = 1;
    g_BattleTargetList[0] = {&enemy_, 300, 0, 0};
    g_BattleTargetList[1] = {};
    P().status = 0x10;
    Battle_CycleTarget(6);
    // With a count of 0 the call must return 0 without using the cursor index, although an actor
    // is still in entry 0.
    g_BattleTargetCount = 0;
    EXPECT_EQ(Battle_CycleTarget(BATTLE_CURSOR_ONE), 0);
    // The hit test reads 200 too: 300 is q 1500 against 200.
    Aim(enemy_, 300, 0);
    P().status = 0x10;
    uint8_t result[2];
    // Both checks use the same roll of 50, so only the range differs. In the dark, 300 x 1000 /
    // 200 = 1500, where 50 is just too high; in the light, 300 x 1000 / 500 = 600, which is inside
    // the range.
    Lumo_Srand(SeedFor(50));
    Battle_CheckEvasion(&enemy_, result, 0);
    EXPECT_EQ(result[0], 0) << "q 1500 needs 49 or less";
    P().status = 0;
    Lumo_Srand(SeedFor(50));
    Battle_CheckEvasion(&enemy_, result, 0);
    EXPECT_EQ(result[0], 1) << "q 600 against 500 always hits";
}

TEST_F(Targets, HitBandsByRangeRatio)
{
    const struct Case {
        const char *name;
        int kind;
        uint32_t effects;
        int distance; // against range 1000: q = distance
        int type;
        int roll;
        int hit, hit_kind;
    } cases[] = {
        {"q 1000 always hits", 1, 0, 1000, 0, 99, 1, 2},
        {"q 1000 critical below 5", 1, 0, 1000, 0, 4, 1, 3},
        {"q 1200 hits at 79", 1, 0, 1200, 0, 79, 1, 1},
        {"q 1200 misses at 80", 1, 0, 1200, 0, 80, 0, 0},
        {"q 1500 hits at 49", 1, 0, 1500, 0, 49, 1, 1},
        {"q 1500 misses at 50", 1, 0, 1500, 0, 50, 0, 0},
        {"q 1800 hits at 24", 1, 0, 1800, 0, 24, 1, 1},
        {"q 1800 misses at 25", 1, 0, 1800, 0, 25, 0, 0},
        {"q 1801 always misses", 1, 0, 1801, 0, 0, 0, 0},
        {"q 500 critical below 50", 1, 0, 500, 0, 49, 1, 3},
        {"q 501 critical below 20", 1, 0, 501, 0, 20, 1, 2},
        {"Critical Up adds 20", 1, 0x20000, 900, 0, 24, 1, 3},
        {"melee plain hit", 8, 0, 1000, 0, 60, 1, 0},
        {"melee critical", 8, 0, 400, 0, 49, 1, 3},
        {"melee out of reach", 8, 0, 1001, 0, 0, 0, 0},
        {"scatter follow-up of a critical", 6, 0, 3000, 3, 99, 1, 2},
        {"scatter follow-up of a plain hit", 6, 0, 3000, 2, 99, 1, 1},
        {"scatter follow-up of another", 6, 0, 3000, 1, 99, 1, 4},
        {"scatter first shot uses the bands", 6, 0, 1801, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        weapon_.kind = uint16_t(c.kind);
        weapon_.effects = 0x11 | c.effects;
        Aim(enemy_, c.distance, 0);
        Lumo_Srand(SeedFor(c.roll));
        // 9 is a result no row expects, so the checks fail if either byte is left unwritten, on a
        // miss as well.
        uint8_t result[2] = {9, 9};
        Battle_CheckEvasion(&enemy_, result, c.type);
        EXPECT_EQ(result[0], c.hit) << c.name;
        EXPECT_EQ(result[1], c.hit_kind) << c.name;
    }
    uint8_t result[2];
    enemy_.flags = 0x4000;
    Battle_CheckEvasion(&enemy_, result, 0);
    EXPECT_EQ(result[0], 255) << "an enemy that cannot be hit";
    enemy_.flags = 0;
    // The enemy still stands at 1801 from the last row, where a first shot misses. The energy shot
    // hits anyway, with kind 2, so it does not depend on the range.
    P().status = STATUS_ENERGY_SHOT;
    Battle_CheckEvasion(&enemy_, result, 0);
    EXPECT_EQ(result[0], 1);
    EXPECT_EQ(result[1], 2);
    // A weapon of range 0 reads q as 0: a hit, never a division by zero.
    P().status = 0;
    weapon_.kind = 1;
    weapon_.range = 0;
    Battle_CheckEvasion(&enemy_, result, 0);
    EXPECT_EQ(result[0], 1);
}

TEST_F(Targets, EscapeChanceByLevelHpAndAttempts)
{
    const struct Case {
        const char *name;
        int player_level, enemy_level;
        int hp;
        uint32_t attempts;
        int roll;
        int result;
        uint32_t attempts_after;
    } cases[] = {
        {"level 10 against 10: 40 %", 10, 10, 100, 0, 39, 1, 0},
        {"level 10 against 10: 40 % fails at 40", 10, 10, 100, 0, 40, 0, 1},
        {"third attempt: 80 %", 10, 10, 100, 2, 79, 1, 2},
        {"third attempt fails at 80", 10, 10, 100, 2, 80, 0, 3},
        {"fourth attempt: x3", 10, 10, 100, 3, 99, 1, 3},
        {"sixth attempt: certain", 10, 10, 100, 5, 99, 1, 5},
        {"two above, low HP, second attempt: 180 %", 12, 10, 9, 1, 99, 1, 1},
        {"one below: 25 %", 9, 10, 100, 0, 24, 1, 0},
        {"one below fails at 25", 9, 10, 100, 0, 25, 0, 1},
        {"two below: 15 %", 8, 10, 100, 0, 15, 0, 1},
        {"one above: 40 %", 11, 10, 100, 0, 40, 0, 1},
        {"fifth attempt two below: 60 %", 8, 10, 100, 4, 60, 0, 5},
    };
    for (const Case &c : cases) {
        P().level = int16_t(c.player_level);
        E().level = int8_t(c.enemy_level);
        E().hp = 5;
        P().max_hp = 100;
        P().hp = int16_t(c.hp);
        // Overwrites the whole status, so the count of earlier attempts is the only thing set when
        // the roll is made.
        P().status = c.attempts << 25;
        g_BattleSaveOverlayActive = 0;
        Lumo_Srand(SeedFor(c.roll));
        EXPECT_EQ(Battle_RollEscapeChance(), c.result) << c.name;
        EXPECT_EQ((P().status & kEscapeAttempts) >> 25, c.attempts_after) << c.name;
        // A failed escape puts its message on the overlay, which therefore has to be switched off
        // before each row; a success leaves it off.
        EXPECT_EQ(g_BattleSaveOverlayActive, c.result == 1 ? 0 : 1) << c.name;
    }
    // "Couldn't escape!" in the game's letters.
    ASSERT_NE(g_CurItemEffectData, nullptr);
    // Capital letters are coded in alphabetical order from 16 for A. The message has 16
    // characters, so the end mark 0xFF sits at index 16.
    EXPECT_EQ(g_CurItemEffectData[0], 16 + 'C' - 'A');
    EXPECT_EQ(g_CurItemEffectData[16], 0xFF);
}

TEST_F(Targets, ABlockedEscapeFailsEveryTimeAndCounts)
{
    E().hp = 5;
    E().resistances |= RESIST_SCRIPT_BIT;
    P().status = 0;
    // Eight attempts are one more than the three-bit count can hold, so the last pass shows it
    // staying at 7 instead of wrapping to 0.
    for (uint32_t attempt = 1; attempt <= 8; ++attempt) {
        g_BattleSaveOverlayActive = 0;
        // Roll 0 would succeed at any chance above zero, so the -1 comes from the resistance bit
        // and not from bad luck.
        Lumo_Srand(SeedFor(0));
        EXPECT_EQ(Battle_RollEscapeChance(), -1) << attempt;
        EXPECT_EQ(g_BattleSaveOverlayActive, 1) << attempt;
        EXPECT_EQ((P().status & kEscapeAttempts) >> 25, std::min(attempt, 7u)) << attempt;
    }
    EXPECT_EQ(P().status & ~kEscapeAttempts, 0u) << "the count never spills over";
    EXPECT_EQ(g_CurItemEffectData[0], 16 + 'C' - 'A'); // "Can't escape!"
    // This text has 13 characters, which puts the end mark at index 13 and tells it apart from the
    // message of an ordinary failure.
    EXPECT_EQ(g_CurItemEffectData[13], 0xFF);
    // A dead enemy does not block.
    E().hp = 0;
    P().status = 0;
    Lumo_Srand(SeedFor(0));
    EXPECT_EQ(Battle_RollEscapeChance(), 1);
}

TEST_F(Targets, ACounterattackQueuesAtTheEnemyOrItsPart)
{
    AddEnemies(1);
    FieldActor &part = more_[0];
    const struct Case {
        const char *name;
        uint32_t effects;
        uint32_t actor_flags;
        uint8_t kind;
        uint32_t record_flags;
        uint8_t death_fade;
        FieldActor *target;
        int entries;
        int code;
    } cases[] = {
        {"three rounds", 0x13, 0, 0, 0, 1, &enemy_, 3, BATTLE_CODE_SHOT},
        {"random fire: one volley", 0x13 | 1 << 6, 0, 0, 0, 1, &enemy_, 1, BATTLE_CODE_VOLLEY},
        {"attack all: one volley", 0x13 | 3 << 6, 0, 0, 0, 1, &enemy_, 1, BATTLE_CODE_VOLLEY},
        {"burst spray: per round", 0x12 | 2 << 6, 0, 0, 0, 1, &enemy_, 2, BATTLE_CODE_SHOT},
        {"held without its death fade", 0x11, 0, 0, ENEMY_HOLD, 0, nullptr, 0, 0},
        {"held with its death fade", 0x11, 0, 0, ENEMY_HOLD, 1, &enemy_, 1, BATTLE_CODE_SHOT},
        {"untargetable", 0x11, 0x4000, 0, 0, 1, nullptr, 0, 0},
        {"a body through its part", 0x11, 0x4000, 3, 0, 1, &part, 1, BATTLE_CODE_SHOT},
        {"a body drawn from render", 0x11, 0x2000, 3, 0, 1, &part, 1, BATTLE_CODE_SHOT},
    };
    // Kind 1 together with the parent pointer makes this actor the part through which the last two
    // rows reach the body.
    Rec(part).kind = 1;
    part.parent = &enemy_;
    for (const Case &c : cases) {
        weapon_.effects = c.effects;
        weapon_.rounds = 5;
        weapon_.anim_values[1] = 33;
        enemy_.flags = c.actor_flags;
        E().kind = c.kind;
        E().flags = c.record_flags;
        E().death_fade_on = c.death_fade;
        g_BattleActionQueueCount = 0;
        g_BattleActiveTurnSlot = 0;
        P().status = 0;
        // Set beforehand to show that the call clears it, in the rows that queue nothing too. The
        // weapon's animation value 33 is likewise copied in each row.
        g_BattleHitPending = 1;
        Battle_SetupEntityTarget(&enemy_);
        EXPECT_EQ(g_BattleHitPending, 0) << c.name;
        EXPECT_EQ(g_BattleActionAnimModes[1], 33) << c.name;
        EXPECT_EQ(g_BattleActionQueueCount, c.entries) << c.name;
        for (int i = 0; i < c.entries; ++i) {
            EXPECT_EQ(g_BattleActionQueue[i].target, c.target) << c.name;
            EXPECT_EQ(g_BattleActionQueue[i].code, c.code) << c.name;
        }
        EXPECT_EQ((P().status & STATUS_COMMAND_GIVEN) != 0, c.entries > 0) << c.name;
    }
    // A body whose part is gone is not countered.
    Rec(part).hp = 0;
    enemy_.flags = 0x4000;
    E().kind = 3;
    g_BattleActionQueueCount = 0;
    Battle_SetupEntityTarget(&enemy_);
    EXPECT_EQ(g_BattleActionQueueCount, 0);
}

// Effect classes 0 to 6 that only exist, so the created types show.
int CreateModule(PmInstance *)
{
    return 0;
}
int StopModule(PmInstance *)
{
    return 0;
}
// Create and stop are the two entries filled in. Returning 0 and doing nothing else, they let a
// module occupy a slot so that its type can be read.
const PmClass kModuleClass = {nullptr, CreateModule, nullptr, nullptr,
                              nullptr, StopModule,   nullptr};

TEST_F(Targets, TheWeaponPicksItsEffectModules)
{
    // Without the battle bit no effect textures are waited for.
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
    // The handler table is a global shared with other code, so its first seven entries are kept
    // here and put back at the end.
    const PmClass *saved[7];
    for (int t = 0; t < 7; ++t) {
        saved[t] = g_PmCmdHandlerArray[t];
        g_PmCmdHandlerArray[t] = &kModuleClass;
    }
    const struct Case {
        const char *name;
        int kind;
        uint32_t effects;
        int attack, impact; // types, -1 none
    } cases[] = {
        {"melee", 8, 0x11, -1, 6},    {"scatter", 6, 0x11, 3, -1},
        {"heavy", 5, 0x11, 0, 5},     {"bullet element", 1, 0x11 | 0x100, 0, 5},
        {"rifle", 2, 0x11, 1, 4},     {"burst spray", 1, 0x11 | 2 << 6, 1, 4},
        {"plain gun", 1, 0x11, 2, 4},
    };
    for (const Case &c : cases) {
        // Frees the modules of the row before, so they neither use up slots nor get mistaken for
        // the ones this weapon starts.
        Pm_StopAllBoth();
        weapon_.kind = uint16_t(c.kind);
        weapon_.effects = c.effects;
        weapon_.rounds = 3; // loaded, so nothing reloads
        Battle_DispatchEntityEffect();
        for (auto [slot, type] : {std::pair{g_BattleAttackPmSlot, c.attack},
                                  std::pair{g_BattleImpactPmSlot, c.impact}}) {
            // A weapon without a module of this sort must leave -1 in the slot variable and not a
            // stale index.
            if (type < 0) {
                EXPECT_EQ(slot, -1) << c.name;
            } else {
                // Stops the test on a negative slot, since the next line would use it as an index.
                ASSERT_GE(slot, 0) << c.name;
                EXPECT_EQ(Pm_Slot(slot)->type, type) << c.name;
            }
        }
    }
    // The modules are stopped while the table still holds their class; putting the old handlers
    // back first would leave them running under a different one.
    Pm_StopAllBoth();
    for (int t = 0; t < 7; ++t)
        g_PmCmdHandlerArray[t] = saved[t];
}

} // namespace
