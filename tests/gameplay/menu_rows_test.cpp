// Rows shared by the menu lists and the window outlines, read back from the
// 2D packets (menu sprite n has CLUT 1000 + n).
#include "support/draw2d_support.h"
#include "support/inventory_fixture.h"
#include "support/menu_support.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/item_menu.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_rows.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/saves/save_dialogs.h"
#include "game/render/draw2d.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace menutest;

namespace
{

// Reads numbers until the stream fails, at the end of the text or at the first token that is no
// number. A slip in an expected table therefore gives a shorter list and a failed comparison.
std::vector<int> Bytes(const char *spaced)
{
    std::istringstream in(spaced);
    std::vector<int> out;
    for (int b; in >> b;)
        out.push_back(b);
    return out;
}

// Sprites ("s n") and menu letters ("l code") of the 2D entry, in the order
// they were printed.
std::vector<std::string> Printed()
{
    const std::vector<d2dtest::Packet> packets = d2dtest::Walk();
    std::vector<std::string> out;
    // The walk meets the packet printed last first, so going through it backwards gives the print
    // order that the expected lists are written in.
    for (auto p = packets.rbegin(); p != packets.rend(); ++p) {
        // The mask drops the two lowest code bits, so 0x64 to 0x67 count as sprites and 0x2C to
        // 0x2F as textured quads. Quads with another CLUT than the menu font's are left out. A
        // letter's code comes from its texture position in 12-pixel cells, 21 to a row: u 144 and
        // v 12 give 1 * 21 + 12 = 33, listed as "l 33".
        if ((p->code & 0xFC) == 0x64)
            out.push_back("s " + std::to_string(p->clut() - 1000));
        else if ((p->code & 0xFC) == 0x2C && p->clut() == DRAW_MENU_FONT_CLUT)
            out.push_back("l " + std::to_string(p->v(0) / 12 * 21 + p->u(0) / 12));
    }
    return out;
}

TEST(MenuOutlines, TablesByteForByte)
{
    struct Case {
        const char *name;
        const uint8_t *table;
        // Measured with sizeof on the real array, so a table that gained or lost a byte fails even
        // if the bytes in common agree.
        size_t size;
        const char *bytes;
    };
    const Case cases[] = {
        {"status panel", g_MenuStatusPanelPoints, sizeof g_MenuStatusPanelPoints,
         "0 0 36 0 136 0 36 20 136 20 0 36 36 36 0 68 136 68 0 120 136 120 255 0 1 1 2 5 134 3 "
         "4 7 8 0 5 5 7 7 9 1 3 3 134 255 5 6 3 4 7 8 9 10 1 6 2 4 4 8 8 10 255"},
        {"stats list", g_MenuStatsListPanelPoints, sizeof g_MenuStatsListPanelPoints,
         "0 0 128 0 0 64 128 64 0 100 128 100 255 0 1 2 3 0 2 2 4 255 2 3 4 5 1 3 3 5 255"},
        {"colour panel", g_MenuBlendColorPanelPoints, sizeof g_MenuBlendColorPanelPoints,
         "0 0 100 0 184 0 0 40 100 40 184 40 255 0 1 1 2 0 3 1 4 255 3 4 4 5 1 4 2 5 255"},
        {"experience review", g_MenuExpReviewPanelPoints, sizeof g_MenuExpReviewPanelPoints,
         "0 0 162 0 0 34 162 34 0 54 162 54 255 0 1 0 2 2 3 2 4 255 1 3 2 3 3 5 4 5 255"},
        {"level-up panel", g_MenuLevelUpPanelPoints, sizeof g_MenuLevelUpPanelPoints,
         "0 0 72 0 254 0 0 36 72 36 0 72 72 72 0 108 72 108 254 108 255 0 1 1 2 0 3 3 5 5 7 3 4 "
         "5 6 1 8 255 3 4 5 6 7 8 1 4 4 6 6 8 8 9 2 9 255"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(std::vector<int>(c.table, c.table + c.size), Bytes(c.bytes)) << c.name;
}

class MenuRows : public invtest::InventoryTest
{
  protected:
    Buffers buffers_;
    void SetUp() override
    {
        InventoryTest::SetUp();
        invtest::PackExtras extras;
        extras.glyphs = true;
        // Sized so that 117 is the last valid index. The filler 0x30 would print as "l 48", so a
        // page taken from a wrong text can't pass for text 115 or 117.
        extras.menu_texts.resize(118, {0x30});
        extras.menu_texts[115] = {0x21, 0xFB, 0x10, 0x22}; // a two-byte letter between
        extras.menu_texts[117] = {0x21, 0x22, 0x23};
        ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems(), 235, extras));
        ResetMenus();
        SetWindow(1, {0, 0, 100, 100});
        SetGrid(23, {0, 0, 1, 2, 2, 20, 16, 0});
        SetGrid(29, {0, 0, 1, 3, 3, 20, 16, 0});
        SetGrid(27, {0, 0, 1, 3, 3, 20, 16, 0});
        d2dtest::SelectArena();
    }
    void TearDown() override
    {
        ResetMenus();
        InventoryTest::TearDown();
    }
    // Every call makes another window of id 1 and puts the list on it. The result is null when the
    // window could not be made, so check it before drawing.
    static MenuWidgetNode *NewList(int id)
    {
        MenuWidgetNode *window = MenuWidget_CreateSimpleNode(1, nullptr, nullptr, 0);
        return window ? MenuWidget_CreateNode(id, window, window) : nullptr;
    }
};

TEST_F(MenuRows, RowsPastTheDataDrawNothing)
{
    // The letter page alone is menu text 117: three letters, then nothing
    // in the cells past its end.
    g_MenuItemIconGlyphTable = nullptr;
    // Six rows against a text of three letters: rows 3 to 5 lie past the end and must leave no
    // letter, not even a blank one.
    SetGrid(0, {0, 0, 1, 6, 6, 20, 16, 0});
    MenuWidgetNode *letters = NewList(0);
    ASSERT_NE(letters, nullptr);
    Draw_SetPrimCallback(letters, 6);
    Menu_DrawItemIconList(letters);
    EXPECT_EQ(Printed(), (std::vector<std::string>{"l 33", "l 34", "l 35"}));

    // With list 23 the page follows its cursor row (row 0: menu text 115).
    MenuWidgetNode *pages = NewList(MENU_LETTER_LIST_ID);
    ASSERT_NE(pages, nullptr);
    d2dtest::SelectArena();
    Menu_DrawItemIconList(letters);
    const std::vector<std::string> drawn = Printed();
    // The size is asserted before front() and back(), which are undefined on an empty vector. Text
    // 115 has four bytes but three letters: 0x21, the pair 0xFB 0x10, and 0x22.
    ASSERT_EQ(drawn.size(), 3u) << "a two-byte letter counts once";
    EXPECT_EQ(drawn.front(), "l 33");
    EXPECT_EQ(drawn.back(), "l 34");

    // The empty list and the stub rows show no row at all.
    MenuWidgetNode *empty = NewList(MENU_EMPTY_LIST_ID);
    ASSERT_NE(empty, nullptr);
    d2dtest::SelectArena();
    Menu_DrawEmptyList(empty);
    MenuWidgetNode *stub = NewList(27);
    MenuWidget_DrawList(stub, Menu_DrawInvPanelItemStub);
    EXPECT_EQ(Printed(), std::vector<std::string>{});
}

TEST_F(MenuRows, ModSlotRowsDrawTheirCodeNothingWhenEmptyAndSprite70PastTheSlots)
{
    // Weapon 68 has two empty mod slots; armor 151 a bag-slot mod (code 9)
    // and an empty slot.
    const struct Case {
        const char *name;
        int item;
        std::vector<std::string> drawn;
    } cases[] = {
        {"weapon", 68, {"s 70", "s 70"}},
        {"armor", 151, {"s 63", "s 70", "s 70"}},
    };
    for (const Case &c : cases) {
        const uint8_t *data = Inv_LookupData(c.item);
        ASSERT_NE(data, nullptr) << c.name;
        d2dtest::SelectArena();
        // Rows 0 and 1 are the item's two slots, rows 2 and 3 lie past them. For the armor that
        // gives sprite 63 for code 9, nothing for the empty slot, then sprite 70 twice; for the
        // weapon the first two rows print nothing.
        for (int row = 0; row < 4; ++row)
            Menu_DrawItemModIcon(data, row);
        EXPECT_EQ(Printed(), c.drawn) << c.name;
    }
}

TEST_F(MenuRows, IconListsFrameEveryVisibleRow)
{
    struct Case {
        const char *name;
        int id;
        MenuWidgetDrawFn draw;
        int count;
        // The row icons come first and then one sprite 104 for every row, so a list of three rows
        // prints six sprites.
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"card ports",
         MENU_CARD_PORT_LIST_ID,
         Menu_DrawMemCardPortList,
         3,
         {"s 132", "s 133", "s 98", "s 104", "s 104", "s 104"}},
        {"main menu", 0, Menu_DrawItemList, 2, {"s 86", "s 87", "s 104", "s 104"}},
    };
    for (const Case &c : cases) {
        ResetMenus();
        SetGrid(c.id, {0, 0, 1, c.count, c.count, 20, 16, 0});
        Menu_ClampRange(511);
        MenuWidgetNode *list = NewList(c.id);
        ASSERT_NE(list, nullptr) << c.name;
        Draw_SetPrimCallback(list, c.count);
        d2dtest::SelectArena();
        c.draw(list);
        std::vector<std::string> drawn = Printed();
        EXPECT_EQ(drawn, c.drawn) << c.name;
        EXPECT_EQ(g_MenuActiveWidget, list) << c.name;
    }
    g_MenuBattleStatusOverlayActive = 0;
}

} // namespace
