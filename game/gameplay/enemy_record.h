// The battle record of an enemy actor (one of seven enemy slots). The
// record's fields keep their order; the current-attack pointer takes eight
// bytes here, which moves every later field four bytes on.
#pragma once

#include <cstddef>
#include <cstdint>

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
    uint8_t stats[32];           // 144 defence to the knockback angle
    uint8_t death_step;          // 176
    uint8_t death_fade;          // 177
    uint8_t death_sound_on;      // 178
    uint8_t death_fade_on;       // 179
    uint8_t rest[76];            // 180 sounds, saved animation, number, spare
};
static_assert(sizeof(EnemyCombatRecord) == 256);
static_assert(offsetof(EnemyCombatRecord, attacks) == 32 && offsetof(EnemyCombatRecord, hp) == 16);
