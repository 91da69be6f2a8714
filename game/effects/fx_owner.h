// Owner gates and positional sounds: what ties an effect instance to the
// actor that owns it. Game thread only.
#pragma once

#include "lumo/libgte.h"

#include <cstdint>

struct FieldActor;
struct PmInstance;

/// Owner status of an instance.
enum {
    FXOWNER_NONE = 0,
    FXOWNER_NO_RECORD = 1,
    FXOWNER_DEAD = 2,
    FXOWNER_ALIVE = 3,
    FXOWNER_STOCK = 4,  // instance type 7 or 14
    FXOWNER_PLAYER = 5, // the owner is the player
};
/// The owner's status, FXOWNER_*.
int FieldFx_GetStatus(const PmInstance *instance);
/// Plays room sound `id` at the matrix translation with the owner's voice
/// tag, for an owner other than the player that has a record and is alive
/// (or of type 7 or 14): the driver's result, else 0.
int FieldFx_PlaySoundAtMatrixPosition(const PmInstance *instance, int id, const Matrix *m);
/// The same at a point.
int FieldFx_FindAssetAtShortPosition(const PmInstance *instance, int id, const int16_t point[3]);
/// The hit step of an attack effect: 0 while the owner's trigger is not
/// running (status 2); at 2 marks the player hit (0x4000) and the owner as
/// the hitter (bit 31) and returns 1; 1 at once for every instance that
/// cannot hit (player's, dead or record-less owners, types 7 and 14).
int FieldFx_TriggerActorHit(const PmInstance *instance);
/// Controller gate bits.
enum : uint8_t {
    FXGATE_INTERRUPT_A = 1, // actor flag ACTOR_INTERRUPT_A makes one busy call
    FXGATE_INTERRUPT_B = 2, // actor flag ACTOR_INTERRUPT_B makes one busy call
    FXGATE_ACTING = 4,      // busy while the owner is not acting
};
/// 1 when the owner of a controller instance with gate bits `gate` cannot
/// be driven now (consumes one interrupt bit), else 0.
int FieldFx_IsOwnerBusy(const PmInstance *instance, uint8_t gate);
/// Mode 1: integer parts of the actor's position; mode 0: joint 0's
/// translation; other modes leave out unchanged.
void FieldFx_GetActorPosition(const FieldActor *actor, int mode, int16_t out[3]);

/// An animation loop kept by an effect for an actor it drives.
struct FieldFxLinkedLoop {
    FieldActor *actor;
    uint16_t loops;    // 0xFFFF: for ever
    int8_t loop_frame; // whole frame the animation restarts at
};
/// Restarts the actor's animation at the loop frame when its previous
/// frame has reached its last frame and loops remain.
void FieldFx_LoopLinkedAnimation(FieldFxLinkedLoop *loop);
