// The rows mods add to the game's item menu: a table of at most eight rows
// kept in order, of which the rows of running mods that allow themselves
// are shown after the game's own rows.
#include "mods/host/vq_game_api.h"
#include "mods/host/vq_mod.h"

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

const VqMainMenuEntry *vq_main_menu_visible(int index)
{
    if (index < 0) return nullptr;
    for (int i = 0; i < s_row_count; i++) {
        if (!row_visible(&s_rows[i])) continue;
        if (index-- == 0) return s_rows[i].entry;
    }
    return nullptr;
}
