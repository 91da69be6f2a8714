// Equip sync: when the equipped gear changes while the player walks the
// field (a mod or a menu swapped it), the player's combat blocks are rebuilt
// through the game's own builders. The game binds them once at start; the
// mod host links nothing of the game. Game thread only.
#pragma once

/// The game's combat blocks and the builders that fill them.
typedef struct VqGameEquip {
    const void *weapon_block;            /* the game's weapon combat block */
    const void *armor_block;             /* the game's armor combat block */
    int *bonus_slots;                    /* the bag's bonus slot count */
    void (*load_weapon_modifiers)(void); /* sets the bonus slot count among others */
    void (*recalc_slot_stats)(void);
    void (*build_weapon_list)(void *weapon_block);
    void (*build_armor_list)(void *armor_block);
} VqGameEquip;

/// Copies the table: 1, or 0 when table is NULL, an entry is NULL or a table
/// is already bound. Game thread, once, before vq_host_init.
int vq_equip_bind_game(const VqGameEquip *table);
/// Adds the frame handler (hook 2, priority 150) and the handlers of hooks 1
/// and 12 that forget the stored signature. vq_host_init, master toggle on.
void vq_equip_sync_init(void);
