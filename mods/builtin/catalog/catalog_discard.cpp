// The item menu's Discard on gear, relabelled "Dismantle": the question
// names the payout and the confirmed answer pays out before the game
// discards the item.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_select.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "mods/builtin/catalog/catalog.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

enum { kDiscardAction = 2, kWider = 16, kQuestionMax = 280, kOptionsWidth = 108 };

static int s_discard_dismantles = 1; /* the toggle "Discard dismantles" */
// Set only once every test in vq_on_item_actions has passed. Null means the open submenu is left
// to the game, and the pointer doubles as the identity check when the answer arrives.
static uint8_t *s_record;            /* the gear whose action submenu is open */
static int s_row = -1;               /* the submenu row that reads "Dismantle" */
static uint8_t s_label[16];          /* "Dismantle" in game letters */

// The hook hands this over as an untyped pointer and vq_on_item_actions casts it without a check,
// so the field order and sizes must match what the sender fills in.
struct ItemActions {
    MenuWidgetNode *window, *list;
    int32_t context;
    uint32_t list_index, slot, spare;
};

// With a null record and row -1, vq_list_row and vq_step fall through to the game's own behavior.
static void forget(void)
{
    s_record = nullptr;
    s_row = -1;
}

// A different kind-7 record in some other bag slot.
static int other_kind7(const uint8_t *record)
{
    for (int s = 0; s < INV_BAG_SLOTS; s++) {
        const uint8_t *r = vq_cat_bag_record(s);
        // Records are compared by address, so a second item with equal contents still counts as
        // another one.
        if (r != nullptr && r != record && r[VQ_REC_KIND] == 7) return 1;
    }
    return 0;
}

static void vq_list_row(MenuWidgetNode *list, int row)
{
    // Every row but the relabelled one is drawn by the game's own row function.
    if (row != s_row || s_record == nullptr) {
        Menu_ContextPick(list, row);
        return;
    }
    if (!Inv_IsSlotSelectable(g_MenuActiveItemSlot)) Draw_SetTextDimmed(1);
    MenuWidget_DrawCenteredText(s_label);
}

static void vq_list_draw(MenuWidgetNode *list)
{
    // vq_list_row passes only a slot number to Inv_IsSlotSelectable, so the list has to be
    // selected before the rows are drawn.
    Inv_SelectActiveList(g_MenuActiveItemList);
    MenuWidget_DrawList(list, vq_list_row);
}

// Takes the place of Menu_OnItemDiscardConfirm for one dialog. The payout must come first, while
// the record still holds the gear; the game's handler then runs for yes and no alike.
static void vq_on_confirm(MenuWidgetNode *dialog, int answer)
{
    Inv_SelectActiveList(g_MenuActiveItemList);
    uint8_t *record = Inv_LookupActiveListData(g_MenuActiveItemSlot);
    // The slot is looked up again, and pays only if it still holds the very record the submenu was
    // opened on. Otherwise a yes is a plain discard.
    if (answer && s_record != nullptr && record == s_record) {
        const uint32_t item = record[VQ_REC_ITEM];
        uint32_t fresh = 0;
        const uint32_t payout = vq_catalog_dismantle_reward(record, &fresh);
        char text[96];
        int n = snprintf(text, sizeof text, vq_l10n_ui("Dismantled %s: +%u Junk"),
                         vq_cat_item_name(item), unsigned(payout));
        // snprintf returns the length it wanted, not what it wrote. If the first part was cut at
        // 96 bytes, text + n would lie past the buffer, so the ending is added only when it
        // fitted.
        if (fresh > 0 && n > 0 && size_t(n) < sizeof text)
            snprintf(text + n, sizeof text - size_t(n), vq_l10n_ui(", %d new effect%s"), int(fresh),
                     fresh == 1 ? "" : "s");
        vq_toast(text);
        vq_log("dismantle", "item=0x%02X junk=%u unlocks=%d menu=1", unsigned(item),
               unsigned(payout), int(fresh));
    }
    forget();
    Menu_OnItemDiscardConfirm(dialog, answer);
}

// Name then ending in game letters, within the question's line.
static int compose(uint8_t *out, size_t size, const uint8_t *name, const char *ending)
{
    // The name keeps at most half the line; a two-byte letter stays whole.
    size_t n = 0;
    // 0xFF ends a string in game letters, and a byte from 0xFB to 0xFE starts a two-byte letter.
    while (name != nullptr && name[n] != 0xFF) {
        const size_t letter = name[n] >= 0xFB && name[n] <= 0xFE && name[n + 1] != 0xFF ? 2 : 1;
        // With a size of 40 the name stops at 19 bytes at most, which leaves the rest for the
        // ending.
        if (n + letter >= size / 2) break;
        n += letter;
    }
    if (n > 0) memcpy(out, name, n);
    uint8_t tail[48];
    vq_tr_ascii(tail, sizeof tail, ending);
    // One byte is held back for the 0xFF written after the loop, so a long ending is cut but
    // always terminated.
    for (size_t i = 0; tail[i] != 0xFF && n + 1 < size; i++)
        out[n++] = tail[i];
    out[n] = 0xFF;
    return out[0] == 0xFF ? 0 : Draw_MeasureTextWidth(out);
}

// The question of the discard dialog now opened: what dismantling gives.
static void rewrite_question(MenuWidgetNode *dialog)
{
    const uint32_t payout = vq_catalog_dismantle_preview(s_record);
    const int mods = vq_cat_mod_count(s_record);
    const uint8_t *name = Inv_LookupActiveListDisplayData(g_MenuActiveItemSlot);
    // Ordered from fullest to shortest. The first two take a payout, a count and a plural ending,
    // the last two only a payout, so the snprintf calls below depend on this order.
    static const char *const kEndings[4] = {": %u Junk, %d mod%s recovered, rebuildable",
                                            ": %u Junk, %d mod%s recovered",
                                            ": %u Junk, rebuildable", ": %u Junk"};
    uint8_t *label = g_MenuItemLabelBuffer;
    int width = 0;
    // Gear without mods starts at entry 2. The first wording no wider than kQuestionMax wins, and
    // the last one stays even if it is too wide.
    for (int i = mods > 0 ? 0 : 2; i < 4; i++) {
        char ending[96];
        if (i < 2)
            snprintf(ending, sizeof ending, vq_l10n_ui(kEndings[i]), unsigned(payout), mods,
                     mods == 1 ? "" : "s");
        else
            snprintf(ending, sizeof ending, vq_l10n_ui(kEndings[i]), unsigned(payout));
        width = compose(label, MENU_CONFIRM_LINE_BYTES, name, ending);
        if (width <= kQuestionMax) break;
    }
    // The dialog is sized to the text, but never below 120. A width of 200 gives a window of 220
    // at x 50 with the options at 46; a width of 80 is treated as 120 and gives 140, 90 and 6.
    const int w = width > 120 ? width : 120;
    dialog->window.width = w + 20;
    dialog->x = (300 - w) / 2;
    if (MenuWidgetNode *options = MenuWidget_GetChild(dialog, 0))
        options->x = (w - kOptionsWidth) / 2;
    // Besides routing the answer, this keeps vq_step from rewriting the same dialog again, since
    // it looks for the game's own callback.
    g_MenuConfirmCallback = vq_on_confirm;
}

static int vq_step(MenuWidgetNode *window, uint32_t events)
{
    MenuWidgetNode *list = MenuWidget_GetChild(window, 0);
    // Read before the game's step, which may open the dialog and move the focus away from this
    // list.
    const int row =
        list != nullptr && list->kind == MENU_WIDGET_LIST ? MenuWidget_GridCellIndex(list) : -1;
    const int result = Menu_StepEquipScreen(window, events);
    // The discard dialog is recognised by the callback the game's step has just installed.
    if (!(events & MENU_EVENT_CONFIRM) || row != s_row || s_record == nullptr ||
        g_MenuConfirmCallback != Menu_OnItemDiscardConfirm)
        return result;
    MenuWidgetNode *focus = MenuWidget_GetCurrentNode();
    // The focus may be on the dialog's option list, in which case the dialog is its parent.
    MenuWidgetNode *dialog =
        focus != nullptr && focus->kind == MENU_WIDGET_LIST ? focus->parent : focus;
    if (dialog != nullptr && dialog->step == Menu_ConfirmDialogHandler) rewrite_question(dialog);
    return result;
}

static int vq_on_item_actions(void *payload, void *)
{
    // Comes before every early return, so an item that is refused below cannot inherit the row and
    // record of the last one.
    forget();
    const ItemActions *p = static_cast<const ItemActions *>(payload);
    if (p == nullptr || !s_discard_dismantles || !vq_catw_enabled()) return 0;
    Inv_SelectActiveList(int(p->list_index));
    uint8_t *record = Inv_LookupActiveListData(int(p->slot));
    if (record == nullptr || record[VQ_REC_KIND] < 1 || record[VQ_REC_KIND] > 9) return 0;
    // The last kind-7 item keeps the game's plain Discard.
    if (record[VQ_REC_KIND] == 7 && !other_kind7(record)) return 0;
    // Equipped gear is left alone. Slot numbers are compared only for list 0, since in another
    // list the same number is a different item.
    if (p->list_index == 0 &&
        (int(p->slot) == Inv_GetWeaponSlot() || int(p->slot) == Inv_GetArmorSlot()))
        return 0;
    // The context indexes g_MenuItemActionStateTable, so it is bounded before the search for the
    // discard row.
    if (p->context < 0 || p->context > 2) return 0;
    for (int r = 0; r < 3 && s_row < 0; r++)
        if (g_MenuItemActionStateTable[p->context][r] == kDiscardAction) s_row = r;
    // A list that no longer has the game's own draw function is not taken over. The row may
    // already be set by now, hence the reset.
    if (s_row < 0 || p->window == nullptr || p->list == nullptr ||
        p->list->draw != Menu_DrawContextActionList) {
        forget();
        return 0;
    }
    s_record = record;
    vq_tr_ascii(s_label, sizeof s_label, "Dismantle");
    // The window and the list column grow by the same amount, so they keep their relation to each
    // other.
    p->window->window.width += kWider;
    p->list->list.column_width += kWider;
    p->list->draw = vq_list_draw;
    p->window->step = vq_step;
    return 0;
}

int vq_discard_dismantle_register(const char *mod_id)
{
    // The toggle is read when a submenu opens, so a change takes effect from the next one and not
    // in a submenu already on screen.
    vq_menu_register_toggle(
        "Economy", "Discard dismantles",
        "Discard on gear in Ezu's menu dismantles it: Junk, Catalog effects, Rebuild.",
        &s_discard_dismantles, nullptr);
    return vq_hook_add(VQ_HOOK_ITEM_ACTIONS, vq_on_item_actions, nullptr, 0, mod_id);
}
