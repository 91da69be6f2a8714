// The rows mods add to the game's item menu: a table of at most eight rows
// kept in order, of which the rows of running mods that allow themselves
// are shown after the game's own rows.
#include "game/gameplay/menus/menu_widget.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"

typedef struct VqMainMenuRow {
    const VqMainMenuEntry *entry;
    int order;
    const char *owner; /* the mod whose init added the row */
} VqMainMenuRow;

static VqMainMenuRow s_rows[VQ_MAIN_MENU_MAX];
static int s_row_count;

void vq_main_menu_add(const VqMainMenuEntry *entry, int order)
{
    if (entry == nullptr || s_row_count >= VQ_MAIN_MENU_MAX) return;
    // After every row of equal or lower order, so equal orders keep the
    // order in which they were added.
    int at = s_row_count;
    while (at > 0 && s_rows[at - 1].order > order) {
        s_rows[at] = s_rows[at - 1];
        at--;
    }
    s_rows[at] = VqMainMenuRow{entry, order, vq_mod_current()};
    s_row_count++;
}

static int row_visible(const VqMainMenuRow *row)
{
    if (!vq_mod_active(row->owner)) return 0;
    return row->entry->shown == nullptr || row->entry->shown() != 0;
}

int vq_main_menu_visible_count(void)
{
    int count = 0;
    for (int i = 0; i < s_row_count; i++)
        count += row_visible(&s_rows[i]);
    return count;
}

static const VqMainMenuRow *visible_row(int index)
{
    if (index < 0) return nullptr;
    for (int i = 0; i < s_row_count; i++) {
        if (!row_visible(&s_rows[i])) continue;
        if (index-- == 0) return &s_rows[i];
    }
    return nullptr;
}

const VqMainMenuEntry *vq_main_menu_visible(int index)
{
    const VqMainMenuRow *row = visible_row(index);
    return row ? row->entry : nullptr;
}

/* ---- the item menu's handlers ---- */

enum { ITEM_MENU_KIND = 9, GAME_ROW_BITS = 0x1EF, HELP_BYTES = 64 };

static VqGameMenu s_menu;
static int s_menu_bound;

int vq_menu_bind_game(const VqGameMenu *table)
{
    if (s_menu_bound || table == nullptr || table->item_context_flag == nullptr ||
        table->battle_equip_mode == nullptr || table->item_list_draw == nullptr ||
        table->current_node == nullptr || table->grid_cell_index == nullptr ||
        table->item_data == nullptr)
        return 0;
    s_menu = *table;
    s_menu_bound = 1;
    return 1;
}

static int menu_usable(void)
{
    return s_menu_bound && vq_game_loaded() && !vq_in_battle() && !s_menu.battle_equip_mode();
}

static int is_item_list(const MenuWidgetNode *node)
{
    return node != nullptr && (const void *)node->draw == s_menu.item_list_draw;
}

// The visible mod row at a grid cell of the item list (the game's own rows
// come first), or NULL.
static const VqMainMenuRow *mod_row_at_cell(int cell)
{
    const int game_rows = __builtin_popcount(s_menu.item_context_flag() & GAME_ROW_BITS);
    return cell < 0 ? nullptr : visible_row(cell - game_rows);
}

static const VqMainMenuEntry *row_at_cell(int cell)
{
    const VqMainMenuRow *row = mod_row_at_cell(cell);
    return row ? row->entry : nullptr;
}

static int on_list_rows(void *payload, void *)
{
    struct Rows {
        MenuWidgetNode *list;
        int32_t *count;
    } *p = static_cast<Rows *>(payload);
    if (!menu_usable() || p == nullptr || !is_item_list(p->list) || s_row_count == 0) return 0;
    *p->count += vq_main_menu_visible_count();
    MenuWidgetList &list = p->list->list;
    if (list.descriptor_visible_rows < *p->count) list.descriptor_visible_rows = *p->count;
    return 0;
}

static int on_icon(void *payload, void *)
{
    VqMainMenuIconPayload *p = static_cast<VqMainMenuIconPayload *>(payload);
    if (!menu_usable() || p == nullptr || p->kind != ITEM_MENU_KIND) return 0;
    // The row is the list's cell, as for the action and the help line.
    const VqMainMenuEntry *e = row_at_cell(p->row);
    if (e == nullptr) return 0;
    if (e->icon_draw) {
        e->icon_draw(p);
        return 0;
    }
    const uint32_t code = e->icon;
    const uint8_t *record = nullptr;
    if (code >= 256 && code <= 383)
        record = s_menu.item_data(int(code));
    else if (code >= 1 && code <= 255)
        record = vq_base_item(code);
    else if (code >= 512 && code <= 520)
        record = s_menu.item_data(int(code));
    if (record != nullptr && record[0] != 0) p->icon = record[0] - 1;
    return 0;
}

static int on_help_text(void *payload, void *)
{
    static uint8_t s_help[HELP_BYTES];
    const uint8_t **line = static_cast<const uint8_t **>(payload);
    const MenuWidgetNode *focus = static_cast<const MenuWidgetNode *>(*s_menu.current_node);
    if (!menu_usable() || line == nullptr || !is_item_list(focus)) return 0;
    const VqMainMenuEntry *e = row_at_cell(s_menu.grid_cell_index(focus));
    if (e != nullptr) *line = vq_tr_ascii(s_help, sizeof s_help, e->label);
    return 0;
}

static int on_action(void *payload, void *)
{
    VqMainMenuActionPayload *p = static_cast<VqMainMenuActionPayload *>(payload);
    if (!menu_usable() || p == nullptr || p->kind != ITEM_MENU_KIND || p->list == nullptr) return 0;
    const VqMainMenuRow *row = mod_row_at_cell(s_menu.grid_cell_index(p->list));
    if (row == nullptr) return 0;
    const VqMainMenuEntry *e = row->entry;
    vq_mod_log("host", "main menu: %s", e->label ? e->label : "");
    if (e->open) {
        vq_mod_call_begin(row->owner, "main menu", e->label);
        e->open(p->list);
        vq_mod_call_end(0);
    }
    return 1; // the game leaves the row alone
}

void vq_main_menu_init(void)
{
    vq_hook_add(VQ_HOOK_LIST_ROWS, on_list_rows, nullptr, 0, "host");
    vq_hook_add(VQ_HOOK_MAIN_MENU_ICON, on_icon, nullptr, 0, "host");
    vq_hook_add(VQ_HOOK_HELP_TEXT, on_help_text, nullptr, 100, "host");
    vq_hook_add(VQ_HOOK_MAIN_MENU_ACTION, on_action, nullptr, 0, "host");
}
