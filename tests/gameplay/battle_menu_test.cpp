// The battle command menu: shots queued turn slot by turn slot, cancel, back
// and the list's results (items, spells, equipment changes), and the menu
// opened from a full gauge in a running battle.
#include "support/battle_fixture.h"
#include "support/menu_support.h"

#include "game/gameplay/battle/battle_action.h"
#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/battle_target.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/runtime/pad.h"
#include "game/runtime/loading/player_model.h"
#include "call_log.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

using battletest::BattleTest;

// Each button is a separate bit, so presses can be combined: B | C is back and confirm in the same
// frame.
constexpr uint32_t C = 0x200, X = 0x400, L = 0x80, B = 0x2000; // confirm, cancel, list, back
constexpr int kConfirmSound = 1100, kCancelSound = 1101, kErrorSound = 1103;
// The low four bits are the rounds per command and the next two the number of commands, which is
// also the turn slot the menu starts in. 0x23 starts in slot 2 with 3 actions remaining.
constexpr uint32_t kThreeRoundsTwoCommands = 0x23;
// The firing mode sits in bits 6-7, above rounds and commands, so it can be or-ed onto them: 0x23
// | kAttackAll is 0xE3.
constexpr uint32_t kRandomFire = 1 << 6, kAttackAll = 3 << 6;

// Steps the menu handler directly, one Press per frame, so each test controls the buttons of every
// frame. A result of 1 means the menu stays open, 0 that it has closed. The last test goes through
// the battle update instead.
class CommandMenu : public BattleTest
{
  protected:
    void SetUp() override
    {
        // Whatever ran before: no menu, no queued command (the test's own
        // sound pack, installed as a member, stays).
        uint8_t *const sounds = g_GameState.common_sound_pack;
        Clear();
        g_GameState.common_sound_pack = sounds;
        // The base set-up must follow Clear, which resets global state that the fixture then fills
        // in.
        BattleTest::SetUp();
        g_BattleTargetIndex = 0;
        weapon_.kind = 1;
        weapon_.range = 1000;
        weapon_.rounds = 30; // loaded: nothing reloads
        E().hp = 10;
        // The enemies stand 100, 200 and 300 away along the axes, all inside the weapon's range of
        // 1000. That fixes the target order as enemy_, more_[0], more_[1].
        enemy_.render.top_point[0] = 100;
        for (size_t i = 0; i < more_.size(); ++i) {
            AppendEnemy(more_[i], uint8_t(i + 1), nullptr);
            more_[i].render.top_point[2] = int16_t(200 + 100 * i);
        }
        P().gauge = BATTLE_GAUGE_FULL;
        g_PlayerEntity->action = 4;
    }
    void TearDown() override
    {
        Clear();
        BattleTest::TearDown();
    }
    static void Clear()
    {
        g_FieldPadPressed = 0;
        g_BattleTargetCount = 0;
        g_BattleTargetList[0] = {};
        g_MenuFrameCommand = 0;
        BattleCmd_ResetTableCursor();
        Save_ResetGlobalFlags();
        // Just the two menu bits are cleared, so the rest of the state block keeps its value.
        g_GameStateBlock &= ~uint32_t(BATTLE_PLAYER_SCRIPTS_ONLY | BATTLE_MENU_OPEN);
        g_BattleEnemyEscapeFlag = 0;
        // A test that leaves the bag menu open must not hand it to the next.
        g_BattleItemMenuState = 0;
        menutest::ResetMenus();
    }
    // Opens the menu on target selection with the weapon's `effects`.
    void Open(uint32_t effects)
    {
        // The effects go in before the menu starts because the first turn slot and the remaining
        // actions come from them. Case loops call Open again and count from zero, so it must also
        // leave the queue empty.
        weapon_.effects = effects;
        g_BattleTargetCount = uint8_t(Battle_BuildTargetList());
        Battle_Init();
        // Sub-state 0 is target selection, 1 the open list and 2 the target step of a spell.
        g_BattleItemMenuState = 0;
    }
    // One menu frame with `pad` newly pressed; its result.
    int Press(uint32_t pad)
    {
        // Emptying the sound queue makes Played() count the sounds of the latest press alone,
        // which is why three confirms in a row still report one.
        g_OrvoMessageQueueCount = 0;
        g_FieldPadPressed = pad;
        const int r = Battle_HandleItemMenu();
        // The press is taken away again so that it lasts a single frame.
        g_FieldPadPressed = 0;
        return r;
    }
    // The list's result `r` arrives in sub-state 1.
    int ListResult(int r)
    {
        // Entering sub-state 1 by hand skips the real list, so nothing is pushed on the command
        // stack. Tests that need the reserved item or energy push the entry themselves.
        g_BattleItemMenuState = 1;
        g_MenuFrameCommand = int16_t(r);
        return Press(0);
    }
    bool Listed(const FieldActor *a) const
    {
        for (int i = 0; i < g_BattleTargetCount; ++i)
            if (g_BattleTargetList[i].actor == a) return true;
        return false;
    }
    int Played(int id) const { return sounds_.Played(id); }

    battletest::SoundPackScope sounds_{kConfirmSound, kCancelSound, kErrorSound};
    std::array<FieldActor, 2> more_{};
};

TEST_F(CommandMenu, ShotsFillTurnSlotsAndCancelAndBackTakeThemBack)
{
    // With 0x23 three confirms fill slot 2 and move to slot 1, and two more leave 5 queued with 1
    // remaining. Cancel takes back what the current slot holds: after four confirms it removes 1,
    // and the next cancel steps back to slot 2 and removes its 3. Random fire and attack-all fill
    // a slot with one confirm, so remaining keeps its full value.
    const struct Case {
        const char *name;
        // Random fire with 5 rounds queues 5 + 5 / 2 = 7 entries; with 1 round the half truncates
        // to 0 and 1 entry is left.
        uint32_t effects;
        // One entry is one frame, and 0 is a frame without a press. The sixth confirm needs such a
        // frame, because the turn is ended on the frame after the last slot is used up.
        std::vector<uint32_t> presses;
        int result;
        // Slots count down, and slot 0 means that no command is left to give. Back can reach it
        // with shots still unused, so remaining may be 3 in a finished turn.
        int queued, slot, remaining;
        bool turn_done; // the gauge emptied
    } cases[] = {
        {"3 rounds, 2 commands: 6 confirms",
         kThreeRoundsTwoCommands,
         {C, C, C, C, C},
         1,
         5,
         1,
         1,
         false},
        {"the sixth confirm ends the turn",
         kThreeRoundsTwoCommands,
         {C, C, C, C, C, C, 0},
         0,
         6,
         0,
         0,
         true},
        {"cancel after 4 removes 1", kThreeRoundsTwoCommands, {C, C, C, C, X}, 1, 3, 1, 3, false},
        {"cancel again removes 3", kThreeRoundsTwoCommands, {C, C, C, C, X, X}, 1, 0, 2, 3, false},
        {"cancel with nothing queued closes", kThreeRoundsTwoCommands, {X}, 0, 0, 2, 3, false},
        {"back with an empty last slot finishes",
         kThreeRoundsTwoCommands,
         {C, C, C, B},
         0,
         3,
         0,
         3,
         true},
        {"back past an empty slot: cancel only steps back",
         0x33,
         {C, C, C, B, X},
         1,
         3,
         2,
         3,
         false},
        {"then cancel removes the slot before", 0x33, {C, C, C, B, X, X}, 1, 0, 3, 3, false},
        {"back blocks the confirm of its frame", 0x33, {B | C}, 1, 0, 2, 3, false},
        {"random fire: rounds + rounds / 2", 0x15 | kRandomFire, {C}, 1, 7, 0, 5, false},
        {"random fire of one round: one volley", 0x11 | kRandomFire, {C}, 1, 1, 0, 1, false},
        {"cancel a random volley", 0x23 | kRandomFire, {C, X}, 1, 0, 2, 3, false},
        {"attack all: one volley per target", 0x13 | kAttackAll, {C}, 1, 3, 0, 3, false},
        {"a weapon without rounds still moves on", 0x10, {C}, 1, 1, 0, 0, false},
        {"cancel attack all", 0x23 | kAttackAll, {C, X}, 1, 0, 2, 3, false},
    };
    for (const Case &c : cases) {
        Open(c.effects);
        // A case that finishes its turn empties the gauge and sets the command flag, so both are
        // restored before the next one.
        P().gauge = BATTLE_GAUGE_FULL;
        P().status = 0;
        int r = 1;
        for (uint32_t pad : c.presses)
            r = Press(pad);
        EXPECT_EQ(r, c.result) << c.name;
        EXPECT_EQ(g_BattleActionQueueCount, c.queued) << c.name;
        EXPECT_EQ(g_BattleActiveTurnSlot, c.slot) << c.name;
        EXPECT_EQ(g_BattleRemainingActions, c.remaining) << c.name;
        EXPECT_EQ(P().gauge, c.turn_done ? 0 : BATTLE_GAUGE_FULL) << c.name;
        EXPECT_EQ((P().status & STATUS_COMMAND_GIVEN) != 0, c.turn_done) << c.name;
        // Volleys pick their own targets, so the check is that each one comes from the target
        // list, not which one it is.
        for (int i = 0; i < g_BattleActionQueueCount; ++i)
            EXPECT_TRUE(Listed(g_BattleActionQueue[i].target)) << c.name << " " << i;
    }
}

TEST_F(CommandMenu, ConfirmsQueueTheCursorsTargetSlotBySlot)
{
    Open(kThreeRoundsTwoCommands);
    ASSERT_EQ(g_BattleTargetCount, 3);
    EXPECT_EQ(g_BattleTargetList[0].actor, &enemy_) << "the nearest";
    Press(C);
    // The cursor keeps its place when a slot fills up, so the shots after this press, including
    // the first of slot 1, go to the second enemy.
    Press(0x10); // the cursor moves to the second nearest
    Press(C);
    Press(C);
    EXPECT_EQ(Played(kConfirmSound), 1);
    Press(C);
    const struct {
        FieldActor *target;
        int slot;
    } expected[] = {{&enemy_, 2}, {&more_[0], 2}, {&more_[0], 2}, {&more_[0], 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_BattleActionQueue[i].target, expected[i].target) << i;
        EXPECT_EQ(g_BattleActionQueue[i].code, BATTLE_CODE_SHOT) << i;
        EXPECT_EQ(g_BattleActionQueue[i].turn_slot, expected[i].slot) << i;
    }
    // The fourth shot is the only one in slot 1, so this cancel removes just entry 3 and leaves
    // the three of slot 2 queued.
    EXPECT_EQ(Press(X), 1);
    EXPECT_EQ(Played(kCancelSound), 1);
    EXPECT_EQ(g_BattleTargetIndex, 0) << "a cancel puts the cursor back";
    EXPECT_EQ(g_BattleActionQueue[3].target, nullptr) << "the removed slot is cleared";
}

TEST_F(CommandMenu, TheListOpensOnlyOnAnEmptySlot)
{
    Open(kThreeRoundsTwoCommands);
    Press(C);
    EXPECT_EQ(Press(L), 1);
    EXPECT_EQ(g_BattleItemMenuState, 0) << "a shot is queued in this slot";
    // Two more shots complete slot 2 and move the menu on to slot 1, which is empty and so may
    // open the list.
    Press(C);
    Press(C);
    // A menu layer with the main menu's window, so the bag menu can open.
    menutest::ResetMenus();
    menutest::SetWindow(0, {8, 8, 40, 160});
    menutest::SetGrid(0, {4, 4, 1, 9, 9, 24, 16, 0});
    EXPECT_EQ(Press(L), 1);
    EXPECT_EQ(g_BattleItemMenuState, 1);
    EXPECT_NE(MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, 0), nullptr)
        << "the bag menu is open";
    // The list cancelled: back to target selection.
    EXPECT_EQ(ListResult(-1), 1);
    EXPECT_EQ(g_BattleItemMenuState, 0);
    // Other negative results and 0 keep it open.
    EXPECT_EQ(ListResult(-2), 1);
    EXPECT_EQ(g_BattleItemMenuState, 1);
    EXPECT_EQ(ListResult(0), 1);
    EXPECT_EQ(g_BattleItemMenuState, 1);
}

TEST_F(CommandMenu, ListResultsQueueItemsSpellsAndEquipment)
{
    // The code tells the kinds apart: an item is 3 plus its number, a spell 387 plus its number,
    // so 393 is spell 6 and 406 spell 19. 407 and 408 are the equipment changes and 409 the
    // escape. These last three jump to slot 0 at once, even though a second command was still
    // free.
    const struct Case {
        const char *name;
        int result;
        int state;     // sub-state after
        int queued;    // entries queued
        int slot;      // turn slot after (2 before)
        bool finished; // the turn ended at once
    } cases[] = {
        {"an item", 3 + 1, 0, 1, 1, false},
        {"a spell without a target step", 387 + 2, 0, 1, 1, false},
        {"spell 6 asks for a target", 393, 2, 0, 2, false},
        {"spell 10 asks for a target", 397, 2, 0, 2, false},
        {"406: seven random targets", 406, 0, 7, 1, false},
        {"407 ends the turn", 407, 0, 1, 0, true},
        {"408 ends the turn", 408, 0, 1, 0, true},
        {"escape ends the turn", 409, 0, 1, 0, true},
    };
    for (const Case &c : cases) {
        Open(kThreeRoundsTwoCommands);
        P().gauge = BATTLE_GAUGE_FULL;
        // 5 is a marker value: 406 must reset the step to 0 and the other results must leave it
        // alone.
        g_EzuActionStep = 5;
        const int r = ListResult(c.result);
        EXPECT_EQ(r, c.finished ? 0 : 1) << c.name;
        EXPECT_EQ(g_BattleItemMenuState, c.state) << c.name;
        EXPECT_EQ(g_BattleActionQueueCount, c.queued) << c.name;
        EXPECT_EQ(g_BattleActiveTurnSlot, c.slot) << c.name;
        EXPECT_EQ(P().gauge, c.finished ? 0 : BATTLE_GAUGE_FULL) << c.name;
        for (int i = 0; i < c.queued; ++i) {
            EXPECT_EQ(g_BattleActionQueue[i].code, c.result) << c.name;
            // All seven entries of 406 belong to the slot they were chosen in, so they count as
            // one command.
            EXPECT_EQ(g_BattleActionQueue[i].turn_slot, 2) << c.name;
            const FieldActor *t = g_BattleActionQueue[i].target;
            // Spell 406 draws its targets from the list, while the other results queued here are
            // aimed at the player's own entity.
            EXPECT_TRUE(c.result == 406 ? Listed(t) : t == g_PlayerEntity) << c.name;
        }
        // The cursor mode depends on the spell: 393 selects mode 4 and 397 mode 7. Without a
        // target step it stays at 0.
        const int cursor_mode = c.state != 2 ? 0 : c.result == 397 ? 7 : 4;
        EXPECT_EQ(g_BattleTargetCycleMode, cursor_mode) << c.name;
        EXPECT_EQ(g_EzuActionStep, c.result == 406 ? 0 : 5) << c.name;
    }
}

TEST_F(CommandMenu, Spell406WithoutTargetsQueuesNothing)
{
    Open(kThreeRoundsTwoCommands);
    // The list is emptied after Open, so the menu is running when the spell finds nobody to hit.
    g_BattleTargetCount = 0;
    g_BattleTargetList[0] = {};
    // The reserved energy is recorded as a stack entry with the spell's number 19 and the amount
    // 30. A failed cast must pop it, or the energy would stay spent.
    BattleCmdEntry *e = BattleCmd_AllocSlot();
    e->kind = BATTLE_CMD_SPELL;
    e->values[0] = 19;
    e->values[1] = 30;
    EXPECT_EQ(ListResult(406), 1);
    EXPECT_EQ(g_BattleItemMenuState, 0);
    EXPECT_EQ(g_BattleActionQueueCount, 0);
    EXPECT_EQ(g_BattleActiveTurnSlot, 2) << "the slot stays to be used";
    EXPECT_EQ(Played(kErrorSound), 1);
    EXPECT_EQ(Played(kConfirmSound), 0);
    EXPECT_EQ(g_BattleCmdStackTop, g_BattleCmdStack) << "the reserved energy returns";
}

TEST_F(CommandMenu, ASpellsTargetStepQueuesOrGivesTheEnergyBack)
{
    Open(kThreeRoundsTwoCommands);
    ListResult(394); // spell 7: cursor mode 5
    ASSERT_EQ(g_BattleItemMenuState, 2);
    // Back would otherwise skip the turn slot while a spell is still waiting for its target.
    EXPECT_EQ(Press(B), 1) << "back is ignored in a target step";
    EXPECT_EQ(g_BattleActiveTurnSlot, 2);
    Press(0x10);
    EXPECT_EQ(g_BattleTargetIndex, 1) << "a target step moves the cursor";
    Press(C);
    EXPECT_EQ(g_BattleItemMenuState, 0);
    ASSERT_EQ(g_BattleActionQueueCount, 1);
    EXPECT_EQ(g_BattleActionQueue[0].target, &more_[0]);
    EXPECT_EQ(g_BattleActionQueue[0].code, 394);
    EXPECT_EQ(g_BattleActiveTurnSlot, 1);
    // The second slot: the spell is cancelled in its target step.
    BattleCmdEntry *e = BattleCmd_AllocSlot();
    e->kind = BATTLE_CMD_SPELL;
    ListResult(395);
    // The cursor is moved off the first target so that the cancel can be seen to put it back to 0.
    g_BattleTargetIndex = 2;
    EXPECT_EQ(Press(X), 1);
    EXPECT_EQ(g_BattleItemMenuState, 0);
    EXPECT_EQ(g_BattleCmdStackTop, g_BattleCmdStack);
    EXPECT_EQ(g_BattleTargetIndex, 0);
    // Cancelling in the target step gives up the spell being aimed, while the one already queued
    // in slot 2 stays.
    EXPECT_EQ(g_BattleActionQueueCount, 1);
    EXPECT_EQ(Played(kCancelSound), 1);
}

TEST_F(CommandMenu, CancellingAnItemPutsItBackInTheBag)
{
    Open(kThreeRoundsTwoCommands);
    // The bag list took item 1 out of slot 2 when it was chosen.
    BattleCmdEntry *e = BattleCmd_AllocSlot();
    e->kind = BATTLE_CMD_ITEM;
    // The entry holds the item number first and the bag slot second, which is all the cancel needs
    // to undo the choice.
    e->values[0] = 1;
    e->values[1] = 2;
    ListResult(3 + 1);
    ASSERT_EQ(g_BattleActionQueueCount, 1);
    EXPECT_EQ(Press(X), 1);
    EXPECT_EQ(g_BattleActionQueueCount, 0);
    EXPECT_EQ(g_BattleActiveTurnSlot, 2);
    EXPECT_EQ(Bag(2), 1);
    // A finished turn makes the choices final: the stack empties.
    e = BattleCmd_AllocSlot();
    e->kind = BATTLE_CMD_ITEM;
    ListResult(3 + 1);
    Press(B);
    EXPECT_EQ(g_BattleCmdStackTop, g_BattleCmdStack);
    EXPECT_TRUE(g_GameStateBlock & BATTLE_PLAYER_SCRIPTS_ONLY) << "the item plays alone";
}

TEST_F(CommandMenu, EquipmentChangesTakeTheNewValues)
{
    // Slot 0 becomes the weapon and slot 1 the armor. The result codes carry no item, so the
    // change reads these equipped slots.
    SetBag(0, 70);  // a kind-6 weapon
    SetBag(1, 150); // an armor
    Inv_SetWeaponSlot(0);
    Inv_SetArmorSlot(1);
    weapon_.kind = 1;
    // The word holds the loaded rounds in its low 10 bits, here 5, and unrelated flags in the top
    // ones. The change must replace the first and keep the second.
    weapon_.rounds = 0xC0000005u; // the bits above 21 stay
    weapon_.effects = 0x11 | 0x80000000u;
    armor_.effects = 0x80000000u;
    P().gauge_base_speed = 30;
    Battle_DispatchSpecialAction(407);
    EXPECT_EQ(weapon_.kind, 6);
    EXPECT_EQ(weapon_.rounds & 0xFFC00000u, 0xC0000000u);
    EXPECT_EQ(weapon_.rounds & 0x3FF, 6u) << "the new weapon's loaded rounds";
    // For effects the kept part starts at bit 18; the bits below it come from the new weapon.
    EXPECT_EQ(weapon_.effects & 0xFFFC0000u, 0x80000000u);
    EXPECT_EQ(P().actions[0], BATTLE_ACTION_EQUIP);
    EXPECT_EQ(P().gauge_speed, 12) << "the kind-6 gauge speed";
    Battle_DispatchSpecialAction(408);
    EXPECT_EQ(armor_.effects & 0xFFFC0000u, 0x80000000u);
    // Outside battle the change is made for the player's record.
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
    // With no active actor and no battle, the call has to choose the player's record itself before
    // it can write the new values.
    g_ActiveActor = nullptr;
    Battle_DispatchSpecialAction(407);
    EXPECT_EQ(g_ActiveActor, &P());
    g_ActiveActor = nullptr;
    // Result 1 is neither 407 nor 408. The actor staying null shows that the call returned before
    // choosing a record.
    Battle_DispatchSpecialAction(1);
    EXPECT_EQ(g_ActiveActor, nullptr) << "other results do nothing";
}

TEST_F(CommandMenu, AFullGaugeOpensTheMenuInARunningBattle)
{
    Battle_StartEncounter(0);
    Script_SignalExit();
    // One round and one command make the turn complete after a single confirm.
    weapon_.effects = 0x11;
    weapon_.rounds = 5;
    P().gauge = BATTLE_GAUGE_FULL;
    // The press is set directly and stays on for two updates: the first only opens the menu, the
    // second takes it as the confirm.
    g_FieldPadPressed = C;
    Battle_Update();
    EXPECT_EQ(g_BattleModeState, BATTLE_COMMAND);
    EXPECT_TRUE(g_GameStateBlock & BATTLE_MENU_OPEN);
    EXPECT_EQ(g_BattleTargetCount, 3);
    EXPECT_EQ(g_BattleActiveTurnSlot, 1);
    EXPECT_EQ(g_MenuItemSelectFlag, 0) << "spells may be cast: there are targets";
    Battle_Update(); // confirm on the nearest target
    EXPECT_EQ(g_BattleActionQueueCount, 1);
    g_FieldPadPressed = 0;
    // As in the direct tests, the turn closes one frame after its last shot was queued.
    Battle_Update(); // the turn is complete
    EXPECT_EQ(g_BattleModeState, BATTLE_ACTIVE_TIME);
    EXPECT_FALSE(g_GameStateBlock & BATTLE_MENU_OPEN);
    EXPECT_EQ(P().gauge, 0);
    EXPECT_EQ(g_BattleActionQueue[0].target, &enemy_);
    // The queue plays from the next active-time frame (without an aim pose
    // to play, the shot is dropped).
    Battle_Update();
    // Index 1 means the queue has moved past its only entry.
    EXPECT_EQ(g_BattleActionIndex, 1);
}

} // namespace
