// The item menu's handlers over a fake game: mod rows after the game's own
// rows in the row count, the help line, the icon and the action.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "game/gameplay/menus/menu_widget.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "support/game_fake.h"
#include "support/modhost_fixture.h"

namespace
{

// Stands in for the game's item menu and sends the menu hooks through the handlers that add mod
// rows to it. The small functions below answer from s_m, and the bound VqGameMenu table leads the
// host to them. A test mod registers four rows during its init, and the test then dispatches the
// row count, help line, icon and action hooks. The row numbers hang together: the game's rows take
// 0 to 2 and the visible mod rows follow from 3, so hiding Beta moves the rows after it up by one.
struct Menu {
    // One bit per row, so 0x7 gives the count of 3 that the cases start from.
    uint32_t game_rows = 0x7; // three rows of the game
    int equip_mode = 0;
    void *focus = nullptr;
    int cell = -1;
    uint8_t records[600][32] = {}; // by ItemId
    int beta_shown = 1;
    std::vector<std::string> opened;
    int icon_draws = 0;
} s_m;

uint32_t GameRows(void)
{
    return s_m.game_rows;
}
int EquipMode(void)
{
    return s_m.equip_mode;
}
// Empty because only the address matters: a list counts as the item list when its draw pointer is
// this function.
void ItemList(MenuWidgetNode *) {}
void OtherList(MenuWidgetNode *) {}
int Cell(const MenuWidgetNode *)
{
    return s_m.cell;
}
const uint8_t *ItemData(int id)
{
    // Ids below 256 have no record here; their icon byte comes from the game's item table instead,
    // as for Beta's 12.
    return id >= 256 && id < 600 ? s_m.records[id] : nullptr;
}

int BetaShown(void)
{
    return s_m.beta_shown;
}
void Open(MenuWidgetNode *)
{
    s_m.opened.push_back("open");
}
int DrawIcon(void *payload)
{
    s_m.icon_draws++;
    static_cast<VqMainMenuIconPayload *>(payload)->icon = 77;
    return 0;
}

const VqMainMenuEntry kAlpha = {"Alpha", 256 + 5, nullptr, Open, nullptr};
const VqMainMenuEntry kBeta = {"Beta", 12, BetaShown, Open, nullptr};
const VqMainMenuEntry kGamma = {"Gamma", 515, nullptr, Open, DrawIcon};
const VqMainMenuEntry kDelta = {"Delta", 521, nullptr, nullptr, nullptr};

// Added out of order on purpose: the second argument sorts the rows, so 10, 20, 30, 40 show as
// Alpha, Beta, Gamma, Delta.
int RowsInit(const char *)
{
    vq_main_menu_add(&kGamma, 30);
    vq_main_menu_add(&kAlpha, 10);
    vq_main_menu_add(&kBeta, 20);
    vq_main_menu_add(&kDelta, 40);
    return 0;
}
const VqModDescriptor kRowsMod = {"rows", "Rows", "1", nullptr, RowsInit, nullptr};

// Payload of the row hook. It travels as a void pointer, so the order of the fields must match
// what the handler reads.
struct Rows {
    MenuWidgetNode *list;
    int32_t *count;
};

VQ_PROCESS_TEST(MainMenuHooks, RowsHelpIconsAndActions)
{
    FakeGame game;
    void *actor[1] = {nullptr};
    game.player = actor;
    game.runtime[38] = 100;  // a game runs
    // Item 1 sits at index 0, so item 12 is record 11 of 32 bytes each. The stored byte is one
    // above the icon: 4 here gives icon 3, and the 7 below gives icon 6.
    game.items[11 * 32] = 4; // base item 12's icon byte
    s_m.records[261][0] = 7;
    s_m.records[515][0] = 3;
    const VqGameMenu table = {GameRows,   EquipMode, (const void *)ItemList,
                              &s_m.focus, Cell,      ItemData};
    ASSERT_EQ(vq_menu_bind_game(&table), 1);
    ASSERT_EQ(vq_menu_bind_game(&table), 0) << "bound once";
    ModhostDir d;
    use_mod_table({&kRowsMod});
    d.write("vq_mods.ini", "Manage mods/All mods=1\n");
    start_host(d);

    MenuWidgetNode list = {};
    list.kind = MENU_WIDGET_LIST;
    list.draw = ItemList;
    list.list.descriptor_visible_rows = 5;
    // A copy that differs only in its draw function, so any difference in the results comes from
    // that alone.
    MenuWidgetNode other = list;
    other.draw = OtherList;

    // Hook 17: the visible rows join the item list's count and capacity.
    struct RowCase {
        const char *name;
        MenuWidgetNode *list;
        int block, equip_mode, beta_shown;
        int32_t count, capacity;
    } row_cases[] = {
        {"four rows", &list, 0, 0, 1, 7, 7},         {"Beta hidden", &list, 0, 0, 0, 6, 6},
        {"another list", &other, 0, 0, 1, 3, 5},     {"in battle", &list, 0x2, 0, 1, 3, 5},
        {"battle equip mode", &list, 0, 1, 1, 3, 5},
    };
    for (const RowCase &c : row_cases) {
        // The handler writes into the node itself, so the capacity has to be put back before each
        // case.
        c.list->list.descriptor_visible_rows = 5;
        game.block = uint32_t(c.block);
        s_m.equip_mode = c.equip_mode;
        s_m.beta_shown = c.beta_shown;
        int32_t count = 3;
        Rows payload = {c.list, &count};
        vq_hook_dispatch(VQ_HOOK_LIST_ROWS, &payload);
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_EQ(c.list->list.descriptor_visible_rows, c.capacity) << c.name;
    }
    game.block = 0;
    s_m.equip_mode = 0;
    s_m.beta_shown = 1;

    // Hook 6: the help line of a mod row under the item list's cursor.
    const uint8_t game_line[] = {1, 0xFF};
    const uint8_t alpha[] = {16, 59, 63, 55, 48, 0xFF};
    struct HelpCase {
        const char *name;
        void *focus;
        int cell;
        const uint8_t *want;
    } help_cases[] = {
        {"first mod row", &list, 3, alpha},
        {"a game row", &list, 2, game_line},
        {"past the rows", &list, 7, game_line},
        {"focus elsewhere", &other, 3, game_line},
    };
    for (const HelpCase &c : help_cases) {
        s_m.focus = c.focus;
        s_m.cell = c.cell;
        const uint8_t *line = game_line;
        // The hook gets the address of the pointer, so a handler can put another line in its
        // place; game_line coming back means it declined.
        vq_hook_dispatch(VQ_HOOK_HELP_TEXT, &line);
        size_t n = 0;
        while (line[n] != 0xFF)
            n++;
        EXPECT_EQ(std::vector<uint8_t>(line, line + n + 1),
                  std::vector<uint8_t>(c.want, c.want + n + 1))
            << c.name;
    }

    // Hook 30: icons of the visible rows Alpha, Beta, Gamma, Delta, which
    // the list shows after the game's three rows.
    struct IconCase {
        const char *name;
        int row, kind, icon;
    } icon_cases[] = {
        {"equipment record 261", 3, 9, 6}, {"base item 12", 4, 9, 3},
        {"icon_draw draws it", 5, 9, 77},  {"code 521 has none", 6, 9, 99},
        {"not the item menu", 3, 8, 99},   {"no such row", 7, 9, 99},
        {"a game row", 2, 9, 99},
    };
    for (const IconCase &c : icon_cases) {
        // Starts at 99, so 99 afterwards means that no handler set an icon.
        VqMainMenuIconPayload p = {c.row, c.kind, 99};
        vq_hook_dispatch(VQ_HOOK_MAIN_MENU_ICON, &p);
        EXPECT_EQ(p.icon, c.icon) << c.name;
    }
    // Only Gamma has its own icon function, and only one case reaches its row.
    EXPECT_EQ(s_m.icon_draws, 1);

    // Hook 18: a mod row is opened and the game leaves it alone.
    struct ActionCase {
        const char *name;
        int kind, cell, beta_shown, result;
        // A running total over the cases, not a count for one of them.
        size_t opened;
    } action_cases[] = {
        {"Beta", 9, 4, 1, 1, 1},
        {"Gamma once Beta hides", 9, 4, 0, 1, 2},
        {"Delta opens nothing", 9, 5, 0, 1, 2},
        {"a game row", 9, 1, 1, 0, 2},
        {"not the item menu", 3, 4, 1, 0, 2},
    };
    for (const ActionCase &c : action_cases) {
        // Cell 4 is Beta while Beta is shown and Gamma once it is hidden; Delta then moves from 6
        // to 5. Delta has no open function but still gives 1, so the game does not act on the row
        // either.
        s_m.cell = c.cell;
        s_m.beta_shown = c.beta_shown;
        VqMainMenuActionPayload p = {c.kind, &list};
        EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_MAIN_MENU_ACTION, &p), c.result) << c.name;
        EXPECT_EQ(s_m.opened.size(), c.opened) << c.name;
    }
    // Both rows share Open, which records the same word for each, so only the log tells which one
    // was chosen.
    const std::string log = d.read("vq_mods.log");
    EXPECT_NE(log.find("main menu: Beta"), std::string::npos) << log;
    EXPECT_NE(log.find("main menu: Gamma"), std::string::npos) << log;
}

} // namespace
