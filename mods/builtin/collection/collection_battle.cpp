// Kill counting and Scan: the seven enemy combat slots are watched through
// the battle hooks, a defeated enemy is credited to its registered creature,
// a boss whose scripted HP guard drops is credited once the battle is won,
// and Scan teaches an enemy's weaknesses.
//
// In this game an enemy's type is its actor's type byte and its model slot
// byte the actor's sub byte; scripted boss fights hold the record's maximum
// HP at 1,000,000 or more, which is the guard value read here.
#include <string.h>

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/runtime/actors/actors.h"
#include "mods/builtin/collection/collection.h"
#include "mods/host/gameapi/vq_game_api.h"

// Turns changes in enemy HP into kill credits. vq_on_battle compares each slot with what its track
// kept from the previous call: a fall to 0 is credited at once, while a boss falling to the guard
// value is only marked pending. vq_field_tick pays pending credits once the battle is over and the
// player lives, then wipes the tracks. Scan skips the tracks and unlocks directly, using the same
// creature lookup.
enum { BOSS_GUARD = 1000000, WEAK_KILLS = 5, LOOT_KILLS = 15, SPELL_SCAN = 7 };

VqKillTrack g_vq_kill_track[7];

FieldActor *vq_actor_of(const void *record)
{
    // Without this, a null record would match the first actor that has no combat record.
    if (record == nullptr) return nullptr;
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (a->combat_record == record) return a;
    return nullptr;
}

static int enemy_type(const EnemyCombatRecord *r)
{
    const FieldActor *a = vq_actor_of(r);
    // 0 stands for "no actor found", and callers treat it as an unknown type.
    return a ? a->type : 0;
}

int vq_lookup_creature(int room, int type, const void *record)
{
    const int count = vq_creature_count();
    for (int i = vq_resolver_count() - 1; i >= 0; i--) {
        const int c = vq_resolver(i)(room, type, record);
        // An index outside the registry counts as no answer, and the next older resolver is asked.
        if (c >= 0 && c < count) return c;
    }
    for (int i = 0; i < vq_creature_map_count(); i++) {
        const VqCreatureMapEntry *e = vq_creature_map_entry(i);
        if (e->room == uint16_t(room) && e->enemy_type == uint16_t(type))
            return e->creature >= 0 && e->creature < count ? e->creature : -1;
    }
    return -1;
}

void vq_credit_kill(int creature)
{
    const VqCreature *c = vq_creature(creature);
    if (c == nullptr) return;
    unsigned kills = 0;
    const unsigned tiers = vq_profile_creature(c->key, &kills);
    // Stops at 255, the most the profile's one-byte counter can hold.
    kills = kills < 255 ? kills + 1 : 255;
    vq_profile_set_creature(c->key, tiers, kills);
    // An ordinary creature gets 1 on the first kill, 3 from the fifth and 7 from the fifteenth. A
    // boss gets 3 at once, and kills never give it bit 4.
    int bits = c->boss ? 3 : 1;
    if (kills >= WEAK_KILLS) bits |= 2;
    if (kills >= LOOT_KILLS && !c->boss) bits |= 4;
    vq_unlock_why(creature, bits, "kill");
}

int vq_on_battle(void *, void *)
{
    if (!vq_game_loaded()) return 0;
    for (int i = 0; i < 7; i++) {
        VqKillTrack &t = g_vq_kill_track[i];
        const EnemyCombatSlot &slot = g_BattleEnemySlots[i];
        const EnemyCombatRecord &r = slot.record;
        if (!slot.in_use) {
            // A pending boss credit survives its slot being freed, since it is paid only after the
            // battle.
            if (t.state <= 1) t.state = 0;
            continue;
        }
        // A new serial means another enemy has taken the slot, so this call only records a
        // baseline and credits nothing.
        if (t.state == 0 || t.serial != r.instance) {
            t = {1, r.instance, uint16_t(enemy_type(&r)), r.hp};
            continue;
        }
        if (t.state >= 2) {
            // HP going up, or a maximum below the guard, cancels the pending credit and returns
            // the slot to normal tracking.
            if (r.hp > t.hp || r.max_hp < BOSS_GUARD) t.state = 1;
            t.hp = r.hp;
            continue;
        }
        const int now_type = enemy_type(&r);
        // The type from the previous call comes first, so an enemy whose actor is already gone can
        // still be identified.
        const int type = t.type != 0 ? t.type : now_type;
        const int room = vq_room_number();
        // Only the crossing counts: 40 to -3 credits once, and the next call starts from -3.
        if (t.hp >= 1 && r.hp <= 0 && room >= 1) {
            const int c = vq_lookup_creature(room, type, &r);
            if (c >= 0) vq_credit_kill(c);
        }
        if (t.hp > BOSS_GUARD && r.hp <= BOSS_GUARD && room >= 1) {
            const int c = vq_lookup_creature(room, type, &r);
            const VqCreature *cr = vq_creature(c);
            if (cr && cr->boss) {
                // The offset of 2 keeps creature 0 apart from the idle and tracked states.
                t.state = c + 2;
                t.hp = r.hp;
                continue;
            }
        }
        t.hp = r.hp;
        if (now_type != 0) t.type = uint16_t(now_type);
    }
    return 0;
}

void vq_field_tick(void)
{
    if (vq_in_battle()) return;
    const CombatRecord *player = static_cast<const CombatRecord *>(vq_ezu_core());
    // If the player is dead or no game is loaded, pending credits are thrown away by the wipe
    // below.
    if (vq_game_loaded() && player && player->hp > 0) {
        for (int i = 0; i < 7; i++) {
            const int state = g_vq_kill_track[i].state;
            if (state < 2) continue;
            int earlier = 0;
            // Several slots pending for the same boss give one credit, taken from the lowest slot.
            for (int j = 0; j < i && !earlier; j++)
                earlier = g_vq_kill_track[j].state == state;
            if (!earlier) vq_credit_kill(state - 2);
        }
    }
    memset(g_vq_kill_track, 0, sizeof g_vq_kill_track);
}

int vq_on_spell(void *payload, void *)
{
    // Overlays the hook's payload, so the order and size of these fields must not change.
    struct Spell {
        uint32_t type;
        uint32_t zero;
        FieldActor *target;
    };
    const Spell *s = static_cast<const Spell *>(payload);
    if (s == nullptr || s->type != SPELL_SCAN || s->target == nullptr) return 0;
    if (s->target == vq_player() || !vq_game_loaded() || s->target->combat_record == nullptr)
        return 0;
    const int c = vq_lookup_creature(vq_room_number(), s->target->type, s->target->combat_record);
    // Teaches the weaknesses without adding a kill.
    if (c >= 0) vq_unlock_why(c, 2, "scan");
    return 0;
}
