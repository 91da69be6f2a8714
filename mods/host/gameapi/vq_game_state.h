// The one table through which the mod host reads the game's state words
// beside those of the save table (vq_game_save.h): the scene token, the
// script variables, the player, the base items and the inventory's
// selection state. The game binds it once at start, before
// vq_mod_bind_native; the mod host links nothing of the game.
#pragma once

#include <stdint.h>

typedef struct VqGameState {
    const uint32_t *scene_token;            /* the requested scene token */
    uint32_t *script_variables;             /* the 512 script variables */
    void *const *player;                    /* the player's field actor pointer */
    const uint8_t *(*item_base)(int index); /* base item record index, or NULL */
    int (*slot_limit)(void);                /* bag capacity, at most 50 */
    int *selection_index;                   /* int[2] */
    int *selection_from_storage;            /* int[2] */
    int *override_limit;                    /* slot count of the replacing list */
    uint16_t **active_list_override;        /* list replacing the bag, or NULL */
} VqGameState;

/// Copies the table: 1, or 0 when table is NULL, an entry is NULL or a table
/// is already bound. Game thread, once, before vq_mod_bind_native.
int vq_game_state_bind(const VqGameState *table);
/// The bound table, or NULL while nothing is bound.
const VqGameState *vq_game_state(void);
