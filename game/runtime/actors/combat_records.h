// The combat records an actor's combat_record points to: the player's record
// with its weapon and armor blocks, and the battle record of an enemy actor.
// The battle fills and steps them; actor contact, player movement and the
// diagnostics read them here. The enemy record's fields keep their order; its
// current-attack pointer takes eight bytes here, which moves every later field
// four bytes on.
#pragma once

#include <cstddef>
#include <cstdint>

/// The player's combat record (240 bytes; the first 108 are stored in the
/// card save).
struct CombatRecord {
    uint32_t record_word;      // 0
    int16_t level;             // 4
    uint16_t field_2;          // 6
    int32_t energy;            // 8    16.16
    int16_t hp;                // 12
    int16_t shown_hp;          // 14
    uint16_t gauge;            // 16
    uint8_t actions[8];        // 18
    uint8_t reserved[6];       // 26
    int16_t max_hp;            // 32
    uint16_t offense;          // 34
    uint16_t defense;          // 36
    uint16_t gauge_base_speed; // 38
    uint16_t gauge_speed;      // 40
    uint16_t bag_capacity;     // 42
    int32_t energy_max;        // 44   16.16
    int32_t energy_regen;      // 48   16.16 per frame
    int32_t regen_counter;     // 52
    int32_t energy_full_count; // 56
    uint16_t poison_damage;    // 60
    uint8_t poison_tick;       // 62
    uint8_t poison_interval;   // 63
    uint16_t status_recovery;  // 64
    uint16_t poison_recovery;  // 66
    int16_t ailment_timers[4]; // 68   poison, stiffness, darkness, bits 6-7
    uint8_t knockback_frames;  // 76
    uint8_t knockback_speed;   // 77
    int16_t knockback_angle;   // 78
    uint32_t status;           // 80   CombatStatusFlags
    uint8_t popups[24];        // 84   damage, healing, third
    uint8_t reserved2[116];    // 108
    void *weapon_block;        // 224  normally g_SavedBattleStateTail
    void *armour_block;        // 232  normally g_BattleEquipStateBlock
};
static_assert(sizeof(CombatRecord) == 240);
static_assert(offsetof(CombatRecord, energy_max) == 44);
static_assert(offsetof(CombatRecord, status) == 80);
static_assert(offsetof(CombatRecord, weapon_block) == 224);
static_assert(offsetof(CombatRecord, armour_block) == 232);

/// The weapon's summary for the battle (24 bytes, stored in the card save).
struct WeaponCombatBlock {
    int16_t attack;         // 0   min(stat 0, 999), halved in steal mode 1
    uint16_t range;         // 2   isqrt(min(stat 1, 999) x 22500)
    uint16_t field_4;       // 4   carried, not written here
    uint16_t kind;          // 6   the equipment record's kind
    uint32_t anim_value4;   // 8
    uint32_t rounds;        // 12  bits 0-9 loaded, 10-19 magazine, 20-21 kind class
    uint32_t effects;       // 16  WeaponEffectFlags
    uint8_t anim_values[4]; // 20
};
static_assert(sizeof(WeaponCombatBlock) == 24);

/// The armor's summary for the battle (8 bytes, stored in the card save).
struct ArmorCombatBlock {
    uint32_t stats;   // 0  bits 0-9 defense, 10-19 second stat, 20-27 third / 10
    uint32_t effects; // 4  ArmorEffectFlags
};
static_assert(sizeof(ArmorCombatBlock) == 8);

/// One attack entry: status byte first.
struct EnemyAttackEntry {
    uint8_t state;         // 0  0 ready, 1 wind-up ended, 2 effect running, 3 hit frame, 4 finished
    uint8_t effect;        // 1
    uint8_t start_action;  // 2
    uint8_t follow_action; // 3
    uint32_t start_rate;   // 4  16.16
    uint32_t follow_rate;  // 8  16.16
    uint16_t power;        // 12
    uint8_t hit_mode;      // 14
    uint8_t hit_frame;     // 15
};
static_assert(sizeof(EnemyAttackEntry) == 16);

/// EnemyCombatRecord flag bits the effects use.
enum : uint32_t {
    ENEMY_REACTION_TIMERS = 0x180E, // stun and stagger counters
    ENEMY_ATTACK_SHIFT = 21,        // bits 21-23: attack entry being played
    ENEMY_HOLD_SHIFT = 24,          // bits 24-29: hold count scripts read
    ENEMY_HOLD_MASK = 0x3F000000,
    ENEMY_HOLD = 0x40000000,
    ENEMY_TOUCHED_PLAYER = 0x80000000,
    ENEMY_POISONED = 0x10,
    ENEMY_HIT_STATE = 0x6000,   // bits 13-14: 1 damage pending, 2 reaction runs
    ENEMY_KIND_CLASS = 0xC0000, // bits 18-19: kind class of the last shot's weapon
    ENEMY_KNOCKBACK = 0x100000,
};

/// EnemyCombatRecord resistances bits (2-bit susceptibility fields first).
enum : uint32_t {
    RESIST_SCRIPT_BIT = 1u << 18,
    RESIST_REACH_SHIFT = 19, // bits 19-23: reach factor
    RESIST_REACH_MASK = 0x1Fu << 19,
    RESIST_FINISHED = 1u << 24, // finished by a finishing shot
};

/// An enemy's battle record.
struct EnemyCombatRecord {
    uint32_t flags;              // 0
    int8_t level;                // 4
    uint8_t kind;                // 5
    int8_t idle_action;          // 6
    uint8_t instance;            // 7
    uint32_t slot_bit;           // 8   voice tag of the enemy's sounds
    uint16_t gauge;              // 12
    uint16_t exp_reward;         // 14
    int32_t hp;                  // 16
    int32_t shown_hp;            // 20
    EnemyAttackEntry *current;   // 24  the entry being played, or null
    EnemyAttackEntry attacks[6]; // 32
    int8_t attack_extras[3][4];  // 128
    int32_t max_hp;              // 140
    uint16_t defense;            // 144
    uint16_t gauge_speed;        // 146
    uint8_t crit_chance;         // 148
    uint8_t death_frame;         // 149
    uint8_t touch_damage;        // 150
    uint8_t player_knockback;    // 151 knock-back speed given to the player
    uint8_t status_power[2];     // 152 poison damage and tick interval
    uint16_t poison_damage;      // 154
    uint16_t energy_reward;      // 156
    uint16_t energy_penalty;     // 158
    uint16_t hits_landed;        // 160
    uint8_t drop_item;           // 162
    uint8_t steal_item;          // 163
    int16_t bonus_item;          // 164
    int16_t bonus_item_extra;    // 166
    uint8_t knockback_kind;      // 168 0 none, 1 strong, 2 medium, 3 light
    uint8_t knockback_frames;    // 169
    uint16_t knockback_distance; // 170
    int16_t knockback_angle;     // 172
    uint8_t pad174[2];           // 174
    uint8_t death_step;          // 176
    uint8_t death_fade;          // 177
    uint8_t death_sound_on;      // 178
    uint8_t death_fade_on;       // 179
    uint16_t hit_sound;          // 180
    uint16_t attack_end_sound;   // 182
    uint16_t death_sound;        // 184
    uint16_t attack_sounds[3];   // 186
    uint8_t saved_anim_state;    // 192 1 nothing saved, 2 saved
    uint8_t saved_action;        // 193
    uint8_t saved_reverse;       // 194
    uint8_t pad195;              // 195
    uint32_t saved_frame;        // 196
    uint32_t saved_prev_frame;   // 200
    uint32_t saved_rate;         // 204
    uint32_t resistances;        // 208 EnemyResistanceBits
    int16_t number_value;        // 212
    int16_t number_x;            // 214
    int16_t number_y;            // 216
    uint8_t number_timer;        // 218
    uint8_t number_style;        // 219
    uint8_t spare[36];           // 220 kept zero
};
static_assert(sizeof(EnemyCombatRecord) == 256);
static_assert(offsetof(EnemyCombatRecord, attacks) == 32 && offsetof(EnemyCombatRecord, hp) == 16);
static_assert(offsetof(EnemyCombatRecord, death_step) == 176 &&
              offsetof(EnemyCombatRecord, resistances) == 208);
