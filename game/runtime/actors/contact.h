// Actor contact: once a frame every pair of live actors is tested; actors
// pushing into each other are put back, close actors start each other's
// contact scripts in touch threads, and the attachment spheres of the player
// and another actor are handed to the actors' contact callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

struct FieldActor;

/// FieldActorFlags bits owned by the contact pass.
enum : uint32_t {
    ACTOR_TOUCHES_PLAYER_ONLY = 0x20000,
    ACTOR_BLOCKED = 0x40000, // rolled back or held by another actor this frame
    ACTOR_KEEPS_YAW = 0x1000000,
    ACTOR_TOUCHING_PLAYER = 0x2000000,
};

/// Extra squared distance beyond the cylinders' reach at which actors still
/// touch outside battle.
enum : int64_t { CONTACT_NEAR_MARGIN = 10000 };

/// The leading fields of an enemy's battle record that the hit registration
/// reads; the record is owned by the battle code.
struct EnemyCombatHead {
    uint32_t flags;            // 0   bits 21-23 current attack index; 0x80000000 attack touched
    int8_t level;              // 4
    uint8_t kind;              // 5
    int8_t idle_action;        // 6
    uint8_t instance;          // 7
    uint32_t slot_bit;         // 8
    uint16_t gauge;            // 12
    uint16_t exp_reward;       // 14
    int32_t hp;                // 16
    int32_t shown_hp;          // 20
    uint8_t *current_attack;   // 24  the attack entry being played; byte 0 its state
    uint8_t attacks[6][16];    // 32
    int8_t attack_parts[3][4]; // 128 group indices each attack hits with; negative ends
};
static_assert(offsetof(EnemyCombatHead, hp) == 16 &&
              offsetof(EnemyCombatHead, attack_parts) == 128);

/// Bit of the player's combat status set when an enemy's attack touches the player.
enum : uint32_t { COMBAT_STATE_HIT = 0x4000 };

/// The contact pass of the frame (after every actor moved; outside menus):
/// roll-backs, touch threads and the sphere callbacks. Game thread.
void Scene_UpdateEntityPositions(void);
/// Puts the actor and its family back to their previous positions and
/// floors; a lone actor is also marked blocked. Game thread.
void Entity_RollbackPositionHierarchy(FieldActor *actor);
/// Contact callback the battle gives the player: when `other` is an enemy
/// whose active attack hits with group `other_group`, marks the player hit
/// and the enemy's attack as landed. Game thread.
void Entity_CheckActionIdMatch(FieldActor *self, int own_group, FieldActor *other, int other_group);
