// Action resolution: queued shots aimed, fired and resolved on the player's
// animation, melee and steal, spells and the transformation attack. The
// player's actions get three-frame animations; a frame advances as the
// actor pass would, and fades end at once.
#include "support/battle_fixture.h"

#include "game/gameplay/battle/battle_action.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/runtime/actors/combat_records.h"
#include "game/render/render_object.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/loading/player_model.h"
#include "lumo/libgte.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "support/text_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using battletest::kF;

constexpr int kAnimFrames = 3;
// Tests expect actions up to 15, and every index from 0 to 23 gets an animation, so whatever
// action the battle code picks here finds one.
constexpr int kActions = 24;
// One value of the two-bit field 0x6000 in a record's flags. Compare under that mask, as Marked
// does, because testing the bit alone would also accept the field value 3.
constexpr uint32_t kHitPending = 0x2000;
// Three bits, 15 to 17, read back by shifting right by 15: hit kind 2 is stored as 0x10000.
constexpr uint32_t kHitKindMask = 0x38000;
constexpr int kMeleeSwing = 1132, kMeleeHit = 1133, kEmptyClick = 1134;
// Spell codes run upward from the first one, so kSpellFirst + 6 is command 393 in the energy shot
// test.
constexpr uint16_t kSpellFirst = 387, kAllSpell = 406;

int s_steal_hooks;

// Hook callback that just counts its runs. It ignores both arguments, so the steal test can
// register it with a null context.
int CountSteal(void *, void *)
{
    ++s_steal_hooks;
    return 0;
}

// Fixture with seven enemies: the base's enemy_ and six more linked behind it. Tests fill the
// action queue, call the battle functions directly and move the animation by hand, so the number
// of frames that pass is under their control.
class BattleAction : public battletest::BattleTest
{
  protected:
    void SetUp() override
    {
        // Has to come first, since the lines below write through the player, enemy and weapon that
        // the base fixture provides.
        battletest::BattleTest::SetUp();
        anim_[2] = kAnimFrames;
        // The slots share one animation block, so an action lasts the same number of frames
        // whichever one the code under test selects.
        for (int a = 0; a < kActions; ++a)
            Slot(a) = anim_;
        // These action numbers stay below kActions, so each has a filled slot in the table above.
        const uint8_t actions[8] = {4, 5, 6, 8, 10, 7, 9, 11};
        std::memcpy(P().actions, actions, sizeof actions);
        P().hp = P().max_hp = 100;
        Entity_SetActionMode(Pl(), 4);
        weapon_.kind = 1;
        weapon_.range = 1000;
        weapon_.effects = 0x11;
        // With 1 here the first Battle_ResolveHitOnTimer call already lands the hit. The spray and
        // steal tests rely on that when they make a single call; the hit frame test raises it to 3
        // and needs three calls.
        weapon_.anim_value4 = 1;
        // The enemies stand 100 in front of the player at its aim height.
        PlaceEnemy(&enemy_, 0, 100);
        E().hp = E().max_hp = 30;
        for (FieldActor &o : others_) {
            o = FieldActor{};
            o.type = 3;
            Entity_AllocSlot(&o);
            // Rec dereferences this pointer without a check, so a failed allocation has to stop
            // the setup here.
            ASSERT_NE(o.combat_record, nullptr);
            Rec(&o).hp = 30;
            PlaceEnemy(&o, 0, 100);
        }
        // Chains enemy_ to others_[0] and on to others_[5] through next. The order matches the
        // array, and the list ends at the last actor's freshly initialised next.
        FieldActor *last = &enemy_;
        for (FieldActor &o : others_) {
            last->next = &o;
            last = &o;
        }
        // Seven, matching the linked list. Tests that kill enemies by hand must set this count
        // themselves, because writing hp does not change it.
        g_BattleLiveEnemyCount = 1 + kOthers;
        Save_ResetGlobalFlags();
        g_BattleHitPending = g_BattleHitTimer = 0;
        // -1 stands for no slot in use. The spell test later checks that an effect which failed to
        // start left it that way.
        g_BattleAttackPmSlot = g_BattleImpactPmSlot = g_BattleEffectPmSlot = -1;
        g_EzuActionStep = 0;
        g_OrvoMessageQueueCount = 0;
        // Saved because the melee test points this global at pack_, which is destroyed together
        // with the fixture.
        saved_pack_ = g_GameState.common_sound_pack;
    }
    void TearDown() override
    {
        // The slots point into the fixture's own anim_, so they are cleared before that memory
        // goes away.
        for (int a = 0; a < kActions; ++a)
            Slot(a) = nullptr;
        g_GameState.common_sound_pack = saved_pack_;
        g_OrvoMessageQueueCount = 0;
        // Tests of items and spells can end with this bit set. Just this bit is cleared, and the
        // rest of the word keeps its state.
        g_GameStateBlock &= ~uint32_t(BATTLE_PLAYER_SCRIPTS_ONLY);
        g_BattleSaveOverlayActive = 0;
        Save_ResetGlobalFlags();
        battletest::BattleTest::TearDown();
    }
    static void *&Slot(int action)
    {
        // Returns a reference, so the same helper serves to install an animation and to clear it
        // again.
        return g_GameState.room_block_ptrs[ACTION_TABLE_SLOT + action];
    }
    static FieldActor *Pl() { return g_PlayerEntity; }
    static EnemyCombatRecord &Rec(FieldActor *a)
    {
        // The actor must already have an enemy combat record; nothing is checked here.
        return *static_cast<EnemyCombatRecord *>(a->combat_record);
    }
    static void PlaceEnemy(FieldActor *a, int16_t x, int16_t z)
    {
        a->render.top_point[0] = x;
        // The point lies at the player's aim height, so x and z alone decide distance and
        // direction.
        a->render.top_point[1] = g_BattlePlayerAimHeight;
        a->render.top_point[2] = z;
    }
    static void Queue(std::initializer_list<BattleActionEntry> entries)
    {
        // Count and index both restart, so leftovers from an earlier case are never played. There
        // is no bounds check on the array. Queue({}) empties it for tests that append their own
        // entries.
        g_BattleActionQueueCount = 0;
        g_BattleActionIndex = 0;
        for (const BattleActionEntry &e : entries)
            g_BattleActionQueue[g_BattleActionQueueCount++] = e;
    }
    // One frame of the player's animation as the actor pass runs it.
    static void Advance(FieldActor *a)
    {
        // Stored before the frozen check, so a frozen actor ends up with equal previous and
        // current frames.
        a->previous_frame = a->frame;
        if (a->flags & ACTOR_ANIM_FROZEN) return;
        // The whole frame number sits in the upper 16 bits. Once it has reached last_frame the
        // animation wraps to 0, otherwise it moves on by one full frame.
        a->frame = (a->frame >> 16) >= a->last_frame ? 0 : a->frame + kF;
    }
    // Plays the shot queue as the battle frame does; the frames at which a
    // round left the weapon.
    std::vector<int> PlayShots(int max_frames = 400)
    {
        std::vector<int> fired;
        // The frame limit turns a queue that never finishes into a failed expectation instead of
        // an endless loop.
        for (int f = 0; f < max_frames && g_BattleActionIndex < g_BattleActionQueueCount; ++f) {
            // The low ten bits of rounds are the count. Higher bits carry other data such as the
            // kind class, so they are masked off before comparing.
            const uint32_t before = weapon_.rounds & 0x3FF;
            const uint8_t pending = g_BattleHitPending;
            Battle_UpdatePlayerTurn();
            // A shot shows in one of two ways: the round count changed, or a hit became pending
            // that was not pending before. The second catches melee weapons, which use no rounds.
            if ((weapon_.rounds & 0x3FF) != before || (!pending && g_BattleHitPending))
                fired.push_back(f);
            // Runs after the turn update, so a hit started in this frame gets its first timer tick
            // in the same frame.
            if (g_BattleHitPending) Battle_ResolveHitOnTimer();
            Advance(Pl());
        }
        return fired;
    }
    static bool Marked(FieldActor *a) { return (Rec(a).flags & 0x6000) == kHitPending; }

    // With enemy_ this makes seven, enough for the transformation attack to strike a different
    // target each time.
    static constexpr int kOthers = 6;
    // Byte 2 is the frame count set in SetUp; the other bytes stay zero.
    uint8_t anim_[8] = {};
    FieldActor others_[kOthers];
    std::vector<uint8_t> pack_;
    uint8_t *saved_pack_ = nullptr;
};

// Measures the gaps between three shots, two at one enemy and the third at another, and compares
// them with a run without delays. With modes {2, 4, 3, 5} the first gap must grow by 4 + 3 = 7
// frames and the second by 4 + 3 + 5 = 12. Value [0] enters neither gap.
TEST_F(BattleAction, ShotDelaysBetweenEntriesAndOnAChangeOfTarget)
{
    struct Case {
        const char *name;
        uint8_t modes[4];
    };
    const Case cases[] = {
        {"no delays", {0, 0, 0, 0}},
        {"[1] before the next round", {0, 4, 0, 0}},
        {"[2] added before each further entry", {0, 0, 3, 0}},
        {"[3] added when the target changes", {0, 0, 0, 5}},
        {"all three", {2, 4, 3, 5}},
    };
    // -1 means not measured yet. The case without delays must stay first in the table, since it
    // supplies the base for the others.
    int base = -1;
    for (const Case &c : cases) {
        // Both the weapon and the global array get the case's modes, so nothing from the previous
        // case is left in either.
        std::memcpy(weapon_.anim_values, c.modes, 4);
        std::memcpy(g_BattleActionAnimModes, c.modes, 4);
        // Three shots out of nine rounds must leave six.
        weapon_.rounds = 9;
        Entity_SetActionMode(Pl(), 4);
        P().status = STATUS_COMMAND_GIVEN;
        Queue({{&enemy_, BATTLE_CODE_SHOT, 0, {}},
               {&enemy_, BATTLE_CODE_SHOT, 0, {}},
               {&others_[0], BATTLE_CODE_SHOT, 0, {}}});
        const std::vector<int> fired = PlayShots();
        // Fatal on purpose, because the lines below index fired[1] and fired[2].
        ASSERT_EQ(fired.size(), 3u) << c.name;
        EXPECT_EQ(weapon_.rounds & 0x3FF, 6u) << c.name;
        const int same = fired[1] - fired[0], changed = fired[2] - fired[1];
        if (base < 0) {
            base = same;
            EXPECT_EQ(changed, base) << c.name;
            continue;
        }
        EXPECT_EQ(same, base + c.modes[1] + c.modes[2]) << c.name;
        EXPECT_EQ(changed, base + c.modes[1] + c.modes[2] + c.modes[3]) << c.name;
        EXPECT_TRUE(P().status & STATUS_COMMAND_GIVEN) << c.name << ": the next command may start";
        EXPECT_EQ(g_BattleActionAnimModes[0], c.modes[0])
            << c.name << ": held after the last round";
    }
}

// Tells the three outcomes apart by the mark on the enemy and by which sounds were queued. In each
// case the queue entry is used up, the empty gun's too.
TEST_F(BattleAction, MeleeNeedsNoRoundsAndAnEmptyGunClicksWithoutMarking)
{
    pack_ = battletest::SoundPack({kMeleeSwing, kMeleeHit, kEmptyClick});
    g_GameState.common_sound_pack = pack_.data();
    struct Case {
        const char *name;
        uint16_t kind;
        uint32_t rounds;
        bool marked;
        int swing, hit, click;
        uint32_t rounds_after;
    };
    const Case cases[] = {
        {"melee without rounds", 8, 0, true, 1, 1, 0, 0},
        {"gun with one round", 1, 1, true, 0, 0, 0, 0},
        {"empty gun", 1, 0, false, 0, 0, 1, 0},
    };
    for (const Case &c : cases) {
        // Cleared per case so that the sound counts below cover this case alone.
        g_OrvoMessageQueueCount = 0;
        E().flags = 0;
        // A miss would start this timer at 30, so zero afterwards shows that no miss number
        // appeared.
        E().number_timer = 0;
        weapon_.kind = c.kind;
        weapon_.rounds = c.rounds;
        Entity_SetActionMode(Pl(), 4);
        P().status = STATUS_COMMAND_GIVEN;
        Queue({{&enemy_, BATTLE_CODE_SHOT, 0, {}}});
        PlayShots();
        EXPECT_EQ(g_BattleActionIndex, 1) << c.name;
        EXPECT_EQ(Marked(&enemy_), c.marked) << c.name;
        EXPECT_EQ(E().number_timer, 0) << c.name << ": no miss number either";
        EXPECT_EQ(battletest::Played(pack_, kMeleeSwing), c.swing) << c.name;
        EXPECT_EQ(battletest::Played(pack_, kMeleeHit), c.hit) << c.name;
        EXPECT_EQ(battletest::Played(pack_, kEmptyClick), c.click) << c.name;
        EXPECT_EQ(weapon_.rounds & 0x3FF, c.rounds_after) << c.name;
        EXPECT_EQ(g_BattleHitPending, 0) << c.name;
    }
}

TEST_F(BattleAction, TheHitLandsAtTheWeaponsHitFrame)
{
    // The hit timer has to reach 3, so two calls leave the hit pending and the third resolves it.
    weapon_.anim_value4 = 3;
    // Bits 20 and up hold the class, and the low ten bits, the round count, are zero. That does
    // not matter here, as the test sets the pending hit by hand and no shot is fired. The class
    // reappears in bits 18 and 19 of the enemy's flags.
    weapon_.rounds = 2u << 20; // kind class 2
    Queue({{&enemy_, BATTLE_CODE_SHOT, 0, {}}});
    // The energy shot always hits with kind 2.
    P().status = STATUS_ENERGY_SHOT;
    g_BattleHitPending = 1;
    Battle_ResolveHitOnTimer();
    Battle_ResolveHitOnTimer();
    EXPECT_EQ(E().flags, 0u) << "before the hit frame";
    EXPECT_EQ(g_BattleHitPending, 1);
    Battle_ResolveHitOnTimer();
    EXPECT_EQ(E().flags & 0x6000, kHitPending);
    EXPECT_EQ((E().flags >> 18) & 3, 2u) << "the weapon's kind class";
    EXPECT_EQ((E().flags & kHitKindMask) >> 15, 2u) << "the hit kind";
    EXPECT_EQ(g_BattleHitPending, 0);
    EXPECT_EQ(g_BattleHitTimer, 0);

    // Far beyond the weapon's range the shot misses: the miss number rises
    // from 20 pixels above the enemy.
    P().status = 0;
    E().flags = 0;
    PlaceEnemy(&enemy_, 0, 30000);
    // Screen position packed as y in the upper half and x in the lower: x = 150 and y = 90, which
    // puts the miss number at y = 90 - 20 = 70.
    enemy_.render.base_screen = uint32_t(90) << 16 | 150;
    g_BattleHitPending = 1;
    // Three calls again, since the hit frame is still 3 and a miss is decided at the same moment
    // as a hit.
    for (int i = 0; i < 3; ++i)
        Battle_ResolveHitOnTimer();
    EXPECT_EQ(E().flags, 0u);
    // -1 is the value that marks a miss; the number timer then starts at 30 frames.
    EXPECT_EQ(E().number_value, -1);
    EXPECT_EQ(E().number_timer, 30);
    EXPECT_EQ(E().number_x, 150);
    EXPECT_EQ(E().number_y, 70);
}

// Angles have 4096 units to a turn, so 512 is 45 degrees. The limit is inclusive: 512 hits and 513
// does not, on both sides. The cases with x = 5 and x = -5 put the enemy right beside the wrap of
// the angle, where a plain subtraction would give a difference of nearly a full turn.
TEST_F(BattleAction, BurstSprayHitsEveryEnemyWithin512OfTheFacing)
{
    weapon_.effects = 0x81; // burst spray
    // The enemy is at most about 9490 away, well inside this range, so the angle alone decides.
    weapon_.range = 20000;
    for (FieldActor &o : others_)
        Rec(&o).hp = 0; // only the fixture's enemy takes part
    struct Case {
        const char *name;
        int16_t x, z;
        int offset; // facing = enemy direction + 2048 + offset
        bool hit;
    };
    const Case cases[] = {
        {"512 to the left", 3000, 9000, 512, true},
        {"512 to the right", 3000, 9000, -512, true},
        {"513 to the left", 3000, 9000, 513, false},
        {"513 to the right", 3000, 9000, -513, false},
        {"across the seam, 512", 5, -9000, 512, true},
        {"across the seam, -512", -5, -9000, -512, true},
        {"across the seam, 513", 5, -9000, 513, false},
        {"across the seam, -513", -5, -9000, -513, false},
    };
    for (const Case &c : cases) {
        E().flags = 0;
        PlaceEnemy(&enemy_, c.x, c.z);
        // For example, direction 0 with offset 512 gives (0 + 2048 + 512 + 2048) & 4095 = 512, and
        // minus 2048 that is -1536, the same angle as 2560.
        const int dir = ratan2(c.x, c.z);
        // The facing is kept in -2048..2047 as the player's turns leave it.
        Pl()->rotation.vy = int16_t(((dir + 2048 + c.offset + 2048) & 4095) - 2048);
        // The queued target is a dead enemy, so a mark on enemy_ can come only from the spray and
        // not from a direct hit.
        Queue({{&others_[0], BATTLE_CODE_SHOT, 0, {}}});
        g_BattleHitPending = 1;
        Battle_ResolveHitOnTimer();
        EXPECT_EQ(Marked(&enemy_), c.hit) << c.name << " (direction " << dir << ")";
    }
}

TEST_F(BattleAction, AMeleeHitStealsIntoTheBagUnlessItIsFull)
{
    vqtest::StartFakeLanguage(); // hooks run once the mod host has started
    // Static because the test never removes the hook. Adding it again when the test is repeated in
    // one process would count each steal twice.
    static bool hooked = false;
    if (!hooked) {
        ASSERT_EQ(vq_hook_add(VQ_HOOK_STEAL, CountSteal, nullptr, 0, nullptr), 0);
        hooked = true;
    }
    constexpr int kLoot = 63;
    weapon_.kind = 8;
    // The field at bit 13 is set to 2 for stealing; the lower bits keep the fixture's value.
    weapon_.effects = 0x11 | 2u << 13; // steal on attack
    struct Case {
        const char *name;
        bool bag_full;
        int in_bag;
        uint8_t left;
    };
    const Case cases[] = {{"room in the bag", false, 1, 0}, {"bag full", true, 0, kLoot}};
    for (const Case &c : cases) {
        // Fills the 20 bag slots with item 1 or empties them, which also removes the loot taken in
        // the previous case.
        for (int i = 0; i < 20; ++i)
            SetBag(i, c.bag_full ? 1 : 0);
        E().flags = 0;
        E().resistances = 2u << 12; // always stolen from
        E().steal_item = kLoot;
        g_BattleSaveOverlayActive = 0;
        s_steal_hooks = 0;
        Queue({{&enemy_, BATTLE_CODE_SHOT, 0, {}}});
        g_BattleHitPending = 1;
        Battle_ResolveHitOnTimer();
        // The hook runs once even when the bag is full and the item stays with the enemy.
        EXPECT_EQ(s_steal_hooks, 1) << c.name;
        EXPECT_EQ(Inv_CountByValue(kLoot), c.in_bag) << c.name;
        EXPECT_EQ(E().steal_item, c.left) << c.name;
        // A steal raises a notice whether or not the item fitted, and the attack still marks the
        // enemy as an ordinary hit does.
        EXPECT_EQ(g_BattleSaveOverlayActive, 1) << c.name;
        EXPECT_NE(g_CurItemEffectData, nullptr) << c.name;
        EXPECT_TRUE(Marked(&enemy_)) << c.name;
    }
    // An enemy that cannot be stolen from keeps its item.
    E().resistances = 1u << 12;
    E().steal_item = kLoot;
    s_steal_hooks = 0;
    // The queue of the last case is used again. Since a full bag also leaves the item with the
    // enemy, the hook count of zero is what shows that no steal was attempted.
    g_BattleHitPending = 1;
    Battle_ResolveHitOnTimer();
    EXPECT_EQ(s_steal_hooks, 0);
    EXPECT_EQ(E().steal_item, kLoot);
}

// The first call starts the pose and takes the command flag away; later calls wait for the
// animation and then move to the next entry. What that entry is decides whether the scripts stay
// paused.
TEST_F(BattleAction, AnItemIsUsedAtTheEndOfItsPose)
{
    struct Case {
        const char *name;
        uint16_t next_code;
        bool scripts_stay_paused;
    };
    const Case cases[] = {{"a spell comes next", kSpellFirst, true},
                          {"a shot comes next", BATTLE_CODE_SHOT, false}};
    for (const Case &c : cases) {
        // The item's value is added to BATTLE_CODE_ITEM, so this entry uses item 1.
        Queue({{Pl(), BATTLE_CODE_ITEM + 1, 0, {}}, {&enemy_, c.next_code, 0, {}}});
        Entity_SetActionMode(Pl(), 4);
        P().status = STATUS_COMMAND_GIVEN;
        Battle_ApplyPlayerHit();
        EXPECT_EQ(Pl()->action, 14) << c.name;
        EXPECT_TRUE(g_GameStateBlock & BATTLE_PLAYER_SCRIPTS_ONLY) << c.name;
        EXPECT_FALSE(P().status & STATUS_COMMAND_GIVEN) << c.name;
        int frames = 0;
        // The limit of 10 exceeds the pose's three frames, so a pose that never ends fails the
        // count below rather than hanging.
        for (; frames < 10 && g_BattleActionIndex == 0; ++frames) {
            Advance(Pl());
            Battle_ApplyPlayerHit();
        }
        EXPECT_EQ(frames, kAnimFrames) << c.name << ": the whole pose plays";
        EXPECT_EQ(g_BattleActionIndex, 1) << c.name;
        EXPECT_EQ(Pl()->action, 4) << c.name;
        EXPECT_TRUE(P().status & STATUS_COMMAND_GIVEN) << c.name;
        // The cast to bool is needed because the masked word holds the flag's bit value, which
        // would not compare equal to true.
        EXPECT_EQ(bool(g_GameStateBlock & BATTLE_PLAYER_SCRIPTS_ONLY), c.scripts_stay_paused)
            << c.name;
    }
}

// The two item entries return items 1 and 63 to the bag, although a shot stands between them. The
// spell and the shot give nothing back, and the queue ends empty.
TEST_F(BattleAction, ACastWithNoEnemyLeftGivesTheQueuedItemsBack)
{
    Queue({{&enemy_, kSpellFirst, 0, {}},
           {Pl(), BATTLE_CODE_ITEM + 1, 0, {}},
           {&enemy_, BATTLE_CODE_SHOT, 1, {}},
           {Pl(), BATTLE_CODE_ITEM + 63, 1, {}}});
    // Just the count is zeroed while the records keep their hp, so the count is what ends the cast
    // here.
    g_BattleLiveEnemyCount = 0;
    // Set beforehand, so that the final check shows the cancelled cast releasing the scripts.
    g_GameStateBlock |= BATTLE_PLAYER_SCRIPTS_ONLY;
    P().status = STATUS_COMMAND_GIVEN;
    Battle_AdvancePhase();
    EXPECT_EQ(Inv_CountByValue(1), 1);
    EXPECT_EQ(Inv_CountByValue(63), 1);
    EXPECT_EQ(g_BattleActionQueueCount, 0);
    EXPECT_EQ(g_BattleActionIndex, 0);
    EXPECT_FALSE(g_GameStateBlock & BATTLE_PLAYER_SCRIPTS_ONLY);
}

TEST_F(BattleAction, ASpellWhoseEffectCannotStartCompletesWithoutIt)
{
    // No effect program is bound here, so the spell's visual cannot start.
    Queue({{&enemy_, kSpellFirst, 0, {}}, {Pl(), BATTLE_CODE_ITEM + 1, 0, {}}});
    P().status = STATUS_COMMAND_GIVEN;
    // The failed start is reported on stderr. Capturing it keeps the test output quiet and lets
    // the message be checked.
    testing::internal::CaptureStderr();
    Battle_AdvancePhase();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Cannot start original VQ effect 92 (command=387, status="),
              std::string::npos)
        << err;
    EXPECT_EQ(g_BattleEffectPmSlot, -1);
    EXPECT_EQ(Pl()->action, 15) << "the casting pose";
    EXPECT_FALSE(P().status & STATUS_COMMAND_GIVEN);
    EXPECT_TRUE(g_GameStateBlock & BATTLE_PLAYER_SCRIPTS_ONLY);
    // Without an effect to wait for, the spell has to finish on the casting pose alone, within
    // these ten frames.
    for (int f = 0; f < 10 && g_BattleActionIndex == 0; ++f) {
        Advance(Pl());
        Battle_AdvancePhase();
    }
    EXPECT_EQ(g_BattleActionIndex, 1) << "the spell completed";
    EXPECT_EQ(Pl()->action, 4);
    EXPECT_TRUE(P().status & STATUS_COMMAND_GIVEN);
    EXPECT_TRUE(g_GameStateBlock & BATTLE_PLAYER_SCRIPTS_ONLY) << "an item comes next";
}

// The spell sets the energy shot status, replaces the shot delays and then fires through the
// normal hit path. The loop follows it until that status is cleared, resolving the pending hit on
// the way.
TEST_F(BattleAction, AnEnergyShotWithoutItsVisualStillFiresBeforeItEnds)
{
    constexpr uint16_t kEnergyShot = kSpellFirst + 6;
    weapon_.rounds = 3;
    P().energy = 50 * kF;
    Queue({{&enemy_, kEnergyShot, 0, {}}});
    P().status = STATUS_COMMAND_GIVEN;
    testing::internal::CaptureStderr();
    Battle_AdvancePhase();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("effect 106 (command=393"),
              std::string::npos);
    EXPECT_TRUE(P().status & STATUS_ENERGY_SHOT);
    // The spell's own delays: 88 before the next round and 24 added before each further entry,
    // with nothing for a change of target.
    const uint8_t modes[4] = {0, 88, 24, 0};
    EXPECT_EQ(0, std::memcmp(g_BattleActionAnimModes, modes, 4));
    for (int f = 0; f < 400 && (P().status & STATUS_ENERGY_SHOT); ++f) {
        Advance(Pl());
        Battle_AdvancePhase();
        if (g_BattleHitPending) Battle_ResolveHitOnTimer();
    }
    // The loop also stops after 400 frames, so this check tells a finished shot from one that ran
    // out of time.
    EXPECT_FALSE(P().status & STATUS_ENERGY_SHOT);
    EXPECT_TRUE(Marked(&enemy_)) << "the shot landed";
    EXPECT_EQ((E().flags & kHitKindMask) >> 15, 2u);
    // The shot drains the full 50 points of energy.
    EXPECT_EQ(P().energy, 0);
    EXPECT_TRUE(P().status & STATUS_HALT);
    EXPECT_EQ(g_BattleActionQueueCount, 0);
}

// The cast has to notice by itself that no enemy has hp left. It then steps over its block of
// seven entries, indexes 0 to 6, and leaves the index on the item at 7.
TEST_F(BattleAction, AnAllTargetsCastWithNobodyAliveSkipsItsSevenEntries)
{
    E().hp = 0;
    for (FieldActor &o : others_)
        Rec(&o).hp = 0;
    // A count of zero would instead take the path that cancels the queue and returns the items.
    g_BattleLiveEnemyCount = 1; // the count has not caught up yet
    Queue({});
    for (int i = 0; i < 7; ++i)
        g_BattleActionQueue[g_BattleActionQueueCount++] = {&enemy_, kAllSpell, 0, {}};
    g_BattleActionQueue[g_BattleActionQueueCount++] = {Pl(), BATTLE_CODE_ITEM + 1, 1, {}};
    P().status = STATUS_COMMAND_GIVEN;
    Battle_AdvancePhase();
    EXPECT_EQ(g_BattleActionIndex, 7);
    EXPECT_TRUE(P().status & STATUS_COMMAND_GIVEN);
    EXPECT_FALSE(P().status & STATUS_TRANSFORMING);
}

// Runs the attack's step machine to its end for several queues. Strikes stop at seven or at the
// end of the queue, and the player warps only when the target differs from the one before.
TEST_F(BattleAction, TheTransformationAttackStrikesAtMostSevenTimes)
{
    FieldActor *a = &enemy_, *b = &others_[0], *c = &others_[1], *d = &others_[2];
    FieldActor *e = &others_[3], *f = &others_[4], *g = &others_[5];
    // Gives each enemy its own place, from (200, 300) for the first to (1200, 550) for the sixth.
    for (int i = 0; i < kOthers; ++i)
        PlaceEnemy(&others_[i], int16_t(200 * (i + 1)), int16_t(300 + 50 * i));
    struct Case {
        const char *name;
        std::vector<FieldActor *> targets;
        std::vector<FieldActor *> warps;
    };
    const Case cases[] = {
        {"seven targets", {a, b, c, d, e, f, g}, {a, b, c, d, e, f, g}},
        {"the same target twice, without moving", {a, a, b, c, d, e, f}, {a, b, c, d, e, f}},
        {"all on one target", {a, a, a, a, a, a, a}, {a}},
        {"more entries than strikes", {a, b, a, b, a, b, a, b, a}, {a, b, a, b, a, b, a}},
        {"a short queue", {a, b, b}, {a, b}},
    };
    for (const Case &k : cases) {
        // Marks from the previous case are cleared, so those checked below come from this run.
        for (FieldActor *t : {a, b, c, d, e, f, g})
            Rec(t).flags = 0;
        Queue({});
        for (FieldActor *t : k.targets)
            g_BattleActionQueue[g_BattleActionQueueCount++] = {t, kAllSpell, 0, {}};
        // A position away from the enemies, so the check that the player returns cannot pass by
        // chance.
        Pl()->position = {1000 * kF, 0, -500 * kF, 0};
        g_EzuActionStep = 0;
        std::vector<FieldActor *> warps;
        int result = 0;
        for (int frame = 0; frame < 3000 && result == 0; ++frame) {
            // The model swap is ready at once.
            g_GameState.loader_states[LOADER_PLAYER_INIT] = 0x27;
            // Step and target are read before the call, because the call may change the step and
            // the queue index.
            const int32_t step = g_EzuActionStep;
            FieldActor *target = g_BattleActionQueue[g_BattleActionIndex].target;
            result = Battle_StepEzuAction();
            // The change from step 6 to step 7 is the warp itself. A second strike on the same
            // target adds no entry here.
            if (step == 6 && g_EzuActionStep == 7) warps.push_back(target);
            Pl()->render.flags &= uint16_t(~(RENDER_FLAG_FADE_OUT | RENDER_FLAG_FADE_IN));
            Advance(Pl());
        }
        ASSERT_EQ(result, 1) << k.name;
        // Nine entries still give seven strikes, and a queue of three gives three.
        const size_t strikes = k.targets.size() < 7 ? k.targets.size() : 7;
        EXPECT_EQ(g_EzuAttackStep, strikes) << k.name;
        EXPECT_EQ(warps, k.warps) << k.name;
        EXPECT_EQ(g_BattleActionIndex, strikes) << k.name;
        for (FieldActor *t : k.warps) {
            EXPECT_EQ(Rec(t).flags & 0x6000, kHitPending) << k.name;
            EXPECT_EQ((Rec(t).flags & kHitKindMask) >> 15, 2u) << k.name;
        }
        EXPECT_EQ(Pl()->position.vx, 1000 * kF) << k.name << ": back where it started";
        EXPECT_EQ(Pl()->position.vz, -500 * kF) << k.name;
        EXPECT_EQ(g_BattleCrossFlashStop, 1) << k.name;
        EXPECT_TRUE(g_FieldMoveLock & 0x4) << k.name;
        EXPECT_FALSE(Pl()->flags & (ACTOR_ANIM_FROZEN | ACTOR_NO_FLOOR)) << k.name;
        // Reset by hand, so the next case has to raise it again itself.
        g_BattleCrossFlashStop = 0;
    }
}

// The enemy stands at z = 1000 and the radii are 40 and 60, so the player must land at 1000 - 100
// = 900, on the side facing the origin.
TEST_F(BattleAction, TheTransformationAttackLandsInFrontOfItsTarget)
{
    // Reach factor 10: the two radii apart, on the side the player came from.
    Pl()->position = {0, 0, 0, 0};
    Pl()->render.radius = 40;
    enemy_.render.radius = 60;
    E().resistances = 10u << RESIST_REACH_SHIFT;
    PlaceEnemy(&enemy_, 0, 1000);
    Queue({{&enemy_, kAllSpell, 0, {}}});
    // Starting directly at step 6 skips the earlier steps, so the saved position is filled in by
    // hand.
    for (int i = 0; i < 3; ++i)
        g_EzuSavedPos[i] = 0;
    g_EzuActionStep = 6;
    Battle_StepEzuAction();
    EXPECT_EQ(g_EzuActionStep, 7);
    EXPECT_EQ(Pl()->position.vx >> 16, 0);
    EXPECT_EQ(Pl()->position.vz >> 16, 900);
    // The previous position moves along with the current one, so the warp does not look like
    // movement between two frames.
    EXPECT_EQ(Pl()->previous_position.vz, Pl()->position.vz);
}

} // namespace
