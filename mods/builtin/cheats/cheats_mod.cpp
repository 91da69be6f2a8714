// Entry of the mod vq_cheats: god mode, infinite ammo and Vantor Energy, an
// instant win of the current battle, and every power a level-up can teach
// (with a way back).
#include <stdio.h>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/cheats/cheats.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

namespace vs = vq::save;

// Tops up HP, ammo and energy and changes a battle or the learned powers on request. The frame and
// battle hooks both run keep_topped_up, which reads the two toggles on each call. Winning is split
// in two: the panel action only raises s_win_request, and the next battle update consumes it. The
// power actions write the save's runtime state at once and share the snapshot in s_powers. A new
// game drops the pending win, the snapshot and the held ammo, since they belong to the game
// before.
int g_vq_god_mode;
int g_vq_infinite_ammo;
static uint8_t s_win_request;
// The snapshot counts only while saved is set; restoring or starting a new game clears it.
static struct {
    uint8_t saved;
    uint32_t powers; // the learned powers before the first "Learn all"
} s_powers;

// A counter held at the highest value seen for one owner.
struct Held {
    // Compared by address only, never read through; a different address starts a new count.
    const void *owner;
    int value;
    uint8_t seen;
};
static struct {
    Held rounds, gun, pools[3];
    int toggle; // the toggle's value at the last tick
} s_ammo;

// The round count is the low ten bits of the weapon block's rounds word, so at most 1023.
enum { kPowers = 20, kRoundsMask = 0x3FF };
// These offsets are rebased to the runtime state, because g_SaveRuntimeState points at its start.
static const size_t kSpells = vs::kSpellFlags - vs::kRuntimeState;
static const size_t kMaxHp = vs::kMaxHp - vs::kRuntimeState;
static const size_t kHp = vs::kCurrentHp - vs::kRuntimeState;

static CombatRecord *core(void)
{
    return static_cast<CombatRecord *>(vq_ezu_core());
}

static void god_mode(void)
{
    CombatRecord *c = core();
    // A maximum of 0 is skipped, so a record that is not filled in yet does not get its HP set to
    // 0.
    if (c != nullptr && c->max_hp != 0 && c->max_hp != c->hp) c->hp = c->max_hp;
    // The save's runtime state has its own copy of HP, so it is raised as well as the combat
    // record.
    const uint16_t max = vq::ReadU16(g_SaveRuntimeState + kMaxHp);
    if (max != 0 && vq::ReadU16(g_SaveRuntimeState + kHp) != max)
        vq::WriteU16(g_SaveRuntimeState + kHp, max);
}

// The counter's value after holding: the remembered highest, or a new one.
static int hold(Held *h, const void *owner, int value)
{
    // With 12 held, a reading of 11 gives 12 back, and a reading of 30 becomes the new held value.
    // A new owner starts from its own reading.
    if (!h->seen || h->owner != owner || value > h->value) {
        h->owner = owner;
        h->value = value;
        h->seen = 1;
    }
    return h->value;
}

void vq_cheats_forget_ammo(void)
{
    // The toggle's last value must outlive the reset, or the next vq_ammo_tick would take it for a
    // change and forget again.
    const int toggle = s_ammo.toggle;
    s_ammo = {};
    s_ammo.toggle = toggle;
}

static void infinite_ammo(void)
{
    CombatRecord *c = core();
    if (vq_in_battle() && c != nullptr && c->weapon_block != nullptr) {
        WeaponCombatBlock *w = static_cast<WeaponCombatBlock *>(c->weapon_block);
        const int loaded = hold(&s_ammo.rounds, w, int(w->rounds & kRoundsMask));
        // Only the low ten bits change: 0x140C holds 12 rounds, and with 15 held it becomes
        // 0x140F. The upper bits go back as they were.
        w->rounds = (w->rounds & ~uint32_t(kRoundsMask)) | uint32_t(loaded);
    }
    if (const uint8_t *gun = vq_equipped(0)) {
        // vq_equipped gives a read-only view, but the ammo has to be written into that same
        // record.
        uint8_t *record = const_cast<uint8_t *>(gun);
        vq::WriteU16(record + ITEM_AMMO,
                     uint16_t(hold(&s_ammo.gun, gun, vq::ReadU16(record + ITEM_AMMO))));
    }
    // Three consecutive inventory records, each with its own held value. The pool's address serves
    // as owner, so these restart only through vq_cheats_forget_ammo or a higher count.
    for (int k = 0; k < 3; k++) {
        uint8_t *pool = g_InventoryItemWorkspace + 200 + INV_RECORD_BYTES * k;
        vq::WriteU16(pool + ITEM_AMMO,
                     uint16_t(hold(&s_ammo.pools[k], pool, vq::ReadU16(pool + ITEM_AMMO))));
    }
    if (c != nullptr && c->energy_max > 0 && c->energy_max != c->energy) c->energy = c->energy_max;
}

static void keep_topped_up(void)
{
    if (!vq_game_loaded()) return;
    if (g_vq_god_mode) god_mode();
    if (g_vq_infinite_ammo) infinite_ammo();
}

static void vq_ammo_tick(void)
{
    // Any change of the toggle drops the held values, so switching it on again starts from the
    // current counts instead of an old peak.
    if (s_ammo.toggle == g_vq_infinite_ammo) return;
    vq_cheats_forget_ammo();
    s_ammo.toggle = g_vq_infinite_ammo;
}

static int vq_on_frame(void *, void *)
{
    keep_topped_up();
    return 0;
}

static int win_battle(void)
{
    // Asked again here because the battle may have ended between the request and this call; the
    // request is then lost with a toast.
    if (!vq_in_battle()) {
        vq_toast("Win this battle: not in a battle");
        return 0;
    }
    int count = 0;
    // Free slots and enemies already at 0 HP are left out, so the count names only those this call
    // defeats.
    for (EnemyCombatSlot &slot : g_BattleEnemySlots)
        if (slot.in_use != 0 && slot.record.hp > 0) {
            slot.record.hp = 0;
            count++;
        }
    char text[64];
    snprintf(text, sizeof text, "Battle won: %d enem%s", count, count == 1 ? "y" : "ies");
    vq_toast(text);
    vq_log("cheat_win", "enemies=%d", count);
    return count;
}

static int vq_on_battle(void *, void *)
{
    keep_topped_up();
    if (s_win_request) {
        // Cleared before acting, so one request wins at most one battle.
        s_win_request = 0;
        win_battle();
    }
    return 0;
}

static void vq_ask_win(void)
{
    if (!vq_in_battle())
        vq_toast("Win this battle: not in a battle");
    else
        s_win_request = 1;
}

uint32_t vq_powers_mask(void)
{
    const uint8_t *table = Ezu_GetVantorSpellUnlockTable();
    uint32_t mask = 0;
    for (int n = 0; table != nullptr && n < kPowers; n++) {
        // Entries are 4 bytes with the level in the first two. A level of 8 in entry 3, at byte
        // 12, sets bit 3, or 0x8; levels 0 and 100 set nothing.
        const unsigned level = vq::ReadU16(table + 4 * n);
        if (level >= 1 && level <= 99) mask |= 1u << n;
    }
    // A missing table or one without a usable level gives all twenty bits.
    return mask != 0 ? mask : 0xFFFFFu;
}

static void vq_powers_learn(void)
{
    if (!vq_save_loaded()) {
        vq_toast("Load a game first");
        return;
    }
    const uint32_t now = vq::ReadU32(g_SaveRuntimeState + kSpells);
    // Only the first use takes the snapshot. A second one would otherwise record the already
    // extended set and leave nothing to go back to.
    if (!s_powers.saved) {
        s_powers.powers = now;
        s_powers.saved = 1;
    }
    // OR keeps every bit already set, including those above the twenty powers.
    vq::WriteU32(g_SaveRuntimeState + kSpells, now | vq_powers_mask());
    vq_toast("All Vantor Energy powers learned");
}

static void vq_powers_restore(void)
{
    if (!vq_save_loaded() || !s_powers.saved) {
        vq_toast("Nothing to restore");
        return;
    }
    const uint32_t now = vq::ReadU32(g_SaveRuntimeState + kSpells);
    // The low twenty bits come from the snapshot and the upper twelve from now: 0x5 saved and
    // 0xABCFFFFF now give 0xABC00005. Powers gained since the snapshot are dropped too.
    vq::WriteU32(g_SaveRuntimeState + kSpells, (s_powers.powers & 0xFFFFFu) | (now & 0xFFF00000u));
    // The next "Learn all" takes a fresh snapshot, and a second restore reports nothing to do.
    s_powers.saved = 0;
    vq_toast("Vantor Energy powers restored");
}

static int vq_on_new_game(void *, void *)
{
    s_win_request = 0;
    s_powers.saved = 0;
    vq_cheats_forget_ammo();
    return 0;
}

int cheats_init(const char *id)
{
    vq_hook_add(VQ_HOOK_FRAME, vq_on_frame, nullptr, 100, id);
    vq_hook_add(VQ_HOOK_BATTLE_UPDATE, vq_on_battle, nullptr, 100, id);
    vq_hook_add(VQ_HOOK_NEW_GAME, vq_on_new_game, nullptr, 0, id);
    vq_menu_begin("Cheats");
    vq_menu_top_page("Cheats", "God mode, infinite ammo, instant wins and Vantor Energy powers.",
                     50);
    vq_menu_register_toggle(nullptr, "God mode", "Ezu's HP stays at its maximum.", &g_vq_god_mode,
                            nullptr);
    vq_menu_register_toggle(nullptr, "Infinite ammo and VQ",
                            "Rounds and ammo never run out; Vantor Energy stays full.",
                            &g_vq_infinite_ammo, vq_ammo_tick);
    vq_menu_register_action(nullptr, "Win this battle",
                            "Every enemy's HP to 0; the game's own victory and rewards follow.",
                            vq_ask_win);
    vq_menu_register_action(nullptr, "Learn all VQ powers", "Every power a level-up can teach.",
                            vq_powers_learn);
    vq_menu_register_action(nullptr, "Restore VQ powers",
                            "Back to the powers learned before Learn all VQ powers.",
                            vq_powers_restore);
    vq_menu_begin(nullptr);
    return 0;
}

const VqModDescriptor vq_mod_vq_cheats = {"vq_cheats", "Cheats",    "0.1",
                                          nullptr,     cheats_init, nullptr};
