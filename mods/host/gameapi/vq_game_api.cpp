// The game-state accessors of the mods and the built-in effect and power
// names. Everything reads the game through the bound state and save tables;
// while they are not bound there is no game (NULL, 0 or -1).
#include "mods/host/gameapi/vq_game_api.h"

#include "game/runtime/game_state.h"
#include "mods/host/gameapi/vq_game_save.h"
#include "mods/host/gameapi/vq_game_state.h"

// Runtime-state offsets the accessors read.
enum {
    RS_MAX_HP = 38,      // u16, non-zero once a game runs
    RS_INVENTORY = 64,   // the inventory block
    INV_WEAPON_SLOT = 0, // u8 bag slot of the equipped weapon
    INV_ARMOR_SLOT = 2,  // u8 bag slot of the equipped armor
    INV_BAG = 40,        // 50 u16 item codes
    INV_RECORDS = 140,   // 128 equipment records of 32 bytes
    BAG_SLOTS = 50,
    RECORD_BYTES = 32,
    REC_MOD_COUNT = 20, // u8 mod-slot count
    REC_MODS = 21,      // 10 mod slots, effect id in the low 5 bits
    REC_MOD_SLOTS = 10,
    VAR_DIRAZ = 48, // script variable of Diraz's counter
};

// Game states in which the player does not roam freely.
static const uint32_t kNotFreeFlags = GAME_FLAG_MOVIE_MODE | GAME_FLAG_LIMITED_INPUT |
                                      GAME_FLAG_MENU_REQUESTED | GAME_FLAG_SCRIPT_SCENE |
                                      GAME_FLAG_DIALOGUE_HOLD;
static const uint32_t kNotFreeStates = STATE_BATTLE | STATE_FIELD_MENU | STATE_SCENE_CHANGE;
static_assert(kNotFreeFlags == 0xB600u && kNotFreeStates == 0x2006u, "the free-field masks");

static uint8_t *inventory(void)
{
    const VqGameSave *s = vq_save_game();
    return s ? s->runtime_state + RS_INVENTORY : nullptr;
}

static unsigned bag_entry(const uint8_t *inv, int slot)
{
    const uint8_t *p = inv + INV_BAG + 2 * slot;
    return unsigned(p[0] | p[1] << 8);
}

int vq_room_number(void)
{
    const VqGameState *g = vq_game_state();
    if (g == nullptr) return -1;
    const uint32_t token = *g->scene_token;
    int room = 0;
    // Letters 3 to 5 (counting from 1) hold the room's digits; the token
    // alphabet starts with the ten digits.
    for (int shift = 17; shift >= 7; shift -= 5) {
        const uint32_t letter = (token >> shift) & 31u;
        if (letter > 9) return -1;
        room = room * 10 + int(letter);
    }
    return room;
}

void *vq_player(void)
{
    const VqGameState *g = vq_game_state();
    return g ? *g->player : nullptr;
}

void *vq_ezu_core(void)
{
    void *player = vq_player();
    return player ? *(void **)player : nullptr;
}

int vq_save_loaded(void)
{
    const VqGameSave *s = vq_save_game();
    if (s == nullptr) return 0;
    //! The runtime state has no flag word of its own: its maximum HP is
    //! non-zero exactly while a game runs (a new game or a load sets it).
    const uint8_t *hp = s->runtime_state + RS_MAX_HP;
    return (hp[0] | hp[1]) != 0;
}

int vq_game_loaded(void)
{
    return vq_save_loaded() && vq_player() != nullptr;
}

int vq_in_battle(void)
{
    const VqGameSave *s = vq_save_game();
    return s ? (*s->state_block & STATE_BATTLE) != 0 : 0;
}

int vq_free_field(void)
{
    const VqGameSave *s = vq_save_game();
    return s != nullptr && (*s->game_flags & kNotFreeFlags) == 0 &&
           (*s->state_block & kNotFreeStates) == 0;
}

int vq_diraz_count(void)
{
    const VqGameState *g = vq_game_state();
    return g ? int(g->script_variables[VAR_DIRAZ] & 0xFFFFu) : 0;
}

void vq_set_diraz_count(uint32_t v)
{
    const VqGameState *g = vq_game_state();
    if (g) g->script_variables[VAR_DIRAZ] = v;
}

const uint8_t *vq_equipped(int armor)
{
    uint8_t *inv = inventory();
    if (inv == nullptr) return nullptr;
    const int slot = inv[armor ? INV_ARMOR_SLOT : INV_WEAPON_SLOT];
    if (slot >= BAG_SLOTS) return nullptr;
    const unsigned code = bag_entry(inv, slot);
    if (code < 256 || code > 383) return nullptr;
    return inv + INV_RECORDS + (code & 0x7F) * RECORD_BYTES;
}

const uint8_t *vq_base_item(uint32_t code)
{
    const VqGameState *g = vq_game_state();
    if (g == nullptr || code < 1 || code > 255) return nullptr;
    return g->item_base(int(code) - 1);
}

int vq_rec_has_effect(const uint8_t *record, int id)
{
    if (record == nullptr) return 0;
    const int slots = record[REC_MOD_COUNT];
    const int count = slots < int(REC_MOD_SLOTS) ? slots : int(REC_MOD_SLOTS);
    for (int i = 0; i < count; i++)
        if ((record[REC_MODS + i] & 31) == id) return 1;
    return 0;
}

static const char *const s_armor_effects[] = {
    "Empty",
    "Resist Poison",
    "Resist Stiffness",
    "Resist Darkness",
    "Less Stolen",
    "Resist Confusion",
    "Auto Medicine",
    "Auto Cure",
    "Bag +1",
    "Bag +2",
    "Bag +4",
    "Max HP Up",
    "Attack Up",
    "Slower Active Time",
    "VQ Burden Down",
    "Attack Down",
};
static_assert(sizeof s_armor_effects / sizeof *s_armor_effects == 16, "armor effects 0 to 15");

static const char *const s_gun_effects[] = {
    "Empty",           "Rate of Fire 2",     "Rate of Fire 3",  "Rate of Fire 5", "Rate of Fire 7",
    "Rate of Fire 10", "Random Fire",        "Burst Spray",     "Attack All",     "Heat Bullets",
    "Frost Bullets",   "Cyanide Bullets",    "Acid Bullets",    "Tranquilizer",   "Counterattack",
    "Quickdraw",       "Steal, half attack", "Steal on Attack", "Critical Up",    "2 Commands",
    "3 Commands",
};
static_assert(sizeof s_gun_effects / sizeof *s_gun_effects == 21, "gun effects 0 to 20");

static const char *const s_power_tags[] = {
    "Heal1",  "Heal2",  "Heal3",  "Detox",   "Medic",       "Barrier",  "EnergyShot",
    "Scan",   "Slow",   "Haste",  "Confuse", "GeneHeal",    "Preraise", "Rozi14",
    "Rozi15", "Rozi16", "Rozi17", "Rozi18",  "FullRecover", "Liberate",
};
static_assert(sizeof s_power_tags / sizeof *s_power_tags == 20, "power tags 0 to 19");

const char *vq_mod_effect_name(int armor, int id)
{
    if (armor) return id >= 0 && id < 16 ? s_armor_effects[id] : nullptr;
    return id >= 0 && id < 21 ? s_gun_effects[id] : nullptr;
}

int vq_mod_effect_group(int armor, int id)
{
    if (armor) return id >= 8 && id <= 10 ? 5 : 0;
    if (id >= 1 && id <= 5) return 1;   // rates of fire
    if (id >= 6 && id <= 8) return 2;   // spreads
    if (id == 19 || id == 20) return 3; // extra commands
    if (id == 16 || id == 17) return 4; // steals
    return 0;
}

const char *vq_power_tag(int id)
{
    return id >= 0 && id < 20 ? s_power_tags[id] : "?";
}
