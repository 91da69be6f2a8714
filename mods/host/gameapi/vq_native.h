// The one table through which the host services reach the game's inventory
// and state. main binds it once, before the host starts.
#pragma once

#include <stdint.h>

typedef struct VqNativeApi VqNativeApi;

/// Nine pointer-sized entries, in this order.
struct VqNativeApi {
    void *inventory;                            /* the inventory block of the runtime state */
    int (*loaded)(void);                        /* a game is loaded and the player exists */
    int (*in_battle)(void);                     /* a battle runs */
    int (*slot_limit)(const VqNativeApi *);     /* bag capacity, at most 50 */
    const uint8_t *(*base_item)(uint32_t code); /* 32-byte base item record, or NULL */
    int *selection_index;                       /* int[2] */
    int *selection_from_storage;                /* int[2] */
    int *override_limit;                        /* slot count of the replacing list */
    uint16_t **active_list_override;            /* list replacing the bag, or NULL */
};
static_assert(sizeof(VqNativeApi) == 9 * sizeof(void *), "nine pointer-sized entries");

/// Binds the game's native state to the mod host; 1 when bound, 0 when
/// refused. main calls it once on the game thread, before vq_host_init; the
/// call also makes that thread the owner of the content registry.
int vq_mod_bind_native(void);
/// Copies the table: 1, or 0 (nothing bound) when registration is closed,
/// table is NULL, an entry is NULL or a table is already bound.
int vq_api_native_bind(const VqNativeApi *table);
/// The bound table; never NULL, its entries are NULL while unbound.
const VqNativeApi *vq_api_native(void);
/// 1 when a game is loaded by the bound table, else 0.
int vq_api_native_loaded(void);
/// in_battle() when bound; 1 while unbound, so battle-refusing services refuse.
int vq_api_native_in_battle(void);
