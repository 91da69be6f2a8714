// What room 318's two program files share: the anchors read from actors,
// the ember particle kinds and their colours. Valid only inside a task
// handler or pool callback. Game thread only.
#pragma once

#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"
#include "lumo/libgte.h"

#include <cstdint>

struct FieldActor;

namespace m318fx
{

/// Kinds of the 20-byte ember particles.
enum { kEmber = 0, kRay = 1, kGlow = 2 };

extern const uint8_t kBlack[3];
extern const uint8_t kEmberParticleColor[3];
extern const uint8_t kEmberRingColor[3];

/// Joint 0's translation of the actor (0 without one).
SVector ActorRoot(const FieldActor *actor);
SVector OwnerRoot(void);
/// The anchor of the actor the shared {sub, type} names; the owner's
/// joint 0 when the lookup fails.
SVector LookUpAnchor(const void *shared);
/// GetClut(x, entry `entry` of the palette table + k).
int ClutPlus(int x, int entry, int k);

/// A ray of `length` at `at` with three random angles.
inline roomtask::Particle *SpawnRay(const SVector &at, int length, int spin = 0)
{
    roomtask::Particle *p =
        roomtask::SpawnParticle(at, Lumo_Rand(), Lumo_Rand(), Lumo_Rand(), kRay);
    if (p) p->word = int16_t(length), p->accel = int16_t(spin);
    return p;
}

} // namespace m318fx
