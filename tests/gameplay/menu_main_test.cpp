// The main menu through the headless menu driver: its rows by mask and side,
// what each row opens, cancel, the battle command row, the mods' icon and
// action hooks, and the status panel's figures read back from the 2D packets
// (menu sprite n has CLUT 1000 + n; menu text n is the one letter n + 20).
#include "support/draw2d_support.h"
#include "support/inventory_fixture.h"
#include "support/menu_support.h"
#include "support/text_fixture.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_tab.h"
#include "game/gameplay/menus/item_menu.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_screens.h"
#include "game/gameplay/menus/menu_spells.h"
#include "game/gameplay/menus/menu_settings.h"
#include "game/gameplay/menus/menu_storage.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "game/runtime/game_state.h"
#include "call_log.h"
#include "host/game_areas.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace menutest;

namespace
{

using Drawn = std::vector<std::string>;

// Opens the main menu in field or battle mode, drives it with pad presses and compares what it
// opens, returns and draws. For drawing, a test calls a draw function into a fresh arena, and
// Printed turns the resulting packets into strings that are matched against runs built with
// Sprite, Letter and Text. Two mod hooks stay installed for the whole process and act on s_hooks,
// which the fixture resets around each test. The row mask and the battle mode must be set before
// the menu is created, because they decide its rows.
enum : int {
    kTextShift = 20, // menu text n is the letter n + 20
    kBlank = DRAW_MENU_BLANK_CODE,
    kNameCode = 0xC0,
};

std::string Sprite(int n)
{
    return "sprite " + std::to_string(n);
}
std::string Letter(int code)
{
    return "letter " + std::to_string(code);
}
// The shift keeps menu texts apart from digits, whose codes are 0 to 9: text 57 is letter 77. The
// fixture loads texts 0 to 119, so their letters end at 139, below the name's 0xC0.
std::string Text(int n)
{
    return Letter(n + kTextShift);
}

// The 2D entry's sprites and menu letters in the order they were printed.
Drawn Printed()
{
    // The packets are walked backwards to get the printing order. The mask drops the two low bits
    // of the code, so variants of one primitive count alike. A sprite number is its CLUT less
    // 1000.
    const std::vector<d2dtest::Packet> packets = d2dtest::Walk();
    Drawn out;
    for (auto p = packets.rbegin(); p != packets.rend(); ++p) {
        if ((p->code & 0xFC) == 0x64)
            out.push_back(Sprite(p->clut() - 1000));
        else if ((p->code & 0xFC) == 0x2C && p->clut() == DRAW_MENU_FONT_CLUT)
            out.push_back(Letter(p->v(0) / 12 * 21 + p->u(0) / 12));
    }
    return out;
}

bool Contains(const Drawn &drawn, const Drawn &run)
{
    // Looks for the run as consecutive entries in this order, so a label and its digits must be
    // printed directly after each other.
    return std::search(drawn.begin(), drawn.end(), run.begin(), run.end()) != drawn.end();
}

// Hooks 30 and 18, added once and quiet unless armed.
struct Hooks {
    int hide_icon_row = -1; // hook 30 sets this cell's sprite to -1
    int claim_row = -1;     // hook 18 claims this row function
    std::vector<int> icon_kinds;
} s_hooks;

int OnIcon(void *payload, void *)
{
    auto *p = static_cast<VqMainMenuIconPayload *>(payload);
    // Logged before the icon is changed, so a hidden row still appears in the list. The kind is
    // the row function, while the test below it uses the row's position; the two differ from row 4
    // on in the field.
    s_hooks.icon_kinds.push_back(p->kind);
    if (p->row == s_hooks.hide_icon_row) p->icon = -1;
    return 0;
}

int OnAction(void *payload, void *)
{
    // Returning 1 claims the row, and the menu then does nothing for it. The comparison is with
    // the row function, not with the position in the list.
    return static_cast<VqMainMenuActionPayload *>(payload)->kind == s_hooks.claim_row ? 1 : 0;
}

uint8_t *Runtime(size_t file_offset)
{
    // Turns a save file offset into a pointer into the runtime block. The offset must not be below
    // kRuntimeState, because the unsigned subtraction would wrap.
    return g_SaveRuntimeState + (file_offset - vq::save::kRuntimeState);
}

// The stand-in calls made, less the status overlay drawn every frame and
// the layout restored when the menu ends.
std::string Opened()
{
    std::string out;
    // Taking the log also empties it, so a second call reports only what happened since.
    const std::string calls = CallLog_Take();
    size_t at = 0;
    while (at < calls.size()) {
        size_t end = calls.find("; ", at);
        // The last call has no separator after it. Its end is the end of the string, and the step
        // of 2 then puts the position past it and ends the loop.
        if (end == std::string::npos) end = calls.size();
        const std::string call = calls.substr(at, end - at);
        // rfind with position 0 can match at the start only, so it gives 0 for a call with this
        // prefix and a nonzero value otherwise. "A; Battle_DrawActiveStatus(); B" thus becomes "A;
        // B".
        if (call != "Battle_DrawActiveStatus()" && call.rfind("Battle_SetWindowBoundsByMode", 0))
            out += (out.empty() ? "" : "; ") + call;
        at = end + 2;
    }
    return out;
}

// Loads a small item pack, a one-letter character name and the layouts of the menu and its status
// panel, then starts from the field side with every row allowed.
class MainMenu : public invtest::InventoryTest
{
  protected:
    Buffers buffers_;
    void SetUp() override
    {
        vqtest::StartFakeLanguage();
        // Added once per process through the static initialiser. The second hook is added only if
        // the first one was accepted, and a failure of either fails each test of the class.
        static const bool hooked =
            vq_hook_add(VQ_HOOK_MAIN_MENU_ICON, OnIcon, nullptr, 0, nullptr) == 0 &&
            vq_hook_add(VQ_HOOK_MAIN_MENU_ACTION, OnAction, nullptr, 0, nullptr) == 0;
        ASSERT_TRUE(hooked);
        s_hooks = {};
        InventoryTest::SetUp();
        ASSERT_EQ(Host_BindGameAreas(), 0);
        invtest::PackExtras extras;
        extras.glyphs = true;
        extras.all_levels = true; // level index i needs 1000 i experience
        for (int n = 0; n < 120; ++n)
            extras.menu_texts.push_back({uint8_t(n + kTextShift)});
        ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems(), 235, extras));
        Runtime(vq::save::kCharacterName)[0] = kNameCode;
        Runtime(vq::save::kCharacterName)[1] = 0xFF;
        ResetMenus();
        SetWindow(0, {8, 8, 40, 160});
        SetGrid(0, {4, 4, 1, 9, 9, 24, 16, 0});
        SetWindow(18, {60, 8, 136, 120});
        SetWindow(24, {60, 130, 136, 24});
        SetWindow(45, {200, 8, 128, 100});
        SetWindow(19, {8, 196, 304, 36});
        // 511 has nine bits set, one for each of the row functions 0 to 8.
        Menu_ClampRange(511);
        Menu_SetBattleEquipMode(0);
        g_BattleActionQueueCount = 0;
        // Clears the seven words of the modifier table, so that the stats list shows no change
        // unless a test sets one.
        std::fill_n(Battle_GetModifierTable(), 7, 0);
        g_GameStateBlock &= ~STATE_BATTLE;
    }
    void TearDown() override
    {
        ResetMenus();
        Menu_ResetStateFlags(); // a screen's mode (the bonus points') outlives its menu
        g_InvItemUsableFlag = 0;
        Menu_ClampRange(511);
        Menu_SetBattleEquipMode(0);
        g_BattleActionQueueCount = 0;
        std::fill_n(Battle_GetModifierTable(), 7, 0);
        Draw_SetTextDimmed(0);
        s_hooks = {};
        InventoryTest::TearDown();
    }
    // Opens the main menu (battle side when `battle`) with mask `mask`.
    static MenuWidgetNode *Open(uint32_t mask, int battle = 0)
    {
        Menu_ClampRange(int(mask));
        Menu_SetBattleEquipMode(battle);
        Menu_CreateInventoryTabView();
        Frame(0); // input starts once no button is held
        // Discards the calls made while opening, so that Opened reports just what the chosen row
        // did.
        CallLog_Take();
        return List(0);
    }
    static MenuWidgetNode *List(int id)
    {
        return static_cast<MenuWidgetNode *>(
            MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, id));
    }
    static bool HasWindow(int id)
    {
        return MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, id) != nullptr;
    }
    // Moves list 0's cursor down `rows` rows and confirms: the frame result
    // (the confirm event, sent on release, is handled a frame later).
    static int32_t Choose(int rows)
    {
        // Counts visible rows, not row functions. With mask 45, row 1 is function 2.
        for (int i = 0; i < rows; ++i)
            Press({kPadDown});
        const int32_t r = Press({kPadConfirm});
        // A result lasts for one frame, so a nonzero one is returned at once; a further frame
        // would replace it with 0.
        return r ? r : Frame(0);
    }
};

TEST_F(MainMenu, RowsFollowTheMaskAndTheSide)
{
    struct Case {
        const char *name;
        int mask, battle;
        std::vector<int> functions; // row function of each row
    };
    // A row needs its mask bit and the right side: function 4 appears in battle only, functions 5
    // to 8 in the field only. Mask 45 is 32 + 8 + 4 + 1, bits 0, 2, 3 and 5. Mask 16 is bit 4
    // alone, which leaves the field menu empty.
    const Case cases[] = {
        {"battle, every row", 511, 1, {0, 1, 2, 3, 4}},
        {"field, every row", 511, 0, {0, 1, 2, 3, 5, 6, 7, 8}},
        {"field, mask 45", 45, 0, {0, 2, 3, 5}},
        {"battle, bag only", 1, 1, {0}},
        {"mask 0 means every row", 0, 0, {0, 1, 2, 3, 5, 6, 7, 8}},
        {"field, battle row only", 16, 0, {}},
    };
    for (const Case &c : cases) {
        ResetMenus();
        MenuWidgetNode *list = Open(uint32_t(c.mask), c.battle);
        ASSERT_NE(list, nullptr) << c.name;
        const int rows = int(c.functions.size());
        EXPECT_EQ(list->list.total_rows, rows) << c.name;
        for (int r = 0; r < rows; ++r)
            EXPECT_EQ(Menu_MainMenuRowFunction(r), c.functions[size_t(r)])
                << c.name << " row " << r;
        // The position just past the last row stands for a mod's row, while a negative position is
        // passed back as -1.
        EXPECT_EQ(Menu_MainMenuRowFunction(rows), MENU_MAIN_MOD_ROW) << c.name;
        EXPECT_EQ(Menu_MainMenuRowFunction(-1), -1) << c.name;
        EXPECT_EQ(MenuWidget_GetCurrentNode(), list) << c.name;
        // Mask 0 is replaced by 511 when the menu opens, not merely treated as such when the rows
        // are listed.
        if (c.mask == 0) {
            EXPECT_EQ(Menu_GetItemContextFlag(), 511u) << c.name;
        }
        for (int id : {18, 24, 45, 19})
            EXPECT_TRUE(HasWindow(id)) << c.name << " window " << id;
    }
    const MenuWidgetNode *list = List(0);
    Menu_CreateInventoryTabView();
    // The same node must be found again; a rebuilt menu would have lost its cursor.
    EXPECT_EQ(List(0), list) << "a second call opens nothing";
}

TEST_F(MainMenu, EachRowOpensItsScreen)
{
    struct Case {
        const char *name;
        int mask, row;
        const char *calls;
        int window = -1; // the screen's window, for the screens built so far
        int side = -1;   // g_InvItemUsableFlag of the change screen
        int own = -1;    // a window of the status panel the screen opens anew
    };
    // The row is the position under the given mask. Row 2 under mask 45 is function 3, the armor
    // change, while row 5 under 511 is function 6, the sort screen, because function 4 is missing
    // in the field.
    const Case cases[] = {
        {"mask 45: bag", 45, 0, "", 1},
        {"mask 45: weapon change", 45, 1, "", MENU_EQUIP_CURRENT_ID, 1},
        {"mask 45: armor change", 45, 2, "", MENU_EQUIP_CURRENT_ID, 0},
        {"mask 45: settings", 45, 3, "", MENU_SETTINGS_ID},
        {"spells", 511, 1, "", MENU_SPELL_LIST_ID},
        {"sort", 511, 5, "", MENU_SORT_BAG_ID},
        {"tool workshop", 511, 6, "", 13},
        {"bonus points", 511, 7, "", 13, -1, MENU_BONUS_POINT_ID},
    };
    for (const Case &c : cases) {
        ResetMenus();
        // The mode a screen sets outlives its widgets, so it is cleared before the next case.
        Menu_ResetStateFlags();
        Open(uint32_t(c.mask));
        Choose(c.row);
        EXPECT_EQ(Opened(), c.calls) << c.name;
        // -1 marks a value that a case does not check.
        if (c.window >= 0) {
            EXPECT_TRUE(HasWindow(c.window)) << c.name;
        }
        if (c.side >= 0) {
            EXPECT_EQ(g_InvItemUsableFlag, c.side) << c.name;
        }
        for (int id : {18, 24, 45})
            EXPECT_EQ(HasWindow(id), id == c.own) << c.name << ": the status panel closes";
    }
    // Reads the state left by the last case, so the bonus-point row must stay at the end of the
    // table.
    EXPECT_EQ(g_MenuItemUseMode, 1) << "the bonus-point screen's mode";
    EXPECT_EQ(g_MenuBattleStatusOverlayActive, 0);
}

TEST_F(MainMenu, CancelEndsTheMenuAndEmptiesTheCommandStackInTheField)
{
    for (int battle : {0, 1}) {
        ResetMenus();
        BattleCmd_ResetTableCursor();
        Open(511, battle);
        // Puts one entry on the stack after opening, so that emptied and untouched can be told
        // apart.
        BattleCmd_AllocSlot();
        EXPECT_EQ(Press({kPadCancel}), -1) << "battle " << battle;
        EXPECT_FALSE(MenuWidget_HasActiveNodes()) << "battle " << battle;
        // In the field the stack top must be back at its base. In battle the entry must still be
        // there, since cancelling the menu does not undo commands already given.
        EXPECT_EQ(g_BattleCmdStackTop == g_BattleCmdStack, battle == 0)
            << "battle " << battle << ": the stack is emptied in the field only";
    }
    // The battle pass leaves its entry on the stack, so it is removed for the next test.
    BattleCmd_ResetTableCursor();
}

TEST_F(MainMenu, BattleCommandRowIsRefusedWhileAnActionIsQueued)
{
    struct Case {
        const char *name;
        int queued;
        int32_t result;
    };
    for (const Case &c : {Case{"action queued", 1, 0}, Case{"free to act", 0, 409}}) {
        ResetMenus();
        Open(511, 1);
        // Set after the menu is open, so the refusal must come from choosing the row, not from
        // building the list.
        g_BattleActionQueueCount = uint8_t(c.queued);
        // Row 4 of the battle menu is function 4. A refused choice returns 0 and keeps the menu;
        // an accepted one ends it with 409.
        EXPECT_EQ(Choose(4), c.result) << c.name;
        EXPECT_EQ(HasWindow(18), c.result == 0) << c.name << ": the status panel stays";
        EXPECT_EQ(Opened(), "") << c.name;
    }
}

TEST_F(MainMenu, ModsChangeIconsAndClaimRows)
{
    MenuWidgetNode *list = Open(511);
    // The row of the spells draws no icon, the others theirs; row 4 is
    // dimmed in the field but still drawn.
    s_hooks.hide_icon_row = 1;
    // The idle frame in Open has already drawn the icons, so its entries are dropped before the
    // draw under test.
    s_hooks.icon_kinds.clear();
    d2dtest::SelectArena();
    Menu_DrawItemList(list);
    const Drawn drawn = Printed();
    // Row function k has icon sprite 86 + k. Function 4 is not in the field menu and function 1 is
    // the hidden one, whose sprite 87 is checked for below.
    for (int k : {0, 2, 3, 5, 6, 7, 8})
        EXPECT_TRUE(Contains(drawn, {Sprite(86 + k)})) << "icon of row function " << k;
    EXPECT_FALSE(Contains(drawn, {Sprite(87)}));
    // The count includes the row without an icon, so hiding the icon leaves its frame in place.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), Sprite(104)), 8) << "a frame per visible row";
    EXPECT_EQ(s_hooks.icon_kinds, (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8}));

    // The row without icon can still be chosen.
    Choose(1);
    EXPECT_TRUE(HasWindow(MENU_SPELL_LIST_ID)) << "the spell screen";

    // A row a mod claims through hook 18 is left to it, status panel and all.
    ResetMenus();
    Open(511);
    s_hooks.claim_row = 0;
    // Result 0, no calls and the panel still open show that the menu took no step of its own after
    // the claim.
    EXPECT_EQ(Choose(0), 0);
    EXPECT_EQ(Opened(), "");
    EXPECT_TRUE(HasWindow(18));
}

TEST_F(MainMenu, StatusPanelFigures)
{
    struct Case {
        const char *name;
        int level, exp;
        Drawn level_digits, next_digits;
    };
    // Level i needs 1000 * i points and is shown as i + 1. At index 0 with 40 points, 1000 - 40 =
    // 960 are missing. At index 97 with 97000, entry 98 gives 98000 - 97000 = 1000. Index 98 is
    // shown as 99 and has no next level, so 0 is shown.
    const Case cases[] = {
        {"level index 0 at 40 points",
         0,
         40,
         {Letter(kBlank), Letter(kBlank), Letter(1)},
         {Letter(kBlank), Letter(kBlank), Letter(kBlank), Letter(9), Letter(6), Letter(0)}},
        {"level index 98: nothing to the next",
         98,
         9800000,
         {Letter(kBlank), Letter(9), Letter(9)},
         {Letter(kBlank), Letter(kBlank), Letter(kBlank), Letter(kBlank), Letter(kBlank),
          Letter(0)}},
        {"level index 97 reads entry 98",
         97,
         97000,
         {Letter(kBlank), Letter(9), Letter(8)},
         {Letter(kBlank), Letter(kBlank), Letter(1), Letter(0), Letter(0), Letter(0)}},
    };
    for (const Case &c : cases) {
        *Runtime(vq::save::kLevel) = uint8_t(c.level);
        vq::WriteU32(Runtime(vq::save::kTotalExp), uint32_t(c.exp));
        // A fresh arena for each case keeps the figures of the one before out of the result.
        d2dtest::SelectArena();
        Menu_DrawStatusPanel(nullptr);
        const Drawn drawn = Printed();
        // Each run starts with its label sprite, so the blanks that pad the figure to three or six
        // places are checked as well.
        Drawn level = {Sprite(151)}, next = {Sprite(152)};
        level.insert(level.end(), c.level_digits.begin(), c.level_digits.end());
        next.insert(next.end(), c.next_digits.begin(), c.next_digits.end());
        EXPECT_TRUE(Contains(drawn, {Sprite(71), Letter(kNameCode)})) << c.name;
        EXPECT_TRUE(Contains(drawn, level)) << c.name;
        EXPECT_TRUE(Contains(drawn, next)) << c.name;
    }
}

TEST_F(MainMenu, StatusPanelGearNeverReadsSlotMinusOne)
{
    struct Case {
        const char *name;
        int weapon, armor;
        int no_gear_texts; // menu text 57 for each missing piece
    };
    const Case cases[] = {
        {"nothing equipped", -1, -1, 2},
        {"weapon only", 0, -1, 1},
        {"armor only", -1, 1, 1},
        {"both", 0, 1, 0},
    };
    // Slot 0 holds the weapon and slot 1 the armor of the cases. A slot of -1 means nothing is
    // worn and must not be used as an index into the bag.
    SetBag(0, 1);
    SetBag(1, 2);
    for (const Case &c : cases) {
        Inv_SetWeaponSlot(c.weapon);
        Inv_SetArmorSlot(c.armor);
        d2dtest::SelectArena();
        Menu_DrawStatusPanel(nullptr);
        const Drawn drawn = Printed();
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), Text(57)), c.no_gear_texts) << c.name;
        // Items 1 and 2 show icon sprite 0.
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), Sprite(0)), 2 - c.no_gear_texts) << c.name;
    }
}

TEST_F(MainMenu, StatsListShowsTheBattleModifiers)
{
    int32_t *modifiers = Battle_GetModifierTable();
    modifiers[1] = -3;
    modifiers[2] = 5;
    // A value in word 0 would show up as an extra change text or as sprite 140 if the list began
    // one word too early.
    modifiers[0] = 7; // the table's first word is no stat's
    d2dtest::SelectArena();
    Menu_DrawStatsList(nullptr);
    const Drawn drawn = Printed();
    // The sign picks the text, 112 for a decrease and 111 for an increase, and the figure is
    // printed without it: -3 gives text 112, a blank and 3.
    EXPECT_TRUE(Contains(drawn, {Text(112), Letter(kBlank), Letter(3)})) << "stat word 1";
    EXPECT_TRUE(Contains(drawn, {Text(111), Letter(kBlank), Letter(5)})) << "stat word 2";
    // Words 3 to 6 are 0 and must print neither text, so the two changed stats account for both.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), Text(111)) +
                  std::count(drawn.begin(), drawn.end(), Text(112)),
              2);
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(Contains(drawn, {Sprite(140 + i)})) << "stat word " << i;
    EXPECT_FALSE(Contains(drawn, {Sprite(140)}));
}

TEST_F(MainMenu, ResetStateFlagsClearsTheScreensModes)
{
    int32_t *flags[] = {&g_MenuLayoutLocked,    &g_MenuItemUseMode,       &g_MenuItemSelectFlag,
                        &g_MenuSelectionLocked, &g_MenuActionSubmenuOpen, &g_MenuEquipMode,
                        &g_MenuItemRenameMode,  &g_MenuItemDiscardMode,   &g_MenuInputPausePending};
    // Set to 1 first, so that a flag the reset leaves out is noticed.
    for (int32_t *f : flags)
        *f = 1;
    g_InvItemUsableFlag = 1; // the equipment screens' side is kept
    Menu_ResetStateFlags();
    for (int32_t *f : flags)
        EXPECT_EQ(*f, 0);
    EXPECT_EQ(g_InvItemUsableFlag, 1);
}

} // namespace
