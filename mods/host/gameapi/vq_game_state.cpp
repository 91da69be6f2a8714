// The binding of the game's state words to the mod host.
#include <string.h>

#include "mods/host/gameapi/vq_game_state.h"

static VqGameState s_state;
static int s_bound;

int vq_game_state_bind(const VqGameState *table)
{
    if (table == nullptr || s_bound) return 0;
    // Every entry is pointer-sized; one missing entry refuses the whole table.
    void *entries[9];
    static_assert(sizeof entries == sizeof *table, "nine pointer-sized entries");
    memcpy(entries, table, sizeof entries);
    for (void *entry : entries)
        if (entry == nullptr) return 0;
    s_state = *table;
    s_bound = 1;
    return 1;
}

const VqGameState *vq_game_state(void)
{
    return s_bound ? &s_state : nullptr;
}
