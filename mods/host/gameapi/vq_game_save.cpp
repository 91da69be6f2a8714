// The binding of the game's save code to the mod host.
#include "mods/host/gameapi/vq_game_save.h"

// A complete table is copied once and handed out by pointer from then on; a refused one changes
// nothing, so binding can be tried again.
static VqGameSave s_game;
static int s_bound;

int vq_save_bind_game(const VqGameSave *table)
{
    if (table == nullptr || s_bound) return 0;
    const void *data[] = {table->card_buffer, table->runtime_state, table->io_cursor,
                          table->game_flags,  table->state_block,   table->running_scene};
    // Function pointers do not convert to const void *, so they are tested separately below.
    for (const void *entry : data)
        if (entry == nullptr) return 0;
    if (!table->build_card_aside || !table->deserialize_tail || !table->restore_header ||
        !table->inventory_valid || !table->go_to_scene)
        return 0;
    s_game = *table;
    s_bound = 1;
    return 1;
}

const VqGameSave *vq_save_game(void)
{
    return s_bound ? &s_game : nullptr;
}
