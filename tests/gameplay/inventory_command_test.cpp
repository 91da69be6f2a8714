// The inventory game commands and the new-game inventory.
#include "support/inventory_fixture.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/inventory/inventory_command.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/game_state.h"
#include "call_log.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "support/text_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

class InventoryCommand : public invtest::InventoryTest
{
  protected:
    // Gives each command a fresh zero context, so nothing can pass from one command to the next
    // except through the inventory itself.
    static int Run(int command, int a = 0, int b = 0)
    {
        uint32_t context = 0;
        return Inv_DispatchCommand(command, a, b, &context);
    }
    // A record is in use while its icon byte is not zero. Counting them shows a leaked record that
    // no bag slot names any more.
    static int UsedRecords()
    {
        int n = 0;
        for (int r = 0; r < INV_RECORDS; ++r)
            n += Inv_RecordData(r)[ITEM_ICON] != 0;
        return n;
    }
};

TEST_F(InventoryCommand, NewGameInventory)
{
    Inv_InitNewGameInventory();
    // The first two values name records 0 and 1, and the others are base items. The closing zero
    // shows that slot 5 is the first empty one, which is where later tests expect an added item.
    const int expected[] = {256, 257, 63, 1, 6, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Bag(i), expected[i]) << i;
    EXPECT_EQ(Inv_GetWeaponSlot(), 0);
    EXPECT_EQ(Inv_GetArmorSlot(), 1);
    EXPECT_EQ(std::memcmp(Inv_RecordData(0), Item_LookupBaseData(67), 32), 0);
    EXPECT_EQ(std::memcmp(Inv_RecordData(1), Item_LookupBaseData(149), 32), 0);
    const uint8_t *s = g_SaveRuntimeState;
    // Both HP values are stored as two bytes with the low byte first, so 150 is the bytes 150 and
    // 0.
    EXPECT_EQ(s[38] | s[39] << 8, 150) << "max HP of level row 0";
    EXPECT_EQ(s[40] | s[41] << 8, 150) << "current HP";
    EXPECT_EQ(s[44], 20) << "bag of level row 0";
    EXPECT_EQ(s[68], 1) << "spell 0 only";
    // The thresholds lie two bytes apart, and only the low byte of each is compared.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(s[72 + 2 * i], 100 + i) << "first threshold of table " << i;
    EXPECT_EQ(s[96], 61);
}

TEST_F(InventoryCommand, CommandsOnTheBag)
{
    Inv_InitNewGameInventory();
    struct Case {
        const char *name;
        int command, a, expected;
    };
    // The rows share one bag and must stay in this order. Item 63 can be removed once and is then
    // missing, and the count of 68 falls from 1 to 0 only after record 256 has gone. Command 1112
    // answers 0 for a removal and -1 for no match, and it matches the list value, so base id 68
    // doesn't find the record.
    const Case cases[] = {
        {"1100 items carried", 1100, 0, 5},
        {"1101 capacity", 1101, 0, 20},
        {"1102 counts a record by its base id", 1102, 68, 1},
        {"1112 with a base id misses the record", 1112, 68, -1},
        {"1112 removes a base item", 1112, 63, 0},
        {"1112 finds no second one", 1112, 63, -1},
        {"1112 removes a record by its ItemId", 1112, 256, 0},
        {"1102 after the removals", 1102, 68, 0},
        {"1106 current HP", 1106, 0, 150},
        {"1107 maximum HP", 1107, 0, 150},
        {"an unknown command", 1121, 5, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(c.command, c.a), c.expected) << c.name;
    // Emptying the bag slot is not enough. The record must be released as well, or it would stay
    // taken with nothing naming it.
    EXPECT_EQ(Inv_RecordData(0)[ITEM_ICON], 0) << "the removed record is freed";
}

TEST_F(InventoryCommand, BagSizeIsAtMostFifty)
{
    struct Case {
        const char *name;
        int a, expected;
    };
    // A negative count empties the bag rather than wrapping to 255, which
    // no saved game may hold.
    const Case cases[] = {
        {"80 sets 50", 80, 50}, {"30", 30, 30}, {"0", 0, 0}, {"-1 sets 0", -1, 0}};
    for (const Case &c : cases) {
        // The command answers 0 even when it has to limit the count, so the stored size has to be
        // read back to see the result.
        EXPECT_EQ(Run(1105, c.a), 0) << c.name;
        EXPECT_EQ(g_SaveRuntimeState[INV_RS_SLOT_COUNT], c.expected) << c.name;
        EXPECT_EQ(Run(1101), c.expected) << c.name;
    }
}

TEST_F(InventoryCommand, StorageEntriesAreEmptiedFromEitherEnd)
{
    // Slots 99 and 0 are the two ends of the storage, so a search that starts late or stops early
    // misses one of them.
    Inv_ListSet(Inv_Storage(), 99, 64);
    Inv_ListSet(Inv_Storage(), 0, 63);
    EXPECT_EQ(Run(1119, 64), 0);
    EXPECT_EQ(Inv_ListGet(Inv_Storage(), 99), 0);
    EXPECT_EQ(Run(1119, 63), 0);
    EXPECT_EQ(Inv_ListGet(Inv_Storage(), 0), 0);
    EXPECT_EQ(Run(1119, 63), 1) << "not found";
}

TEST_F(InventoryCommand, NewGameTwiceKeepsOneNamedWeapon)
{
    Inv_InitNewGameInventory();
    Inv_ClearEquipFlagForKind(Inv_RecordData(0));
    // Starting at 98 lets one test show both the step and the stop: the first run raises the count
    // to 99 and the second leaves it there.
    g_SaveRuntimeState[43] = 98;
    for (int run = 1; run <= 2; ++run) {
        EXPECT_EQ(Run(1117), 0);
        EXPECT_EQ(Inv_CountByValue(68), 2) << "the starting weapon and the named one, run " << run;
        // The three are the starting weapon, the starting armor and the named weapon. A second run
        // that kept the old named weapon would make it four.
        EXPECT_EQ(UsedRecords(), 3) << "run " << run;
        int named = 0;
        for (int i = 0; i < INV_BAG_SLOTS; ++i) {
            // The lookup can give null, so that is tested before the flags are read. The test for
            // 256 or more leaves only records.
            const uint8_t *data = Inv_LookupData(Bag(i));
            named += data && Bag(i) >= 256 && (data[ITEM_FLAGS] & ITEM_FLAG_NAMED);
        }
        EXPECT_EQ(named, 1) << "run " << run;
        EXPECT_EQ(g_SaveRuntimeState[43], 99) << "the count stops at 99, run " << run;
    }
    // The value 256 means that the named weapon holds record 0, so the starting weapon has another
    // record after this command.
    EXPECT_EQ(Bag(5), 256) << "the named weapon follows the starting items";
    EXPECT_EQ(g_GameState.pending_story_day, 1);
}

TEST_F(InventoryCommand, ExchangeEquipsTheNewWeapon)
{
    // Item 147 is a kind-7 weapon that replaces a record of item 97.
    std::vector<invtest::Item> items = invtest::DefaultItems();
    items.push_back({97, 1});
    items.push_back({147, 7});
    ASSERT_TRUE(invtest::LoadItems(items));
    Inv_InitNewGameInventory();
    ASSERT_EQ(Inv_AddItem(97), 0);
    // Records 0 and 1 hold the starting weapon and armor, so the new item takes record 2, listed
    // as 258, in the first empty slot.
    EXPECT_EQ(Bag(5), 258);
    EXPECT_EQ(Run(1120), 0);
    EXPECT_EQ(Bag(5), 258) << "the freed record is taken again";
    // The bag value is 258 before and after the exchange, so only the base id inside the record
    // shows that item 97 became item 147.
    EXPECT_EQ(Inv_RecordData(2)[ITEM_BASE_ID], 147);
    EXPECT_EQ(Inv_GetWeaponSlot(), 5);
    EXPECT_TRUE(AppliedInField(407)) << "weapon changed";
}

int s_removal_asks;
bool s_refuse_removal;

int CountRemovalAsks(void *payload, void *)
{
    // The guard is asked about other changes too, and a zero first word marks a removal. The rest
    // are let through uncounted, so that adding the new weapon doesn't raise the count.
    if (*static_cast<const uint32_t *>(payload) != 0) return 0; // not a removal
    ++s_removal_asks;
    return s_refuse_removal ? 1 : 0;
}

TEST_F(InventoryCommand, ExchangeAsksTheGuardOnce)
{
    vqtest::StartFakeLanguage();
    // The flag outlasts the test, so a repeated run in the same process doesn't add a second
    // handler and count each removal twice.
    static bool hooked = false;
    if (!hooked) {
        ASSERT_EQ(vq_hook_add(VQ_HOOK_INVENTORY_GUARD, CountRemovalAsks, nullptr, 0, nullptr), 0);
        hooked = true;
    }
    std::vector<invtest::Item> items = invtest::DefaultItems();
    items.push_back({97, 1});
    items.push_back({147, 7});
    struct Case {
        const char *name;
        bool refuse;
        int base_id_after;
    };
    const Case cases[] = {{"allowed", false, 147}, {"refused: the command ends", true, 97}};
    for (const Case &c : cases) {
        // Each row needs its own clean inventory, so the fixture's setup and teardown are called
        // by hand around it.
        SetUp();
        ASSERT_TRUE(invtest::LoadItems(items));
        Inv_InitNewGameInventory();
        ASSERT_EQ(Inv_AddItem(97), 0);
        // The count is cleared after the inventory is prepared, so only what command 1120 asks is
        // measured.
        s_removal_asks = 0;
        s_refuse_removal = c.refuse;
        EXPECT_EQ(Run(1120), 0) << c.name;
        // The handler stays registered after this test, so refusal is switched off at once, or
        // later removals would be refused as well.
        s_refuse_removal = false;
        EXPECT_EQ(s_removal_asks, 1) << c.name;
        EXPECT_EQ(Inv_RecordData(2)[ITEM_BASE_ID], c.base_id_after) << c.name;
        // A refusal must end the whole exchange: item 97 stays in its record and the starting
        // weapon in slot 0 stays equipped.
        EXPECT_EQ(Inv_GetWeaponSlot(), c.refuse ? 0 : 5) << c.name;
        TearDown();
    }
}

} // namespace
