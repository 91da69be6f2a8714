// The costume registry: every wearable thing in registration order, the
// built-in costumes (the heroine's outfits and the cast) and the room reload
// that makes a changed costume show.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "game/runtime/game_state.h"
#include "mods/builtin/wardrobe/wardrobe.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/previews/vq_skin.h"

static const VqCostume *s_costumes[VQ_COSTUME_MAX];
static int s_count;

// A key is stored in the profile and written with "%s", read back as one
// word: only letters, digits and "_-/." keep it one line and one word.
static int key_ok(const char *key)
{
    const size_t n = strlen(key);
    if (n == 0 || n >= VQ_COSTUME_KEY_MAX) return 0;
    for (size_t i = 0; i < n; i++) {
        const unsigned char c = (unsigned char)key[i];
        if (!isalnum(c) && c != '_' && c != '-' && c != '/' && c != '.') return 0;
    }
    return 1;
}

// A skin key names a folder under "vq_skins", or "@" and a pack character's
// key: the host reads only names that keep to its folder name rule.
static int skin_key_ok(const char *key)
{
    return vq_skin_name_ok(key[0] == '@' ? key + 1 : key);
}

static int refuse(const VqCostume *c)
{
    vq_mod_log("vq_wardrobe", "wardrobe: costume %s refused",
               c != nullptr && c->key != nullptr ? c->key : "?");
    return -1;
}

int vq_costume_add(const VqCostume *c)
{
    if (c == nullptr || c->key == nullptr || c->label == nullptr || !key_ok(c->key))
        return refuse(c);
    if (s_count >= VQ_COSTUME_MAX || vq_costume_find(c->key) != nullptr) return refuse(c);
    if (c->bank >= 0 && c->bank != 10 && c->bank != 12 && c->bank != 13) return refuse(c);
    const int has_skin = c->skin_key != nullptr && c->skin_key[0] != '\0';
    if (c->bank < 0 && c->apply == nullptr && !has_skin) return refuse(c);
    if (has_skin && !skin_key_ok(c->skin_key)) return refuse(c);
    s_costumes[s_count] = c;
    return s_count++;
}

int vq_costume_count(void)
{
    return s_count;
}

const VqCostume *vq_costume_at(int i)
{
    return i >= 0 && i < s_count ? s_costumes[i] : nullptr;
}

const VqCostume *vq_costume_find(const char *key)
{
    if (key == nullptr) return nullptr;
    for (int i = 0; i < s_count; i++)
        if (strcmp(s_costumes[i]->key, key) == 0) return s_costumes[i];
    return nullptr;
}

int vq_costume_reload(void)
{
    const int bank = g_GameState.requested_entity_bank;
    if (!vq_game_loaded() || vq_in_battle() || bank < 10 || bank > 14) return 0;
    g_GameStateBlock |= STATE_SCENE_CHANGE;
    g_GameState.flags |= GAME_FLAG_LEAVE_AT_ONCE;
    return 1;
}

/* ---- the built-in costumes ---- */

struct VqSkinRow {
    const char *name;
    uint16_t price;
    uint8_t kind; /* 0 an outfit of the heroine, 1 a cast member */
    uint8_t bank; /* outfits only */
    uint8_t zero[4];
    const char *file; /* cast only */
};

enum { VQ1_ROWS = 42, VQ1_KEY_SIZE = 48 };

// clang-format off
static const VqSkinRow g_vq_skins[VQ1_ROWS] = {
    {"Ezu: evening dress", 50, 0, 10, {}, nullptr},
    {"Ezu: T-shirt", 50, 0, 13, {}, nullptr},
    {"Ezu: long dress", 50, 0, 11, {}, nullptr},
    {"Ezu: transformed", 400, 0, 14, {}, nullptr},
    {"Mirelle", 400, 1, 0, {}, "mirelle"},
    {"Qel", 400, 1, 0, {}, "qel"},
    {"Dorran", 250, 1, 0, {}, "dorran"},
    {"Saeki", 250, 1, 0, {}, "saeki"},
    {"Mira", 250, 1, 0, {}, "mira"},
    {"Chief Brant", 100, 1, 0, {}, "brant"},
    {"Dorran (gun drawn)", 100, 1, 0, {}, "dorran_gun"},
    {"Saeki (backpack)", 100, 1, 0, {}, "saeki_pack"},
    {"Ezu's date", 25, 1, 0, {}, "date"},
    {"Diraz", 100, 1, 0, {}, "diraz"},
    {"Corin", 100, 1, 0, {}, "corin"},
    {"Ocampo", 100, 1, 0, {}, "ocampo"},
    {"Ennis", 100, 1, 0, {}, "ennis"},
    {"Wexler", 100, 1, 0, {}, "wexler"},
    {"Jax", 100, 1, 0, {}, "jax"},
    {"Opera actress", 25, 1, 0, {}, "opera_actress"},
    {"Opera (doublet)", 25, 1, 0, {}, "opera_doublet"},
    {"Opera king", 25, 1, 0, {}, "opera_king"},
    {"Opera knight", 25, 1, 0, {}, "opera_knight"},
    {"Harlequin", 25, 1, 0, {}, "harlequin"},
    {"Usher", 25, 1, 0, {}, "usher"},
    {"Crew", 25, 1, 0, {}, "crew"},
    {"Scientist", 100, 1, 0, {}, "scientist"},
    {"Vosch", 250, 1, 0, {}, "vosch"},
    {"Tam", 100, 1, 0, {}, "tam"},
    {"Nurse", 25, 1, 0, {}, "nurse"},
    {"Guard (jumpsuit)", 25, 1, 0, {}, "guard"},
    {"Soldier", 25, 1, 0, {}, "soldier"},
    {"Cameraman", 25, 1, 0, {}, "cameraman"},
    {"Admiral", 100, 1, 0, {}, "admiral"},
    {"Captain", 100, 1, 0, {}, "captain"},
    {"Policewoman (vest)", 25, 1, 0, {}, "policewoman"},
    {"Police officer (light uniform)", 25, 1, 0, {}, "police_light"},
    {"Police officer (cap)", 25, 1, 0, {}, "police_cap"},
    {"Vosch (lab coat)", 100, 1, 0, {}, "vosch_coat"},
    {"Jax (gun drawn)", 100, 1, 0, {}, "jax_gun"},
    {"Ennis (gun drawn)", 100, 1, 0, {}, "ennis_gun"},
    {"Charred body", 25, 1, 0, {}, "charred"},
};
// clang-format on

static char s_vq1_keys[VQ1_ROWS][VQ1_KEY_SIZE];
static VqCostume s_vq1[VQ1_ROWS];

// "vq1/" and the cast file key, or for an outfit the slug of its name:
// lower-case letters and digits, each run of other characters one "_"
// between two of them.
static void build_key(const VqSkinRow &row, char *out)
{
    if (row.kind == 1) {
        snprintf(out, VQ1_KEY_SIZE, "vq1/%s", row.file);
        return;
    }
    const char *p = row.name;
    if (strncmp(p, "Ezu: ", 5) == 0) p += 5;
    size_t n = (size_t)snprintf(out, VQ1_KEY_SIZE, "vq1/");
    int gap = 0;
    for (; *p != '\0' && n < VQ1_KEY_SIZE - 1; p++) {
        const unsigned char c = (unsigned char)*p;
        if (!isalnum(c)) {
            gap = 1;
            continue;
        }
        if (gap && out[n - 1] != '/') {
            if (n >= VQ1_KEY_SIZE - 2) break; // no room for "_" and a letter
            out[n++] = '_';
        }
        gap = 0;
        out[n++] = char(tolower(c));
    }
    out[n] = '\0';
}

static void build_keys(void)
{
    static int built;
    if (built) return;
    built = 1;
    for (int i = 0; i < VQ1_ROWS; i++)
        build_key(g_vq_skins[i], s_vq1_keys[i]);
}

const char *vq_pack_vq1_costume_key(unsigned i)
{
    if (i < 1 || i > VQ1_ROWS) return nullptr;
    build_keys();
    return s_vq1_keys[i - 1];
}

void vq_pack_vq1_costumes_register(void)
{
    build_keys();
    for (int i = 0; i < VQ1_ROWS; i++) {
        const VqSkinRow &row = g_vq_skins[i];
        VqCostume &c = s_vq1[i];
        c = VqCostume{};
        c.key = s_vq1_keys[i];
        c.label = row.name;
        c.price = row.price;
        if (row.kind == 1) {
            c.bank = -1;
            c.skin_key = row.file;
            c.group = row.price > 249 ? "Main cast" : row.price > 99 ? "Supporting cast" : "Extras";
        } else {
            if (row.bank != 10 && row.bank != 13) continue;
            c.bank = row.bank;
            c.group = "Ezu's outfits";
            c.skin_key = row.bank == 10 ? "outfit_evening" : "outfit_tshirt";
        }
        vq_costume_add(&c);
    }
}

void vq_costume_truncate(int count)
{
    if (count >= 0 && count < s_count) s_count = count;
}
