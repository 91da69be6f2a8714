// The weapon and armor change screen (main-menu rows 2 and 3) and the item
// confirm dialog its battle question uses.
#include "game/gameplay/menus/menu_equip.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_move.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_picker.h"
#include "game/gameplay/menus/menu_screens.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/menu_workshop.h"
#include "game/gameplay/menus/notifications.h"
#include "game/render/draw2d.h"
#include "game/render/text_encoding.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <algorithm>
#include <cstring>

namespace
{

// Shows the equipped weapon or armor, its mod slots and the bag items that can replace it, and
// carries out the change. Three windows share the work, and a cursor column of -1 marks a list
// that does not hold the cursor. Selection 0 carries the equipped slot and selection 1 the
// candidate from one draw callback to another. A confirmed candidate reaches Menu_OnEquipConfirm
// directly, or through the dialog in battle. g_InvItemUsableFlag picks the side, and
// g_MenuLayoutLocked hands much of the screen to the tool workshop.
constexpr uint32_t kWeaponKinds = 510; // kinds 1 to 8
constexpr uint32_t kArmorKinds = 512;  // kind 9
constexpr int kArmorKind = 9;
constexpr uint8_t kTextEnd = 0xFF;
constexpr uint32_t kGrey = 0x808080;
constexpr int kLabelX = 4, kLabelY = 28, kRowStep = 14, kTotalsX = 30;
// Cursor-memory slots of the armor side, so both sides keep their cursors.
constexpr int kArmorModsMemory = 20, kArmorCurrentMemory = 18, kArmorCandidatesMemory = 19;
// Bits 0 and 1 of the game state's day flags: the new weapon still loads.
constexpr uint8_t kWeaponLoading = 0x3;

// Kind mask, equipped slot, label sprites and cursor memory all follow this flag, so it has to
// stay the same while the windows are open.
bool WeaponSide()
{
    return g_InvItemUsableFlag != 0;
}

MenuWidgetNode *Find(int kind, int id)
{
    return static_cast<MenuWidgetNode *>(MenuWidget_FindByModeAndSelectedBase(kind, id));
}

MenuWidgetNode *Window(int id)
{
    return Find(MENU_WIDGET_WINDOW, id);
}

MenuWidgetNode *List(int id)
{
    return Find(MENU_WIDGET_LIST, id);
}

/// The equipped slot of the screen's side (-1 none); in the tool workshop
/// the source item (selection 0) takes its place.
int EquippedSlot()
{
    if (g_MenuLayoutLocked) return Inv_RestoreSelection(0);
    return WeaponSide() ? Inv_GetWeaponSlot() : Inv_GetArmorSlot();
}

/// The data of a bag slot; a negative slot (nothing equipped) is never read.
const uint8_t *SlotData(int slot)
{
    if (slot < 0) return nullptr;
    // Leaves the bag selected, whichever list was active before.
    Inv_SelectBag();
    return Inv_LookupActiveListData(slot);
}

void FillCandidates()
{
    if (g_MenuLayoutLocked) {
        // The tool workshop's targets: the source's group, with mod slots.
        const int source = Inv_RestoreSelection(0);
        const uint8_t *data = SlotData(source);
        // The source is excluded so that it cannot be its own target. If it has no data, the group
        // of kind 0 is used.
        Inv_BuildFilteredPackedListExcluding(Menu_ToolGroupMask(data ? data[ITEM_KIND] : 0),
                                             source);
        return;
    }
    Inv_SelectBag();
    Inv_BuildFilteredPackedList(WeaponSide() ? kWeaponKinds : kArmorKinds);
}

bool Focused(const MenuWidgetNode *node)
{
    // Without the null test a missing list would count as focused whenever no node is current.
    return node && node == MenuWidget_GetCurrentNode();
}

/// Focus to list `list` at (column, row).
void FocusAt(MenuWidgetNode *list, int column, int row)
{
    if (!list) return;
    list->list.cursor_column = column;
    list->list.cursor_row = row;
    MenuWidget_SetCurrentNode(list);
}

void DrawStatLabels(int y)
{
    // Sprites 124 to 126 label the weapon stats and 127 to 129 the armor stats.
    const int first = WeaponSide() ? 124 : 127;
    for (int i = 0; i < 3; ++i) {
        Draw_StatePush();
        Draw_OffsetCursor(kLabelX, y + kRowStep * i);
        Draw_AllocSprite(first + i);
        Draw_StatePop();
    }
}

void DestroyScreen()
{
    MenuWidget_NavScrollTo(MENU_EQUIP_CANDIDATES_ID);
    MenuWidget_NavScrollTo(MENU_EQUIP_CURRENT_ID);
    MenuWidget_NavScrollTo(MENU_EQUIP_MODS_ID);
}

void OpenCandidateMods(MenuWidgetNode *candidates)
{
    // A second confirm on the equipped item must not stack another window.
    if (Window(MENU_EQUIP_CANDIDATE_MODS_ID)) return;
    MenuWidgetNode *window =
        MenuWidget_CreateSimpleNode(MENU_EQUIP_CANDIDATE_MODS_ID, candidates, nullptr, 0);
    if (!window) return;
    if (MenuWidgetNode *list = MenuWidget_CreateNode(MENU_EQUIP_CANDIDATE_MODS_ID, window, window))
        list->draw = Menu_SetupSkillSubmenu;
}

/// Draws the mod-slot rows of the item in bag slot `slot`.
void DrawModList(MenuWidgetNode *list, int slot)
{
    // Row callbacks receive only the list and the row, so the item reaches Menu_DrawActionCodeItem
    // through this global. It has to be set before the list is drawn.
    g_MenuActionItemData = SlotData(slot);
    const int count = g_MenuActionItemData ? g_MenuActionItemData[ITEM_TAIL_COUNT] : 0;
    // The row count follows the item shown; an empty slot gives 0 rows.
    if (list->list.total_rows != count) Draw_SetPrimCallback(list, count);
    MenuWidget_DrawList(list, Menu_DrawActionCodeItem);
}

} // namespace

const uint8_t *g_MenuActionItemData;

// --- The item confirm dialog ---

MenuWidgetNode *Menu_OpenItemConfirmDialog(MenuWidgetNode *parent, const uint8_t *first,
                                           const uint8_t *second, int options_width,
                                           MenuConfirmFn routine)
{
    uint8_t *label = g_MenuItemLabelBuffer;
    // Both texts are appended behind the end mark, so the buffer has to start out empty or the
    // previous question would stay in front.
    label[0] = kTextEnd;
    Menu_AppendLineText(label, first);
    Menu_AppendLineText(label, second);
    // The dialog state is shared with other menus, so the extra text, the option base and the
    // routine are all set again for each question.
    g_MenuItemPrimListHandles = 0;
    g_MenuActionTextBase = 5;
    g_MenuConfirmCallback = routine;
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_ITEM_CONFIRM_ID, parent, nullptr, 1);
    if (!window) return nullptr;
    window->step = Menu_ConfirmDialogHandler;
    window->draw = Menu_DrawItemLabel;
    MenuWidgetNode *list = MenuWidget_CreateNode(MENU_ITEM_CONFIRM_ID, window, window);
    if (list) list->draw = Menu_DrawActionOptionList;
    Menu_FitItemConfirmDialog(window, options_width);
    // Without a list the window itself takes the focus, and its handler can still be left with
    // cancel.
    MenuWidget_SetCurrentNode(list ? list : window);
    return window;
}

void Menu_FitItemConfirmDialog(MenuWidgetNode *window, int options_width)
{
    if (!window) return;
    const uint8_t *label = g_MenuItemLabelBuffer;
    // A text 90 wide counts as 120 and gives a box of 140 at x 80; one of 200 gives 220 at x 40.
    // Options 128 wide then start at 6 in the smaller box.
    const int w = std::max(120, label[0] == kTextEnd ? 0 : Draw_MeasureTextWidth(label)) + 20;
    window->window.width = w;
    window->window.height = 50;
    window->x = (300 - w) / 2;
    MenuWidgetNode *list = MenuWidget_GetChild(window, 0);
    if (list && list->kind == MENU_WIDGET_LIST) {
        list->x = (w - options_width) / 2;
        list->y = window->window.height - 20;
    }
}

// --- Building ---

void Menu_CreateInventoryListView(MenuWidgetNode *parent)
{
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_EQUIP_MODS_ID, parent, nullptr, 0);
    if (!window) return;
    window->window.bright = 1;
    window->step = Menu_InventoryPageInputHandler;
    MenuWidgetNode *list = MenuWidget_CreateNode(MENU_EQUIP_MODS_ID, window, window);
    if (!list) return;
    list->draw = Menu_DrawUsableItemActionList;
    list->list.flags |= MENU_LIST_NEVER_PRESSED;
    // The weapon side keeps the memory slot the list was created with.
    if (!WeaponSide()) MenuWidget_SetColumnLayout(list, kArmorModsMemory);
    // A column of 0 or more means that the cursor was remembered in this list, so the focus
    // returns to it.
    if (list->list.cursor_column >= 0) MenuWidget_SetCurrentNode(list);
}

void Menu_CreateEquipItemSelectionView(MenuWidgetNode *parent)
{
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_EQUIP_CURRENT_ID, parent, nullptr, 0);
    if (!window) return;
    window->window.bright = 1;
    window->step = Menu_StepSkillScreen;
    window->draw = Menu_StepEquipSlotSelect;
    MenuWidgetNode *list = MenuWidget_CreateNode(MENU_EQUIP_CURRENT_ID, window, window);
    if (!list) return;
    list->draw = [](MenuWidgetNode *l) { MenuWidget_DrawList(l, Menu_SoundTestSelect); };
    if (!WeaponSide()) MenuWidget_SetColumnLayout(list, kArmorCurrentMemory);
    if (list->list.cursor_column >= 0) MenuWidget_SetCurrentNode(list);
    // A second list in the same window; Menu_StepSkillScreen switches its cursor off when the
    // focus goes down to the mod slots.
    if (MenuWidgetNode *empty = MenuWidget_CreateNode(MENU_EQUIP_NEIGHBOUR_ID, window, window)) {
        empty->draw = Menu_DrawItemListInvPanel;
        empty->list.memory_slot = -1;
    }
}

// Fills the packed list first, since both the row count and the choice of opening at all depend on
// it. An empty list still opens in equip mode.
void Menu_StepSkillList(MenuWidgetNode *list5, int focus)
{
    FillCandidates();
    const int count = Inv_GetPackedListCount();
    if (count == 0 && !g_MenuEquipMode) {
        // The screen works without a candidate list.
        Menu_PlayErrorSound();
        return;
    }
    MenuWidgetNode *window =
        MenuWidget_CreateSimpleNode(MENU_EQUIP_CANDIDATES_ID, list5, nullptr, 0);
    if (!window) return;
    window->step = Menu_StepEquipConfirm;
    MenuWidgetNode *list = MenuWidget_CreateNode(MENU_EQUIP_CANDIDATES_ID, window, window);
    if (!list) return;
    list->draw = Menu_DrawEquipSelectionList;
    if (!WeaponSide()) MenuWidget_SetColumnLayout(list, kArmorCandidatesMemory);
    // The remembered column is dropped so that the list opens without a cursor, but the row is
    // kept, at least 0, because a later confirm puts the cursor there.
    list->list.cursor_column = -1;
    list->list.cursor_row = std::max(list->list.cursor_row, 0);
    Draw_SetPrimCallback(list, count);
    if (g_MenuEquipMode) MenuWidget_OffsetPosition(list, 0, 20);
    if (focus) MenuWidget_SetCurrentNode(list);
    if (g_MenuLayoutLocked && !g_MenuEquipMode) OpenCandidateMods(list);
    Menu_PlayConfirmSound();
}

// --- Input ---

int Menu_StepSkillScreen(MenuWidgetNode *, uint32_t events)
{
    MenuWidgetNode *current = List(MENU_EQUIP_CURRENT_ID);
    MenuWidgetNode *mods_window = Window(MENU_EQUIP_MODS_ID);
    MenuWidgetNode *candidates = List(MENU_EQUIP_CANDIDATES_ID);
    // While the workshop's target window is open, everything except down goes to the workshop;
    // down still moves to the mod slots here.
    if (g_MenuLayoutLocked && Window(MENU_TOOL_TARGET_ID) && !(events & MENU_EVENT_DOWN))
        return Menu_ToolModViewInput(events);
    if (events & MENU_EVENT_DOWN) {
        // Menu_SoundTestSelect hides the mod window when nothing is equipped, and the focus must
        // not enter a hidden list.
        if (!mods_window || mods_window->window.hidden) return 0;
        if (current) current->list.cursor_column = -1;
        if (MenuWidgetNode *empty = List(MENU_EQUIP_NEIGHBOUR_ID)) empty->list.cursor_column = -1;
        FocusAt(List(MENU_EQUIP_MODS_ID), 0, 0);
        Menu_PlayMoveSound();
        return 1;
    }
    if (events & MENU_EVENT_CONFIRM) {
        // The same battle test dims the equipped row, so a dimmed row answers with the error
        // sound.
        if (!candidates || !Battle_IsInputAllowedWrapped()) {
            Menu_PlayErrorSound();
            return 1;
        }
        OpenCandidateMods(candidates);
        FocusAt(candidates, 0, candidates->list.cursor_row);
        Menu_PlayConfirmSound();
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        // Noted before DestroyScreen, after which the pointer no longer names a live window.
        // Without a mod window the screen closes with neither the main view rebuilt nor a cancel
        // sound.
        const bool had_mods = mods_window != nullptr;
        DestroyScreen();
        if (!had_mods) return 1;
        Menu_CreateBonusPointAllocationView();
        Menu_PlayCancelSound();
        return 1;
    }
    return 0;
}

int Menu_InventoryPageInputHandler(MenuWidgetNode *, uint32_t events)
{
    if (g_MenuLayoutLocked && Window(MENU_TOOL_TARGET_ID) && !(events & MENU_EVENT_UP))
        return Menu_ToolModViewInput(events);
    if (events & MENU_EVENT_UP) {
        MenuWidgetNode *current = List(MENU_EQUIP_CURRENT_ID);
        // Enters the equipped list at its last row: 3 rows give row 2, and the lower bound turns 0
        // rows into row 0.
        if (current) FocusAt(current, 0, std::max(current->list.total_rows - 1, 0));
        if (MenuWidgetNode *mods = List(MENU_EQUIP_MODS_ID)) mods->list.cursor_column = -1;
        Menu_PlayMoveSound();
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        DestroyScreen();
        Menu_CreateBonusPointAllocationView();
        Menu_PlayCancelSound();
        return 1;
    }
    return 0;
}

int Menu_StepEquipConfirm(MenuWidgetNode *window, uint32_t events)
{
    if (g_MenuLayoutLocked) return Menu_ToolTargetInput(window, events);
    MenuWidgetNode *list = List(MENU_EQUIP_CANDIDATES_ID);
    if (events & MENU_EVENT_CONFIRM) {
        // The 0 is only a placeholder: the test below refuses a missing list before the slot is
        // used.
        const int slot = list ? Inv_GetPackedListItem(list->list.cursor_row) : 0;
        Inv_SelectBag();
        if (!list || Inv_IsEzuInventorySlotReserved(slot)) {
            Menu_PlayErrorSound();
            return 1;
        }
        // In battle the player is asked first, with the item's display text after text 113;
        // elsewhere the change is applied at once as if yes had been answered.
        if (Menu_GetBattleEquipMode())
            Menu_OpenItemConfirmDialog(list, Text_LookupTable4(113),
                                       Inv_LookupActiveListDisplayData(slot), 128,
                                       Menu_OnEquipConfirm);
        else
            Menu_OnEquipConfirm(window, 1);
        Menu_PlayConfirmSound();
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        MenuWidget_NavScrollTo(MENU_EQUIP_CANDIDATE_MODS_ID);
        // The row stays as it is, so the next confirm on the equipped item returns to the same
        // candidate.
        if (list) list->list.cursor_column = -1;
        MenuWidget_SetCurrentNode(List(MENU_EQUIP_CURRENT_ID));
        Menu_PlayCancelSound();
        return 1;
    }
    // Up is consumed so that it cannot leave the candidate list; other events are passed on.
    return (events & MENU_EVENT_UP) ? 1 : 0;
}

// --- Equipping ---

void Menu_OnEquipConfirm(MenuWidgetNode *, int yes)
{
    if (!yes) return;
    MenuWidgetNode *candidates = List(MENU_EQUIP_CANDIDATES_ID);
    const int row = candidates ? candidates->list.cursor_row : 0;
    const bool weapon = WeaponSide();
    // The weapon change has no failure path here, while the armor call can refuse. A refusal
    // returns before any focus changes and leaves the candidates open.
    if (weapon) {
        Menu_OpenItemUsePanelAtIndex(row);
    } else if (!Inv_GetSlotItemData(row)) {
        // The bag's items would not fit the new armor's bag slots.
        Menu_CreateNotificationDialog(29, 0);
        return;
    }
    // In battle the change ended the menu and every widget is gone.
    if (!MenuWidget_HasActiveNodes()) return;
    // The pointer was looked up before the change, so it may be used only after the test that the
    // widgets still exist.
    if (candidates) candidates->list.cursor_column = -1;
    MenuWidgetNode *current = List(MENU_EQUIP_CURRENT_ID);
    MenuWidgetNode *mods = List(MENU_EQUIP_MODS_ID);
    // The focus returns to whichever upper list still has its cursor, with the mod slots as the
    // fallback.
    MenuWidget_SetCurrentNode(current && current->list.cursor_column >= 0 ? current : mods);
    MenuWidget_NavScrollTo(MENU_EQUIP_CANDIDATE_MODS_ID);
    FillCandidates();
    // The new item may have fewer mod slots than the old one, so a cursor there goes back to the
    // first row.
    if (mods && Focused(mods)) MenuWidget_ClampCursor(mods, 0, 0);
    if (weapon) {
        // No input reaches the menu while the new weapon loads.
        MenuInput_SetPollingPaused(1);
        // Menu_DeferredExec lifts the pause only while this flag is set; without it the polling
        // would stay paused.
        g_MenuInputPausePending = 1;
    }
}

void Menu_OpenItemUsePanelAtIndex(int row)
{
    Inv_SelectBag();
    const int slot = Inv_GetPackedListItem(row);
    BattleCmdEntry *undo = BattleCmd_AllocSlot();
    std::memset(undo, 0, sizeof *undo);
    undo->kind = BATTLE_CMD_WEAPON;
    // The old weapon's record has to be noted before the slot changes, or the entry would hold the
    // new one. It is null when no weapon was equipped.
    undo->records[0] = const_cast<uint8_t *>(SlotData(Inv_GetWeaponSlot()));
    Inv_SetWeaponSlot(slot);
    Inv_SetActiveList(MENU_RESULT_WEAPON, nullptr);
}

void Menu_DeferredExec(int, int)
{
    // Both loading bits must be clear: flags of 2 still keep the pause. Once the pause is lifted,
    // the pending flag turns further calls into no-ops.
    if (!g_MenuInputPausePending || (g_GameState.story_day_flags & kWeaponLoading)) return;
    MenuInput_SetPollingPaused(0);
    g_MenuInputPausePending = 0;
}

// --- Drawing ---

int Menu_EquipStatTotal(const uint8_t *item, int i)
{
    // A missing item counts as 0 in each stat, which lets the comparison work with nothing
    // equipped.
    return item ? std::min(Inv_ItemStat(item, i), int(MENU_EQUIP_STAT_MAX)) : 0;
}

void Menu_StepEquipSlotSelect(MenuWidgetNode *)
{
    const int equipped = EquippedSlot();
    // Drawing also publishes the equipped slot, which Menu_DrawUsableItemActionList reads back as
    // selection 0 for the mod rows.
    Inv_RememberSelection(0, equipped);
    Menu_DrawEquipStatsDelta(equipped);
    // With the focus on the candidates, the comparison takes the place of the base and bonus
    // columns.
    if (Focused(List(MENU_EQUIP_CANDIDATES_ID))) {
        Menu_StepItemGridScroll(equipped, Inv_RestoreSelection(1));
        return;
    }
    Menu_DrawEquipRecordColumns(SlotData(equipped));
}

void Menu_DrawEquipRecordColumns(const uint8_t *item)
{
    if (!item) return;
    // 4 + 30 + 42 puts the base column at x 76, to the right of the totals at 34.
    const int x = kLabelX + kTotalsX + 42;
    for (int i = 2; i >= 0; --i) {
        Draw_StatePush();
        Draw_OffsetCursor(x, kLabelY + kRowStep * i);
        Draw_PrintNumberWidth4(item[ITEM_BASE_STATS + i]);
        Draw_OffsetCursor(30, 0);
        // The bonus is stored low byte first and signed: bytes 254 and 255 make 65534, which the
        // cast turns into -2.
        Draw_PrintSignedNumberWidth4(
            int16_t(item[ITEM_BONUS_STATS + 2 * i] | item[ITEM_BONUS_STATS + 2 * i + 1] << 8));
        Draw_StatePop();
    }
    Draw_StatePush();
    // The headings stand one row step above the first stat, at y 14.
    Draw_OffsetCursor(x, kLabelY - kRowStep);
    Draw_AllocSprite(135);
    Draw_OffsetCursor(30, 0);
    Draw_AllocSprite(136);
    Draw_StatePop();
}

void Menu_DrawEquipStatsDelta(int slot)
{
    const uint8_t *item = SlotData(slot);
    if (!item) return;
    // In the workshop the equipped slot means the source item, so while a target is being chosen
    // its totals are left out and only the labels stay.
    if (g_MenuLayoutLocked && Focused(List(MENU_EQUIP_CANDIDATES_ID))) {
        DrawStatLabels(kLabelY);
        return;
    }
    Menu_DrawEquipRecordStats(item);
}

void Menu_DrawEquipRecordStats(const uint8_t *item)
{
    if (!item) return;
    DrawStatLabels(kLabelY);
    for (int i = 0; i < 3; ++i) {
        Draw_StatePush();
        Draw_OffsetCursor(kLabelX + kTotalsX, kLabelY + kRowStep * i);
        Draw_PrintNumberWidth4(Menu_EquipStatTotal(item, i));
        Draw_StatePop();
    }
}

void Menu_StepItemGridScroll(int current, int candidate)
{
    const uint8_t *next = SlotData(candidate);
    if (!next) return;
    const uint8_t *now = SlotData(current);
    // With nothing equipped, Menu_DrawEquipStatsDelta has returned without drawing labels, so they
    // are drawn here, at a height of 23 instead of 28.
    const int y = now ? kLabelY : 23;
    if (!now) DrawStatLabels(y);
    for (int i = 0; i < 3; ++i) {
        const int total = Menu_EquipStatTotal(next, i);
        Draw_StatePush();
        Draw_OffsetCursor(kLabelX + kTotalsX, y + kRowStep * i);
        // The candidate's total moves right behind a sprite so that the equipped total stays
        // visible; without one it takes that column itself.
        if (now) {
            Draw_OffsetCursor(30, 0);
            Draw_AllocSprite(34);
            Draw_OffsetCursor(12, 0);
        }
        // Nothing equipped compares the candidate against 0.
        Draw_SetStatCompareColor(Menu_EquipStatTotal(now, i), total);
        Draw_PrintNumberWidth4(total);
        // Takes back the comparison colour so that it does not tint what is drawn next.
        Draw_SetColor(kGrey);
        Draw_StatePop();
    }
}

void Menu_SoundTestSelect(MenuWidgetNode *list, int row)
{
    if (row != 0) return;
    if (!Battle_IsInputAllowedWrapped()) Draw_SetTextDimmed(1);
    const int slot = EquippedSlot();
    MenuWidgetNode *mods_window = Window(MENU_EQUIP_MODS_ID);
    if (SlotData(slot)) {
        // Set again at each draw, so the mod window reappears as soon as an item is equipped.
        if (mods_window) mods_window->window.hidden = 0;
        Menu_DrawActiveListSlot(slot);
        return;
    }
    // Nothing equipped: no mod slots to show.
    if (mods_window) mods_window->window.hidden = 1;
    MenuWidgetNode *mods = List(MENU_EQUIP_MODS_ID);
    // A cursor left in the hidden mod list could not be seen, so it moves back to this list.
    if (mods && mods->list.cursor_column >= 0) {
        mods->list.cursor_column = -1;
        FocusAt(list, 0, list->list.cursor_row);
    }
    Draw_PrintTextById(57);
}

void Menu_DrawItemModList(MenuWidgetNode *list, int slot)
{
    DrawModList(list, slot);
}

void Menu_DrawUsableItemActionList(MenuWidgetNode *list)
{
    DrawModList(list, Inv_RestoreSelection(0));
}

void Menu_SetupSkillSubmenu(MenuWidgetNode *list)
{
    MenuWidgetNode *candidates = List(MENU_EQUIP_CANDIDATES_ID);
    // Selection 1 follows the cursor only while the candidate list has one; otherwise the last
    // candidate stays. Menu_StepEquipSlotSelect reads the same selection for its comparison.
    if (Window(MENU_EQUIP_CANDIDATES_ID) && candidates && candidates->list.cursor_column >= 0) {
        Inv_SelectBag();
        Inv_RememberSelection(1, Inv_GetPackedListItem(candidates->list.cursor_row));
    }
    DrawModList(list, Inv_RestoreSelection(1));
}

void Menu_DrawActionCodeItem(MenuWidgetNode *, int row)
{
    Menu_DrawItemModIcon(g_MenuActionItemData, row);
}

void Menu_DrawItemModIcon(const uint8_t *item, int row)
{
    const int count = item ? item[ITEM_TAIL_COUNT] : 0;
    // Rows past the item's own slots get sprite 70, while a slot that exists but holds code 0
    // draws nothing.
    if (row >= count) {
        Draw_AllocSprite(70);
        return;
    }
    // Only the low 5 bits are the code, and the row limit keeps the read within 11 bytes. A byte
    // of 99 gives 3, which draws sprite 37 on a weapon and 57 on an armor.
    const int code = row >= 0 && row < 11 ? item[ITEM_TAIL_DATA + row] & 31 : 0;
    if (code == 0) return;
    const bool armor = item[ITEM_KIND] == kArmorKind;
    struct {
        int32_t code, armor;
    } payload = {code, armor ? 1 : 0};
    // A hook that returns non-zero replaces the icon, so the default sprite is left out.
    if (vq_hook_dispatch(VQ_HOOK_ACTION_CODE_ITEM, &payload) == 0)
        Draw_AllocSprite(code + (armor ? 54 : 34));
}

void Menu_DrawEquipSelectionList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_HandleInput);
}

void Menu_HandleInput(MenuWidgetNode *, int row)
{
    if (row < 0 || row >= Inv_GetPackedListCount()) return;
    Inv_SelectBag();
    const int slot = Inv_GetPackedListItem(row);
    // The workshop dims by its own rule, and only while the picker window is open; the normal
    // screen dims reserved items, the ones Menu_StepEquipConfirm refuses.
    const bool dimmed = g_MenuLayoutLocked ? Window(MENU_PICKER_ID) && Menu_ToolSourceDimmed(slot)
                                           : Inv_IsEzuInventorySlotReserved(slot);
    // The dimming test may have changed the active list, and the row below is drawn from the bag.
    Inv_SelectBag();
    if (dimmed) {
        Draw_SetTextDimmed(1);
        Draw_DropShadow();
    }
    Menu_DrawActiveListSlot(slot);
}

void Menu_DrawItemListInvPanel(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, nullptr);
}
