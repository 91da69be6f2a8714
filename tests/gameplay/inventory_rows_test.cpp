// Item messages, the theft mask, cursor placement over the selectable
// slots, the tool screens' item snapshots and the test inventory.
#include "support/inventory_fixture.h"

#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_command.h"
#include "game/gameplay/inventory/inventory_found.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/inventory/inventory_select.h"
#include "game/gameplay/inventory/item_list.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/loading/resident.h"
#include "call_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Checks the helpers around the item list: message building, the masks of selectable slots, cursor
// placement, the item snapshots of the tool screens, the filled test inventory and opening the
// item list. Most tests place items straight into records and lists, call one function and read
// the result back from the globals it works on. Selection bits and remembered selections belong to
// whichever list is active, so the order of Inv_SelectActiveList, Inv_SelectBag and the calls
// after them matters throughout. The window index that decides the word order of messages is set
// back to 0 after each test.
class InventoryRows : public invtest::InventoryTest
{
  protected:
    void TearDown() override
    {
        g_SaveMetadataWindowIndex = 0;
        InventoryTest::TearDown();
    }
    // Writes only the record and returns its ItemId, 256 + r. The caller still has to put that id
    // into a list. The flags are added to those the base item already has.
    static int Record(int r, int item, uint8_t flags)
    {
        std::memcpy(Inv_RecordData(r), Inv_LookupData(item), INV_RECORD_BYTES);
        Inv_RecordData(r)[ITEM_FLAGS] |= flags;
        return ITEM_ID_RECORD + r;
    }
    static Bytes Message()
    {
        // The search stops at the buffer's size, so a message without an end byte gives an empty
        // vector. That equals no expected value, since Join ends each of them with 0xFF, and the
        // comparison fails.
        const uint8_t *end = static_cast<const uint8_t *>(
            std::memchr(g_InvItemMessageBuffer, 0xFF, INV_ITEM_MESSAGE_BYTES));
        return end ? Bytes(static_cast<const uint8_t *>(g_InvItemMessageBuffer), end + 1) : Bytes();
    }
};

Bytes Fill(int n, uint8_t letter)
{
    return Bytes(size_t(n), letter);
}

// The parts carry no end byte, and one is added after the last part. Join({}) is therefore the
// single byte 0xFF, the empty message.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    out.push_back(0xFF);
    return out;
}

// The longest message that fits has 31 bytes of text and the end byte. Item 2's name makes 12 + 19
// = 31 and passes, item 1's makes 12 + 20 = 32 and must give an empty message rather than a
// shortened one.
TEST_F(InventoryRows, ItemMessagesThatDoNotFitAreEmpty)
{
    // Menu texts 16 (stolen) 10 bytes, 17 (obtained) 12, 18 (bag full) 5,
    // 19 (nothing) 3; item 1's name 20 bytes, item 2's 19.
    invtest::PackExtras texts;
    texts.menu_texts.resize(20, Bytes{0x01});
    texts.menu_texts[16] = Fill(10, 0x10);
    texts.menu_texts[17] = Fill(12, 0x11);
    texts.menu_texts[18] = Fill(5, 0x12);
    texts.menu_texts[19] = Fill(3, 0x13);
    // Names are stored from item 1 on, so index 0 is item 1 and index 1 is item 2. Item 200 gets
    // none.
    texts.item_names = {Fill(20, 0x21), Fill(19, 0x22)};
    ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems(), 235, texts));
    // Window 0 puts the name before the text and window 1 after it. For how, 0 is stolen, 1
    // obtained and 2 bag full, which shows its text without a name. Item 0 gives the "nothing"
    // text.
    struct Case {
        const char *name;
        int window, item, how;
        Bytes expected;
    };
    const Case cases[] = {
        {"nothing", 1, 0, 0, Join({Fill(3, 0x13)})},
        {"bag full", 1, 2, 2, Join({Fill(5, 0x12)})},
        {"stolen, name first", 0, 2, 0, Join({Fill(19, 0x22), Fill(10, 0x10)})},
        {"obtained, text first, 31 bytes", 1, 2, 1, Join({Fill(12, 0x11), Fill(19, 0x22)})},
        {"32 bytes before the end byte", 1, 1, 1, Join({})},
        {"32 bytes, name first", 0, 1, 1, Join({})},
        {"an item without a name", 1, 200, 0, Join({})},
    };
    for (const Case &c : cases) {
        g_SaveMetadataWindowIndex = c.window;
        EXPECT_EQ(Inv_GetItemEffectData(c.item, c.how), g_InvItemMessageBuffer) << c.name;
        EXPECT_EQ(Message(), c.expected) << c.name;
    }
}

TEST_F(InventoryRows, OnlyPackTextsAreAppended)
{
    // A well-formed text, but on the stack and so outside the resident pack. AppendText refuses it
    // for its address, not its content.
    const uint8_t outside[] = {0x05, 0xFF};
    g_InvItemMessageBuffer[0] = 0xFF;
    EXPECT_EQ(AppendText(outside), 0);
    EXPECT_EQ(AppendText(nullptr), 0);
    EXPECT_EQ(g_InvItemMessageBuffer[0], 0xFF);
    // Appending starts at the buffer's end byte. With the buffer full of 0x01 there is no place to
    // start, so even a pointer to the pack's last byte is refused.
    std::memset(g_InvItemMessageBuffer, 0x01, INV_ITEM_MESSAGE_BYTES);
    EXPECT_EQ(AppendText(g_ResidentDataPack + RESIDENT_PACK_BYTES - 1), 0)
        << "the buffer holds no end byte";
    uint8_t out[8] = {0x07, 0xFF, 0, 0, 0, 0, 0, 0};
    // The two plain byte helpers accept a text from outside the pack. Appending overwrites the old
    // end byte, so 07 FF and 05 FF become 07 05 FF, while copying starts again at the first byte.
    Text_AppendFFTerminatedBytes(out, outside);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x07, 0x05, 0xFF}));
    Text_CopyFFTerminatedBytes(out, outside);
    EXPECT_EQ(Bytes(out, out + 2), (Bytes{0x05, 0xFF}));
}

TEST_F(InventoryRows, TheftMaskSkipsEquippedAndFlaggedItems)
{
    // Record numbers and bag slots part ways from slot 3 on, because slot 2 holds a plain base id
    // without a record.
    SetBag(0, Record(0, 68, 0));
    SetBag(1, Record(1, 150, 0));
    SetBag(2, 63);
    // A record with this flag is left out of the mask, just like the fixed and the locked one.
    SetBag(3, Record(2, 63, ITEM_FLAG_STEALABLE));
    SetBag(4, Record(3, 63, ITEM_FLAG_FIXED));
    SetBag(5, Record(4, 63, ITEM_FLAG_LOCKED));
    SetBag(6, 6);
    SetBag(7, Record(5, 71, 0)); // the only fallback weapon
    Inv_SetWeaponSlot(0);
    Inv_SetArmorSlot(1);
    Inv_SelectBag();
    // What is checked here is the selection mask this call leaves, not an order of slots. The
    // equipped slots have to be set before it, since slots 0 and 1 are left out on their account.
    Inv_SortSlotsByPriority();
    // Slots 2 and 6 hold the two plain base ids. Slots 8 to 19 are empty and must stay unset as
    // well.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Inv_TestSelectionBit(i), i == 2 || i == 6) << "slot " << i;
}

TEST_F(InventoryRows, CursorMovesToASelectableSlot)
{
    struct Case {
        const char *name;
        bool override_list;
        std::vector<int> bag_bits, storage_bits;
        int list, slot;
        int list_after, slot_after;
    };
    // List 0 is the bag and 1 the storage. From slot 2 the search goes on to bit 5, and from slot
    // 9 it finds nothing further on and wraps to bit 2. The slot the cursor stands on does not
    // count as a target: with bit 5 alone and the cursor on 5 it goes over to the storage, or
    // gives list -1 with the slot unchanged if the storage offers nothing.
    const Case cases[] = {
        {"the next bit of the bag", true, {2, 5}, {}, 0, 2, 0, 5},
        {"the bag's first bit", true, {2, 5}, {}, 0, 9, 0, 2},
        {"over to the storage", true, {5}, {7}, 0, 5, 1, 7},
        {"back to the bag", true, {3}, {7}, 1, 7, 0, 3},
        {"nothing selectable", true, {5}, {}, 0, 5, -1, 5},
        {"no storage to go to", false, {5}, {}, 0, 5, -1, 5},
    };
    for (const Case &c : cases) {
        // Drops the storage list of the row before, so that the last row really runs without one.
        Inv_ResetActiveList();
        if (c.override_list) {
            Inv_StepScrollDisplay2(0);
            // Bits are set on the active list, so the storage has to be selected before its bits
            // are written. The bag is selected last because the call under test must start from it
            // and return to it.
            Inv_SelectActiveList(1);
            Inv_ClearSelectionBitset();
            for (int b : c.storage_bits)
                Inv_SetSelectionBit(b);
        }
        Inv_SelectBag();
        Inv_ClearSelectionBitset();
        for (int b : c.bag_bits)
            Inv_SetSelectionBit(b);
        // Both values are passed by address and overwritten, so the row's own numbers are copied
        // first.
        int list = c.list, slot = c.slot;
        Inv_InitSlotDisplay(&list, &slot);
        EXPECT_EQ(list, c.list_after) << c.name;
        EXPECT_EQ(slot, c.slot_after) << c.name;
        EXPECT_EQ(Inv_IsActiveListOverrideSelected(), 0) << c.name << ": the bag stays active";
    }
}

TEST_F(InventoryRows, SlotDisplayNeedsTwoItemsWithModSlots)
{
    struct Case {
        const char *name;
        std::vector<int> bag;
        int stored; // special-storage entry 0
        uint32_t mask;
        int expected;
    };
    // 68 and 150 have mod slots; 70 and 63 have none.
    const Case cases[] = {
        {"weapon and armor", {68, 150}, 0, 0x3FE, 1},
        {"one with mod slots", {68, 70}, 0, 0x3FE, 0},
        {"the armor outside the mask", {68, 150}, 0, 0x1FE, 0},
        {"one in the bag, one stored", {68}, 150, 0x2FE, 1},
        // Bit 0x100 (kind 8) also leaves the override list out.
        {"the stored one left out", {68}, 150, 0x3FE, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        for (int item : c.bag)
            ASSERT_EQ(Inv_AddItem(item), 0);
        if (c.stored) {
            // Record 10 keeps clear of the first records, which Inv_AddItem has just handed out
            // for the bag.
            Inv_ListSet(Inv_SpecialStorage(), 0, Record(10, c.stored, 0));
            Inv_StepScrollDisplay2(1);
        }
        Inv_SelectBag();
        EXPECT_EQ(Inv_SetupSlotDisplay(c.mask), c.expected) << c.name;
        // Looking through the stored list must not leave it selected.
        EXPECT_EQ(Inv_IsActiveListOverrideSelected(), 0) << c.name;
        TearDown();
    }
}

TEST_F(InventoryRows, ToolPreviewIsUndoneFromTheSnapshots)
{
    SetBag(0, Record(0, 68, 0));
    Inv_ListSet(Inv_Storage(), 4, Record(1, 150, 0));
    Inv_SelectBag();
    // A remembered selection notes the list that is active at the time. Memory 0 is therefore
    // taken with the bag selected, and memory 1 after switching to the storage.
    Inv_RememberSelection(0, 0);
    Inv_StepScrollDisplay2(0);
    Inv_SelectActiveList(1);
    Inv_RememberSelection(1, 4);
    const Bytes weapon(Inv_RecordData(0), Inv_RecordData(0) + 32);
    const Bytes armor(Inv_RecordData(1), Inv_RecordData(1) + 32);
    // Takes the snapshots of both remembered items, so it has to run before either record is
    // changed.
    Inv_InitDirazStorage();
    EXPECT_EQ(Inv_IsActiveListOverrideSelected(), 1) << "memory 1's list";
    // Stands in for a tool screen's preview by changing one byte in each item's record.
    Inv_RecordData(0)[ITEM_TAIL_DATA] = 0x07;
    Inv_RecordData(1)[ITEM_TAIL_COUNT] = 0;
    // Copies the snapshots back over both records. Comparing all 32 bytes shows that nothing else
    // was altered on the way.
    Inv_BuildStorageDisplay();
    EXPECT_EQ(Bytes(Inv_RecordData(0), Inv_RecordData(0) + 32), weapon);
    EXPECT_EQ(Bytes(Inv_RecordData(1), Inv_RecordData(1) + 32), armor);
    EXPECT_EQ(Inv_IsActiveListOverrideSelected(), 1);
}

TEST_F(InventoryRows, MaxLevelTestInventory)
{
    invtest::PackExtras levels;
    // Loads the pack with data for all levels, as the checks below read values of level 98.
    levels.all_levels = true;
    ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems(), 235, levels));
    struct Case {
        const char *name;
        int flag;
        int stats[7];
    };
    // With flag 1 the second and third stat become 0 and the other five keep 1000.
    const Case cases[] = {
        {"every stat", 0, {1000, 1000, 1000, 1000, 1000, 1000, 1000}},
        {"offense and defense low", 1, {1000, 0, 0, 1000, 1000, 1000, 1000}},
    };
    const uint8_t *s = g_SaveRuntimeState;
    for (const Case &c : cases) {
        Inv_InitMaxLevelInventory(c.flag);
        EXPECT_EQ(s[INV_RS_SLOT_COUNT], 50) << c.name;
        EXPECT_EQ(Inv_GetEzuSlotLimit(), 50) << c.name;
        EXPECT_EQ(s[42], 98) << c.name << ": level";
        // Multi-byte values are stored low byte first. 98000 does not fit into 16 bits, so the
        // experience takes three bytes from offset 32.
        EXPECT_EQ(s[32] | s[33] << 8 | s[34] << 16, 98000) << c.name << ": experience entry 98";
        EXPECT_EQ(s[68] | s[69] << 8 | s[70] << 16 | s[71] << 24, 0xFFFFF) << c.name;
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(int16_t(s[72 + 2 * i] | s[73 + 2 * i] << 8), c.stats[i])
                << c.name << " " << i;
        // Row 98's maximum HP (1130), lowered only by the recomputed maximum.
        const int max_hp = s[38] | s[39] << 8;
        // Current HP at offset 40 must not exceed the maximum at offset 38, so the smaller of that
        // maximum and 1130 is expected.
        EXPECT_EQ(s[40] | s[41] << 8, max_hp < 1130 ? max_hp : 1130) << c.name;
    }
}

TEST_F(InventoryRows, TheItemListOpensOverTheBagAndKeepsTheLayout)
{
    for (int mode : {0, 1}) {
        MenuWidget_InitPool();
        Battle_SetWindowBoundsByMode(2);
        // Starts with the storage selected, so the later check proves that opening the list
        // switches back to the bag.
        Inv_StepScrollDisplay2(0);
        Inv_SelectActiveList(1);
        // Empties the log first. The empty string expected below then means that opening the list
        // logged no call.
        CallLog_Take();
        Inv_OpenEzuItemList(mode);
        EXPECT_EQ(Menu_GetBattleEquipMode(), mode);
        // The 2 is the mode given to Battle_SetWindowBoundsByMode above. It is kept here while
        // g_MenuActiveMode changes to 0.
        EXPECT_EQ(g_SavedMenuMode, 2) << "the layout to restore";
        EXPECT_EQ(Inv_IsActiveListOverrideSelected(), 0);
        EXPECT_EQ(CallLog_Take(), "");
        EXPECT_EQ(g_MenuActiveMode, 0) << "the list takes the first corner";
        EXPECT_NE(MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, 0), nullptr)
            << "the main menu is open";
        MenuWidget_InitPool();
    }
    // These globals outlive the test, so they go back to 0 for the ones that follow.
    Menu_SetBattleEquipMode(0);
    g_SavedMenuMode = 0;
    g_MenuErrorSoundPending = 0;
}

} // namespace
