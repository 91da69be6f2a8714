// The battle command stack: four undo records, the oldest dropped first.
#include <gtest/gtest.h>

#include "game/gameplay/battle/battle_command.h"
#include "call_log.h"
#include "support/player_state.h"

namespace
{

// An ammunition entry that puts `ammo` back into the record's count.
void PushAmmo(uint8_t *record, int ammo)
{
    BattleCmdEntry *e = BattleCmd_AllocSlot();
    // A slot can still hold an entry from an earlier push, so it is cleared before the fields are
    // set.
    std::memset(e, 0, sizeof *e);
    e->kind = BATTLE_CMD_AMMO;
    // The entry keeps the pointer and not a copy, so the undo writes into the live record.
    e->records[0] = record;
    e->ammo0 = ammo;
}

int Ammo(int r)
{
    // The ammunition count is the 16-bit value at byte 10 of the record.
    return vq::ReadU16(vqtest::Record(r) + 10);
}

TEST(BattleCommandStack, FifthPushDropsTheOldest)
{
    vqtest::Player player;
    BattleCmd_InitTableCursor();
    for (int r = 0; r < 5; ++r) {
        // 99 differs from each pushed value, so a record that still reads 99 was never undone.
        vq::WriteU16(vqtest::Record(r) + 10, 99);
        PushAmmo(vqtest::Record(r), 10 + r);
    }
    // The top points just past the last entry and stays at 4 after five pushes, because the oldest
    // entry made room.
    EXPECT_EQ(g_BattleCmdStackTop - g_BattleCmdStack, 4);
    // One more undo than there are entries; the last finds the stack empty and leaves the top at
    // the base.
    for (int i = 0; i < 5; ++i)
        BattleCmd_UndoPending();
    EXPECT_EQ(g_BattleCmdStackTop, g_BattleCmdStack);
    struct Case {
        const char *name;
        int record, ammo;
    } cases[] = {
        {"oldest dropped", 0, 99}, {"second", 1, 11}, {"third", 2, 12},
        {"fourth", 3, 13},         {"newest", 4, 14},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Ammo(c.record), c.ammo) << c.name;
}

// Pushes two items, a weapon and an armor, then undoes them in reverse order, checking after each
// undo.
TEST(BattleCommandStack, UndoByKind)
{
    vqtest::Player player;
    BattleCmd_InitTableCursor();
    vqtest::WriteItem(vqtest::Record(3), {1, {}, {}, 0, {}, 0, 0});
    vqtest::SetBagSlot(5, 259);
    vqtest::SetBagSlot(7, 63);
    vqtest::SetEquipped(2, 4);
    // Empties the log, so the later check covers just what the undo calls do.
    CallLog_Take();

    BattleCmdEntry *e = BattleCmd_AllocSlot();
    *e = {};
    e->kind = BATTLE_CMD_ITEM;
    // For an item entry, values[0] is the item and values[1] the bag slot it came from.
    e->values[0] = 6;
    e->values[1] = 9; // an empty slot: the item goes back into it
    e = BattleCmd_AllocSlot();
    *e = {};
    e->kind = BATTLE_CMD_ITEM;
    // Slot 7 already holds 63, so item 260 goes to slot 0, the first free one, instead.
    e->values[0] = 260;
    e->values[1] = 7; // taken again: added to the bag
    e = BattleCmd_AllocSlot();
    *e = {};
    e->kind = BATTLE_CMD_WEAPON;
    e->records[0] = vqtest::Record(3);
    e = BattleCmd_AllocSlot();
    *e = {};
    e->kind = BATTLE_CMD_ARMOR;
    e->records[0] = nullptr;

    BattleCmd_UndoPending();
    EXPECT_EQ(*vqtest::RuntimeAt(vq::save::kEquippedArmor), 255) << "no armor before";
    BattleCmd_UndoPending();
    EXPECT_EQ(*vqtest::RuntimeAt(vq::save::kEquippedWeapon), 5) << "the slot of the record";
    BattleCmd_UndoPending();
    EXPECT_EQ(vq::ReadU16(vqtest::RuntimeAt(vq::save::kBag)), 260)
        << "added at the first free slot";
    BattleCmd_UndoPending();
    // Bag slots are two bytes wide, so slot 9 starts at byte 18.
    EXPECT_EQ(vq::ReadU16(vqtest::RuntimeAt(vq::save::kBag) + 2 * 9), 6);
    EXPECT_EQ(CallLog_Take(), "");
    BattleCmd_UndoPending(); // empty: nothing
    EXPECT_EQ(g_BattleCmdStackTop, g_BattleCmdStack);
}

} // namespace
