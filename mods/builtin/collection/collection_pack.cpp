// The built-in creature pack: the game's own enemies registered through the
// bestiary service with their keys "vq1/...", the enemy map, the resolver for
// rooms where one enemy type stands for several creatures, and the models.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "game/runtime/actors/actors.h"
#include "mods/builtin/collection/collection.h"

// Builds a unique key per creature row, registers the rows, and ties enemies and models to them.
// s_index translates a row number into its registry index, so vq_pack_vq1_register must fill it
// before the resolver or the map can use it. Room and type pairs that mean one creature go into
// the static map; the others depend on vq_enemy_creature, which also looks at the actor's sub
// byte.
enum { KEY_LIMIT = 47 };

static char s_keys[VQ1_CREATURES][KEY_LIMIT + 1];
static bool s_keys_built;
// The registry keeps pointers to these records, so they and their keys need static storage.
static VqCreature s_records[VQ1_CREATURES];
static int s_index[VQ1_CREATURES];

static void make_key(char *out, const VqPackCreatureRow &row)
{
    snprintf(out, KEY_LIMIT + 1, "%s", row.ex ? "vq1/ex_" : "vq1/");
    size_t n = strlen(out);
    bool gap = false;
    // Runs of other characters become one underscore, and none is added at either end: "Big Rat
    // #2" with ex set gives "vq1/ex_big_rat_2".
    for (const char *p = row.name; *p; p++) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        // isalnum depends on the locale, so bytes from 0x80 up are excluded explicitly to keep
        // keys the same everywhere.
        if (!isalnum(ch) || ch >= 0x80) {
            gap = true;
            continue;
        }
        const bool sep = gap && out[n - 1] != '/' && out[n - 1] != '_';
        // The separator and its letter must fit together, so a cut key does not end in an
        // underscore.
        if (n + (sep ? 2 : 1) > KEY_LIMIT) break;
        if (sep) out[n++] = '_';
        out[n++] = char(tolower(ch));
        out[n] = '\0';
        gap = false;
    }
}

static void make_keys(void)
{
    if (s_keys_built) return;
    s_keys_built = true;
    const VqPackCreatureRow *rows = vq_pack_vq1_rows();
    for (int i = 0; i < VQ1_CREATURES; i++)
        make_key(s_keys[i], rows[i]);
    // Set before the clash check, which never renames row 0, so this key is fixed.
    snprintf(s_keys[0], sizeof s_keys[0], "vq1/actress");
    // A clash gets "_2", "_3"... on its base; checked again from the start.
    char base[VQ1_CREATURES][KEY_LIMIT + 1];
    // Suffixes are put on the untouched base, giving "_3" and not "_2_3".
    memcpy(base, s_keys, sizeof base);
    int suffix[VQ1_CREATURES] = {};
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 1; i < VQ1_CREATURES && !changed; i++)
            for (int j = 0; j < i && !changed; j++)
                if (strcmp(s_keys[i], s_keys[j]) == 0) {
                    // The later row gives way. If rows 4, 9 and 12 share a key, 9 gets "_2"; 12
                    // then gets "_2", clashes with 9 and ends as "_3".
                    suffix[i] = suffix[i] ? suffix[i] + 1 : 2;
                    char key[64];
                    // 40 characters, the underscore and up to three digits make 44, within the
                    // limit of 47.
                    snprintf(key, sizeof key, "%.40s_%d", base[i], suffix[i] % 1000);
                    memcpy(s_keys[i], key, sizeof s_keys[i] - 1);
                    changed = true;
                }
    }
}

const char *vq_pack_vq1_creature_key(int i)
{
    if (i < 0 || i >= VQ1_CREATURES) return nullptr;
    make_keys();
    return s_keys[i];
}

int vq_pack_vq1_index(int row)
{
    return row >= 0 && row < VQ1_CREATURES ? s_index[row] : -1;
}

int vq_enemy_creature(int room, int type, const void *record)
{
    const FieldActor *actor = vq_actor_of(record);
    if (actor == nullptr) return -1;
    const VqPackEnemyKey *keys = vq_pack_vq1_enemy_keys();
    int only = -1;
    bool several = false;
    for (int i = 0; i < VQ1_ENEMY_KEYS; i++) {
        const VqPackEnemyKey &k = keys[i];
        if (k.room != room || k.model_slot != actor->sub) continue;
        // An exact type match wins at once. Otherwise the creature is accepted only if all keys
        // for this room and model slot agree: 12 and 12 give 12, but 12 and 30 give -1.
        if (k.enemy_type == type) return vq_pack_vq1_index(k.creature);
        if (only >= 0 && only != k.creature) several = true;
        only = k.creature;
    }
    return several || only < 0 ? -1 : vq_pack_vq1_index(only);
}

void vq_pack_vq1_register(void)
{
    make_keys();
    const VqPackCreatureRow *rows = vq_pack_vq1_rows();
    for (int i = 0; i < VQ1_CREATURES; i++) {
        const VqPackCreatureRow &r = rows[i];
        // Filled by position, so the order must follow the fields of VqCreature.
        s_records[i] = {s_keys[i], r.name,   r.area, r.boss,  r.ex,         r.hp,        r.defence,
                        r.weak,    r.strong, r.drop, r.steal, r.weak_price, r.loot_price};
        s_index[i] = g_vq_bestiary_api.add(&s_records[i]);
    }
    const VqPackEnemyKey *keys = vq_pack_vq1_enemy_keys();
    for (int i = 0; i < VQ1_ENEMY_KEYS; i++) {
        bool shared = false;
        // A pair that names two different creatures is kept out of the map, which could only ever
        // return the first.
        for (int j = 0; j < VQ1_ENEMY_KEYS && !shared; j++)
            shared = keys[j].room == keys[i].room && keys[j].enemy_type == keys[i].enemy_type &&
                     keys[j].creature != keys[i].creature;
        const int index = s_index[keys[i].creature];
        if (!shared && index >= 0) g_vq_bestiary_api.map(keys[i].room, keys[i].enemy_type, index);
    }
    // Resolvers are asked before the map, so the map answers only when this one returns -1, for
    // example when no actor holds the record.
    g_vq_bestiary_api.add_resolver(vq_enemy_creature);
    const VqPackModelRow *models = vq_pack_vq1_models();
    int used[VQ1_CREATURES] = {};
    for (int i = 0; i < VQ1_MODELS; i++) {
        const int c = models[i].creature;
        // Rows whose registration failed are skipped, and models beyond a creature's eight slots
        // are dropped; used counts the next free slot.
        if (s_index[c] < 0 || used[c] >= VQ_CREATURE_MODELS) continue;
        const VqModelRequest req = {
            VQ_MODEL_ROOM, models[i].model_slot, models[i].room, nullptr, nullptr, nullptr};
        g_vq_bestiary_api.set_model(s_index[c], uint32_t(used[c]++), &req);
    }
}
