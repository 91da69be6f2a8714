// Item rows as they are drawn: the packets of the 2D entry read back as
// sprites (descriptor n, CLUT 1000 + n), menu-font letters and small digits.
// Item i's name is the one letter 0x10 + i; the custom weapon name is 0xC0,
// the armor name 0xC1.
#include "support/draw2d_support.h"
#include "support/inventory_fixture.h"
#include "support/text_fixture.h"

#include "game/gameplay/inventory/ammo.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_found.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_rows.h"
#include "game/render/draw2d.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using Drawn = std::vector<std::string>;

// The two custom-name codes lie above the item names, whose codes end at 0x10 + 160 = 0xB0, so a
// custom name can't be mistaken for an item's own. Digit d of the small font starts at u = 132 +
// 5d, and the blank cell sits apart at u = 88.
enum : int {
    kX = 40,
    kY = 50,
    kNamedWeaponCode = 0xC0,
    kNamedArmorCode = 0xC1,
    kDigitFontClut = 14685,
    kDigitFontU = 132,
    kBlankDigitU = 88,
};

std::string Sprite(int n, int x, int y)
{
    return "sprite " + std::to_string(n) + " at " + std::to_string(x) + "," + std::to_string(y);
}

// A one-letter name printed with the cursor at (x, y).
std::string Letter(int code, int x, int y)
{
    // Letters land one pixel below the cursor they are printed at: with the cursor at (58, 50),
    // code 48 reads back as "letter 48 at 58,51".
    return "letter " + std::to_string(code) + " at " + std::to_string(x) + "," +
           std::to_string(y + 1);
}

// A small-digit cell; -1 is the blank cell.
std::string Digit(int d, int x, int y)
{
    return "digit " + std::to_string(d) + " at " + std::to_string(x) + "," + std::to_string(y);
}

// The row of item `code`'s name after the icon at (x, y).
std::string Name(int code, int x = kX, int y = kY)
{
    // The name starts 18 pixels right of the icon and on the same line, so a row at (40, 50)
    // prints its name with the cursor at (58, 50).
    return Letter(code, x + 18, y);
}

// The pool sprite and three digit cells of a weapon or pool row at (x, y).
Drawn Rounds(int sprite, int rounds, int x = kX, int y = kY)
{
    // The rounds block starts 18 + 86 pixels after the icon: x = 40 gives 144. Rounds must be 0 to
    // 999, as there are three cells.
    const int px = x + 18 + 86;
    // Leading zeros become blank cells, but the last digit is always shown: 7 gives blank, blank,
    // 7; 0 gives blank, blank, 0; 105 gives 1, 0, 5.
    const int d[3] = {rounds >= 100 ? rounds / 100 : -1, rounds >= 10 ? rounds / 10 % 10 : -1,
                      rounds % 10};
    // The digits stand 5 pixels apart and 5 below the pool sprite. For 12 rounds at (40, 50) that
    // is the sprite at (144, 50), a blank at (144, 55), 1 at (149, 55) and 2 at (154, 55).
    return {Sprite(sprite, px, y), Digit(d[0], px, y + 5), Digit(d[1], px + 5, y + 5),
            Digit(d[2], px + 10, y + 5)};
}

// The full-magazine mark and icon sprite 0 of a row at (kX, kY): item 68
// comes loaded with its 12 rounds.
Drawn Full()
{
    // Mark and icon share one position. The mark is printed first, and as drawing runs in the
    // reverse of the printing order, it ends up on top of the icon.
    return {Sprite(105, kX, kY), Sprite(0, kX, kY)};
}

Drawn Join(std::initializer_list<Drawn> parts)
{
    // The parts are strung together as given and compared element by element with Printed(), so
    // they must be passed in printing order.
    Drawn out;
    for (const Drawn &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// What the 2D entry holds, in the order it was printed (the reverse of the
// drawing order); texture-page packets are left out.
Drawn Printed(uint32_t *colour = nullptr)
{
    // Walk() yields the packets in drawing order; the loop goes through them backwards to get the
    // printing order that the expected lists use.
    const std::vector<d2dtest::Packet> packets = d2dtest::Walk();
    Drawn out;
    for (auto p = packets.rbegin(); p != packets.rend(); ++p) {
        // The mask ignores the two low bits of the packet code, so 0x64 to 0x67 count alike. The
        // CLUT isn't checked here, so a sprite with an unexpected descriptor still appears in the
        // list and fails the comparison.
        if ((p->code & 0xFC) == 0x64) {
            out.push_back(Sprite(p->clut() - 1000, p->x(0), p->y(0)));
        } else if ((p->code & 0xFC) == 0x2C && p->clut() == DRAW_MENU_FONT_CLUT) {
            // The fixture metrics put every letter 12 texels apart, row by
            // row; the names' codes are below the cell count.
            const int code = p->v(0) / 12 * 21 + p->u(0) / 12;
            // The cell number comes from row and column with 21 cells to a row. Code 48 is row 2,
            // column 6, so v = 24 and u = 72 give 24 / 12 * 21 + 72 / 12 = 48.
            out.push_back("letter " + std::to_string(code) + " at " + std::to_string(p->x(0)) +
                          "," + std::to_string(p->y(0)));
        } else if ((p->code & 0xFC) == 0x2C && p->clut() == kDigitFontClut) {
            // The blank cell has to be tested first, because the division would turn its u into
            // (88 - 132) / 5 = -8. For a digit, u = 147 gives (147 - 132) / 5 = 3.
            const int d = p->u(0) == kBlankDigitU ? -1 : (p->u(0) - kDigitFontU) / 5;
            out.push_back(Digit(d, p->x(0), p->y(0)));
        } else {
            // Skipping here also passes over the colour below, so a packet that isn't listed can't
            // change the reported colour.
            continue;
        }
        // Each listed packet overwrites the colour, so the caller gets that of the last one
        // printed: the name's letter in a row without rounds. If nothing is listed the caller's
        // value stays, which is why callers start from 0.
        if (colour) *colour = p->rgb();
    }
    return out;
}

// Hook 14 may replace the row's name (or clear it); hook 46 reports the slot
// drawn. Both are added once per process and stay quiet unless armed.
struct RowHooks {
    bool replace = false;
    const uint8_t *name = nullptr;
    // The count tells "drawn" from "not drawn"; tests that look at it set it back to 0 before each
    // case.
    int drawn_calls = 0;
    const void *drawn_list = nullptr;
    int32_t drawn_n = -1;
    // What OnSlotDrawn returns, so that a test can see the hook's answer come back as the result
    // of the drawing call.
    int drawn_result = 0;
    // Hook 33: the slot and dimmed flag seen last, and a slot to undim.
    int32_t row_slot = -1, row_dimmed = -1, undim_slot = -1;
};
// The hooks are registered without a user pointer and outlive the single test, so what they read
// and record has to sit at file scope. SetUp and TearDown both put it back to the quiet defaults.
RowHooks s_hooks;

// The payload is the address of the row's name pointer. Writing through it changes the name the
// row goes on to print, and a null written there leaves the row without a name.
int OnSlotRow(void *payload, void *)
{
    if (!s_hooks.replace) return 0;
    *static_cast<const uint8_t **>(payload) = s_hooks.name;
    return 1;
}

// The slot's dimmed flag comes as a pointer, so the hook can change the row's choice before
// anything is drawn.
int OnEquipSlotRow(void *payload, void *)
{
    auto *p = static_cast<VqEquipSlotRowPayload *>(payload);
    s_hooks.row_slot = p->slot;
    // Recorded before the change below, so a test sees what the row itself chose while the colour
    // of the packets shows what the hook made of it.
    s_hooks.row_dimmed = *p->dimmed;
    if (p->slot == s_hooks.undim_slot) *p->dimmed = 0;
    return 0;
}

int OnSlotDrawn(void *payload, void *)
{
    // A local picture of the hook's payload: the list pointer followed by two 32-bit integers, of
    // which only the slot number is read.
    struct SlotDrawn {
        const void *list;
        int32_t n, zero;
    };
    const auto *p = static_cast<const SlotDrawn *>(payload);
    ++s_hooks.drawn_calls;
    s_hooks.drawn_list = p->list;
    s_hooks.drawn_n = p->n;
    return s_hooks.drawn_result;
}

// Fixture for the row tests: one-letter item names, two custom names in the save's runtime state,
// three hooks that do nothing until armed, and an empty 2D entry with a known cursor. A test fills
// records or lists, calls one drawing function and compares Printed() with the expected strings.
class ItemRowDraw : public invtest::InventoryTest
{
  protected:
    void SetUp() override
    {
        vqtest::StartFakeLanguage();
        // The initialiser of a function-local static runs once, so the first test adds the three
        // hooks and later tests only look at the stored outcome. If one add fails, the assertion
        // stops the later tests of the process as well.
        static const bool hooked =
            vq_hook_add(VQ_HOOK_SLOT_ROW, OnSlotRow, nullptr, 0, nullptr) == 0 &&
            vq_hook_add(VQ_HOOK_SLOT_DRAWN, OnSlotDrawn, nullptr, 0, nullptr) == 0 &&
            vq_hook_add(VQ_HOOK_EQUIP_SLOT_ROW, OnEquipSlotRow, nullptr, 0, nullptr) == 0;
        ASSERT_TRUE(hooked);
        s_hooks = {};
        InventoryTest::SetUp();
        invtest::PackExtras extras;
        extras.glyphs = true;
        // The list starts with item 1, so its entry 0 belongs to item 1 with code 0x11, and the
        // last one, item 160, gets 0xB0.
        for (int i = 1; i <= 160; ++i)
            extras.item_names.push_back({uint8_t(0x10 + i)});
        ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems(), 235, extras));
        // The custom names are single letters too and end with 0xFF. There is one weapon name and
        // one armor name for the whole save; a record only carries a flag saying that it uses one.
        g_SaveRuntimeState[INV_RS_WEAPON_NAME] = kNamedWeaponCode;
        g_SaveRuntimeState[INV_RS_WEAPON_NAME + 1] = 0xFF;
        g_SaveRuntimeState[INV_RS_ARMOR_NAME] = kNamedArmorCode;
        g_SaveRuntimeState[INV_RS_ARMOR_NAME + 1] = 0xFF;
        Restart();
    }
    void TearDown() override
    {
        s_hooks = {};
        // The dimmed state is global to the text drawing; a test that stopped halfway must not
        // leave it on for the next one.
        Draw_SetTextDimmed(0);
        InventoryTest::TearDown();
    }
    // An empty 2D entry with the cursor at (kX, kY).
    static void Restart()
    {
        // Printed() lists whatever the entry holds, so each case needs a fresh one, or the packets
        // of the case before would be listed as well.
        d2dtest::SelectArena();
        Draw_SetCursor(kX, kY);
    }
    // Equipment record r as a copy of base item `item` with extra flags.
    static int Record(int r, int item, uint8_t flags = 0)
    {
        // The whole record is overwritten with the base item as it is now, so changes to a record
        // have to follow this call. The flags are added to those of the base item, and the
        // returned id is what goes into a bag or storage slot.
        std::memcpy(Inv_RecordData(r), Inv_LookupData(item), INV_RECORD_BYTES);
        Inv_RecordData(r)[ITEM_FLAGS] |= flags;
        return ITEM_ID_RECORD + r;
    }
    // Holds for items 1 to 160, the ones that SetUp names.
    static int NameCode(int item) { return 0x10 + item; }
};

TEST_F(ItemRowDraw, RowLayoutFollowsTheKind)
{
    // Icon 5 (menu sprite 4); the magazine is base stat 2 plus bonus stat 2.
    struct Case {
        const char *name;
        int kind, base2, bonus2, ammo;
        Drawn expected;
    };
    // The pool sprite follows the kind: 31 for weapon kinds 1 and 5, 32 for 6, 33 for 7, and kind
    // + 12 for the pool items, so 19 gives 31 and 22 gives 34. The full mark needs a weapon whose
    // rounds reach its magazine, capped at 999: 200 + 900 = 1100 counts as full at 999.
    const Case cases[] = {
        {"weapon, full magazine", 1, 12, 0, 12,
         Join({{Sprite(105, kX, kY), Sprite(4, kX, kY), Name(0x30)}, Rounds(31, 12)})},
        {"weapon, one round short", 5, 12, 0, 11,
         Join({{Sprite(4, kX, kY), Name(0x30)}, Rounds(31, 11)})},
        {"pool 1 weapon", 6, 10, 0, 0, Join({{Sprite(4, kX, kY), Name(0x30)}, Rounds(32, 0)})},
        {"pool 2 weapon", 7, 10, 0, 3, Join({{Sprite(4, kX, kY), Name(0x30)}, Rounds(33, 3)})},
        {"a magazine above 999 is full at 999", 1, 200, 900, 999,
         Join({{Sprite(105, kX, kY), Sprite(4, kX, kY), Name(0x30)}, Rounds(31, 999)})},
        {"a full pool item shows no full mark", 19, 0, 999, 999,
         Join({{Sprite(4, kX, kY), Name(0x30)}, Rounds(31, 999)})},
        {"pool item 1", 20, 0, 999, 40, Join({{Sprite(4, kX, kY), Name(0x30)}, Rounds(32, 40)})},
        {"pool item 2", 21, 0, 999, 7, Join({{Sprite(4, kX, kY), Name(0x30)}, Rounds(33, 7)})},
        {"kind 22: sprite kind + 12", 22, 0, 0, 5,
         Join({{Sprite(4, kX, kY), Name(0x30)}, Rounds(34, 5)})},
        {"fallback weapon: no mark, no rounds", 8, 0, 0, 0, {Sprite(4, kX, kY), Name(0x30)}},
        {"armor: icon and name", 9, 0, 0, 0, {Sprite(4, kX, kY), Name(0x30)}},
        {"usable item", 10, 0, 0, 0, {Sprite(4, kX, kY), Name(0x30)}},
    };
    const uint8_t name[] = {0x30, 0xFF};
    for (const Case &c : cases) {
        Restart();
        uint8_t data[INV_RECORD_BYTES] = {};
        data[ITEM_ICON] = 5;
        data[ITEM_KIND] = uint8_t(c.kind);
        data[ITEM_BASE_STATS + 2] = uint8_t(c.base2);
        // A bonus stat takes two bytes, so stat 2 is 4 bytes in, while a base stat is a single
        // byte. That is why the magazine of 1100 is split into 200 and 900.
        Inv_ListSet(data + ITEM_BONUS_STATS + 4, 0, c.bonus2);
        Inv_ListSet(data + ITEM_AMMO, 0, c.ammo);
        Menu_DrawSlotRow(data, name);
        EXPECT_EQ(Printed(), c.expected) << c.name;
        // Whoever draws several rows moves the cursor on from the row's start, so a row has to put
        // it back even though it printed a name and digits further right.
        EXPECT_EQ(g_TextCursorX, kX) << c.name << ": the cursor is restored";
        EXPECT_EQ(g_TextCursorY, kY) << c.name;
    }
}

TEST_F(ItemRowDraw, RowNameGoesThroughTheHook)
{
    uint8_t data[INV_RECORD_BYTES] = {};
    data[ITEM_ICON] = 1;
    data[ITEM_KIND] = 9;
    const uint8_t name[] = {0x30, 0xFF}, other[] = {0x31, 0xFF};
    struct Case {
        const char *name;
        const uint8_t *given;
        bool replace;
        const uint8_t *replacement;
        Drawn expected;
    };
    // A null name, given by the caller or written by the hook, leaves the icon alone on the row.
    // In the last case the hook is armed with a null replacement, which differs from a hook that
    // stays quiet and lets the caller's name through.
    const Case cases[] = {
        {"no name", nullptr, false, nullptr, {Sprite(0, kX, kY)}},
        {"replaced", name, true, other, {Sprite(0, kX, kY), Name(0x31)}},
        {"cleared", name, true, nullptr, {Sprite(0, kX, kY)}},
    };
    for (const Case &c : cases) {
        Restart();
        s_hooks.replace = c.replace;
        s_hooks.name = c.replacement;
        Menu_DrawSlotRow(data, c.given);
        EXPECT_EQ(Printed(), c.expected) << c.name;
    }
}

TEST_F(ItemRowDraw, AnItemRowCarriesItsOwnName)
{
    // The pool's rounds are stored in the ammo field of its own item data, here 25 for item 513,
    // and the row shows them as blank, 2, 5.
    Inv_ListSet(Inv_LookupData(513) + ITEM_AMMO, 0, 25);
    struct Case {
        const char *name;
        const uint8_t *data;
        Drawn expected;
    };
    // Only addresses are taken here. The records are filled further down and read when the loop
    // draws them.
    const Case cases[] = {
        {"weapon", Inv_RecordData(0), Join({Full(), {Name(NameCode(68))}, Rounds(31, 12)})},
        {"named weapon", Inv_RecordData(1),
         Join({Full(), {Name(kNamedWeaponCode)}, Rounds(31, 12)})},
        {"named armor", Inv_RecordData(2), {Sprite(0, kX, kY), Name(kNamedArmorCode)}},
        {"a named plain item takes the weapon name",
         Inv_RecordData(3),
         {Sprite(0, kX, kY), Name(kNamedWeaponCode)}},
        {"the bag's pool 1", Inv_LookupData(513),
         Join({{Sprite(0, kX, kY), Name(NameCode(20))}, Rounds(32, 25)})},
    };
    // Four records for the choice of name: a plain weapon, the same weapon flagged as named, a
    // named armor, and a flagged item that is neither weapon nor armor.
    Record(0, 68);
    Record(1, 68, ITEM_FLAG_NAMED);
    Record(2, 150, ITEM_FLAG_NAMED);
    Record(3, 63, ITEM_FLAG_NAMED);
    for (const Case &c : cases) {
        Restart();
        Menu_CursorRenderData(c.data);
        EXPECT_EQ(Printed(), c.expected) << c.name;
    }
}

TEST_F(ItemRowDraw, ActiveListSlotsAndTheSlotDrawnHook)
{
    SetBag(0, Record(0, 68, ITEM_FLAG_NAMED));
    SetBag(1, 63);
    SetBag(2, 513);
    SetBag(3, 400); // no data
    Inv_SelectBag();
    // Menu_DrawActiveListSlot passes on the hook's answer, so a 1 in the table means that the row
    // was drawn and the hook was asked, and a 0 that the slot gave nothing to draw.
    s_hooks.drawn_result = 1; // claimed: the dispatch gives 1
    struct Case {
        const char *name;
        int n;
        Drawn expected;
        int result;
    };
    // The bag has 20 slots, so 20 is the first number past its end. Value 400 is not zero but has
    // no data, and it must be treated like an empty slot. Pool item 513 borrows the name of item
    // 20.
    const Case cases[] = {
        {"named weapon", 0, Join({Full(), {Name(kNamedWeaponCode)}, Rounds(31, 12)}), 1},
        {"base item", 1, {Sprite(0, kX, kY), Name(NameCode(63))}, 1},
        {"pool item: the pool's own name", 2,
         Join({{Sprite(0, kX, kY), Name(NameCode(20))}, Rounds(32, 0)}), 1},
        {"a value without data", 3, {}, 0},
        {"an empty slot", 4, {}, 0},
        {"past the bag", 20, {}, 0},
        {"below the bag", -1, {}, 0},
    };
    for (const Case &c : cases) {
        Restart();
        s_hooks.drawn_calls = 0;
        EXPECT_EQ(Menu_DrawActiveListSlot(c.n), c.result) << c.name;
        EXPECT_EQ(Printed(), c.expected) << c.name;
        EXPECT_EQ(s_hooks.drawn_calls, c.result ? 1 : 0) << c.name;
        if (c.result) {
            // The bag is the active list, so the hook must be handed the bag itself and the slot
            // number within it.
            EXPECT_EQ(s_hooks.drawn_list, Inv_Bag()) << c.name;
            EXPECT_EQ(s_hooks.drawn_n, c.n) << c.name;
        }
    }
}

TEST_F(ItemRowDraw, StorageEntriesAreDimmedWhenNotSelectable)
{
    Inv_ListSet(Inv_Storage(), 0, 63);
    Inv_ListSet(Inv_Storage(), 1, 64);
    Inv_ListSet(Inv_Storage(), 3, Record(0, 150, ITEM_FLAG_NAMED));
    Inv_StepScrollDisplay2(0);
    Inv_SelectActiveList(1);
    // The selection bits start empty and are then set for entries 0 and 3, which leaves entry 1 as
    // the filled but unselectable one. Entry 2 has no item.
    Inv_ClearSelectionBitset();
    Inv_SetSelectionBit(0);
    Inv_SetSelectionBit(3);
    struct Case {
        const char *name;
        int n;
        Drawn expected;
        uint32_t colour;
    };
    // Dimming halves each colour component, 0x80 to 0x40. A colour of 0 stands for a row that
    // printed nothing, since that is the value the variable starts with.
    const Case cases[] = {
        {"selectable", 0, {Sprite(0, kX, kY), Name(NameCode(63))}, 0x808080},
        {"not selectable: dimmed", 1, {Sprite(0, kX, kY), Name(NameCode(64))}, 0x404040},
        {"an empty entry", 2, {}, 0},
        {"a named armor", 3, {Sprite(0, kX, kY), Name(kNamedArmorCode)}, 0x808080},
        {"past the list", 100, {}, 0},
    };
    for (const Case &c : cases) {
        Restart();
        s_hooks.drawn_calls = 0;
        uint32_t colour = 0;
        // This row returns 0 whether or not it drew something, so the count of hook calls is what
        // separates the two outcomes.
        EXPECT_EQ(Menu_DrawArmorItemDetail(c.n), 0) << c.name;
        EXPECT_EQ(Printed(&colour), c.expected) << c.name;
        EXPECT_EQ(colour, c.colour) << c.name;
        EXPECT_EQ(s_hooks.drawn_calls, c.expected.empty() ? 0 : 1) << c.name;
        if (!c.expected.empty()) {
            EXPECT_EQ(s_hooks.drawn_list, Inv_Storage()) << c.name;
        }
        // The row must switch dimming off after itself, or the text that follows would come out at
        // half brightness.
        EXPECT_EQ(g_DrawTextDimmed, 0) << c.name << ": later rows are not dimmed";
    }
}

TEST_F(ItemRowDraw, BagRowsAreDimmedByTheirBitsTheLockAndHook33)
{
    SetBag(0, 63);
    SetBag(1, 64);
    Inv_ClearSelectionBitset();
    Inv_SetSelectionBit(0);
    struct Case {
        const char *name;
        int slot;
        bool locked;
        int undim;
        Drawn expected;
        int32_t dimmed; // what the row chose, as hook 33 sees it
        uint32_t colour;
    };
    // A row is dimmed when its bit is clear or when the menu is locked, so slot 0 is dimmed under
    // the lock although its bit is set. Hook 33 can still lift that: the row's choice reads 1 but
    // the colour is 0x808080. The empty slot reaches the hook as well, yet draws nothing.
    const Case cases[] = {
        {"selectable", 0, false, -1, {Sprite(0, kX, kY), Name(NameCode(63))}, 0, 0x808080},
        {"bit clear", 1, false, -1, {Sprite(0, kX, kY), Name(NameCode(64))}, 1, 0x404040},
        {"locked", 0, true, -1, {Sprite(0, kX, kY), Name(NameCode(63))}, 1, 0x404040},
        {"a mod undims it", 1, false, 1, {Sprite(0, kX, kY), Name(NameCode(64))}, 1, 0x808080},
        {"an empty slot", 2, false, -1, {}, 1, 0},
    };
    for (const Case &c : cases) {
        Restart();
        g_MenuSelectionLocked = c.locked ? 1 : 0;
        s_hooks.undim_slot = c.undim;
        uint32_t colour = 0;
        Menu_DrawSelectableEquipSlotRow(nullptr, c.slot);
        EXPECT_EQ(Printed(&colour), c.expected) << c.name;
        EXPECT_EQ(colour, c.colour) << c.name;
        EXPECT_EQ(s_hooks.row_slot, c.slot) << c.name;
        EXPECT_EQ(s_hooks.row_dimmed, c.dimmed) << c.name;
        EXPECT_EQ(g_DrawTextDimmed, 0) << c.name << ": later rows are not dimmed";
    }
    // The lock is a global that TearDown here doesn't touch, so the test releases it itself.
    g_MenuSelectionLocked = 0;
}

TEST_F(ItemRowDraw, FoundItemsAreDrawnByTheirBaseName)
{
    // The record carries the flag for a custom name, so that the third case can show that a found
    // item ignores it and prints the base item's letter.
    const int named = Record(0, 68, ITEM_FLAG_NAMED);
    // {id, quantity} pairs: a base item, pool 0's base item (quantity 30),
    // a custom-named weapon record and a value without data.
    uint8_t found[40] = {};
    const int ids[][2] = {{150, 0}, {19, 30}, {named, 0}, {400, 0}};
    for (int i = 0; i < 4; ++i) {
        // Each value takes two bytes and each item two values, so the 40 bytes hold ten pairs.
        // Item i has its id at index 2i and its quantity at 2i + 1; the six unused pairs stay
        // zero.
        Inv_ListSet(found, 2 * i, ids[i][0]);
        Inv_ListSet(found, 2 * i + 1, ids[i][1]);
    }
    Inv_LoadDirazItemsAsOverride(found);
    // The entry with value 400 is counted even though it has no data. It is only passed over when
    // it is drawn.
    ASSERT_EQ(Menu_GetBattleCount(), 4);
    struct Case {
        const char *name;
        int n;
        Drawn expected;
    };
    const Case cases[] = {
        {"base item", 0, {Sprite(0, kX, kY), Name(NameCode(150))}},
        {"found pool", 1, Join({{Sprite(0, kX, kY), Name(NameCode(19))}, Rounds(31, 30)})},
        {"a record: its base item's name", 2, Join({Full(), {Name(NameCode(68))}, Rounds(31, 12)})},
        {"a value without data", 3, {}},
        {"past the count", 4, {}},
        {"past the list", 10, {}},
    };
    for (const Case &c : cases) {
        Restart();
        Inv_ShowItemDescriptionPanel(c.n);
        EXPECT_EQ(Printed(), c.expected) << c.name;
    }
}

TEST_F(ItemRowDraw, ComparisonPanelDrawsTheCopies)
{
    SetBag(0, Record(0, 68, ITEM_FLAG_NAMED));
    SetBag(2, 512);
    Inv_ListSet(Inv_LookupData(512) + ITEM_AMMO, 0, 40);
    // This must come after Record(), which would otherwise overwrite the 2 rounds with the base
    // item's loaded magazine.
    Inv_ListSet(Inv_RecordData(0) + ITEM_AMMO, 0, 2);
    Inv_SelectBag();
    // Makes working copies of the weapon and the pool. The spending and the panel below work on
    // these copies and not on the bag's items.
    ASSERT_NE(Inv_BuildDisplayFromList(0, 2, 0, 0), nullptr);
    // Moves 5 rounds from the pool's copy to the weapon's: 40 - 5 = 35 and 2 + 5 = 7. With 7 of 12
    // rounds the weapon shows no full mark.
    ASSERT_EQ(Inv_SpendAmmo(5), 0);
    Menu_DrawWeaponComparisonPanel();
    EXPECT_EQ(Printed(), Join({{Sprite(0, kX, kY), Name(NameCode(19))},
                               Rounds(31, 35),
                               {Sprite(0, kX, kY + 24), Name(kNamedWeaponCode, kX, kY + 24)},
                               Rounds(31, 7, kX, kY + 24)}))
        << "the pool row, then the weapon 24 pixels lower, with the copies' rounds";
    EXPECT_EQ(g_TextCursorX, kX);
    EXPECT_EQ(g_TextCursorY, kY);
    // The pool in the bag still has its 40 rounds after the move, which proves that the panel took
    // the 35 from the copy.
    EXPECT_EQ(Inv_GetWeaponCategoryAmmoBase(0), 40) << "the items wait for the commit";
}

} // namespace
