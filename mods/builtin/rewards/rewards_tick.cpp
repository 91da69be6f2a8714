// The rewards mod's frame work: hit counts and the boss mark during a battle,
// the delivery of rares after the reward list closes (an economy mod shown as
// a Mod Permit is unlocked only when taken), and the reward rows drawn in
// their own colour with an economy mod's name.
#include "game/gameplay/battle/combat_slots.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/economy/economy_policy.h"
#include "mods/builtin/rewards/rewards.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_mod.h"

// Follows placed rewards from the open list to the bag and keeps the battle counts. vq_rw_tick
// runs the steps in a fixed order: economy mod, other rares, battle. They share g_vq_rw, where the
// pending mod, the two placed rares and the "shown" latches wait between frames. vq_rw_on_slot_row
// tints a matching row by changing the global draw colours, and the next row or tick puts them
// back.
enum : uint32_t { BOSS = 4, ROW_COLOUR = 0x30A8D0, ROW_SHADED = 0x185468 };
enum { NAME_LETTERS = 30 };

static void restore_colours(void)
{
    VqRwState &s = g_vq_rw;
    // The flag makes this harmless to call at any time: without a tint in force, the saved values
    // are old and must not be written back.
    if (!s.coloured) return;
    g_DrawPrimColor = s.saved_colour;
    g_DrawColorShaded = s.saved_shaded;
    s.coloured = 0;
}

static int bag_full(void)
{
    int n = Inv_GetEzuSlotLimit();
    // The limit is clamped to the real slot count before the scan. A limit of 0 skips the loop and
    // counts as full.
    n = n < 0 ? 0 : n > INV_BAG_SLOTS ? INV_BAG_SLOTS : n;
    for (int s = 0; s < n; s++)
        if (Inv_ListGet(Inv_Bag(), s) == 0) return 0;
    return 1;
}

static void unlock_pending(const char *suffix)
{
    // The caller must have checked that pending_econ is not negative, since it indexes the mod
    // table here.
    VqRwState &s = g_vq_rw;
    const VqRwEconMod &mod = s_rw_econ_mods[s.pending_econ];
    if (const VqCatalogApi *c = vq_rw_catalog()) c->unlock_armor(mod.effect);
    vq_log("econ_unlock", "mod=%s source=drop%s", mod.name, suffix);
    s.pending_econ = -1;
}

static void remove_first(uint8_t *list, int slots, int item)
{
    for (int i = 0; i < slots; i++) {
        if (Inv_ListGet(list, i) != item) continue;
        Inv_ListSet(list, i, 0);
        return;
    }
}

static void economy_mod_steps(int shown)
{
    VqRwState &s = g_vq_rw;
    if (s.pending_econ < 0) return;
    // A full bag cannot accept the Mod Permit that stands for the mod, so the permit is taken out
    // of the list and the mod unlocked directly.
    if (shown && bag_full()) {
        remove_first(g_InvActiveListItems, INV_FOUND_SLOTS, VQ_RW_MOD_PERMIT);
        unlock_pending(" no_room=1");
    } else if (vq_rw_bag_count_of(VQ_RW_MOD_PERMIT) > s.pending_permits) {
        remove_first(Inv_Bag(), INV_BAG_SLOTS, VQ_RW_MOD_PERMIT);
        unlock_pending("");
    } else if (shown) {
        s.econ_shown = 1;
    } else if (s.econ_shown) {
        // The list was seen open and is now closed without an extra permit, so the mod was left
        // behind. Without the econ_shown latch, the frames before the list opens would look the
        // same.
        vq_log("econ_left", "mod=%s", s_rw_econ_mods[s.pending_econ].name);
        s.pending_econ = -1;
        s.econ_shown = 0;
    }
}

// A settings-playstyle reward placed in the list is no longer held once the
// list has closed, taken or not.
static void clear_delivered(const VqWalletApi *w)
{
    VqEconomyState *state = static_cast<VqEconomyState *>(w->policy());
    if (state == nullptr) return;
    // Edits go to a copy, and the commit is made only when something matched. Comparing the event
    // keeps a held reward from a different event in place.
    VqEconomyProgress copy = state->progress;
    const VqRwState &s = g_vq_rw;
    int matched = 0;
    if (s.first.policy && copy.item.kind != 0 && copy.item.event == s.first.event) {
        copy.item = VqEconomyHeld{};
        matched = 1;
    }
    if (s.second.policy && copy.bundle.kind != 0 && copy.bundle.event == s.second.event) {
        copy.bundle = VqEconomyHeld{};
        matched = 1;
    }
    if (matched) w->commit(&copy);
}

static void rare_steps(const VqWalletApi *w, int shown)
{
    VqRwState &s = g_vq_rw;
    if (s.first.code == 0 && s.second.code == 0) return;
    if (shown) {
        s.rare_shown = 1;
        return;
    }
    // Placed rares wait here until the list has been seen open at least once; only its closing
    // after that settles them.
    if (!s.rare_shown) return;
    for (const VqRwPlaced *at : {&s.first, &s.second}) {
        if (at->code == 0 || at->econ) continue;
        const int taken = vq_rw_bag_count_of(at->code) > at->bag;
        vq_log(taken ? "rare_take" : "rare_left", "item=0x%02X", unsigned(at->code));
    }
    // Must run before the two placements are reset, because it reads their policy flags and
    // events.
    clear_delivered(w);
    s.first = VqRwPlaced{};
    s.second = VqRwPlaced{};
    s.rare_shown = 0;
}

static void battle_steps(void)
{
    VqRwState &s = g_vq_rw;
    const int battle = vq_in_battle();
    VqRewardProgress buf;
    // Only the step from no battle to battle clears the counts and the boss mark, so both stay
    // readable after the fight until the next one starts.
    if (battle && !s.was_in_battle) {
        vq_rw_forget();
        s.boss = 0;
        vq_rw_get(&buf);
        for (uint16_t &h : buf.hits)
            h = 0;
        vq_rw_put(&buf);
    }
    s.was_in_battle = battle;
    if (!battle) return;
    vq_rw_get(&buf);
    int grew = 0;
    for (int i = 0; i < ENEMY_SLOTS; i++) {
        const EnemyCombatSlot &e = g_BattleEnemySlots[i];
        if (!e.in_use) continue;
        // The stored count only rises during a battle, so hits on an enemy remain recorded after
        // its slot is no longer in use. Progress is written back only when a count grew.
        if (e.record.hits_landed > buf.hits[i]) {
            buf.hits[i] = e.record.hits_landed;
            grew = 1;
        }
        if (e.record.flags & BOSS) s.boss = 1;
    }
    if (grew) vq_rw_put(&buf);
}

void vq_rw_tick(void)
{
    VqRwState &s = g_vq_rw;
    // Counted even while the mod is inactive, since vq_rw_step seeds from it.
    s.frame++;
    const VqJunkApi *j = vq_rw_junk();
    const VqWalletApi *w = vq_rw_wallet();
    const int active = j != nullptr && j->enabled() && w != nullptr;
    if (active != s.last_active) {
        if (s.last_active != -1) {
            vq_rw_forget();
            restore_colours();
        }
        // Switching on in the middle of a fight must not look like a battle start, which would
        // wipe the hit counts. A last_active of -1 marks the first tick, when there is nothing to
        // forget or restore.
        s.was_in_battle = vq_in_battle();
        s.last_active = active;
    }
    if (!active || !vq_game_loaded()) {
        s.was_in_battle = 0;
        return;
    }
    restore_colours();
    const int shown = vq_rw_list_shown();
    economy_mod_steps(shown);
    rare_steps(w, shown);
    battle_steps();
}

/* ---- hook 14: the reward rows ---- */

static int same_text(const uint8_t *a, const uint8_t *b)
{
    // Needs no length: a difference, including one text ending early, stops the loop, and equal
    // texts stop at their shared 0xFF.
    for (int i = 0;; i++) {
        if (a[i] != b[i]) return 0;
        if (a[i] == 0xFF) return 1;
    }
}

static void plain_letters(uint8_t *out, const char *text)
{
    int n = 0;
    for (; text[n] != 0 && n < NAME_LETTERS; n++) {
        const char c = text[n];
        // In game letters 'A' (65) becomes 16, 'a' (97) becomes 48 and '0' becomes 0; other
        // characters become the blank, 15. With the terminator, out needs NAME_LETTERS + 1 bytes.
        out[n] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? uint8_t(c - 49)
                 : c >= '0' && c <= '9'                           ? uint8_t(c - 48)
                                                                  : 15;
    }
    out[n] = 0xFF;
}

int vq_rw_on_slot_row(void *payload, void *)
{
    VqRwState &s = g_vq_rw;
    // Ends the tint of the previous row first, so that the colours saved further down are the
    // game's own and not ROW_COLOUR.
    restore_colours();
    const uint8_t **text = static_cast<const uint8_t **>(payload);
    if (text == nullptr || *text == nullptr || (s.first.code == 0 && s.second.code == 0) ||
        g_InvActiveListOverride != reinterpret_cast<uint16_t *>(g_InvActiveListItems))
        return 0;
    uint16_t code = 0;
    for (const VqRwPlaced *at : {&s.first, &s.second}) {
        // Rows carry only text, so a placed reward is recognised by its name. Item codes start at
        // 1 and the name table at 0, hence the minus 1; code 0 means nothing was placed.
        const uint8_t *name = at->code != 0 ? Text_LookupTable8(at->code - 1) : nullptr;
        if (name != nullptr && same_text(*text, name)) {
            code = at->code;
            break;
        }
    }
    if (code == 0) return 0;
    if (s.pending_econ >= 0 && code == VQ_RW_MOD_PERMIT) {
        plain_letters(s.name_text, s_rw_econ_mods[s.pending_econ].name);
        *text = s.name_text;
    }
    s.saved_colour = g_DrawPrimColor;
    s.saved_shaded = g_DrawColorShaded;
    g_DrawPrimColor = ROW_COLOUR;
    g_DrawColorShaded = ROW_SHADED;
    s.coloured = 1;
    return 0;
}
