// The help panel's line for each screen it describes: what the focused
// list's cursor points at, the card screens' states, and the line a mod
// gives for a row it adds to the main menu.
#include "support/inventory_fixture.h"
#include "support/menu_support.h"
#include "support/text_fixture.h"

#include "game/gameplay/inventory/inventory_found.h"
#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/notifications.h"
#include "game/gameplay/saves/save_dialogs.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace menutest;

namespace
{

using Bytes = std::vector<uint8_t>;

// Where an expected line comes from: a help text (table 16), a menu text
// (table 4) or an item or spell description (table 12).
enum Source { NONE, HELP, MENU, DESC };
// Names an expected line by its table and index. It is resolved to a pointer only when a row is
// checked, after the fixture has loaded the tables.
struct Want {
    Source source;
    int n;
};

// Returns the table's own pointer, or null for NONE, which is how the panel reports that it has no
// line. The tests compare this pointer and not the letters.
const uint8_t *Text(Want w)
{
    switch (w.source) {
    case HELP:
        return Text_LookupTable10(w.n);
    case MENU:
        return Text_LookupTable4(w.n);
    case DESC:
        return Text_LookupTableC(w.n);
    case NONE:
        break;
    }
    return nullptr;
}

// All texts are the same single byte, so their contents can't tell two lines apart. This works
// because the tests compare addresses, and each index has its own entry in the table.
std::vector<Bytes> Texts(int n)
{
    return std::vector<Bytes>(size_t(n), Bytes{0x21});
}

const uint8_t *s_offered; // the line hook 6 was offered
bool s_hooked_call;
const uint8_t *s_mod_line; // the hook's answer, or null to keep the line

// Stands in for a mod. The payload points to the line pointer, so writing through it replaces the
// line that the panel draws.
int OnHelp(void *payload, void *)
{
    auto **line = static_cast<const uint8_t **>(payload);
    s_hooked_call = true;
    // The offered line has to be kept before the next statement may overwrite it, or the test
    // would see the mod's answer in place of the game's line.
    s_offered = *line;
    if (s_mod_line) *line = s_mod_line;
    return 0;
}

class HelpPanel : public invtest::InventoryTest
{
  protected:
    void SetUp() override
    {
        invtest::InventoryTest::SetUp();
        invtest::PackExtras extras;
        extras.menu_texts = Texts(120);
        extras.descriptions = Texts(260);
        extras.help_texts = Texts(100);
        extras.glyphs = true;
        ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems(), 235, extras));
        vqtest::StartFakeLanguage(); // the mod host runs the hook handlers
        // A static initialiser runs once in the process, so the handler is added a single time
        // although SetUp runs before every test. If adding it fails, the stored result fails each
        // later test as well.
        static const bool hooked = vq_hook_add(VQ_HOOK_HELP_TEXT, OnHelp, nullptr, 0, nullptr) == 0;
        ASSERT_TRUE(hooked);
        ResetState();
    }
    void TearDown() override
    {
        ResetState();
        invtest::InventoryTest::TearDown();
    }
    // Brings back every global that a row or test may change. It runs around each test and again
    // before each row of the large table, so a new setting used by a row must be reset here too,
    // or it will leak into the rows below.
    static void ResetState()
    {
        ResetMenus();
        MemCard_InitState();
        Inv_LoadDirazItemsAsOverride(nullptr);
        Inv_ResetActiveList();
        // Zero is a real bag slot, which the combining row uses, so -1 is the value for no
        // selected item.
        g_InvSelectedItemIndex = -1;
        g_InvItemUsableFlag = g_MenuLayoutLocked = g_MenuSelectionLocked = g_MenuEquipMode = 0;
        g_McDialogMode = g_MenuMemCardConfirmPending = 0;
        Menu_ClampRange(0);
        Menu_SetBattleEquipMode(0);
        // A null s_mod_line makes the handler leave the game's line as it is, so the handler stays
        // harmless in tests that don't set an answer.
        s_offered = s_mod_line = nullptr;
        s_hooked_call = false;
    }
    /// List `id` focused with its cursor on `cell` (-1: a window without a list).
    static MenuWidgetNode *Focus(int id, int cell)
    {
        // The node may come back null, so the steps below are guarded and the caller decides
        // whether that fails the test.
        MenuWidgetNode *node;
        if (cell < 0) {
            SetWindow(id, {0, 0, 100, 40});
            node = MenuWidget_CreateSimpleNode(id, nullptr, nullptr, 0);
        } else {
            SetGrid(id, {0, 0, 1, 8, 8, 40, 14, 0});
            node = MenuWidget_CreateNode(id, nullptr, nullptr);
            if (node) MenuWidget_ClampCursor(node, 0, cell);
        }
        // Making the node current matches how the panel is used in play, and lets a test fetch it
        // again with MenuWidget_GetCurrentNode.
        if (node) MenuWidget_SetCurrentNode(node);
        return node;
    }
};

// Bag: slot 0 base item 68 (a weapon), slot 1 item 150 (an armor), slot 2
// pool item 19, slot 3 item 151 (an armor whose first mod slot holds code 9).
void FillBag()
{
    // The expected description is the item id less one: slot 0 holds item 68 and gives description
    // 67, slot 1 holds 150 and gives 149, and slot 3 holds 151 and gives 150.
    for (auto [slot, id] : {std::pair{0, 68}, {1, 150}, {2, 19}, {3, 151}})
        Inv_ListSet(Inv_Bag(), slot, id);
}

TEST_F(HelpPanel, EveryScreenShowsItsLine)
{
    // One row is one screen: the list id and cursor cell to focus, the state to set first and the
    // result expected. The defaults for the second line and for bright let rows with one ordinary
    // line leave them out.
    struct Case {
        const char *name;
        int id, cell;
        std::function<void()> setup;
        Want line, second = {NONE, 0};
        bool bright = false;
    } cases[] = {
        // The main menu: its rows as the row mask enables them.
        {"main menu, no cursor", 0, -1, [] {}, {HELP, 39}},
        {"main menu, third row of mask 45", 0, 2, [] { Menu_ClampRange(45); }, {HELP, 43}},
        {"main menu, battle", 0, 4, [] { Menu_SetBattleEquipMode(1); }, {HELP, 44}},
        {"main menu, a mod's row", 0, 1, [] { Menu_ClampRange(1); }, {NONE, 0}},
        // The bag and the storage screen's lists.
        {"bag, an item", 1, 1, [] {}, {DESC, 149}},
        {"bag, combining ammunition", 1, 0, [] { g_InvSelectedItemIndex = 2; }, {MENU, 14}},
        {"bag, combining", 1, 0, [] { g_InvSelectedItemIndex = 0; }, {MENU, 15}},
        {"storage bag view", 51, 0, [] { Inv_TransferItemAlt2(1u << 9); }, {DESC, 149}},
        {"storage list", 52, 0, [] {}, {DESC, 67}},
        // The equipment screens.
        {"equipped weapon", 5, 0, [] { g_InvItemUsableFlag = 1; }, {DESC, 67}},
        {"equipped armor", 5, 0, [] { g_InvItemUsableFlag = 0; }, {DESC, 149}},
        {"candidates", 7, 0, [] { Inv_BuildFilteredPackedList(1u << 9); }, {DESC, 149}},
        {"workshop source",
         7,
         0,
         [] {
             // The locked layout turns list 7 from candidates into the workshop source. The line
             // then follows the remembered bag slot 3, which holds item 151, so description 150 is
             // expected and not the 149 of the candidates row.
             g_MenuLayoutLocked = 1;
             Inv_RememberSelection(0, 3);
         },
         {DESC, 150}},
        {"workshop target mods, armor", 11, 0, [] { Inv_RememberSelection(0, 3); }, {HELP, 28}},
        {"workshop target mods, weapon side",
         11,
         0,
         [] {
             // The remembered item is the same as in the armor row, with code 9 in its first mod
             // slot. Only the weapon flag differs, and it moves the expected help text from 28 to
             // 8.
             g_InvItemUsableFlag = 1;
             Inv_RememberSelection(0, 3);
         },
         {HELP, 8}},
        {"workshop target mods, empty slot", 11, 1, [] { Inv_RememberSelection(0, 3); }, {NONE, 0}},
        {"spells", 8, 1, [] { Inv_BuildFilteredPackedList(1u << 9); }, {DESC, 238}},
        {"spells, past the list", 8, 2, [] { Inv_BuildFilteredPackedList(1u << 9); }, {NONE, 0}},
        {"picker", 13, 0, [] { Inv_BuildFilteredPackedList(1u << 1); }, {DESC, 67}},
        {"picker, found items",
         16,
         0,
         [] {
             // The first found entry is item 64, so the line is description 63. The bag has no
             // such item, which proves that the line comes from the found list.
             const uint8_t found[40] = {64, 0, 1, 0};
             Inv_LoadDirazItemsAsOverride(found);
             g_MenuSelectionLocked = 1;
         },
         {DESC, 63}},
        {"pickup bag", 14, 3, [] {}, {DESC, 150}},
        // Screens with their own texts.
        {"name entry", 17, 0, [] {}, {MENU, 39}},
        {"bag header", 27, 0, [] {}, {HELP, 82}},
        {"tool target row", 28, 0, [] {}, {HELP, 82}},
        {"bonus rows, weapon", 29, 1, [] { g_InvItemUsableFlag = 1; }, {HELP, 84}},
        {"bonus rows, armor", 29, 1, [] {}, {HELP, 87}},
        {"settings", 32, 3, [] {}, {HELP, 52}},
        {"settings, past row 3", 32, 4, [] {}, {NONE, 0}},
        {"sound output", 33, 1, [] {}, {HELP, 59}},
        {"cursor mode", 35, 0, [] {}, {HELP, 61}},
        {"colour", 46, 2, [] {}, {HELP, 65}},
        {"bonus stats", 48, 0, [] {}, {HELP, 56}},
        {"colour options", 49, 1, [] {}, {HELP, 67}},
        {"storage commands", 50, 2, [] {}, {HELP, 47}},
        {"storage commands, storage mode", 50, 2, [] { g_MenuEquipMode = 1; }, {HELP, 81}},
        {"picture position", 56, 0, [] {}, {HELP, 68}, {NONE, 0}, true},
        {"sort", 58, 1, [] {}, {HELP, 54}},
        {"sort order", 59, 0, [] { g_MenuEquipMode = 1; }, {HELP, 75}},
        {"sort order, special storage", 59, 0, [] { g_MenuEquipMode = 2; }, {HELP, 77}},
        {"sort by stat, weapon", 60, 1, [] { g_InvItemUsableFlag = 1; }, {HELP, 70}},
        {"sort by stat, armor", 60, 1, [] {}, {HELP, 73}},
        // The card screens.
        {"card ports, no card", 36, 0, [] {}, {MENU, 78}},
        {"card ports, a card",
         36,
         0,
         [] { g_MemCardPortStates[1].flags = MEMCARD_FLAG_PRESENT; },
         {MENU, 79}},
        {"card ports, checking",
         36,
         0,
         [] { g_MemCardPortStates[0].driver_state = MEMCARD_DRIVER_LOAD; },
         {MENU, 76},
         {MENU, 77}},
        {"slots, saving", 37, 0, [] { g_McDialogMode = 1; }, {MENU, 92}},
        {"slots, saving a cleared game",
         38,
         0,
         [] {
             // Both flags are needed for this pair of lines. With the dialog mode alone the screen
             // shows menu text 92, as in the row above.
             g_McDialogMode = 1;
             g_MenuMemCardConfirmPending = 1;
         },
         {MENU, 88},
         {MENU, 89},
         true},
        {"slots, loading", 37, 0, [] {}, {MENU, 91}},
        {"slots, loading a cleared game",
         38,
         4,
         [] {
             // List 38 reads the second port, so the save is placed in port 1, and in slot 4
             // because the cursor stands on cell 4. The clear flag is what changes the line from
             // 91 to 87.
             MemCardPortState &p = g_MemCardPortStates[1];
             p.slot_count = MEMCARD_SLOTS;
             p.slots[4] = {};
             p.slots[4].status = MEMCARD_SLOT_SAVE;
             p.slots[4].ready = 1;
             p.slots[4].clear_flag = 1;
         },
         {MENU, 87}},
        {"card progress", 39, 0, [] {}, {MENU, 80}, {MENU, 81}, true},
        {"no help line", 64, 0, [] {}, {NONE, 0}},
    };
    for (const Case &c : cases) {
        // The order matters from here on: the reset empties the state, the bag is filled, and only
        // then can the weapon and armor slots point at bag slots 0 and 1 that hold items.
        ResetState();
        FillBag();
        Inv_SetWeaponSlot(0);
        Inv_SetArmorSlot(1);
        Inv_StepScrollDisplay2(0);
        Inv_ListSet(Inv_Storage(), 0, 68);
        Inv_SelectBag();
        // The row's own setup comes after the shared state, so it can replace the active list or a
        // flag, and before the focus, so the list is built on the state it describes.
        c.setup();
        const MenuWidgetNode *focus = Focus(c.id, c.cell);
        ASSERT_NE(focus, nullptr) << c.name;
        const MenuHelpLines h = Menu_ChooseContextHelp(focus);
        // This compares pointers, so the right table and index are needed, not just equal text.
        EXPECT_EQ(h.line, Text(c.line)) << c.name;
        EXPECT_EQ(h.second, Text(c.second)) << c.name;
        EXPECT_EQ(h.bright, c.bright) << c.name;
        // The rule does not depend on there being a line: settings past row 3 has no text but
        // still has a rule. In this table only list 64 goes without one.
        EXPECT_EQ(h.has_rule, c.id != 64) << c.name;
    }
}

TEST_F(HelpPanel, TheCheckingTextsLastWhileACardSettles)
{
    Focus(MENU_CARD_PORT_LIST_ID, 0);
    const MenuWidgetNode *focus = MenuWidget_GetCurrentNode();
    // The checking text must have been shown once while the card was busy, or there would be no
    // wait left to cut short when the card answers.
    g_MemCardPortStates[0].driver_state = MEMCARD_DRIVER_CLEAR;
    EXPECT_EQ(Menu_ChooseContextHelp(focus).line, Text_LookupTable4(76));
    g_MemCardPortStates[0].driver_state = MEMCARD_DRIVER_READY;
    g_MemCardPortStates[0].flags = MEMCARD_FLAG_PRESENT;
    // The card answered: the wait is cut to four draws, then the card shows.
    int waiting = 0;
    // Each call counts as one draw, so asking for the line also moves the wait on. Four calls
    // return text 76 and the fifth returns something else, which ends the loop. The bound of 20
    // keeps a wait that never ends from hanging the test.
    while (waiting < 20 && Menu_ChooseContextHelp(focus).line == Text_LookupTable4(76))
        ++waiting;
    EXPECT_EQ(waiting, 4);
    EXPECT_EQ(Menu_ChooseContextHelp(focus).line, Text_LookupTable4(79));
}

TEST_F(HelpPanel, AModsLineReachesThePanelForItsMainMenuRow)
{
    Buffers buffers;
    SetWindow(MENU_HELP_PANEL_ID, {8, 196, 304, 36});
    Menu_CreateContextHelpPanel();
    Menu_ClampRange(1); // the bag's row, then the rows mods add
    Focus(0, 1);
    MenuWidget_UpdateAndDraw(); // the panel settles
    // The number of letters drawn without a mod's line is the baseline, so the final check doesn't
    // depend on what else is on the screen. The inner block ends the first set of buffers before
    // the second is made.
    size_t plain;
    {
        Buffers fresh;
        MenuWidget_UpdateAndDraw();
        plain = LetterRows().size();
    }
    // The offered line starts out null and is expected to be null, so a separate flag is needed to
    // tell an offer of no line from a handler that was never called.
    EXPECT_TRUE(s_hooked_call) << "offered to the mods";
    EXPECT_EQ(s_offered, nullptr) << "the game has no line of its own there";
    // Three letters and the 0xFF that ends the text, so three more letters are expected and not
    // four. The handler passes on a pointer into this vector, so the vector must live until the
    // draw is done.
    const Bytes mine = {0x22, 0x22, 0x22, 0xFF};
    s_mod_line = mine.data();
    Buffers fresh;
    MenuWidget_UpdateAndDraw();
    EXPECT_EQ(LetterRows().size(), plain + 3) << "the mod's three letters drawn";
}

} // namespace
