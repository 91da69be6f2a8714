// Equip sync: a 66-byte signature of the equipped gear (both bag slots and
// both equipment records) taken each free-field frame; a change rebuilds the
// combat blocks once and writes one play-log line.
#include "mods/host/gameapi/vq_equip_sync.h"

#include <string.h>

#include "game/gameplay/battle/combat_record.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_save.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"

// Runtime-state offsets.
enum {
    RS_BASE_SLOTS = 44, // u8 the bag's own slot count
    RS_INVENTORY = 64,  // the inventory block
    INV_WEAPON_SLOT = 0,
    INV_ARMOR_SLOT = 2,
    // Two bytes per slot, so slot n sits at runtime_state + 104 + 2 * n.
    INV_BAG = 40, // 50 u16 item codes
    BAG_SLOTS = 50,
    RECORD_BYTES = 32,
    SIGNATURE_BYTES = 2 + 2 * RECORD_BYTES,
};

// Valid only while s_bound is 1. The table is copied, but the blocks and the counter it points to
// stay the game's own.
static VqGameEquip s_game;
static int s_bound;
static uint8_t s_signature[SIGNATURE_BYTES];
// 0 means s_signature holds no baseline, so the next eligible frame stores one without rebuilding.
static int s_taken;

int vq_equip_bind_game(const VqGameEquip *table)
{
    // With every entry checked here, on_frame and rebuild use the table without further null
    // tests.
    if (s_bound || table == nullptr || table->weapon_block == nullptr ||
        table->armor_block == nullptr || table->bonus_slots == nullptr ||
        table->load_weapon_modifiers == nullptr || table->recalc_slot_stats == nullptr ||
        table->build_weapon_list == nullptr || table->build_armor_list == nullptr)
        return 0;
    s_game = *table;
    s_bound = 1;
    return 1;
}

// Byte 0 is the weapon slot, 1 the armor slot, 2 to 33 the weapon record and 34 to 65 the armor
// record. A missing record becomes zeros, so the comparison never reads unset bytes.
static void take_signature(const uint8_t *inventory, uint8_t out[SIGNATURE_BYTES])
{
    out[0] = inventory[INV_WEAPON_SLOT];
    out[1] = inventory[INV_ARMOR_SLOT];
    for (int armor = 0; armor < 2; armor++) {
        const uint8_t *record = vq_equipped(armor);
        uint8_t *to = out + 2 + armor * RECORD_BYTES;
        if (record)
            memcpy(to, record, RECORD_BYTES);
        else
            memset(to, 0, RECORD_BYTES);
    }
}

static void rebuild(const uint8_t *runtime_state)
{
    // Read first, because load_weapon_modifiers overwrites the count.
    const int old_bonus = *s_game.bonus_slots;
    s_game.load_weapon_modifiers();
    const int bonus = *s_game.bonus_slots;
    const int base = runtime_state[RS_BASE_SLOTS];
    if (bonus < old_bonus && bonus + base <= BAG_SLOTS - 1) {
        // A bag that shrinks under items would drop them: keep its old size
        // while the slots it would lose hold anything.
        const int end = old_bonus + base < BAG_SLOTS ? old_bonus + base : BAG_SLOTS;
        const uint8_t *bag = runtime_state + RS_INVENTORY + INV_BAG;
        // With base 20 and the bonus falling from 4 to 0, slots 20 to 23 are checked; an item in
        // slot 22 puts the bonus back to 4. Either byte of a code being non-zero marks the slot as
        // occupied.
        for (int slot = bonus + base; slot < end; slot++)
            if (bag[2 * slot] | bag[2 * slot + 1]) {
                *s_game.bonus_slots = old_bonus;
                break;
            }
    }
    s_game.recalc_slot_stats();
    s_game.build_weapon_list(const_cast<void *>(s_game.weapon_block));
    s_game.build_armor_list(const_cast<void *>(s_game.armor_block));
}

static int on_frame(void *, void *)
{
    const VqGameSave *save = vq_save_game();
    // Leaving early keeps the old signature, so gear swapped in a menu is noticed on the first
    // free frame afterwards.
    if (!s_bound || save == nullptr || !vq_game_loaded() || !vq_free_field() || vq_in_battle())
        return 0;
    const CombatRecord *core = static_cast<const CombatRecord *>(vq_ezu_core());
    // The rebuild fills the bound blocks, which helps only if the player's core points at those
    // same blocks.
    if (core == nullptr || core->weapon_block != s_game.weapon_block ||
        core->armour_block != s_game.armor_block)
        return 0;
    uint8_t now[SIGNATURE_BYTES];
    take_signature(save->runtime_state + RS_INVENTORY, now);
    if (!s_taken) {
        memcpy(s_signature, now, sizeof now);
        s_taken = 1;
        return 0;
    }
    if (memcmp(now, s_signature, sizeof now) == 0) return 0;
    rebuild(save->runtime_state);
    memcpy(s_signature, now, sizeof now);
    vq_log("equip_sync", "weapon_slot=%d armor_slot=%d", now[0], now[1]);
    return 0;
}

// Gear that differs after a scene start or a save read thus becomes the new baseline instead of
// counting as a change.
static int forget_signature(void *, void *)
{
    s_taken = 0;
    return 0;
}

void vq_equip_sync_init(void)
{
    s_taken = 0;
    vq_hook_add(VQ_HOOK_FRAME, on_frame, nullptr, 150, "host");
    vq_hook_add(VQ_HOOK_SCENE_START, forget_signature, nullptr, 0, "host");
    vq_hook_add(VQ_HOOK_SAVE_READ, forget_signature, nullptr, 0, "host");
}
