// Combining medicines: two carried medicines become the next stronger one,
// outside battle and only while the Junk economy is on; with stacked items
// one stacked slot can hold both ingredients. From the mods panel the first
// press of "Combine" arms the recipe, the second (with no game frame and no
// bag change between them) consumes the ingredients; in the item menu a
// medicine whose partner is in the bag gets a fourth action, "Combine".
#include <stdio.h>
#include <string.h>

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_select.h"
#include "game/gameplay/menus/item_menu.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/runtime/game_state.h"
#include "mods/builtin/rebalance/rebalance.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_service.h"

// Finds two matching medicines in Ezu's bag, checks that the result has somewhere to go, then
// exchanges them for it. The mods panel and the item menu share the placement check and the
// exchange but guard them differently: the panel compares the bag with a copy made on the first
// press, while the menu remembers slot, partner and result when it opens and looks them up again
// on confirm. The optional stacks service supplies the count of each slot; without it an occupied
// slot counts as one item. Both ways need the junk service to report itself enabled.
enum { BAG = 50, RECIPES = 4, MENU_OPEN = 0x4, SCENE_CHANGE = 0x2000 };
enum { kActionRows = 4, kCombineRow = 3, kRowHeight = 16 };

// The Panacea recipe has to stay last, because vq_recipe_count hides it by shortening the count.
// The texts in s_done follow the same order.
static const struct {
    uint32_t ingredient, partner, result, zero;
    const char *label;
} s_recipes[RECIPES] = {
    {6, 6, 7, 0, "2 Medicine 1 into Medicine 2"},
    {7, 7, 8, 0, "2 Medicine 2 into Medicine 3"},
    {8, 8, 9, 0, "2 Medicine 3 into Medicine 4"},
    {9, 17, 25, 0, "Medicine 4 + Full Cure into Panacea"},
};
static const char *const s_done[RECIPES] = {"Combined into Medicine 2", "Combined into Medicine 3",
                                            "Combined into Medicine 4", "Combined into Panacea"};

static int s_menu_row = 1;
static int s_armed = -1;
static int s_recipe;
static char s_result[96];
static uint8_t s_bag_copy[2 * BAG];
static uint8_t s_counts[BAG];
// The item menu's action list that shows "Combine": its slot, partner slot
// and result when it opened.
static struct {
    int slot, partner;
    uint32_t result;
} s_action = {-1, -1, 0};
static uint8_t s_combine_label[16];

// Looked up on each call. A service lacking one of the four functions counts as absent, so callers
// need to test only the pointer.
static const VqStacksApi *stacks(void)
{
    const VqStacksApi *s = static_cast<const VqStacksApi *>(vq_service_get("stacks", 1));
    return s && s->count && s->take && s->add && s->can_add ? s : nullptr;
}

static int usable(void)
{
    const int n = Inv_GetEzuSlotLimit();
    return n < BAG ? n : BAG;
}

static int item(int slot)
{
    return Inv_ListGet(Inv_Bag(), slot);
}

static uint32_t count(int slot)
{
    const VqStacksApi *s = stacks();
    return s ? s->count(0, slot) : item(slot) ? 1 : 0;
}

static int vq_recipe_count(void)
{
    return g_vq_panacea ? RECIPES : RECIPES - 1;
}

static const char *vq_recipe_name(int index)
{
    return index >= 0 && index < vq_recipe_count() ? s_recipes[index].label : "None";
}

static int will_empty(int slot)
{
    return stacks() ? count(slot) == 1 : item(slot) != 0;
}

// Taking one item from each of two slots frees a slot if either held a single one; within one slot
// only a count of exactly 2 does. Otherwise the stacks service decides: a stack of 3 keeps one
// item, so the result needs room of its own.
static int vq_can_place_result(int a, int b, uint32_t result)
{
    if (a != b && (will_empty(a) || will_empty(b))) return 1;
    if (a == b && stacks() && count(a) == 2) return 1;
    if (const VqStacksApi *s = stacks()) return s->can_add(0, result) != 0;
    for (int i = 0; i < usable(); i++)
        if (item(i) == 0) return 1;
    return 0;
}

// Picks the lowest slots that fit the panel's recipe. For a doubled ingredient, a stack of 3 in
// slot 0 gives slots 0 and 0, while single items in slots 0 and 4 give 0 and 4. On a return of 0
// the outputs may be untouched or half filled, so they count only on 1.
static int vq_pair(int *first, int *second)
{
    if (s_recipe < 0 || s_recipe >= vq_recipe_count() || usable() < 1) return 0;
    const auto &r = s_recipes[s_recipe];
    *first = *second = -1;
    for (int i = 0; i < usable(); i++) {
        const uint32_t v = uint32_t(item(i));
        if (*first < 0 && v == r.ingredient) {
            *first = i;
            if (v == r.partner && count(i) > 1) *second = i;
            // Without this skip a lone item would be matched again as its own partner.
            continue;
        }
        if (*second < 0 && v == r.partner) *second = i;
    }
    return *first >= 0 && *second >= 0 && vq_can_place_result(*first, *second, r.result);
}

// The partner slot for the item in `slot` by the first recipe that yields
// one (and its result), or -1.
static int vq_partner(int slot, uint32_t *result)
{
    if (slot < 0 || slot >= usable()) return -1;
    const uint32_t v = uint32_t(item(slot));
    for (int r = 0; r < vq_recipe_count(); r++) {
        const auto &rc = s_recipes[r];
        if (v != rc.ingredient && v != rc.partner) continue;
        // Works from either side: code 9 looks for 17 and code 17 for 9, while a doubled recipe
        // looks for its own code.
        const uint32_t wanted = v == rc.ingredient ? rc.partner : rc.ingredient;
        // The slot's own stack is tried first, so a second slot is used only when that cannot
        // serve.
        if (rc.ingredient == rc.partner && count(slot) > 1 &&
            vq_can_place_result(slot, slot, rc.result)) {
            *result = rc.result;
            return slot;
        }
        for (int i = 0; i < usable(); i++)
            if (i != slot && uint32_t(item(i)) == wanted &&
                vq_can_place_result(slot, i, rc.result)) {
                *result = rc.result;
                return i;
            }
    }
    return -1;
}

static uint32_t ingredient_of(uint32_t result)
{
    for (const auto &r : s_recipes)
        if (r.result == result) return r.ingredient;
    return 0;
}

// Call only after vq_pair or vq_partner has accepted the slots, since neither their contents nor
// the room is checked here.
static void vq_apply_combine(int a, int b, uint32_t result)
{
    if (const VqStacksApi *s = stacks()) {
        s->take(0, a);
        s->take(0, b);
        // Passes slot a if taking one item emptied it, else slot b: with 1 item in a and 3 in b,
        // the result is offered a.
        s->add(0, int32_t(result), item(a) ? b : a);
        return;
    }
    Inv_ListSet(Inv_Bag(), a, int(result));
    // With equal slots this would erase the result just written.
    if (b != a) Inv_ListSet(Inv_Bag(), b, 0);
}

static void vq_result(const char *text)
{
    snprintf(s_result, sizeof s_result, "%s", vq_l10n_ui(text));
    vq_toast(s_result);
}

static void copy_bag(uint8_t *bytes, uint8_t *counts)
{
    memcpy(bytes, Inv_Bag(), 2 * BAG);
    for (int i = 0; i < BAG; i++) {
        const uint32_t c = stacks() && item(i) ? stacks()->count(0, i) : 0;
        counts[i] = uint8_t(c > 255 ? 255 : c);
    }
}

// Compares slot by slot, so even reordering the bag counts as a change and calls for a new first
// press.
static int vq_bag_stacks_same(void)
{
    uint8_t bytes[2 * BAG], counts[BAG];
    copy_bag(bytes, counts);
    if (memcmp(bytes, s_bag_copy, sizeof bytes) != 0) return 0;
    for (int i = 0; i < BAG; i++)
        if (item(i) && counts[i] != s_counts[i]) return 0;
    return 1;
}

// Each refusal disarms, so a failed press never counts as the first of two. The pair is searched
// for on both presses, and the second one consumes the slots found then.
static void vq_combine(void)
{
    if (!vq_game_loaded() || vq_in_battle() || (g_GameStateBlock & (MENU_OPEN | SCENE_CHANGE))) {
        s_armed = -1;
        vq_result("Combine in the field, outside battle and game menus");
        return;
    }
    const VqJunkApi *junk = static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
    if (!junk || !junk->enabled || !junk->enabled()) {
        s_armed = -1;
        vq_result("Turn on Junk economy to combine items");
        return;
    }
    int a = -1, b = -1;
    if (!vq_pair(&a, &b)) {
        s_armed = -1;
        vq_result("The ingredients must be in Ezu's bag");
        return;
    }
    if (s_armed == s_recipe && vq_bag_stacks_same()) {
        // Disarmed before the exchange, so a further press has to arm again.
        s_armed = -1;
        const auto &r = s_recipes[s_recipe];
        vq_apply_combine(a, b, r.result);
        vq_log("combine", "from=0x%02X into=0x%02X", r.ingredient, r.result);
        vq_result(s_done[s_recipe]);
        return;
    }
    s_armed = s_recipe;
    copy_bag(s_bag_copy, s_counts);
    vq_result("Press Combine again to consume the two ingredients");
}

static int vq_ingredients(char *buf, size_t size)
{
    int a, b;
    // The loaded test comes first and keeps the bag from being searched without a game.
    return snprintf(
        buf, size, "%s",
        vq_l10n_ui(vq_game_loaded() && vq_pair(&a, &b) ? "Ready" : "Missing ingredients"));
}

static int vq_last_result(char *buf, size_t size)
{
    return snprintf(buf, size, "%s", s_result[0] ? s_result : vq_l10n_ui("Choose a recipe"));
}

static void vq_disarm_tick(void)
{
    s_armed = -1;
}

/* ---- the item menu ---- */

// The item menu offers "Combine" only in the field game with the economy on.
static int menu_ready(void)
{
    const VqJunkApi *junk = static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
    return s_menu_row && vq_game_loaded() && !vq_in_battle() && junk && junk->enabled &&
           junk->enabled();
}

// Undims a row whose item has a partner and never dims one. The long test accepts only the bag
// window's own list, recognised by its callbacks and id, with no selection lock, chosen item or
// marked column.
static int vq_inventory_row(void *payload, void *)
{
    VqEquipSlotRowPayload *p = static_cast<VqEquipSlotRowPayload *>(payload);
    if (p == nullptr || p->list == nullptr || p->dimmed == nullptr || !menu_ready()) return 0;
    const MenuWidgetNode *window = p->list->parent;
    if (p->list->draw != Menu_DrawSelectableEquipSlotList || window == nullptr ||
        window->kind != MENU_WIDGET_WINDOW || window->id != MENU_BAG_ID ||
        window->step != Menu_InventoryInputHandler || window->parent == nullptr ||
        window->parent->draw != Menu_DrawItemList || g_MenuSelectionLocked != 0 ||
        g_InvSelectedItemIndex >= 0 || p->list->list.marked_column >= 0)
        return 0;
    uint32_t result = 0;
    if (vq_partner(p->slot, &result) >= 0) *p->dimmed = 0;
    return 0;
}

static void vq_action_row(MenuWidgetNode *list, int row)
{
    if (row == kCombineRow) {
        MenuWidget_DrawCenteredText(s_combine_label);
        return;
    }
    Menu_ContextPick(list, row);
}

static void vq_menu_draw(MenuWidgetNode *list)
{
    Inv_SelectActiveList(g_MenuActiveItemList);
    MenuWidget_DrawList(list, vq_action_row);
}

static const char *result_name(uint32_t result)
{
    switch (result) {
    case 9:
        return "Medicine 4";
    case 25:
        return "Panacea";
    case 8:
        return "Medicine 3";
    default:
        return "Medicine 2";
    }
}

// Handles only a confirm on the added row. Other events and rows pass to Menu_StepEquipScreen, as
// does a window whose first child is no list, which gives row -1.
static int vq_menu_step(MenuWidgetNode *window, uint32_t flags)
{
    MenuWidgetNode *list = MenuWidget_GetChild(window, 0);
    const int row =
        list != nullptr && list->kind == MENU_WIDGET_LIST ? MenuWidget_GridCellIndex(list) : -1;
    if (!(flags & MENU_EVENT_CONFIRM) || row != kCombineRow)
        return Menu_StepEquipScreen(window, flags);
    Inv_SelectActiveList(g_MenuActiveItemList);
    uint32_t result = 0;
    // The bag is searched again, and a partner or result other than the one stored at opening is
    // refused with the error sound before anything is consumed.
    if (s_action.slot < 0 || vq_partner(s_action.slot, &result) != s_action.partner ||
        result != s_action.result) {
        Menu_PlayErrorSound();
        return 1;
    }
    vq_log("combine", "from=0x%02X into=0x%02X menu=1", ingredient_of(result), result);
    vq_apply_combine(s_action.slot, s_action.partner, result);
    Inv_RebuildSelectableMask();
    char text[64];
    snprintf(text, sizeof text, vq_l10n_ui("Combined into %s"), result_name(result));
    vq_toast(text);
    s_action = {-1, -1, 0};
    MenuWidget_DestroyNode(window);
    Menu_PlayConfirmSound();
    return 1;
}

// The payload is read through this layout, so field order and widths must match what the hook
// passes.
struct ItemActions {
    MenuWidgetNode *window, *list;
    int32_t context;
    uint32_t list_index, slot, spare;
};

static int vq_on_item_actions(void *payload, void *)
{
    // Cleared before any test, so a menu that gets no Combine row cannot act on an earlier slot.
    s_action = {-1, -1, 0};
    const ItemActions *p = static_cast<const ItemActions *>(payload);
    if (p == nullptr || p->window == nullptr || p->list == nullptr || p->context != 0 ||
        p->list_index != 0 || !menu_ready())
        return 0;
    Inv_SelectActiveList(0);
    uint32_t result = 0;
    const int partner = vq_partner(int(p->slot), &result);
    if (partner < 0) return 0;
    vq_tr_ascii(s_combine_label, sizeof s_combine_label, "Combine");
    s_action = {int(p->slot), partner, result};
    MenuWidgetList &l = p->list->list;
    // The three row counts go to 4 together, and the window grows by the 16 units of one row. Both
    // callbacks must be replaced as well, since only they treat the fourth row as Combine.
    l.visible_rows = l.descriptor_visible_rows = l.total_rows = kActionRows;
    p->window->window.height += kRowHeight;
    p->list->draw = vq_menu_draw;
    p->window->step = vq_menu_step;
    return 0;
}

void vq_combine_register(const char *owner)
{
    const char *page = "Combat/Combine items";
    vq_menu_register_toggle(page, "Combine in item menu",
                            "A medicine with its partner in Ezu's bag gets a Combine action.",
                            &s_menu_row, nullptr);
    vq_hook_add(VQ_HOOK_EQUIP_SLOT_ROW, vq_inventory_row, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_ITEM_ACTIONS, vq_on_item_actions, nullptr, 0, owner);
    // RECIPES is the upper limit, while vq_recipe_count gives the number on offer at the time, so
    // the Panacea entry follows its switch.
    vq_menu_register_dynamic_choice(page, "Recipe",
                                    "Combines two carried medicines, outside battle.", &s_recipe,
                                    RECIPES, vq_recipe_count, vq_recipe_name);
    vq_menu_register_info(page, "Ingredients", "Both ingredients must be in Ezu's bag.",
                          vq_ingredients);
    vq_menu_register_info(page, "Result", "The last combine result or confirmation.",
                          vq_last_result);
    vq_menu_register_action(page, "Combine",
                            "Press twice: consumes two items and gives the result.", vq_combine);
    vq_menu_register_tick(vq_disarm_tick);
}
