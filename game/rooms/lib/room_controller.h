// What every room actor controller shares: the record header after the
// instance header, binding actors by (type, sub-type), the script word a
// controller reports through, arming on the owner's animation, the
// controller's animation loop and the battle-record marks it sets and
// clears. Game thread only.
#pragma once

#include "game/runtime/scripts/pm_runner.h"

#include "lumo/libgte.h"

#include <cstdint>
#include <cstring>

struct FieldActor;
struct RoomController;

/// A step function: the controller's current phase, run by its update.
using RoomStep = void (*)(PmInstance *instance);

/// An actor bound by a command. An actor that has been collected since
/// reads as unbound (its record may already hold another actor).
struct RoomActorRef {
    FieldActor *actor;
    uint16_t serial;
};
/// Binds the first live actor (list order, without the dead flag) whose
/// type and sub-type equal the arguments (an argument past 255 matches
/// nothing): the actor, or null.
FieldActor *RoomLib_BindActor(RoomActorRef *ref, int64_t type, int64_t sub);
/// The bound actor, or null when none is bound or it has been collected
/// (the binding is dropped then).
FieldActor *RoomLib_BoundActor(RoomActorRef *ref);

/// A script word a class writes through (the report word, an out flag),
/// kept from a command-1 operand. When the word lies in an actor's locals
/// and that actor is collected, the word is dropped: writes are skipped.
struct RoomScriptWord {
    int32_t *word;
    FieldActor *holder; // the actor whose locals hold the word, or null
    uint16_t serial;
};
/// Keeps `pointer` (an operand address of command 1) and writes `value`
/// through it.
void RoomLib_KeepWord(RoomScriptWord *w, intptr_t pointer, int32_t value);
/// Writes through a kept word; nothing when none is kept or it was dropped.
void RoomLib_WriteWord(RoomScriptWord *w, int32_t value);
/// Keeps `pointer` as RoomLib_KeepWord does, without writing.
void RoomLib_BindWord(RoomScriptWord *w, intptr_t pointer);
/// The kept word to read or write, or null when none is kept or it was
/// dropped.
int32_t *RoomLib_WordPointer(RoomScriptWord *w);
/// Writes `value` through a command-1 operand (only for command 1).
void RoomLib_Answer(int command, intptr_t pointer, int32_t value);

/// The header of every controller's private part.
struct RoomController {
    RoomStep step;         // 0  current step
    RoomScriptWord report; // 8  the report word
    uint16_t loops;        // 32 animation loops left (0xFFFF: for ever)
    int8_t arm_action;     // 34 negative: any
    int8_t arm_frame;      // 35 negative: any
    int8_t loop_frame;     // 36
    uint8_t gate;          // 37 FXGATE_* bits
    uint8_t started;       // 38
};
static_assert(sizeof(RoomController) == 40);

/// Clears a class's private record (everything after the instance header).
template <class Record> Record *RoomLib_ClearRecord(PmInstance *instance)
{
    std::memset(reinterpret_cast<uint8_t *>(instance) + sizeof(PmInstance), 0,
                sizeof(Record) - sizeof(PmInstance));
    return reinterpret_cast<Record *>(instance);
}

/// The controller of a controller instance (right after the header).
inline RoomController *RoomLib_ControllerOf(PmInstance *instance)
{
    return reinterpret_cast<RoomController *>(instance + 1);
}

/// 1 when the owner's action and frames arm the controller: the arm
/// action negative or equal to `action`, and the arm frame negative or
/// within previous .. current frame (`strict`: previous < frame).
int RoomLib_ArmReached(const RoomController *c, const FieldActor *a, int strict);
/// Loops the actor's animation as the controller's loop count says.
void RoomLib_LoopAnimation(RoomController *c, FieldActor *a);
/// Sets bit 30 (driven by a controller) of the actor's battle-record flag word (no record:
/// nothing).
void RoomLib_MarkDriven(FieldActor *a);
/// The actor's current trigger-status byte, or null.
uint8_t *RoomLib_Trigger(FieldActor *a);
/// Finishing shared by the controllers: state 4, phase byte 0, report 0;
/// the trigger entry is marked finished when `finish_trigger` is set.
void RoomLib_Finish(PmInstance *instance, int finish_trigger);
/// The plain stop: state 4, report 0.
void RoomLib_Stop(PmInstance *instance);

/// v << n wrapped to 32 bits.
inline int32_t RoomLib_Shl(int32_t v, int n)
{
    return int32_t(uint32_t(v) << n);
}
/// A target y argument: -1 names the player's current y.
int32_t RoomLib_TargetY(int64_t y);
/// Whether a command's x, y, z are values (not operand addresses).
inline bool RoomLib_Values(int get)
{
    return get != 1;
}

/// Gate flags of command 23: x, y, z non-zero give bits 0, 1, 2.
inline uint8_t RoomLib_GateFlags(int64_t x, int64_t y, int64_t z)
{
    return uint8_t((x != 0 ? 1 : 0) | (y != 0 ? 2 : 0) | (z != 0 ? 4 : 0));
}
/// The update of the gated controllers: finishes with `finish` when the
/// owner is busy, else runs the current step while the owner acts
/// (action 2 or more). Returns 0.
int RoomLib_RunGated(PmInstance *instance, void (*finish)(PmInstance *instance));
/// Turns the actor's yaw toward the angle from `second` (or the bound
/// second actor's position, copied there) to the actor by at most `rate`;
/// nothing for a rate below 1. The new yaw is masked to 12 bits.
void RoomLib_FaceSecond(FieldActor *a, RoomActorRef *second_actor, Vector *second, int rate);

/// The loop's set-up at its first step: d := the distance from start to
/// target plus (acceleration x 112) >> 21, at least 328 (32-bit arithmetic);
/// q := 0x5160000 / d; rate := q << 8; phase := q << 5.
void RoomLib_StartLoop(const Vector *start, const Vector *target, int32_t acceleration,
                       int32_t *angular_rate, int32_t *phase);
/// One loop advance: moves (lateral, forward) by the speed along the loop
/// angle (phase's integer part + `turn`), then updates speed and phase by
/// the sign of the forward move (32-bit arithmetic). Returns that forward
/// move (rz).
int32_t RoomLib_AdvanceLoop(int32_t *lateral, int32_t *forward, int32_t *speed,
                            int32_t acceleration, int32_t angular_rate, int32_t *phase, int turn);
/// The translation of joint `joint` of the actor in whole units: joint 0
/// when its model has fewer joints; its position without joint matrices.
void RoomLib_JointPoint(const FieldActor *a, int joint, int32_t out[3]);
/// Marks an actor's battle record: `bits` into its flag word (no record:
/// nothing).
void RoomLib_MarkRecord(FieldActor *a, uint32_t bits);
/// Marks the player hit (state flag 0x4000), when the player has a record.
void RoomLib_HitPlayer(void);
/// Clears a held actor's hold marks (flag 0x10000, render flag 0x400).
void RoomLib_Unhold(FieldActor *a);
/// Sets them.
void RoomLib_Hold(FieldActor *a);

/// (x, z) rotated by yaw `a`: x' = (cos x + sin z) >> 12, z' = (-sin x + cos z) >> 12.
void RoomLib_RotateYaw(int a, int32_t x, int32_t z, int32_t *rx, int32_t *rz);
/// Moves `target` in x and z by the offset (x, z) turned by the yaw from
/// `from` to `target`, the turned offset taken in units of 1 << `shift`
/// (32-bit arithmetic).
void RoomLib_AddTurnedOffset(const Vector *from, Vector *target, int32_t x, int32_t z, int shift);
