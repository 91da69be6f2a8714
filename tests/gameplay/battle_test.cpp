// The battle frame and the player's turn flow: a player actor holding the
// combat record, one enemy with a slot record, and the common sound pack's
// full-gauge and energy-full entries so the queued sound commands show.
#include "support/battle_fixture.h"
#include "support/hud_support.h"
#include "support/inventory_fixture.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/contact.h"
#include "game/runtime/game_state.h"
#include "call_log.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "host/game_areas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// 1.0 in the 16.16 fixed-point form used here for energy, velocity and position: the high half is
// whole units, the low half is the fraction.
constexpr int32_t kOne = 0x10000;
constexpr int kGaugeFullSound = 1108;
constexpr int kEnergyFullSound = 1109;

// Every test runs on global battle state, so SetUp builds a small encounter and both ends of a
// test wipe it. Pool entry 0 is the player and entry 1 the enemy, linked in that order behind the
// list head. Tests then poke the two records through R() and E(), run a frame with Battle_Update
// or one step with a narrower call, and read the globals back. A test that sets no mode of its own
// starts in active time.
class Battle : public invtest::InventoryTest
{
  protected:
    void SetUp() override
    {
        invtest::InventoryTest::SetUp();
        ASSERT_EQ(Host_BindGameAreas(), 0);
        ResetBattle();
        pack_ = battletest::SoundPack({kGaugeFullSound, kEnergyFullSound});
        // The real pointer is kept for TearDown, because pack_ belongs to the fixture and its
        // bytes are gone once the test object is destroyed.
        saved_pack_ = g_GameState.common_sound_pack;
        g_GameState.common_sound_pack = pack_.data();

        Save_InitSystem();
        player_ = &g_EntityPool[0];
        player_->combat_record = &g_EzuBattleState;
        g_EzuBattleState.weapon_block = &g_SavedBattleStateTail;
        g_EzuBattleState.armour_block = &g_BattleEquipStateBlock;
        g_PlayerEntity = player_;
        g_FieldActorListHead = player_;
        R().energy = R().energy_max; // nothing regenerates unless a test asks

        enemy_ = &g_EntityPool[1];
        enemy_->type = 3;
        enemy_->sub = 1;
        g_BattleEnemySlots[0].in_use = 1;
        // The slot takes its own copy of the initial record, so the HP set below and whatever a
        // test changes stay out of the template.
        g_BattleEnemySlots[0].record = g_EnemyCombatantInitial;
        // This link has to come before the first use of E(), which reads the record through the
        // actor's pointer.
        enemy_->combat_record = &g_BattleEnemySlots[0].record;
        E().hp = E().max_hp = 30;
        player_->next = enemy_;
        g_BattleLiveEnemyCount = 1;

        g_GameStateBlock |= STATE_BATTLE;
        // The encounter starts after the actors, records and enemy count are in place. Tests that
        // need another gauge speed or energy at the start call it again.
        Battle_StartEncounter(0);
        Script_SignalExit();
        // Taking the log also empties it, so a test that expects an empty log sees its own calls
        // and not those of the set-up.
        CallLog_Take();
    }
    void TearDown() override
    {
        ResetBattle();
        g_GameState.common_sound_pack = saved_pack_;
        invtest::InventoryTest::TearDown();
    }
    // Leaves no battle behind for the tests that share the process.
    static void ResetBattle()
    {
        // Just these three bits are cleared; the rest of the block is left as it was. The cast
        // keeps the complement an unsigned 32-bit mask.
        g_GameStateBlock &=
            ~(uint32_t(STATE_BATTLE) | BATTLE_MENU_OPEN | BATTLE_PLAYER_SCRIPTS_ONLY);
        g_BattleModeState = 0;
        g_BattleSuspendedModeState = 0;
        g_BattleEnemyEscapeFlag = 0;
        g_BattleGaugeCapLatch = 0;
        g_BattleHaltTimer = 0;
        g_BattleLiveEnemyCount = 0;
        g_FieldMoveLock = 0;
        Save_ResetGlobalFlags();
        // The three pointers are dropped along with the pool they may point into, so no later code
        // follows one to a zeroed actor.
        g_PlayerEntity = nullptr;
        g_FieldActorListHead = nullptr;
        g_ActiveActor = nullptr;
        std::memset(static_cast<void *>(g_EntityPool), 0, sizeof g_EntityPool);
        std::memset(g_BattleEnemySlots, 0, sizeof g_BattleEnemySlots);
        // Emptying the queue keeps sounds queued by one test out of the next test's counts.
        g_OrvoMessageQueueCount = 0;
        CallLog_Reset();
    }
    static CombatRecord &R() { return g_EzuBattleState; }
    // Valid from the point in SetUp where the enemy is given its record; before that there is no
    // record to refer to.
    EnemyCombatRecord &E() { return *static_cast<EnemyCombatRecord *>(enemy_->combat_record); }
    // How many times the common pack's entry `id` was queued.
    int Played(int id) const { return battletest::Played(pack_, id); }
    static const BattlePopup &Popup(int n) { return *Battle_Popup(&g_EzuBattleState, n); }

    FieldActor *player_ = nullptr;
    FieldActor *enemy_ = nullptr;
    std::vector<uint8_t> pack_;
    uint8_t *saved_pack_ = nullptr;
};

// The first checks look at the start made by SetUp. The later ones prepare the record and start
// again, since the energy limits and the weapon's speed factor are applied at the start.
TEST_F(Battle, StartResetsTheFrameAndTakesTheBattleCallback)
{
    EXPECT_EQ(g_ActiveActor, &g_EzuBattleState);
    EXPECT_EQ(player_->contact_callback, Entity_CheckActionIdMatch);
    for (const BattleRewardSlot &s : g_BattleRewardSlots) {
        EXPECT_EQ(s.item, 0);
        EXPECT_EQ(s.extra, -1);
    }
    // Energy below one raw unit starts at 1.0; at the maximum it blinks.
    R().energy = 0;
    // The weapon's kind (2) sets the gauge speed to 8/10 of the base.
    g_SavedBattleStateTail.kind = 2;
    // With weapon kind 2 this gives 30 * 8 / 10 = 24.
    R().gauge_base_speed = 30;
    Battle_StartEncounter(2);
    EXPECT_EQ(R().energy, kOne);
    EXPECT_EQ(R().gauge_speed, 24);
    EXPECT_EQ(g_MenuActiveMode, 2) << "the HUD corner";
    // Five raw units too many: the start has to cut them off as well as begin the blink.
    R().energy = R().energy_max + 5;
    Battle_StartEncounter(0);
    EXPECT_EQ(R().energy, R().energy_max);
    EXPECT_EQ(R().energy_full_count, BATTLE_ENERGY_FULL_FRAMES);
}

TEST_F(Battle, AGaugeOf9000IsFullAndItsSoundPlaysOnce)
{
    // With no speed the gauge stays where the test puts it, so 8999 cannot creep up to 9000 during
    // the update.
    R().gauge_speed = 0;
    R().gauge = 8999;
    Battle_Update();
    EXPECT_EQ(g_BattleGaugeCapLatch, 0) << "8999 is not full";
    EXPECT_EQ(Played(kGaugeFullSound), 0);
    R().gauge = 9000;
    // Several frames at the full value show that the latch, and not the gauge value alone, decides
    // whether the sound is queued.
    for (int frame = 0; frame < 5; ++frame)
        Battle_Update();
    EXPECT_EQ(g_BattleGaugeCapLatch, 1);
    EXPECT_EQ(Played(kGaugeFullSound), 1) << "once until the next command";
    // A gauge past full is held at 9000.
    R().gauge = 9100;
    Battle_Update();
    EXPECT_EQ(R().gauge, 9000);
    // One update at 8999, five at 9000 and one at 9100 make seven.
    EXPECT_EQ(g_BattleFrameCounter, 7);
}

TEST_F(Battle, TheFrameDrawsAFullGaugeInTheFirstCorner)
{
    hudtest::Tables tables;
    R().gauge_speed = 0;
    R().gauge = 9000;
    Battle_Update();
    std::vector<d2dtest::Packet> fills;
    // The mask drops the low two bits of the code, so 0x38 to 0x3B all match. The y of the first
    // point then separates the gauge fill from other packets of that kind.
    for (const d2dtest::Packet &p : hudtest::Entry(5))
        if ((p.code & 0xFC) == 0x38 && p.y(0) == 181) fills.push_back(p);
    ASSERT_EQ(fills.size(), 1u);
    const d2dtest::Packet &fill = fills[0];
    // Columns 229 to 284, rows 181 to 184; blue on the left, blue-green on the right.
    EXPECT_EQ(fill.x(0), 229);
    // The right edge is exclusive: 285 - 229 = 56 columns, the last one being 284.
    EXPECT_EQ(fill.x(1), 285);
    EXPECT_EQ(fill.y(2), 184);
    // Red is in the low byte, then green, then blue, so this is red 0, green 70, blue 130. The
    // right side is checked by margins instead of an exact colour.
    EXPECT_EQ(fill.rgb(16), 0x824600u);
    const uint32_t right = fill.rgb(24);
    const int r = right & 0xFF, g = (right >> 8) & 0xFF, b = right >> 16;
    EXPECT_GT(g, r + 60);
    EXPECT_GT(b, r + 60);
}

// An enemy phase that meets a transforming player is parked in g_BattleSuspendedModeState while
// the mode falls back to active time. Once the status bit is gone, the next frame restores the
// phase and clears the parked value. At 20 a frame the enemy's gauge shows that no frame was
// skipped: 40 after two, 60 after three.
TEST_F(Battle, AScriptedEnemyPhaseWaitsForTheTransformationAttack)
{
    // Whether a frame drew the status panel (its background in entry 7).
    hudtest::Tables tables;
    const auto frame = [&tables] {
        // The tables are renewed before the update, so the size returned counts this frame's
        // packets and not those of earlier frames.
        tables.NewFrame();
        Battle_Update();
        return hudtest::Entry(7).size();
    };
    R().status |= STATUS_TRANSFORMING;
    E().gauge_speed = 20;
    g_BattleModeState = BATTLE_ENEMY_PHASE;
    EXPECT_GT(frame(), 0u);
    EXPECT_GT(frame(), 0u);
    EXPECT_EQ(g_BattleModeState, BATTLE_ACTIVE_TIME);
    EXPECT_EQ(g_BattleSuspendedModeState, BATTLE_ENEMY_PHASE);
    EXPECT_EQ(g_BattleFrameCounter, 2) << "active time goes on meanwhile";
    EXPECT_EQ(E().gauge, 40) << "the enemy steps every active-time frame";
    R().status &= ~uint32_t(STATUS_TRANSFORMING);
    EXPECT_GT(frame(), 0u) << "the panel shows in the enemy phase too";
    EXPECT_EQ(g_BattleModeState, BATTLE_ENEMY_PHASE);
    EXPECT_EQ(g_BattleSuspendedModeState, 0);
    EXPECT_EQ(E().gauge, 60) << "the phase steps the enemy too";
}

// Each case runs a single frame from a gauge of 5 at speed 1, which makes the result readable: 6
// means the enemy stepped, 5 that it did not, and 0 that it was frozen. The mode must also survive
// that one frame.
TEST_F(Battle, StatesDispatchToTheirSteps)
{
    // Only a player who is down leaves the enemies stepping; the game over
    // freezes them, which holds their gauges at 0.
    const struct Case {
        const char *name;
        int32_t state;
        uint32_t status;
        uint16_t enemy_gauge;
    } cases[] = {
        {"victory", BATTLE_VICTORY, 0, 5},
        {"down with the automatic revive", BATTLE_PLAYER_DOWN, STATUS_AUTO_REVIVE, 6},
        {"down with nothing: game over", BATTLE_PLAYER_DOWN, 0, 0},
        {"escape", BATTLE_ESCAPE, 0, 5},
        {"script end", BATTLE_SCRIPT_END, 0, 5},
        {"enemy action", BATTLE_ENEMY_ACTION, 0, 5},
        {"end of the enemy turn", BATTLE_END_ENEMY_TURN, 0, 5},
        {"ended", BATTLE_ENDED_ENEMY_TURN, 0, 5},
        {"game over", BATTLE_GAME_OVER, 0, 5},
    };
    // Outside active time nothing enables it, so no status panel is drawn.
    g_BattleEnemyEscapeFlag = 0;
    E().gauge_speed = 1;
    for (const Case &c : cases) {
        g_BattleModeState = c.state;
        // The step index is shared by the states, so each case starts from step 0 and not from
        // where the previous one stopped.
        g_BattleStepIndex = 0;
        R().status = c.status;
        E().gauge = 5;
        Battle_Update();
        EXPECT_EQ(CallLog_Take(), "") << c.name;
        EXPECT_EQ(E().gauge, c.enemy_gauge) << c.name;
        EXPECT_EQ(g_BattleModeState, c.state) << c.name;
        // The counter is not reset between cases, so one state that advanced it would fail this
        // check from then on.
        EXPECT_EQ(g_BattleFrameCounter, 0) << c.name;
    }
}

// The frame counts follow from a full gauge of 9000, rounded up: 9000 / 25 = 360, 9000 / 15 = 600,
// and 9000 / 37 = 243.2, so 244.
TEST_F(Battle, GaugeFillsBySpeedAilmentAndHaste)
{
    const struct Case {
        const char *name;
        uint32_t status;
        int frames;
    } cases[] = {
        {"speed 25", 0, 360},
        {"ailment 0x80: 15 a frame", 0x80, 600},
        {"ailment 0x40", 0x40, 600},
        {"both ailment bits: no slowing", 0xC0, 360},
        {"haste: 37 a frame", STATUS_HASTE, 244},
    };
    for (const Case &c : cases) {
        R().gauge = 0;
        R().gauge_speed = 25;
        R().status = c.status;
        // The ailment and the haste last longer than the fill.
        g_ActorEffectFlag100Timer = 1000;
        R().ailment_timers[3] = 1000;
        R().status_recovery = 1;
        int frames = 0;
        // The limit of 1000 frames turns a gauge that does not fill into a failed comparison
        // instead of an endless loop.
        while (R().gauge < BATTLE_GAUGE_FULL && frames < 1000) {
            Menu_MainUpdate(1);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
    }
    // The frame the menu opens and the player's own scripts fill nothing.
    R().gauge = 0;
    R().status = 0;
    Menu_MainUpdate(0);
    g_GameStateBlock |= BATTLE_PLAYER_SCRIPTS_ONLY;
    Menu_MainUpdate(1);
    EXPECT_EQ(R().gauge, 0);
}

// The floor is a tenth of 1.0 in raw units, 65536 / 10 = 6553 after truncation. The maximum of
// 1000 units is far beyond what 100 frames can restore, so the cap cannot disturb the first part.
TEST_F(Battle, RegenerationNeverFallsBelowATenthAndFullEnergyBlinks)
{
    R().energy_max = 1000 * kOne;
    R().energy = 0;
    R().energy_regen = kOne;
    R().regen_counter = 40;
    for (int frame = 0; frame < 100; ++frame) {
        const int32_t before = R().energy;
        Menu_MainUpdate(1);
        ASSERT_GE(R().energy - before, 6553) << frame;
    }
    EXPECT_EQ(R().energy_regen, 6553);
    EXPECT_EQ(R().regen_counter, 1);
    EXPECT_EQ(Played(kEnergyFullSound), 0);

    // Exactly reaching the maximum plays the sound once and starts the blink.
    R().energy = R().energy_max - 6553;
    // The energy is exactly one minimum step short, so this single update lands on the maximum.
    Menu_MainUpdate(1);
    EXPECT_EQ(R().energy, R().energy_max);
    // The frame that starts the blink already counts one off it.
    EXPECT_EQ(R().energy_full_count, BATTLE_ENERGY_FULL_FRAMES - 1);
    Menu_MainUpdate(1);
    EXPECT_EQ(Played(kEnergyFullSound), 1);
    // Spending energy stops the blink at once.
    R().energy -= kOne;
    R().status |= STATUS_HALT; // no regeneration this frame
    Menu_MainUpdate(1);
    EXPECT_EQ(R().energy_full_count, 0);
}

TEST_F(Battle, AnExhaustedPlayerHaltsNinetyFramesThenHasOneEnergy)
{
    // Spent below zero: this frame's regeneration does not lift it to 1 unit.
    R().energy = -5 * kOne;
    // An item entry's code is the base plus the item's number, here 63. Emptying the queue
    // recovers that number to put the item back.
    g_BattleActionQueue[0] = {player_, BATTLE_CODE_ITEM + 63, 0, {}};
    g_BattleActionQueueCount = 1;
    Menu_MainUpdate(1);
    EXPECT_TRUE(R().status & STATUS_HALT);
    EXPECT_EQ(g_BattleActionQueueCount, 0) << "the queue is emptied";
    EXPECT_EQ(Inv_CountByValue(63), 1) << "its item back in the bag";
    // The loop starts at 1 because the update above was already the first halted frame. With the
    // 89 passes here that makes 90, and the update after the loop ends the halt.
    for (int frame = 1; frame < BATTLE_HALT_FRAMES; ++frame) {
        // A new velocity every frame, so the zero found afterwards shows that the halt clears it
        // each time and not just when it begins.
        player_->velocity.vx = kOne;
        Menu_MainUpdate(1);
        ASSERT_TRUE(R().status & STATUS_HALT) << frame;
        ASSERT_EQ(R().energy, 0) << "no regeneration while halted, frame " << frame;
        ASSERT_EQ(player_->velocity.vx, 0) << "held still, frame " << frame;
    }
    Menu_MainUpdate(1);
    EXPECT_FALSE(R().status & STATUS_HALT);
    EXPECT_EQ(R().energy, kOne);
    EXPECT_EQ(g_BattleHaltTimer, 0);
}

// The barrier case differs from the plain one in HP and popup alone: the timer and the knock-back
// are the same. In the last case the popup shows the full 5 although just 1 HP was left.
TEST_F(Battle, TouchesHurtKnockBackAndPutThePlayerDown)
{
    enemy_->flags |= 0x2000000;
    E().touch_damage = 5;
    E().player_knockback = 12;
    // In front of the player, who faces +z: the knock-back pushes along -z.
    enemy_->position.vz = 1000 << 16;
    const struct Case {
        const char *name;
        int16_t hp;
        uint32_t status;
        int16_t hp_after;
        int16_t popup;
        int32_t state;
    } cases[] = {
        {"20 touched for 5", 20, 0, 15, 5, BATTLE_ACTIVE_TIME},
        {"barrier: HP kept", 20, STATUS_BARRIER, 20, 0, BATTLE_ACTIVE_TIME},
        {"1 touched for 5: -4, then down at 0", 1, 0, 0, 5, BATTLE_PLAYER_DOWN},
    };
    for (const Case &c : cases) {
        g_BattleModeState = BATTLE_ACTIVE_TIME;
        // Seeded with 1 so that the 0 expected after the loop proves the last case cleared it.
        g_BattleEnemyEscapeFlag = 1;
        R().hp = R().shown_hp = c.hp;
        R().status = c.status;
        R().knockback_frames = 0;
        // Starting from the origin makes the position after the update equal to the first
        // knock-back step.
        player_->position = {};
        CallLog_Take();
        Menu_MainUpdate(1);
        EXPECT_EQ(R().hp, c.hp_after) << c.name;
        EXPECT_EQ(Popup(POPUP_DAMAGE).value, c.popup) << c.name;
        EXPECT_EQ(g_BattleModeState, c.state) << c.name;
        // Set to 90 by the touch, then the frame's timer step counts one.
        EXPECT_EQ(g_EzuStatusEffectTimer, 89) << c.name;
        // The knock-back's first step, away from the enemy.
        EXPECT_EQ(player_->position.vz, -12 * 4096 * 16) << c.name;
        EXPECT_EQ(R().knockback_frames, 5) << c.name;
        EXPECT_EQ(R().knockback_speed, 10) << c.name;
    }
    EXPECT_EQ(g_BattleEnemyEscapeFlag, 0) << "active time stops when the player is down";
    EXPECT_TRUE(g_FieldMoveLock & 1);
}

// A hit is resolved when the player's touched bit and the enemy's own flag are both set. Resolving
// it clears the enemy's flag, which keeps the same contact from counting again.
TEST_F(Battle, ALandedAttackIsResolvedOnce)
{
    R().status |= STATUS_ATTACK_TOUCHED;
    // The value in the shifted field is 1, matching attacks[1], which is made the current attack
    // below.
    E().flags |= ENEMY_TOUCHED_PLAYER | (1u << ENEMY_ATTACK_SHIFT);
    E().current = &E().attacks[1];
    E().current->state = 1;
    E().current->power = 500;
    const int16_t hp = R().hp;
    Menu_MainUpdate(1);
    EXPECT_LT(R().hp, hp) << "the attack's damage";
    EXPECT_EQ(E().hits_landed, 1);
    EXPECT_FALSE(E().flags & ENEMY_TOUCHED_PLAYER);
    EXPECT_TRUE(R().status & STATUS_ATTACK_LANDED);
    EXPECT_FALSE(R().status & STATUS_ATTACK_TOUCHED) << "cleared every frame";
    // The grace after a revive lets nothing land.
    R().status |= STATUS_ATTACK_TOUCHED | STATUS_GRACE;
    E().flags |= ENEMY_TOUCHED_PLAYER;
    // From 2, the first update counts down to 1 and keeps the grace; the second finds 1 and ends
    // it.
    g_BattleEnemyHoldTimer = 2;
    const int16_t hp_in_grace = R().hp;
    Menu_MainUpdate(1);
    EXPECT_EQ(R().hp, hp_in_grace);
    EXPECT_EQ(E().hits_landed, 1);
    EXPECT_TRUE(R().status & STATUS_GRACE);
    Menu_MainUpdate(1);
    EXPECT_FALSE(R().status & STATUS_GRACE) << "cleared when the count was 1";
}

TEST_F(Battle, QueuedItemsGoBackToTheBagWhenTheQueueIsEmptied)
{
    // The first entry ran; the item of the third never did.
    g_BattleActionQueue[0] = {player_, BATTLE_CODE_ITEM + 64, 0, {}};
    g_BattleActionQueue[1] = {enemy_, BATTLE_CODE_SHOT, 0, {}};
    g_BattleActionQueue[2] = {player_, BATTLE_CODE_ITEM + 1, 1, {}};
    g_BattleActionQueue[3] = {player_, BATTLE_CODE_SPELL + 2, 1, {}};
    g_BattleActionQueueCount = 4;
    // Entries below the index have run. Of those from 1 on, only entry 2 carries an item, so one
    // item comes back.
    g_BattleActionIndex = 1;
    g_GameStateBlock |= BATTLE_PLAYER_SCRIPTS_ONLY;
    R().hp = 10;
    Battle_HaltOnPositiveX();
    EXPECT_EQ(Inv_CountByValue(64), 0) << "used before";
    EXPECT_EQ(Inv_CountByValue(1), 1) << "never used";
    EXPECT_EQ(g_BattleActionQueueCount, 0);
    EXPECT_EQ(g_BattleActionIndex, 0);
    EXPECT_FALSE(g_GameStateBlock & BATTLE_PLAYER_SCRIPTS_ONLY);
    EXPECT_TRUE(R().status & STATUS_HALT);
    // With HP 0 the room's freeze does nothing.
    R().status = 0;
    R().hp = 0;
    Battle_HaltOnPositiveX();
    EXPECT_FALSE(R().status & STATUS_HALT);
}

// Battle_StepScriptEntry handles one entry per call and moves the index on, whether the entry is
// dropped, played or refused.
TEST_F(Battle, QueuedEntriesRunOneAFrame)
{
    player_->action = 4;
    g_BattleActionQueue[0] = {enemy_, BATTLE_CODE_SHOT, 0, {}};
    g_BattleActionQueue[1] = {player_, BATTLE_CODE_WEAPON, 0, {}};
    g_BattleActionQueue[2] = {player_, BATTLE_CODE_ESCAPE, 0, {}};
    g_BattleActionQueueCount = 3;
    E().resistances |= RESIST_SCRIPT_BIT; // the enemy blocks escape
    EXPECT_EQ(Pad_GetMenuPressedBitOrDisabled(), 3);
    EXPECT_EQ(Battle_IsActive(), 0) << "no item use while actions are queued";
    Battle_StepScriptEntry();
    EXPECT_EQ(g_BattleActionIndex, 1) << "a shot the player cannot aim is dropped";
    Battle_StepScriptEntry();
    EXPECT_EQ(g_BattleActionIndex, 2);
    EXPECT_TRUE(player_->flags & ACTOR_ANIM_FROZEN) << "the equipment pose's sound is due";
    EXPECT_TRUE(g_FieldMoveLock & 1);
    Battle_StepScriptEntry();
    EXPECT_EQ(g_BattleSaveOverlayActive, 1) << "the escape-blocked message shows";
    EXPECT_EQ(g_BattleModeState, BATTLE_ACTIVE_TIME) << "a blocked escape";
    // The index has passed the third and last entry, so this call runs nothing and resets the
    // count and index, which makes items usable again.
    Battle_StepScriptEntry();
    EXPECT_EQ(g_BattleActionQueueCount, 0);
    EXPECT_EQ(g_BattleActionIndex, 0);
    EXPECT_EQ(Battle_IsActive(), 1);
    // The acting status blocks the menu and item use by itself, even with an empty queue.
    R().status |= STATUS_ACTING;
    EXPECT_EQ(Pad_GetMenuPressedBitOrDisabled(), -1);
    EXPECT_EQ(Battle_IsActive(), 0);
}

// With an interval of 2 and the tick at 0, the first 3 points go on the third step and the next on
// the fifth: 20, 20, 17, 17, 14. The shown HP follows in the same step.
TEST_F(Battle, PoisonTicksThroughItsIntervalWithoutADamagePopup)
{
    R().hp = R().shown_hp = 20;
    R().poison_damage = 3;
    R().poison_interval = 2;
    R().poison_tick = 0;
    const int16_t expected[] = {20, 20, 17, 17, 14};
    for (int16_t hp : expected) {
        Battle_SubActionStep();
        EXPECT_EQ(R().hp, hp);
        EXPECT_EQ(R().shown_hp, hp);
    }
    EXPECT_EQ(Popup(POPUP_THIRD).value, 3);
    EXPECT_EQ(Popup(POPUP_THIRD).style, 3);
    EXPECT_EQ(Popup(POPUP_DAMAGE).frames, 0);
}

} // namespace
