// The help panel: the play time and a line about what the focused list's
// cursor points at.
#include "game/gameplay/game_timers.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_found.h"
#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_spells.h"
#include "game/gameplay/menus/menu_storage.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/notifications.h"
#include "game/gameplay/saves/save_dialogs.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"

const int32_t g_MenuContextHelpTextIds[5] = {80, 46, 47, 48, 81};

namespace
{

constexpr int kClockSprite = 140, kTicksPerSecond = 60;
constexpr int kSpellTextBase = 235;
constexpr uint32_t kSelectedColour = 0x404080;

using HelpRuleFn = MenuHelpLines (*)(int c);

struct HelpEntry {
    int16_t id;
    HelpRuleFn choose;
};

MenuHelpLines One(const uint8_t *line)
{
    return {line, nullptr, 0, false, true};
}
MenuHelpLines Help(int n)
{
    return One(Text_LookupTable10(n));
}
MenuHelpLines HelpFromCell(int c, int base)
{
    return One(c >= 0 ? Text_LookupTable10(c + base) : nullptr);
}
/// Two menu texts drawn as they are.
MenuHelpLines TwoMenuTexts(int first, int second, bool bright)
{
    return {Text_LookupTable4(first), Text_LookupTable4(second), 0, bright, true};
}

/// The description of an item record (text table 12 by its base item id).
const uint8_t *ItemText(const uint8_t *record)
{
    return record && record[ITEM_BASE_ID] ? Text_LookupTableC(record[ITEM_BASE_ID] - 1) : nullptr;
}

/// The record of slot `slot` of the bag (the bag stays the active list).
const uint8_t *BagRecord(int slot)
{
    Inv_SelectBag();
    return slot >= 0 ? Inv_LookupActiveListData(slot) : nullptr;
}

/// The active list is left as it was: the lines only read the lists.
class KeepActiveList
{
  public:
    KeepActiveList() : override_(Inv_IsActiveListOverrideSelected()) {}
    ~KeepActiveList() { Inv_SelectActiveList(override_); }

  private:
    int override_;
};

/// The effect code of mod slot c of a record: help code - 20 x side + 19.
MenuHelpLines ModLine(const uint8_t *record, int c)
{
    if (!record || c < 0 || c >= record[ITEM_TAIL_COUNT] || c >= 11) return One(nullptr);
    const int code = record[ITEM_TAIL_DATA + c] & 31;
    return One(code ? Text_LookupTable10(code - 20 * g_InvItemUsableFlag + 19) : nullptr);
}

// --- The rules, by focused id ---

MenuHelpLines MainMenuLine(int c)
{
    if (c < 0) return Help(39);
    // A row added by a mod has no line of the game's: the hook gives its own.
    const int k = Menu_MainMenuRowFunction(c);
    return k >= 0 && k < MENU_MAIN_ROWS ? Help(40 + k) : One(nullptr);
}

/// The bag, the storage screen's bag view and its storage: the line of a
/// combine in progress, else the item under the cursor.
template <int Id> MenuHelpLines BagLine(int c)
{
    KeepActiveList keep;
    if (g_InvSelectedItemIndex >= 0) {
        const int kind = Inv_GetActiveListItemType(g_InvSelectedItemIndex);
        MenuHelpLines h = One(Text_LookupTable4(kind >= 19 && kind <= 21 ? 14 : 15));
        h.colour = kSelectedColour;
        return h;
    }
    if (c < 0) return One(nullptr);
    if (Id == MENU_STORAGE_BAG_ID) return One(ItemText(BagRecord(Inv_GetDirazListItemByIndex(c))));
    if (Id == MENU_STORAGE_LIST_ID) Inv_SelectActiveList(1);
    return One(ItemText(Inv_LookupActiveListData(c)));
}

MenuHelpLines EquippedLine(int c)
{
    KeepActiveList keep;
    if (c < 0) return One(nullptr);
    // The side's own item: the weapon on the weapon side (flag 1), the armor
    // on the armor side.
    return One(ItemText(BagRecord(g_InvItemUsableFlag ? Inv_GetWeaponSlot() : Inv_GetArmorSlot())));
}

MenuHelpLines ShownModsLine(int c)
{
    return ModLine(g_MenuActionItemData, c);
}

MenuHelpLines RestoredModsLine(int c)
{
    KeepActiveList keep;
    const int slot = Inv_RestoreSelection(0);
    return ModLine(slot >= 0 ? Inv_LookupActiveListData(slot) : nullptr, c);
}

MenuHelpLines PackedItemLine(int c)
{
    return One(c >= 0 ? ItemText(BagRecord(Inv_GetPackedListItem(c))) : nullptr);
}

MenuHelpLines CandidateLine(int c)
{
    KeepActiveList keep;
    if (!g_MenuLayoutLocked) return PackedItemLine(c);
    const int slot = Inv_RestoreSelection(0);
    return One(slot >= 0 ? ItemText(Inv_LookupActiveListData(slot)) : nullptr);
}

MenuHelpLines SpellLine(int c)
{
    if (c < 0 || c >= Inv_GetPackedListCount()) return One(nullptr);
    return One(Text_LookupTableC(Inv_GetPackedListItem(c) + kSpellTextBase));
}

MenuHelpLines FoundOrPackedLine(int c)
{
    KeepActiveList keep;
    if (!g_MenuSelectionLocked) return PackedItemLine(c);
    return One(c >= 0 ? Text_LookupTableC(Menu_GetBattleCountEntry(c) - 1) : nullptr);
}

MenuHelpLines PickupBagLine(int c)
{
    // This screen's line makes the bag the active list.
    Inv_SelectBag();
    return One(c >= 0 ? ItemText(Inv_LookupActiveListData(c)) : nullptr);
}

MenuHelpLines CardPortLine(int)
{
    if (MemCard_PollTransferDelay()) return TwoMenuTexts(76, 77, false);
    return One(Text_LookupTable4(MemCard_IsPortPresent(0) || MemCard_IsPortPresent(1) ? 79 : 78));
}

template <int Port> MenuHelpLines CardSlotLine(int c)
{
    if (MemCard_GetDialogMode()) {
        if (g_MenuMemCardConfirmPending) return TwoMenuTexts(88, 89, true);
        return One(Text_LookupTable4(92));
    }
    const MemCardSlotEntry *slot = MemCard_GetSlot(Port, c);
    return One(Text_LookupTable4(slot && slot->clear_flag ? 87 : 91));
}

MenuHelpLines StorageCommandLine(int c)
{
    if (c < 0 || c >= 5) return One(nullptr);
    const int row = g_MenuEquipMode == 1 && c == 2 ? 4 : c;
    return Help(g_MenuContextHelpTextIds[row]);
}

MenuHelpLines SortOrderLine(int c)
{
    return HelpFromCell(c, g_MenuEquipMode == 2 ? 77 : 75);
}

template <int Base> MenuHelpLines FromCell(int c)
{
    return HelpFromCell(c, Base);
}
template <int Base> MenuHelpLines FromCellBySide(int c)
{
    return HelpFromCell(c, Base - 3 * g_InvItemUsableFlag);
}
template <int N> MenuHelpLines FixedHelp(int)
{
    return Help(N);
}

const HelpEntry kHelpTable[] = {
    {MENU_MAIN_WINDOW_ID, MainMenuLine},
    {MENU_BAG_ID, BagLine<MENU_BAG_ID>},
    {MENU_EQUIP_CURRENT_ID, EquippedLine},
    {MENU_EQUIP_MODS_ID, ShownModsLine},
    {MENU_EQUIP_CANDIDATES_ID, CandidateLine},
    {MENU_SPELL_LIST_ID, SpellLine},
    {11, RestoredModsLine},
    {12, FromCell<79>},
    {13, FoundOrPackedLine},
    {14, PickupBagLine},
    {16, FoundOrPackedLine},
    {17, [](int) { return One(Text_LookupTable4(39)); }},
    {27, FixedHelp<82>},
    {28, FixedHelp<82>},
    {29, FromCellBySide<86>},
    {32, [](int c) { return c <= 3 ? HelpFromCell(c, 49) : One(nullptr); }},
    {33, FromCell<58>},
    {35, FromCell<61>},
    {MENU_CARD_PORT_LIST_ID, CardPortLine},
    {MENU_CARD_SLOT_LIST_ID, CardSlotLine<0>},
    {MENU_CARD_SLOT_LIST_ID + 1, CardSlotLine<1>},
    {MENU_CARD_PROGRESS_ID, [](int) { return TwoMenuTexts(80, 81, true); }},
    {46, FromCell<63>},
    {48, FromCell<56>},
    {49, FromCell<66>},
    {50, StorageCommandLine},
    {MENU_STORAGE_BAG_ID, BagLine<MENU_STORAGE_BAG_ID>},
    {MENU_STORAGE_LIST_ID, BagLine<MENU_STORAGE_LIST_ID>},
    {56,
     [](int) {
         MenuHelpLines h = Help(68);
         h.bright = true;
         return h;
     }},
    {58, FromCell<53>},
    {59, SortOrderLine},
    {60, FromCellBySide<72>},
};
static_assert(sizeof kHelpTable / sizeof kHelpTable[0] == 32, "one rule per screen");

const HelpEntry *FindRule(int id)
{
    for (const HelpEntry &e : kHelpTable)
        if (e.id == id) return &e;
    return nullptr;
}

void DrawPlayTime(const MenuWidgetNode *window)
{
    Draw_StatePush();
    Draw_OffsetCursor(window->window.width - 39, 1);
    Draw_PrintTimeValue(g_GameTimers.timer[2].current / kTicksPerSecond, 1);
    Draw_OffsetCursor(-33, 0);
    Draw_AllocSprite(kClockSprite);
    Draw_StatePop();
}

} // namespace

void Menu_CreateContextHelpPanel(void)
{
    if (MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, MENU_HELP_PANEL_ID)) return;
    MenuWidgetNode *panel = MenuWidget_CreateSimpleNode(MENU_HELP_PANEL_ID, nullptr, nullptr, 0);
    if (panel) panel->draw = Menu_DrawContextHelpText;
}

void Menu_CloseContextHelpPanel(void)
{
    MenuWidget_NavScrollTo(MENU_HELP_PANEL_ID);
}

MenuHelpLines Menu_ChooseContextHelp(const MenuWidgetNode *focus)
{
    if (!focus) return {};
    const HelpEntry *e = FindRule(focus->id);
    if (!e) return {};
    const auto *list = static_cast<const MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, focus->id));
    return e->choose(list ? MenuWidget_GridCellIndex(list) : -1);
}

void Menu_DrawContextHelpText(MenuWidgetNode *window)
{
    DrawPlayTime(window);
    MenuHelpLines h = Menu_ChooseContextHelp(MenuWidget_GetCurrentNode());
    if (!h.has_rule) return;
    if (h.bright) Draw_SetTextDimmed(0);
    Draw_OffsetCursor(6, 5);
    if (h.second) {
        Draw_PrintRawText(h.line);
        Draw_OffsetCursor(0, 16);
        Draw_PrintRawText(h.second);
        return;
    }
    // A mod may put its own line in place of the chosen one, or give one
    // where the game has none (the rows it adds to the main menu).
    vq_hook_dispatch(VQ_HOOK_HELP_TEXT, &h.line);
    if (!h.line) return;
    if (h.colour) Draw_SetColor(h.colour);
    Draw_PrintRawText(h.line);
    Draw_SetColor(0x808080);
}
