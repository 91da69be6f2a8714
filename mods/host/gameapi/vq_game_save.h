// The one table through which the mod host reaches the game's save code and
// the game-state words it checks. The save module binds it once at start,
// before the host starts; the mod host links nothing of the game.
#pragma once

#include <stdint.h>

typedef struct VqGameSave {
    uint8_t *card_buffer;          /* the 8192-byte card buffer */
    uint8_t *runtime_state;        /* the 4836-byte runtime state */
    uint8_t **io_cursor;           /* the save writers' and readers' cursor */
    uint32_t *game_flags;          /* GameFlags, the first word of the game state */
    uint32_t *state_block;         /* StateBlockFlags */
    const uint32_t *running_scene; /* token of the scene being run */
    /* Builds the card image of the running game without disturbing it: 0 or -1. */
    int (*build_card_aside)(const char *card_name);
    int (*deserialize_tail)(void);                        /* scene block at the cursor: 0 or -1 */
    void (*restore_header)(void);                         /* header values after a load */
    int (*inventory_valid)(const uint8_t *runtime_state); /* non-zero when valid */
    void (*go_to_scene)(const uint8_t *token_cursor);     /* the go-to-scene operation */
} VqGameSave;

/// Copies the table: 1, or 0 when table is NULL, an entry is NULL or a table
/// is already bound. Game thread, once, before vq_host_init.
int vq_save_bind_game(const VqGameSave *table);
/// The bound table, or NULL while nothing is bound.
const VqGameSave *vq_save_game(void);
