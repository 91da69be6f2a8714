// The creature registry behind the service "bestiary" and the one unlock
// routine every kind of learning goes through.
#include <stdio.h>
#include <string.h>

#include "mods/builtin/collection/collection.h"
#include "mods/builtin/vq_profile_file.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/services/vq_service.h"

// Keeps the registered creatures, the room and enemy type map, the resolvers and the preview
// models in fixed arrays, and offers them to other mods through one function table. Registration
// hands out an index, which the other calls take. Kills and unlocked tiers are not kept here: they
// are looked up in the profile by the creature's key, merged with purchases still pending in the
// saved game. An unlock writes the profile first, then shows a toast, logs and emits the unlock
// event.
const char *g_vq_col_mod = "vq_collection";
int g_vq_unlock_event = -1;

static const VqCreature *s_creatures[VQ_CREATURE_MAX];
static int s_count;
static VqCreatureMapEntry s_map[VQ_CREATURE_MAP_MAX];
static int s_map_count;
static VqCreatureResolver s_resolvers[VQ_RESOLVER_MAX];
static int s_resolver_count;
// A slot whose source is 0 counts as empty.
static VqModelRequest s_models[VQ_CREATURE_MAX][VQ_CREATURE_MODELS];

int vq_creature_count(void)
{
    return s_count;
}

const VqCreature *vq_creature(int index)
{
    return index >= 0 && index < s_count ? s_creatures[index] : nullptr;
}

int vq_creature_find(const char *key)
{
    if (key == nullptr) return -1;
    for (int i = 0; i < s_count; i++)
        if (strcmp(s_creatures[i]->key, key) == 0) return i;
    return -1;
}

int vq_creature_map_count(void)
{
    return s_map_count;
}

const VqCreatureMapEntry *vq_creature_map_entry(int i)
{
    return i >= 0 && i < s_map_count ? &s_map[i] : nullptr;
}

int vq_resolver_count(void)
{
    return s_resolver_count;
}

VqCreatureResolver vq_resolver(int i)
{
    return i >= 0 && i < s_resolver_count ? s_resolvers[i] : nullptr;
}

static int col_add(const VqCreature *c)
{
    // Keys are written into the profile file as they are: only the profile
    // alphabet may reach it, or a blank or line break would add lines.
    if (c == nullptr || !vq_profile_key_ok(c->key) || c->name == nullptr ||
        vq_creature_find(c->key) >= 0 || s_count >= VQ_CREATURE_MAX) {
        vq_mod_log(g_vq_col_mod, "bestiary: creature %s refused", c && c->key ? c->key : "?");
        return -1;
    }
    // The caller's pointer is kept, so the creature must outlive the registry. Entries are
    // appended and not removed, which keeps a returned index valid.
    s_creatures[s_count] = c;
    return s_count++;
}

// Swaps the record behind an index. The key must match because progress is stored under it; map
// entries and models refer to the index, so they carry over.
static int col_replace(int index, const VqCreature *c)
{
    const VqCreature *old = vq_creature(index);
    if (old == nullptr || c == nullptr || c->key == nullptr || c->name == nullptr ||
        strcmp(c->key, old->key) != 0)
        return 0;
    s_creatures[index] = c;
    return 1;
}

static int col_map(uint32_t room, int type, int creature)
{
    if (int32_t(room) < 0 || creature < 0 || creature >= s_count) return 0;
    // A pair that is already mapped is overwritten in place, so the last mapping wins and
    // remapping works even with a full table.
    for (int i = 0; i < s_map_count; i++)
        if (s_map[i].room == uint16_t(room) && s_map[i].enemy_type == uint16_t(type)) {
            s_map[i].creature = int16_t(creature);
            return 1;
        }
    if (s_map_count >= VQ_CREATURE_MAP_MAX) return 0;
    s_map[s_map_count++] = {uint16_t(room), uint16_t(type), int16_t(creature)};
    return 1;
}

static int col_add_resolver(VqCreatureResolver r)
{
    if (r == nullptr || s_resolver_count >= VQ_RESOLVER_MAX) return 0;
    s_resolvers[s_resolver_count++] = r;
    return 1;
}

static int col_kills(int index)
{
    const VqCreature *c = vq_creature(index);
    unsigned kills = 0;
    if (c) vq_profile_creature(c->key, &kills);
    return int(kills);
}

static void col_unlock(int index, int bits)
{
    vq_unlock_why(index, bits, "mod");
}

static int col_set_model(int index, uint32_t slot, const VqModelRequest *req)
{
    if (req == nullptr || slot > 7 || vq_creature(index) == nullptr) return 0;
    if (req->source == 0 || req->source > 3) return 0;
    if (req->source == VQ_MODEL_CUSTOM && req->loader == nullptr) return 0;
    if (req->source == VQ_MODEL_PLAYER && (req->name == nullptr || req->name[0] == '\0')) return 0;
    s_models[index][slot] = *req;
    return 1;
}

// Passing a null out turns this into a plain test for a filled slot.
static int col_model(int index, uint32_t slot, VqModelRequest *out)
{
    if (slot > 7 || vq_creature(index) == nullptr || s_models[index][slot].source == 0) return 0;
    if (out) *out = s_models[index][slot];
    return 1;
}

int vq_known_bits(int index)
{
    const VqCreature *c = vq_creature(index);
    if (c == nullptr) return 0;
    int bits = int(vq_profile_creature(c->key, nullptr));
    const VqProfileTransactions *tx =
        static_cast<const VqProfileTransactions *>(vq_service_get("profile_transactions", 1));
    // Tiers bought but not yet kept by a save count as known, unless direct buying is on.
    if (!g_vq_col_direct_buy && tx && tx->size >= 32 && tx->pending)
        bits |= int(tx->pending(kVqCollectionDomain, c->key));
    return bits & VQ_TIER_ALL;
}

void vq_unlock_why(int index, int bits, const char *reason)
{
    const VqCreature *c = vq_creature(index);
    if (c == nullptr) return;
    const int known = vq_known_bits(index);
    unsigned kills = 0;
    const int stored = int(vq_profile_creature(c->key, &kills));
    // Starts from the stored bits, not the known ones, so an unlock does not make a pending
    // purchase permanent. Bit 1 is forced because a higher tier implies a met creature. With 1
    // stored, 2 pending and 4 passed in, the profile gets 5, known goes from 3 to 7 and just 4 is
    // announced.
    const int tiers = ((bits | stored) & 6) | 1;
    if (tiers != stored) vq_profile_set_creature(c->key, unsigned(tiers), kills);
    const int now = ((known | bits) & 6) | 1;
    // A pending tier that is now earned another way is stored above but not announced twice.
    if (now == known) return;
    const int added = now & ~known;
    char text[160];
    snprintf(text, sizeof text, "Bestiary: %s%s%s%s", vq_l10n_ui(c->name),
             (added & 2) ? " - weaknesses" : "", added >= 4 ? " - loot" : "",
             added == 1 ? " - new entry" : "");
    vq_toast(text);
    vq_log("bestiary", "creature=%s bits=0x%02X why=%s", c->key, unsigned(now), reason);
    // The event data lives on this stack frame, so listeners must copy what they want to keep.
    VqUnlockEvent ev = {index, added, reason};
    if (g_vq_unlock_event >= 0) vq_event_emit(g_vq_unlock_event, &ev);
}

// The initialisers are positional and must follow the field order of VqBestiaryApi.
const VqBestiaryApi g_vq_bestiary_api = {col_add,    vq_creature_find, vq_creature,   col_replace,
                                         col_map,    col_add_resolver, vq_known_bits, col_kills,
                                         col_unlock, col_set_model,    col_model};
