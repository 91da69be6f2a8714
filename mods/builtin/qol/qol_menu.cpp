// The item menu's conveniences: Square in the bag grid opens the game's sort
// options, the row of context bit 0x40 is hidden while the menu is open (the
// game's flag comes back on every way out), and "Inventory tips" explains
// Square and Auto sort on the help line and in one toast per run.
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/item_menu.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "mods/builtin/qol/qol.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

// Works on the game's item menu by changing its shared state from hooks. The list-rows hook clears
// one context bit and keeps the resulting flags in s_hidden_flags. restore() undoes that when the
// frame hook finds the menu closed, or when a save, load, scene or new-game hook fires. The frame
// hook also turns a fresh Square press on a focused bag grid into the sort view, and the help-text
// hook swaps in a line built in s_tip.text.
int g_vq_inventory_tips = 1;

enum : uint32_t { kHiddenRow = 0x40, kRowMask = 0x1EF };

static struct {
    uint8_t text[64]; // the help line in game letters
    uint8_t hidden;   // this feature cleared bit 0x40
    uint8_t tip_shown;
} s_tip;
// The context flags as they stood right after the bit was cleared; they mean something only while
// s_tip.hidden is set.
static uint32_t s_hidden_flags;
static int s_square_held;

// Sets the bit again only if the flags still equal the value left by vq_menu_rows. If the game has
// written other flags since, they stay as they are and only the bookkeeping is cleared, so a
// second call does nothing more.
static void restore(void)
{
    if (s_tip.hidden && g_MenuItemContextFlag == s_hidden_flags)
        g_MenuItemContextFlag |= kHiddenRow;
    s_square_held = 0;
    s_tip.hidden = 0;
}

static int vq_menu_restore(void *, void *)
{
    restore();
    return 0;
}

void vq_inventory_menu_shutdown(void)
{
    restore();
}

// Counts the set bits within kRowMask, so bit 0x10 never counts as a row: flags 0x5F give 0x4F
// after the mask, which is 5 rows.
static int visible_rows(void)
{
    return __builtin_popcount(g_MenuItemContextFlag & kRowMask);
}

static MenuWidgetNode *focus(void)
{
    return static_cast<MenuWidgetNode *>(g_MenuWidgetCurrentNode);
}

static int is_item_list(const MenuWidgetNode *w)
{
    return w != nullptr && w->draw == Menu_DrawItemList;
}

// A match also proves that w->parent is not null, which square_to_sort relies on. Both equip modes
// must be 0, so the same grid opened for equipping does not match.
static int is_bag_grid(const MenuWidgetNode *w)
{
    return w != nullptr && w->draw == Menu_DrawSelectableEquipSlotList && w->parent != nullptr &&
           w->parent->kind == MENU_WIDGET_WINDOW && w->parent->id == 1 &&
           w->parent->step == Menu_InventoryInputHandler && g_MenuEquipMode == 0 &&
           Menu_GetBattleEquipMode() == 0;
}

struct ListRows {
    MenuWidgetNode *list;
    int32_t *count;
};

// Once the bit is clear the early return stops a second run, so the row count drops by one only
// once per hiding. The count is optional and is not taken below 0.
static int vq_menu_rows(void *payload, void *)
{
    ListRows *p = static_cast<ListRows *>(payload);
    if (p == nullptr || !is_item_list(p->list) || !vq_game_loaded() || vq_in_battle() ||
        (g_MenuItemContextFlag & kHiddenRow) == 0)
        return 0;
    g_MenuItemContextFlag &= ~kHiddenRow;
    s_hidden_flags = g_MenuItemContextFlag;
    s_tip.hidden = 1;
    if (p->count != nullptr && *p->count > 0) --*p->count;
    return 0;
}

static void show_tip(void)
{
    s_tip.tip_shown = 1;
    vq_toast(vq_bag_sort_auto()
                 ? vq_l10n_ui(
                       "Tip: Square sorts the bag. Auto sort is on: new items are sorted for you.")
                 : "Tip: Square sorts the bag. After a sort, new items are sorted the same way.");
}

// Does nothing while the action submenu is open, an item is selected or a column is marked, so a
// move in progress is not cut off. The item list is read from the window before the window is
// destroyed, and it takes the focus before the sort view is created on it.
static void square_to_sort(MenuWidgetNode *grid)
{
    MenuWidgetNode *window = grid->parent;
    MenuWidgetNode *items = window->parent;
    if (!is_item_list(items) || g_MenuActionSubmenuOpen != 0 || g_InvSelectedItemIndex >= 0 ||
        grid->list.marked_column >= 0)
        return;
    MenuWidget_DestroyNode(window);
    MenuWidget_NavScrollTo(27);
    MenuWidget_SetCurrentNode(items);
    Menu_CreateInvSwapView(items, 0);
}

static int vq_menu_frame(void *, void *)
{
    const int now = (g_FieldPadBits & GAME_BUTTON_SQUARE) != 0;
    const int before = s_square_held;
    s_square_held = now;
    if (!vq_game_loaded() || (g_GameStateBlock & STATE_FIELD_MENU) == 0) {
        restore();
        // restore() has just zeroed the held state, so it is set again here; otherwise a Square
        // held while the menu opens would count as a new press.
        s_square_held = now;
        return 0;
    }
    if (vq_in_battle()) return 0;
    if (g_MenuItemContextFlag & kHiddenRow)
        for (MenuWidgetNode *w = g_MenuWidgetActiveListHead; w != nullptr; w = w->next)
            if (is_item_list(w)) {
                Draw_SetPrimCallback(w, visible_rows());
                break;
            }
    MenuWidgetNode *grid = focus();
    if (!is_bag_grid(grid)) return 0;
    if (g_vq_inventory_tips && !s_tip.tip_shown) show_tip();
    if (now && !before) square_to_sort(grid);
    return 0;
}

// Every tip shares the one 64-byte buffer, so a later call overwrites the text of an earlier one.
static const uint8_t *tip_text(const char *text)
{
    return vq_tr_ascii(s_tip.text, sizeof s_tip.text, text);
}

// Leaves the game's help line alone except on the first cell of the item list, when context bit 1
// is set, and on empty usable slots of the bag grid, where there is no item to describe.
static int vq_tip_title(void *payload, void *)
{
    const uint8_t **text = static_cast<const uint8_t **>(payload);
    if (text == nullptr || !g_vq_inventory_tips || !vq_game_loaded() || vq_in_battle()) return 0;
    MenuWidgetNode *w = focus();
    const int on = vq_bag_sort_auto();
    if (is_item_list(w) && Menu_GetBattleEquipMode() == 0) {
        if ((g_MenuItemContextFlag & 1) && MenuWidget_GridCellIndex(w) == 0)
            *text = tip_text(on ? "Items   Square: Sort   Auto sort on"
                                : "Items   Square in the bag: Sort");
    } else if (is_bag_grid(w)) {
        const int cell = MenuWidget_GridCellIndex(w);
        if (cell >= 0 && cell < vq_usable_bag_slots() && Inv_ListGet(Inv_Bag(), cell) == 0)
            *text = tip_text(on ? "Square: Sort   Auto sort is on" : "Square: Sort the bag");
    }
    return 0;
}

int vq_inventory_menu_register(const char *owner)
{
    vq_menu_register_toggle("Inventory", "Inventory tips",
                            "Show that Square sorts the bag and new items sort automatically.",
                            &g_vq_inventory_tips, nullptr);
    vq_hook_add(VQ_HOOK_HELP_TEXT, vq_tip_title, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_LIST_ROWS, vq_menu_rows, nullptr, -100, owner);
    vq_hook_add(VQ_HOOK_FRAME, vq_menu_frame, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_SAVE_WRITE, vq_menu_restore, nullptr, -100, owner);
    vq_hook_add(VQ_HOOK_SAVE_READ, vq_menu_restore, nullptr, -100, owner);
    vq_hook_add(VQ_HOOK_SCENE_START, vq_menu_restore, nullptr, -100, owner);
    return vq_hook_add(VQ_HOOK_NEW_GAME, vq_menu_restore, nullptr, -100, owner);
}
