// The tool workshop's stages 2 and 3: the target choice on the change
// screen's widgets, the mod view of both items, the tool choice, the
// question and the commit, and the tool counts panel.
#include "game/gameplay/menus/menu_workshop.h"

#include "game/gameplay/inventory/equipment_mods.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_found.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_picker.h"
#include "game/gameplay/menus/menu_rows.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/notifications.h"
#include "game/render/draw2d.h"

#include <algorithm>

// Drives the workshop from the chosen source item to the finished mod move. Menu_PickToolSource
// stores the source in selection memory 0 and opens the candidates; Menu_ToolTargetInput stores
// the target in memory 1 and has Menu_ConfigureScreen build the view of both items. A confirm
// there runs Menu_OpenItemList, which records list and slot in these globals and leads to a
// notice, the tool choice or the question, whose yes runs Commit. Item lookups read the active
// list, so the bag or a remembered selection must be made active before each one.
int32_t g_MenuSelectedItemIndex, g_MenuSelectedItemList, g_MenuSelectedItemSlot;
// Written by Menu_OpenItemList when the check gives EQUIP_CHECK_ARMOR_NEEDS, and read once a tool
// is picked in Menu_InventoryItemHandler.
int32_t D_8009CFBC;
// Sprite of the notice header; Menu_CreateItemList sets it before it opens the window.
int32_t g_MenuItemListHeaderGlyph;

namespace
{

// A tool count at or above kUnlimited is never spent by Commit, and three-digit drawing caps at
// it.
constexpr int kTools = 4, kUnlimited = EQUIP_TOOL_UNLIMITED, kArmorKind = 9;
constexpr int kPickerFilter = 830;
constexpr int kNoRoomText = 7, kHasModText = 99;
constexpr int kWholeItemText = 102, kTypeAText = 100, kTypeBText = 101, kLostText = 103,
              kAskText = 104, kChoiceText = 105, kTypeANameText = 106, kTypeBNameText = 107;
// Stage 3 windows, closed together when it ends.
constexpr int kStage3Windows[] = {MENU_TOOL_CHOICE_ID, MENU_TOOL_TARGET_MODS_ID,
                                  MENU_TOOL_TARGET_ID, MENU_EQUIP_CURRENT_ID,
                                  MENU_EQUIP_MODS_ID,  MENU_EQUIP_CANDIDATES_ID};

// g_StatBaseTable holds the counts of the four tools, indexed by tool.
bool AllCountsZero(void)
{
    return std::all_of(g_StatBaseTable, g_StatBaseTable + kTools, [](int32_t n) { return n == 0; });
}

/// The data of the item in selection memory m (its list made active).
uint8_t *Selected(int m)
{
    // Restoring also selects the list the slot belongs to, so it has to come before the lookup.
    const int slot = Inv_RestoreSelection(m);
    return slot >= 0 ? Inv_LookupActiveListData(slot) : nullptr;
}

bool Locked(const uint8_t *data)
{
    // Missing data counts as locked, which lets callers refuse an empty row and a locked item with
    // one test.
    return !data || (data[ITEM_FLAGS] & ITEM_FLAG_LOCKED);
}

void Focus(MenuWidgetNode *list, int column, int row)
{
    // The list that had the focus keeps its cursor, so callers hide that one themselves.
    if (!list) return;
    list->list.cursor_column = column;
    list->list.cursor_row = row;
    MenuWidget_SetCurrentNode(list);
}

void HideCursor(int id)
{
    if (MenuWidgetNode *list = MenuWidget_FindList(id)) list->list.cursor_column = -1;
}

void CloseStage3(void)
{
    for (int id : kStage3Windows)
        MenuWidget_NavScrollTo(id);
}

/// A bag-slot mod: codes 8 to 10 give the bag extra slots on armor.
bool BagSlotMod(uint8_t mod)
{
    // The low five bits are the mod's code and the upper three are ignored here: 0xA9 gives 9, a
    // bag-slot mod.
    const int code = mod & 31;
    return code >= 8 && code <= 10;
}

void DrawCount(int count, bool three)
{
    // Only the wide form caps the number, so callers ask for it whenever a count passes 99.
    if (three)
        Draw_PrintNumberWidth3(std::min(count, kUnlimited));
    else
        Draw_PrintNumberWidth2(count);
}

void OpenQuestion(void)
{
    MenuWidgetNode *window =
        MenuWidget_CreateSimpleNode(MENU_TOOL_QUESTION_ID, MenuWidget_GetCurrentNode(), nullptr, 1);
    // Without a window nothing is asked, and Commit, which runs only from the question, is not
    // reached.
    if (!window) return;
    window->step = Menu_StepSkillSelect;
    window->draw = Menu_DrawItemActionSubmenu;
    MenuWidgetNode *list = MenuWidget_CreateNode(MENU_TOOL_QUESTION_ID, window, window);
    if (g_MenuSelectedItemIndex & EQUIP_TOOL_KEEPS_SOURCE) {
        // Type B destroys nothing: no line naming the lost item.
        window->window.height -= 28;
        // The 28 equals the two steps of 14 that Menu_DrawItemActionSubmenu takes for type A only,
        // so the options stay right below the text.
        if (list) list->y -= 28;
    }
    g_MenuActionTextBase = 5;
    if (list) {
        list->draw = Menu_DrawActionOptionList;
        // The cursor starts on cell 0, which Menu_StepSkillSelect reads as yes.
        Focus(list, 0, 0);
    }
}

/// The tool index when only one kind can be chosen: the first non-zero
/// count, 0 when all are 0.
int OnlyTool(void)
{
    for (int i = 0; i < kTools; ++i)
        if (g_StatBaseTable[i] != 0) return i;
    return 0;
}

/// The move itself, after the question's yes.
void Commit(void)
{
    const int list = g_MenuSelectedItemList, pos = g_MenuSelectedItemSlot;
    const int tool = g_MenuSelectedItemIndex;
    // Both slots are read before the transfer and the closing of the windows, as they are needed
    // after both.
    const int slots[2] = {Inv_RestoreSelection(0), Inv_RestoreSelection(1)};
    // The item on the other side of the move: with list 0 chosen it is the target's slot, with
    // list 1 the source's. The picker is reopened with it.
    const int other = slots[1 - list];
    int32_t &count = g_StatBaseTable[tool];
    // A refused move keeps its tool.
    if (Inv_TransferItemBetweenLists(list, pos, tool, count) && count < kUnlimited && count > 0)
        --count;
    CloseStage3();
    MenuWidget_SetCurrentNode(Menu_GetCommandsList());
    Menu_StepInventoryRoot(kPickerFilter, MENU_PICK_NONE, other);
    Inv_SelectBag();
    for (int slot : slots) {
        // Either item may sit in the weapon or armor slot; if so, that slot is set again now that
        // the mods may have changed.
        if (slot < 0) continue;
        if (slot == Inv_GetWeaponSlot())
            Inv_SetActiveList(MENU_RESULT_WEAPON, nullptr);
        else if (slot == Inv_GetArmorSlot())
            Inv_SetActiveList(MENU_RESULT_ARMOR, nullptr);
    }
}

} // namespace

uint32_t Menu_ToolGroupMask(int kind)
{
    // 62 has bits 1 to 5 set, so kinds 1 to 5 form one group and may trade with each other. Any
    // other kind stands alone: 9 gives 512. The range test also keeps the shift below 32 bits, and
    // a kind outside it gets an empty mask.
    if (kind >= 1 && kind <= 5) return 62;
    return kind >= 0 && kind < 32 ? 1u << kind : 0;
}

int Menu_ToolSourceDimmed(int slot)
{
    // With no tools at all every source is dimmed. These are the same tests as in
    // Menu_PickToolSource, so a row drawn dim is also refused there; keep the two in step.
    if (AllCountsZero()) return 1;
    Inv_SelectBag();
    const uint8_t *data = Inv_LookupActiveListData(slot);
    if (Locked(data)) return 1;
    const int dimmed = !Inv_SetupSlotDisplay(Menu_ToolGroupMask(data[ITEM_KIND]));
    // The bag is made active again after the group test, as Menu_PickToolSource does too.
    Inv_SelectBag();
    return dimmed;
}

void Menu_OpenToolCounts(void)
{
    // A second call leaves the open panel alone.
    if (MenuWidget_FindWindow(MENU_TOOL_COUNTS_ID)) return;
    if (MenuWidgetNode *w = MenuWidget_CreateSimpleNode(MENU_TOOL_COUNTS_ID, nullptr, nullptr, 0))
        w->draw = Menu_DrawItemDetailPanel;
}

void Menu_PickToolSource(MenuWidgetNode *picker_list)
{
    const int row = MenuWidget_GridCellIndex(picker_list);
    Inv_SelectBag();
    // The cell index is a place in the packed list, not a bag slot. A cell past the end gives -1
    // and ends in the error sound below.
    const int slot = row >= 0 && row < Inv_GetPackedListCount() ? Inv_GetPackedListItem(row) : -1;
    const uint8_t *data = slot >= 0 ? Inv_LookupActiveListData(slot) : nullptr;
    // All refusals come before the selection is remembered or a window closed, so an error leaves
    // the picker as it was.
    if (!data || AllCountsZero() || Locked(data)) {
        Menu_PlayErrorSound();
        return;
    }
    const int kind = data[ITEM_KIND];
    const bool enough = Inv_SetupSlotDisplay(Menu_ToolGroupMask(kind));
    Inv_SelectBag();
    if (!enough) {
        Menu_PlayErrorSound();
        return;
    }
    // Memory 0 is the source for the rest of the flow: list number 0 in Selected and in Commit.
    Inv_RememberSelection(0, slot);
    Menu_CloseItemList(0, 0);
    if (MenuWidgetNode *source = MenuWidget_FindWindow(MENU_PICKER_SOURCE_ID))
        MenuWidget_OffsetPosition(source, 152, 0);
    // Nonzero for anything but armor; the question picks its mod sprite row by it.
    g_InvItemUsableFlag = kind != kArmorKind;
    MenuWidgetNode *home = Menu_GetCommandsList();
    Menu_CreateInventoryListView(home);
    Menu_CreateEquipItemSelectionView(home);
    Menu_StepSkillList(MenuWidget_FindList(MENU_EQUIP_CURRENT_ID), 1);
    // Whether a target exists is read from the candidates list: if the views above made none,
    // there is nothing to choose.
    if (!MenuWidget_FindList(MENU_EQUIP_CANDIDATES_ID)) {
        // No target: the screen goes back to the picker.
        for (int id : {MENU_EQUIP_CURRENT_ID, MENU_EQUIP_MODS_ID})
            MenuWidget_NavScrollTo(id);
        MenuWidget_SetCurrentNode(home);
        Menu_StepInventoryRoot(kPickerFilter, MENU_PICK_NONE, slot);
        return;
    }
    if (MenuWidgetNode *counts = MenuWidget_FindWindow(MENU_TOOL_COUNTS_ID)) {
        counts->x = 180;
        counts->y = 164;
        counts->window.hidden = 0;
    }
    // Done last, after the new views are built, so the focus ends on the source list.
    if (MenuWidgetNode *source = MenuWidget_FindList(MENU_PICKER_SOURCE_ID))
        MenuWidget_SetCurrentNode(source);
}

int Menu_ToolTargetInput(MenuWidgetNode *, uint32_t events)
{
    // The candidates are looked up by id, because the focus may be on another list.
    MenuWidgetNode *list = MenuWidget_FindList(MENU_EQUIP_CANDIDATES_ID);
    if (events & MENU_EVENT_CONFIRM) {
        Inv_SelectBag();
        // With no list the row is -1, the data stays null and Locked turns the confirm into an
        // error.
        const int row = list ? list->list.cursor_row : -1;
        const int slot =
            row >= 0 && row < Inv_GetPackedListCount() ? Inv_GetPackedListItem(row) : -1;
        const uint8_t *data = slot >= 0 ? Inv_LookupActiveListData(slot) : nullptr;
        if (AllCountsZero() || Locked(data)) {
            Menu_PlayErrorSound();
            return 1;
        }
        // Must precede Menu_ConfigureScreen, which reads the target back from memory 1.
        Inv_RememberSelection(1, slot);
        MenuWidget_NavScrollTo(MENU_PICKER_SOURCE_ID);
        Menu_ConfigureScreen();
        Menu_PlayConfirmSound();
        return 1;
    }
    // With g_MenuEquipMode set, cancel is not handled here and the function returns 0.
    if ((events & MENU_EVENT_CANCEL) && !g_MenuEquipMode) {
        for (int id : {MENU_EQUIP_CANDIDATE_MODS_ID, MENU_EQUIP_CANDIDATES_ID,
                       MENU_EQUIP_CURRENT_ID, MENU_EQUIP_MODS_ID})
            MenuWidget_NavScrollTo(id);
        MenuWidget_SetCurrentNode(Menu_GetCommandsList());
        Menu_StepInventoryRoot(kPickerFilter, MENU_PICK_NONE, -1);
        Menu_PlayCancelSound();
        return 1;
    }
    // Up is swallowed; other events are left to the caller.
    return (events & MENU_EVENT_UP) ? 1 : 0;
}

void Menu_ConfigureScreen(void)
{
    MenuWidget_NavScrollTo(MENU_EQUIP_CANDIDATE_MODS_ID);
    for (int id : {MENU_EQUIP_CURRENT_ID, MENU_EQUIP_MODS_ID})
        if (MenuWidgetNode *w = MenuWidget_FindWindow(id)) w->window.width = 128;
    MenuWidgetNode *source_mods = MenuWidget_FindList(MENU_EQUIP_MODS_ID);
    if (source_mods) source_mods->list.column_width = 62;
    // Only hidden, not closed: CloseStage3 removes it together with the other windows.
    if (MenuWidgetNode *w = MenuWidget_FindWindow(MENU_EQUIP_CANDIDATES_ID)) w->window.hidden = 1;
    MenuWidgetNode *home = Menu_GetCommandsList();
    // Creates the list that the next line looks up, so the order matters.
    Menu_CreateItemDetailView(home);
    MenuWidgetNode *target_mods = MenuWidget_FindList(MENU_TOOL_TARGET_MODS_ID);
    if (source_mods && target_mods) {
        // The links go both ways, as Menu_ToolModViewInput follows left from one list and right
        // from the other.
        source_mods->list.right = target_mods;
        target_mods->list.left = source_mods;
    }
    // The preview's undo copies of both items.
    Inv_InitDirazStorage();
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_TOOL_TARGET_ID, home, nullptr, 0);
    MenuWidgetNode *row =
        window ? MenuWidget_CreateNode(MENU_TOOL_TARGET_ROW_ID, window, window) : nullptr;
    if (window) {
        window->window.bright = 1;
        window->step = Menu_EquipStatsInputHandler;
        window->draw = Menu_DrawEquipStats;
    }
    MenuWidgetNode *whole = MenuWidget_FindList(MENU_EQUIP_NEIGHBOUR_ID);
    if (row) {
        row->draw = Menu_DrawItemListInvPanel;
        row->list.memory_slot = -1;
        // No cursor until the focus arrives; Menu_ToolModViewInput sets the column then.
        row->list.cursor_column = -1;
        if (whole) {
            // The whole-item rows are linked like the mod lists, so left and right switch items on
            // this level too.
            whole->list.right = row;
            row->list.left = whole;
        }
    }
    // Both cursors from the previous stage go, so that only the whole-item row focused below shows
    // one.
    HideCursor(MENU_EQUIP_CURRENT_ID);
    HideCursor(MENU_EQUIP_MODS_ID);
    Focus(whole, 0, 0);
}

void Menu_CreateItemDetailView(MenuWidgetNode *parent)
{
    MenuWidgetNode *window =
        MenuWidget_CreateSimpleNode(MENU_TOOL_TARGET_MODS_ID, parent, nullptr, 0);
    if (!window) return;
    window->window.bright = 1;
    window->step = Menu_DetailViewInput;
    MenuWidgetNode *list = MenuWidget_CreateNode(MENU_TOOL_TARGET_MODS_ID, window, window);
    if (!list) return;
    list->draw = Menu_DrawUsableItemActionList2;
    list->list.memory_slot = -1;
    list->list.cursor_column = -1;
    const uint8_t *target = Selected(1);
    // The list gets the target's mod count, or 0 when the target has no data, and
    // Menu_EquipStatsInputHandler then refuses to enter it.
    Draw_SetPrimCallback(list, target ? target[ITEM_TAIL_COUNT] : 0);
}

void Menu_InitCategoryTabs(void)
{
    // Whatever the preview changed goes back as it was.
    Inv_BuildStorageDisplay();
    // The slot of the item opposite g_MenuSelectedItemList, handed to the reopened picker just as
    // Commit does.
    const int back = Inv_RestoreSelection(1 - g_MenuSelectedItemList);
    CloseStage3();
    MenuWidget_SetCurrentNode(Menu_GetCommandsList());
    Menu_StepInventoryRoot(kPickerFilter, MENU_PICK_NONE, back);
    Menu_PlayCancelSound();
}

void Menu_OpenItemList(void)
{
    const MenuWidgetNode *focus = MenuWidget_GetCurrentNode();
    const int id = focus && focus->kind == MENU_WIDGET_LIST ? focus->id : -1;
    // 1 when the focus is on either of the target's lists, otherwise 0 for the source. The number
    // doubles as the selection memory index.
    const int list = id == MENU_TOOL_TARGET_ROW_ID || id == MENU_TOOL_TARGET_MODS_ID;
    // -1 stands for the whole item; in a mod list the cursor row is the mod's slot.
    const int slot = id == MENU_TOOL_TARGET_MODS_ID || id == MENU_EQUIP_MODS_ID
                         ? std::clamp(focus->list.cursor_row, 0, 10)
                         : -1;
    const uint8_t *data = Selected(list);
    // For a whole item the mod count serves as the test value, so an item without mods is refused
    // just like an empty slot.
    const uint8_t chosen = !data      ? 0
                           : slot < 0 ? data[ITEM_TAIL_COUNT]
                                      : data[ITEM_TAIL_DATA + slot];
    // Null data gives chosen 0 and ends the test before data is read. Slots at or past the count
    // are refused whatever their byte holds: with 3 mods, slot 3 is already out.
    if (chosen == 0 || (slot >= 0 && slot >= data[ITEM_TAIL_COUNT])) {
        Menu_PlayErrorSound();
        return;
    }
    // The question, its drawing and Commit read the choice from these two, so they are set before
    // any window opens.
    g_MenuSelectedItemList = list;
    g_MenuSelectedItemSlot = slot;
    const int r = Inv_CheckItemEquippable(list, slot);
    D_8009CFBC = r == EQUIP_CHECK_ARMOR_NEEDS;
    if (r == EQUIP_CHECK_HAS_MOD) {
        Menu_CreateNotificationDialog(kHasModText, 0);
        return;
    }
    // Results outside the known range are shown as no room, so that no move starts on them.
    if (r == EQUIP_CHECK_NO_ROOM || r < 0 || r > EQUIP_CHECK_ARMOR_NEEDS) {
        Menu_CreateNotificationDialog(kNoRoomText, 0);
        return;
    }
    // A full bag leads to the notice whatever tools there are, so the tool choice is skipped.
    if (r == EQUIP_CHECK_BAG_FULL) {
        Menu_CreateItemList();
        Menu_PlayConfirmSound();
        return;
    }
    g_InvItemUsableFlag = data[ITEM_KIND] != kArmorKind;
    const int available = int(
        std::count_if(g_StatBaseTable, g_StatBaseTable + kTools, [](int32_t n) { return n != 0; }));
    // A choice is offered only when at least two kinds have a count; a single kind is taken
    // without asking.
    if (available >= 2) {
        MenuWidgetNode *window = MenuWidget_CreateSimpleNode(
            MENU_TOOL_CHOICE_ID, MenuWidget_GetCurrentNode(), nullptr, 0);
        MenuWidgetNode *choice =
            window ? MenuWidget_CreateNode(MENU_TOOL_CHOICE_ID, window, window) : nullptr;
        if (choice) {
            window->step = Menu_InventoryItemHandler;
            window->draw = Menu_DrawEquipScreenHeader;
            choice->draw = Menu_DrawScreenModeList;
            choice->list.memory_slot = -1;
            if (g_MenuEquipMode) {
                window->window.height += 16;
                choice->x += 28;
            }
            // Four rows when g_MenuEquipMode is set, otherwise only the first two tools.
            Draw_SetPrimCallback(choice, g_MenuEquipMode ? kTools : 2);
            Focus(choice, 0, 0);
        }
    } else {
        // With one kind left its index is taken directly, and its flag bit tells type A from type
        // B.
        g_MenuSelectedItemIndex = OnlyTool();
        const bool type_b = g_MenuSelectedItemIndex & EQUIP_TOOL_KEEPS_SOURCE;
        const bool moves_bag_mod = slot >= 0 && BagSlotMod(data[ITEM_TAIL_DATA + slot]);
        // EQUIP_CHECK_ARMOR_NEEDS leads to the notice for type A whatever is moved, but for type B
        // only when the single mod moved is a bag-slot mod. A whole item has slot -1 and never
        // counts as one, so type B goes on to the question.
        if (r != EQUIP_CHECK_ALLOWED &&
            ((r == 2 && type_b) || (r == EQUIP_CHECK_ARMOR_NEEDS && (!type_b || moves_bag_mod))))
            Menu_CreateItemList();
        else
            OpenQuestion();
    }
    Menu_PlayConfirmSound();
}

// Shared by the target's whole-item row and its mod list, whose own handlers take only down or up
// and send the rest here.
int Menu_ToolModViewInput(uint32_t events)
{
    if (events & MENU_EVENT_CONFIRM) {
        Menu_OpenItemList();
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        Menu_InitCategoryTabs();
        return 1;
    }
    if (events & (MENU_EVENT_LEFT | MENU_EVENT_RIGHT)) {
        MenuWidgetNode *focus = MenuWidget_GetCurrentNode();
        if (!focus || focus->kind != MENU_WIDGET_LIST) return 0;
        MenuWidgetNode *to = (events & MENU_EVENT_LEFT) ? focus->list.left : focus->list.right;
        // At the outer edge the event is used up without a sound.
        if (!to) return 1;
        focus->list.cursor_column = -1;
        // The row is kept as far as the other list allows: from row 4 into a list of 2 rows it
        // becomes 1. The inner max gives row 0 for an empty list instead of -1.
        Focus(to, 0, std::min(focus->list.cursor_row, std::max(to->list.total_rows - 1, 0)));
        Menu_PlayMoveSound();
        return 1;
    }
    return 0;
}

int Menu_EquipStatsInputHandler(MenuWidgetNode *, uint32_t events)
{
    if (events & MENU_EVENT_DOWN) {
        MenuWidgetNode *mods = MenuWidget_FindList(MENU_TOOL_TARGET_MODS_ID);
        // An item without mods keeps the cursor on its row, and the press is used up.
        if (!mods || mods->list.total_rows == 0) return 1;
        // Focus does not clear the old cursor, so it is hidden first.
        HideCursor(MENU_TOOL_TARGET_ROW_ID);
        Focus(mods, 0, 0);
        Menu_PlayMoveSound();
        return 1;
    }
    return Menu_ToolModViewInput(events);
}

int Menu_DetailViewInput(MenuWidgetNode *, uint32_t events)
{
    if (events & MENU_EVENT_UP) {
        MenuWidgetNode *row = MenuWidget_FindList(MENU_TOOL_TARGET_ROW_ID);
        HideCursor(MENU_TOOL_TARGET_MODS_ID);
        // Lands on the last row of the whole-item list, or on row 0 when that list is empty.
        if (row) Focus(row, 0, std::max(row->list.total_rows - 1, 0));
        Menu_PlayMoveSound();
        return 1;
    }
    return Menu_ToolModViewInput(events);
}

int Menu_InventoryItemHandler(MenuWidgetNode *window, uint32_t events)
{
    if (events & MENU_EVENT_CONFIRM) {
        const MenuWidgetNode *list = MenuWidget_FindList(MENU_TOOL_CHOICE_ID);
        const int row = list ? MenuWidget_GridCellIndex(list) : -1;
        // The range is tested before the table is read; a tool with no count is refused, matching
        // its dimmed row.
        if (row < 0 || row >= kTools || g_StatBaseTable[row] == 0) {
            Menu_PlayErrorSound();
            return 1;
        }
        g_MenuSelectedItemIndex = row;
        // When the armor check applies, only a tool that keeps the source may reach the question.
        // The choice window stays open beneath either one and goes with CloseStage3.
        if ((row & EQUIP_TOOL_KEEPS_SOURCE) || !D_8009CFBC)
            OpenQuestion();
        else
            Menu_CreateItemList();
        Menu_PlayConfirmSound();
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        MenuWidget_DestroyNode(window);
        Menu_PlayCancelSound();
        return 1;
    }
    return 0;
}

int Menu_StepSkillSelect(MenuWidgetNode *window, uint32_t events)
{
    if (!(events & (MENU_EVENT_CONFIRM | MENU_EVENT_CANCEL))) return 0;
    const MenuWidgetNode *list = MenuWidget_FindList(MENU_TOOL_QUESTION_ID);
    // Read before the window is destroyed, because the list is looked up by id. Confirming any
    // cell but 0 counts as a no.
    const bool yes = (events & MENU_EVENT_CONFIRM) && list && MenuWidget_GridCellIndex(list) == 0;
    // The question is gone before Commit closes the stage and moves the focus. After a no, the
    // stage 3 windows stay open for another choice.
    MenuWidget_DestroyNode(window);
    if (!yes) {
        Menu_PlayCancelSound();
        return 1;
    }
    Commit();
    Menu_PlayConfirmSound();
    return 1;
}

void Menu_CreateItemList(void)
{
    // The armor slot is a bag slot, so the bag must be active for the lookup below.
    Inv_SelectBag();
    const int armor = Inv_GetArmorSlot();
    const uint8_t *data = armor >= 0 ? Inv_LookupActiveListData(armor) : nullptr;
    g_MenuItemListHeaderGlyph = 55;
    if (data) {
        const int n = std::min<int>(data[ITEM_TAIL_COUNT], 10);
        // Fallback when no mod matches: the byte right after the last mod.
        uint8_t mod = data[ITEM_TAIL_DATA + n];
        // The first mod whose upper three bits are 5 wins. 0xA9 matches with code 9 and gives
        // glyph 55 + 9 - 1 = 63.
        for (int i = 0; i < n; ++i)
            if ((data[ITEM_TAIL_DATA + i] >> 5) == 5) {
                mod = data[ITEM_TAIL_DATA + i];
                break;
            }
        g_MenuItemListHeaderGlyph = 55 + (mod & 31) - 1;
    }
    MenuWidgetNode *window =
        MenuWidget_CreateSimpleNode(MENU_TOOL_NOTICE_ID, MenuWidget_GetCurrentNode(), nullptr, 1);
    if (!window) return;
    window->step = Menu_HandleDeferredCallbackInput;
    window->draw = Menu_DrawItemListHeader;
    window->window.width = 220;
    window->x = 50;
    window->window.height += 10;
    if (MenuWidgetNode *list = MenuWidget_CreateNode(MENU_TOOL_NOTICE_ID, window, window)) {
        list->draw = Menu_DrawNotificationDialogContent;
        list->x = 152;
        list->y += 8;
        Focus(list, 0, 0);
    }
}

void Menu_DrawItemDetailPanel(MenuWidgetNode *)
{
    const bool three = g_MenuEquipMode != 0;
    // Even tool indexes are type A and odd ones type B, so each sum joins both tools of a type.
    const int a = g_StatBaseTable[0] + g_StatBaseTable[2];
    const int b = g_StatBaseTable[1] + g_StatBaseTable[3];
    Draw_OffsetCursor(4, 4);
    // The saved position lets the second column start 60 from the common origin, however wide the
    // first text and number are.
    Draw_StatePush();
    Draw_PrintTextById(kTypeANameText);
    DrawCount(a, three || a > 99);
    Draw_StatePop();
    Draw_OffsetCursor(60, 0);
    Draw_PrintTextById(kTypeBNameText);
    DrawCount(b, three || b > 99);
}

void Menu_DrawEquipStats(MenuWidgetNode *)
{
    const int slot = Inv_RestoreSelection(1);
    // The state is restored after the item is drawn, so the delta starts from the window's origin.
    Draw_StatePush();
    Draw_OffsetCursor(4, 4);
    if (slot >= 0) Menu_DrawActiveListSlot(slot);
    Draw_StatePop();
    Menu_DrawEquipStatsDelta(slot);
}

void Menu_DrawUsableItemActionList2(MenuWidgetNode *list)
{
    // Memory 1 holds the target, so this list shows the target's mods and not the source's.
    Menu_DrawItemModList(list, Inv_RestoreSelection(1));
}

void Menu_DrawEquipScreenHeader(MenuWidgetNode *)
{
    Draw_StatePush();
    Draw_OffsetCursor(0, 10);
    MenuWidget_DrawCenteredTableText(kChoiceText);
    Draw_StatePop();
    // The two extra lines belong to the four-row choice, for which Menu_OpenItemList makes the
    // window 16 taller.
    if (!g_MenuEquipMode) return;
    Draw_SetColor(0x78703C);
    Draw_OffsetCursor(10, 22);
    Draw_PrintTextById(31);
    Draw_OffsetCursor(0, 16);
    Draw_PrintTextById(33);
    Draw_SetColor(0x808080);
}

void Menu_DrawScreenModeList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawScreenModeItem);
}

void Menu_DrawScreenModeItem(MenuWidgetNode *, int row)
{
    if (row < 0 || row >= kTools) return;
    const int count = Menu_GetStatBaseValue(row);
    if (count == 0) Draw_SetTextDimmed(1);
    Draw_PrintTextById((row & 1) ? kTypeBNameText : kTypeANameText);
    // Rows 2 and 3 use three digits even for small counts, rows 0 and 1 only from 100 on. The wide
    // number starts 5 further left.
    const bool two = row < 2 && count < 100;
    Draw_OffsetCursor(two ? 45 : 40, 0);
    DrawCount(count, !two);
}

int Menu_GetStatBaseValue(int row)
{
    // Rows outside the table read as 0, the same as having none of that tool.
    return row >= 0 && row < kTools ? g_StatBaseTable[row] : 0;
}

void Menu_DrawItemActionSubmenu(MenuWidgetNode *)
{
    const bool type_a = !(g_MenuSelectedItemIndex & EQUIP_TOOL_KEEPS_SOURCE);
    Draw_OffsetCursor(4, 4);
    Draw_StatePush();
    if (g_MenuSelectedItemSlot < 0) {
        Draw_PrintTextById(kWholeItemText);
    } else {
        const uint8_t *data = Selected(g_MenuSelectedItemList);
        const int code = data ? data[ITEM_TAIL_DATA + g_MenuSelectedItemSlot] & 31 : 0;
        // Armor and other items use separate sprite rows: code 9 gives 63 on armor and 43
        // elsewhere.
        Draw_AllocSprite(code + (g_InvItemUsableFlag ? 34 : 54));
        Draw_OffsetCursor(36, 0);
    }
    Draw_PrintTextById(type_a ? kTypeAText : kTypeBText);
    Draw_StatePop();
    // Only type A names the item that will be lost. A change to these two steps of 14 needs the
    // same change to the 28 in OpenQuestion.
    if (type_a) {
        Draw_OffsetCursor(0, 14);
        // The lost item is the one the mods are taken from, so it comes from the chosen list.
        const int slot = Inv_RestoreSelection(g_MenuSelectedItemList);
        if (slot >= 0) Menu_DrawActiveListSlot(slot);
        Draw_OffsetCursor(0, 14);
        Draw_PrintTextById(kLostText);
    }
    Draw_OffsetCursor(0, 20);
    Draw_PrintTextById(kAskText);
}

void Menu_DrawItemListHeader(MenuWidgetNode *)
{
    Draw_OffsetCursor(4, 4);
    // Relies on Menu_CreateItemList having set the glyph for this notice; without armor it is the
    // plain 55.
    Draw_AllocSprite(g_MenuItemListHeaderGlyph);
    Draw_OffsetCursor(32, 0);
    Draw_PrintTextById(28);
    Draw_OffsetCursor(0, 16);
    Draw_PrintTextById(29);
}
