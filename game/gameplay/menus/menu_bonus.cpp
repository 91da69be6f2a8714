// The bonus point screen: the own-stat list, the item's stat rows and the
// spend panel in which every step can be taken back until it is confirmed.
#include "game/gameplay/menus/menu_bonus.h"

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_picker.h"
#include "game/gameplay/menus/menu_review.h"
#include "game/gameplay/menus/menu_rows.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/saves/save.h"
#include "game/gameplay/inventory/stat_growth.h"
#include "game/render/draw2d.h"
#include "game/render/menu_window.h"

#include <algorithm>
#include <cstring>

// Trades bonus points for stat raises through a chain of copies. Menu_OpenBonusPointPanels loads
// the stat words and the points from the runtime state into W and g_BonusPointDisplayValue; the
// spend panel edits its own working values, and ConfirmSpend moves them into W or into the bag's
// item record. StoreResults takes the stat words and the points back to the runtime state when the
// item rows are cancelled or the screen is left. The stat index picks the path: below 5 it means
// the item copy, otherwise a word of W.
int32_t g_BonusPointSpendStat, g_BonusPointSpendWorkingValue, g_BonusPointSpendCurrentValue;
uint8_t g_BonusPointSpendItemCopy[MENU_BONUS_ITEM_RECORD];

namespace
{

// The first MENU_STAT_WORDS entries hold the stat words as last confirmed; those from MENU_W_GAINS
// on hold gains, which this screen sets to 0 on opening.
int32_t *const W = g_MenuStatWorkspace;
constexpr int kOwnStatFirst = 5, kOwnStatRows = 2, kStatCap = 999, kArmorKind = 9;
constexpr int kToolPanelId = 47;
constexpr int kPointsSprite = 147, kArrowSprite = 77, kOwnStatSprite = 145, kStatSprite = 140;
constexpr int kBaseHeading = 135, kBonusHeading = 136;

// Takes an offset of the save layout and returns the matching address in the live state, so reads
// and writes can share the vq::save constants.
uint8_t *Runtime(size_t file_offset)
{
    return g_SaveRuntimeState + Inv_RuntimeOffset(file_offset);
}

// Levels count from 0 here; the draw routines add 1 before they print.
int StatLevel(int stat, int32_t value)
{
    int32_t level = 0;
    Ezu_StatQueryLevelAndSubLevel(stat, value, &level, nullptr);
    return level;
}

/// The screen's values reach the runtime state: the seven stat words and BP.
void StoreResults(void)
{
    // Each value keeps only its low 16 bits and lands 2 bytes after the one before, so stat 6 goes
    // to offset 12 of the block.
    for (int i = 0; i < MENU_STAT_WORDS; ++i)
        vq::WriteU16(Runtime(vq::save::kStatLevels) + 2 * size_t(i), uint16_t(W[i]));
    // Without the lower bound a value of -1 would be stored as 4294967295 points.
    vq::WriteU32(Runtime(vq::save::kBonusPoints), uint32_t(std::max(g_BonusPointDisplayValue, 0)));
}

MenuWidgetNode *PickerList(void)
{
    return MenuWidget_FindList(MENU_PICKER_BONUS_LIST_ID);
}

/// The item the screen spends on: selection 0 of the bag.
uint8_t *PickedItem(void)
{
    // The lookup works on the active list, so the bag has to be selected first; it stays selected
    // for the caller.
    Inv_SelectBag();
    const int slot = Inv_RestoreSelection(0);
    return slot >= 0 ? Inv_LookupActiveListData(slot) : nullptr;
}

// Sets the stat and the working points only. The caller fills g_BonusPointSpendCurrentValue or the
// item copy beforehand, or the panel would edit the values of an earlier one.
void OpenSpendPanel(MenuWidgetNode *parent, int stat, bool item)
{
    MenuWidgetNode *panel = MenuWidget_CreateSimpleNode(MENU_BONUS_SPEND_ID, parent, nullptr, 1);
    if (!panel) return;
    panel->step = Menu_SpendBonusPoints;
    panel->draw = Menu_DrawBonusPointSpendPanel;
    panel->fast_repeat = 1;
    if (item) {
        // 20 narrower and 10 further right keeps the panel's middle where it was.
        panel->window.width -= 20;
        panel->x += 10;
    }
    MenuWidget_SetCurrentNode(panel);
    g_BonusPointSpendStat = stat;
    g_BonusPointSpendWorkingValue = g_BonusPointDisplayValue;
    g_MenuSpendArrowDirection = 0;
    Menu_PlayConfirmSound();
}

void CloseSpendPanel(MenuWidgetNode *panel)
{
    // The stat tells which list opened the panel: stats 5 and 6 return the focus to list 48, item
    // stats to list 29.
    const bool own = g_BonusPointSpendStat >= kOwnStatFirst;
    MenuWidget_DestroyNode(panel);
    if (MenuWidgetNode *back =
            MenuWidget_FindList(own ? MENU_BONUS_STATS_ID : MENU_BONUS_ITEM_ROWS_ID))
        MenuWidget_SetCurrentNode(back);
}

/// One step down (buy) in the panel; false when it cannot be bought.
bool StepDown(void)
{
    int32_t &w = g_BonusPointSpendWorkingValue;
    // From 250 points two steps leave 50, and a third is refused because 50 is below the cost of
    // 100.
    if (w < MENU_BONUS_STEP_COST) return false;
    const int stat = g_BonusPointSpendStat;
    if (stat < kOwnStatFirst) {
        const int bonus = Menu_ItemBonusStat(g_BonusPointSpendItemCopy, stat);
        // The cap applies to the bonus alone here; DrawItemStat caps the sum of base and bonus
        // separately.
        if (bonus >= kStatCap) return false;
        Menu_SetItemBonusStat(g_BonusPointSpendItemCopy, stat, bonus + 1);
    } else {
        int32_t left = 0;
        // A step adds the whole distance the query reports, so the price is fixed while the gain
        // varies: a distance of 37 raises the value by 37 for 100 points. A distance of 0 refuses
        // the step.
        Ezu_StatQueryDistanceAndSubLevel(stat, g_BonusPointSpendCurrentValue, &left, nullptr);
        if (left <= 0) return false;
        g_BonusPointSpendCurrentValue += left;
    }
    // Charged last, since every refusal above has to return with the points untouched.
    w -= MENU_BONUS_STEP_COST;
    return true;
}

/// One step up (refund); never below the value the panel started from.
bool StepUp(void)
{
    const int stat = g_BonusPointSpendStat;
    if (stat < kOwnStatFirst) {
        const uint8_t *item = PickedItem();
        const int bonus = Menu_ItemBonusStat(g_BonusPointSpendItemCopy, stat);
        // The bag's record is the floor, because it does not change before ConfirmSpend. With 5
        // stored and 7 in the copy, two refunds work and the third fails.
        if (!item || bonus <= Menu_ItemBonusStat(item, stat)) return false;
        Menu_SetItemBonusStat(g_BonusPointSpendItemCopy, stat, bonus - 1);
    } else {
        int32_t &value = g_BonusPointSpendCurrentValue;
        if (value <= W[stat]) return false;
        // With W at 100 and the value at 130, a query result of 10 gives 120, while 50 would give
        // 80 and is raised to 100.
        const int32_t lower = value - Ezu_StatOverflowQuery(stat, value);
        // A refund always gives the value back down: never a refund for nothing.
        value = lower < value ? std::max(lower, W[stat]) : W[stat];
    }
    g_BonusPointSpendWorkingValue += MENU_BONUS_STEP_COST;
    return true;
}

void ConfirmSpend(void)
{
    g_BonusPointDisplayValue = g_BonusPointSpendWorkingValue;
    const int stat = g_BonusPointSpendStat;
    if (stat >= kOwnStatFirst) {
        W[stat] = g_BonusPointSpendCurrentValue;
        // The level is cached beside the value, so both have to be updated together.
        g_MenuBonusStatWorkspace[stat] = uint32_t(StatLevel(stat, W[stat]));
        return;
    }
    // Has to be read before Inv_SelectBag changes the active list. If the override list was
    // selected, the record is still written but the equipment step at the end is skipped.
    const bool bag = !Inv_IsActiveListOverrideSelected();
    Inv_SelectBag();
    const int slot = Inv_RestoreSelection(0);
    uint8_t *item = slot >= 0 ? Inv_LookupActiveListData(slot) : nullptr;
    if (!item) return;
    // Replaces all 32 bytes, so a change made to the live record while the panel was open would be
    // lost.
    std::memcpy(item, g_BonusPointSpendItemCopy, sizeof g_BonusPointSpendItemCopy);
    if (!bag) return;
    // An equipped item is set active again because its record has just changed; for other bag
    // items the copy is enough.
    if (slot == Inv_GetWeaponSlot())
        Inv_SetActiveList(MENU_RESULT_WEAPON, nullptr);
    else if (slot == Inv_GetArmorSlot())
        Inv_SetActiveList(MENU_RESULT_ARMOR, nullptr);
}

void DrawOwnStat(int stat, int32_t value)
{
    // Stat 5 gives sprite 145, the same one that row 0 of the own-stat list draws.
    Draw_AllocSprite(kStatSprite + stat);
    Draw_OffsetCursor(66, 0);
    Draw_PrintNumberWidth2(StatLevel(stat, value) + 1);
    int32_t left = 0, fill = 0;
    Ezu_StatQueryDistanceAndSubLevel(stat, value, &left, &fill);
    Draw_OffsetCursor(2, 0);
    // The fill is held within 0 to 48 whatever the query reports.
    Draw_AllocTexturedRectAlt(left, std::clamp(fill, 0, 48));
}

void DrawItemStat(int stat)
{
    const uint8_t *c = g_BonusPointSpendItemCopy;
    const bool armor = c[ITEM_KIND] == kArmorKind;
    Draw_StatePush();
    Draw_OffsetCursor(30, -14);
    Draw_AllocSprite(kBaseHeading);
    Draw_OffsetCursor(30, 0);
    Draw_AllocSprite(kBonusHeading);
    Draw_StatePop();
    // Weapons use sprites 124 to 126 and armor 127 to 129, so stat 1 of an armor draws 128.
    Draw_AllocSprite((armor ? 127 : 124) + stat);
    Draw_OffsetCursor(30, 0);
    // Prints total, base and bonus in that order. Only the total is capped: base 990 with bonus 20
    // shows 999, 990 and 20.
    Draw_PrintNumberWidth4(
        std::min(c[ITEM_BASE_STATS + stat] + Menu_ItemBonusStat(c, stat), kStatCap));
    Draw_PrintNumberWidth4(c[ITEM_BASE_STATS + stat]);
    Draw_PrintSignedNumberWidth4(Menu_ItemBonusStat(c, stat));
}

} // namespace

// Needs a valid picker_list outside equip mode, because its cursor decides which list gets the
// focus.
void Menu_OpenBonusPointPanels(MenuWidgetNode *picker_window, MenuWidgetNode *picker_list)
{
    MenuWidget_OffsetPosition(picker_window, 0, 56);
    picker_window->window.height -= 48;
    if (MenuWidgetNode *points =
            MenuWidget_CreateSimpleNode(MENU_BONUS_POINT_ID, nullptr, nullptr, 0)) {
        points->draw = Menu_DrawBonusPointSlotValue;
        points->window.width += 20;
        points->x -= 136;
    }
    if (!g_MenuEquipMode) {
        MenuWidgetNode *home = MenuWidget_FindList(MENU_MAIN_WINDOW_ID);
        MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_BONUS_STATS_ID, home, nullptr, 0);
        MenuWidgetNode *list =
            window ? MenuWidget_CreateNode(MENU_BONUS_STATS_ID, window, window) : nullptr;
        if (list) {
            window->step = Menu_StatSlotInputHandler;
            list->draw = Menu_DrawVantorAbilityList;
            // Only one of the two lists may keep a cursor. If the picker has none, the own-stat
            // list takes it at the first row; if both remember one, the own-stat list wins and the
            // picker's is switched off.
            if (picker_list->list.cursor_column < 0) {
                MenuWidget_ClampCursor(list, 0, 0);
                MenuWidget_SetCurrentNode(list);
            } else if (list->list.cursor_column >= 0) {
                MenuWidget_SetCurrentNode(list);
                picker_list->list.cursor_column = -1;
            }
        }
    }
    for (int i = 0; i < MENU_STAT_WORDS; ++i) {
        W[i] = vq::ReadU16(Runtime(vq::save::kStatLevels) + 2 * size_t(i));
        W[MENU_W_GAINS + i] = 0;
        g_MenuBonusStatWorkspace[i] = uint32_t(StatLevel(i, W[i]));
    }
    g_MenuBonusPointBarAnimActive = 0;
    g_BonusPointBarAnimProgress = 0;
    // Stored points are unsigned. Bounding them first turns 3000000000 into 2147483647 instead of
    // a negative number.
    g_BonusPointDisplayValue =
        int32_t(std::min<uint32_t>(vq::ReadU32(Runtime(vq::save::kBonusPoints)), INT32_MAX));
    Menu_InitStateTables(0, 0);
}

void Menu_AddBonusPointItemRows(MenuWidgetNode *panel)
{
    panel->step = Menu_BonusPointCancelHandler;
    if (MenuWidgetNode *rows = MenuWidget_CreateNode(MENU_BONUS_ITEM_ROWS_ID, panel, panel)) {
        rows->draw = Menu_DrawEmptyList;
        // No cursor until Menu_PickBonusPointItem has chosen an item and given the list its rows.
        rows->list.cursor_column = -1;
    }
}

void Menu_PickBonusPointItem(MenuWidgetNode *picker_list)
{
    const int row = MenuWidget_GridCellIndex(picker_list);
    // The grid can have cells beyond the packed list, and these must not reach the item lookup.
    if (row < 0 || row >= Inv_GetPackedListCount()) {
        Menu_PlayErrorSound();
        return;
    }
    Inv_SelectBag();
    const int slot = Inv_GetPackedListItem(row);
    const uint8_t *item = Inv_LookupActiveListData(slot);
    if (!item) {
        Menu_PlayErrorSound();
        return;
    }
    const int kind = item[ITEM_KIND];
    // PickedItem finds its item through selection 0, so the spend panel's copy, refund floor and
    // write-back all depend on this slot.
    Inv_RememberSelection(0, slot);
    for (int id : {int(MENU_PICKER_ID), int(MENU_BONUS_STATS_ID), int(MENU_PICKER_SOURCE_ID)})
        MenuWidget_NavScrollTo(id);
    // The item's panels went with the picker: they open again under the
    // commands list, beside it.
    MenuWidgetNode *panel = Menu_CreatePickerPanels(Menu_GetCommandsList());
    for (int id : {int(MENU_PICKER_PANEL_ID), int(MENU_PICKER_SLOTS_ID)})
        if (MenuWidgetNode *w = MenuWidget_FindWindow(id)) {
            w->x = 28;
            MenuWidget_OffsetPosition(w, 0, 20);
        }
    MenuWidgetNode *rows = MenuWidget_FindList(MENU_BONUS_ITEM_ROWS_ID);
    if (!panel || !rows) return;
    // Sets the number of rows: one for kind 8, two for kind 6 and three for the rest, which limits
    // the stats that can be chosen.
    Draw_SetPrimCallback(rows, kind == 8 ? 1 : kind == 6 ? 2 : 3);
    MenuWidget_ClampCursor(rows, 0, 0);
    MenuWidget_SetCurrentNode(rows);
    Menu_PlayConfirmSound();
}

int Menu_StatSlotInputHandler(MenuWidgetNode *, uint32_t events)
{
    MenuWidgetNode *list = MenuWidget_FindList(MENU_BONUS_STATS_ID);
    if (!list) return 0;
    if (events & MENU_EVENT_DOWN) {
        MenuWidgetNode *picker = PickerList();
        if (!picker) return 0;
        // The cursor is switched off here before the picker gets its own, so two lists never show
        // one together.
        list->list.cursor_column = -1;
        MenuWidget_ClampCursor(picker, 0, 0);
        MenuWidget_SetCurrentNode(picker);
        Menu_AlignEquipPanels();
        Menu_PlayMoveSound();
        return 1;
    }
    if (events & MENU_EVENT_CONFIRM) {
        // A row of -1 becomes 0, which keeps the stat index at 5 or 6.
        const int row = std::clamp(list->list.cursor_row, 0, kOwnStatRows - 1);
        g_BonusPointSpendCurrentValue = W[kOwnStatFirst + row];
        OpenSpendPanel(list, kOwnStatFirst + row, false);
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        Menu_ExitBonusPointAllocation();
        Menu_PlayCancelSound();
        return 1;
    }
    return 0;
}

void Menu_DrawVantorAbilityList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawVantorAbilityItem);
}

void Menu_DrawVantorAbilityItem(MenuWidgetNode *, int row)
{
    if (row < 0 || row >= kOwnStatRows) return;
    const int stat = kOwnStatFirst + row;
    Draw_StatePush();
    Draw_OffsetCursor(2, 1);
    Draw_AllocSprite(kOwnStatSprite + row);
    Draw_OffsetCursor(66, 0);
    Draw_PrintNumberWidth2(StatLevel(stat, W[stat]) + 1);
    Draw_OffsetCursor(2, 0);
    Menu_UpdateStatBarAnimation(stat);
    Draw_StatePop();
}

int Menu_BonusPointCancelHandler(MenuWidgetNode *, uint32_t events)
{
    MenuWidgetNode *rows = MenuWidget_FindList(MENU_BONUS_ITEM_ROWS_ID);
    // Ignores input unless the item rows have the focus, for example while the spend panel is open
    // above them.
    if (!rows || rows != MenuWidget_GetCurrentNode()) return 0;
    if (events & MENU_EVENT_CONFIRM) {
        const uint8_t *item = PickedItem();
        if (!item) {
            Menu_PlayErrorSound();
            return 1;
        }
        // Taken afresh at each opening, so steps of a cancelled panel do not show up in the next
        // one.
        std::memcpy(g_BonusPointSpendItemCopy, item, sizeof g_BonusPointSpendItemCopy);
        OpenSpendPanel(rows, std::clamp(rows->list.cursor_row, 0, 2), true);
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        Menu_CloseItemList(0, 0);
        MenuWidget_SetCurrentNode(Menu_GetCommandsList());
        // Has to precede any reopening of the panels: Menu_OpenBonusPointPanels reloads W and the
        // points from the runtime state and would undo spending not yet stored.
        StoreResults();
        Menu_StepInventoryRoot(894, MENU_PICK_NONE, -1);
        Menu_PlayCancelSound();
        return 1;
    }
    return 0;
}

int Menu_SpendBonusPoints(MenuWidgetNode *window, uint32_t events)
{
    if (events & (MENU_EVENT_DOWN | MENU_EVENT_UP)) {
        // If both directions arrive at once, down wins and a step is bought.
        const bool down = events & MENU_EVENT_DOWN;
        g_MenuSpendArrowDirection = down ? 0 : 1;
        if (down ? StepDown() : StepUp())
            Menu_PlayMoveSound();
        else
            Menu_PlayErrorSound();
        return 1;
    }
    if (events & MENU_EVENT_CONFIRM) {
        ConfirmSpend();
        CloseSpendPanel(window);
        Menu_PlayConfirmSound();
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        CloseSpendPanel(window);
        Menu_PlayCancelSound();
        return 1;
    }
    // Other events are consumed too, so nothing passes through the open panel.
    return 1;
}

void Menu_DrawBonusPointSpendPanel(MenuWidgetNode *)
{
    const int stat = g_BonusPointSpendStat;
    const bool own = stat >= kOwnStatFirst;
    Draw_StatePush();
    Draw_OffsetCursor(20, 21);
    Draw_AllocSprite(kArrowSprite + g_MenuSpendArrowDirection);
    Draw_StatePop();
    Draw_StatePush();
    Draw_OffsetCursor(6, 4);
    Draw_AllocSprite(kPointsSprite);
    // The inner push and pop bring the cursor back to the points label, from which the stat row's
    // offset is counted.
    Draw_StatePush();
    Draw_OffsetCursor(own ? 92 : 72, 0);
    Draw_PrintNumberWidth5(g_BonusPointSpendWorkingValue);
    Draw_StatePop();
    Draw_OffsetCursor(0, own ? 31 : 30);
    if (own)
        DrawOwnStat(stat, g_BonusPointSpendCurrentValue);
    else
        DrawItemStat(stat);
    Draw_StatePop();
}

void Menu_ExitBonusPointAllocation(void)
{
    StoreResults();
    // Runs after StoreResults so that the recomputation finds the new stat words.
    Inv_RecalcSlotStats();
    MenuWidget_NavScrollTo(MENU_PICKER_SOURCE_ID);
    Menu_CloseItemList(0, 0);
    MenuWidget_NavScrollTo(kToolPanelId);
    g_MenuItemUseMode = 0;
    // Equip mode ends here, without the main window focus and the view rebuilt below.
    if (g_MenuEquipMode) return;
    MenuWidget_SetCurrentNode(MenuWidget_FindList(MENU_MAIN_WINDOW_ID));
    Menu_CreateBonusPointAllocationView();
    g_MenuBattleStatusOverlayActive = 1;
}
