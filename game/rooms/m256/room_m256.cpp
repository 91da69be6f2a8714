// Room 256's swing class.
#include "game/rooms/m256/room_m256.h"

#include "game/effects/fx_math.h"
#include "game/rooms/lib/room_lib.h"
#include "game/runtime/actors/actors.h"

namespace
{

// Turns one bone of the owner through three eased segments by writing the owner's override_a on
// every step. The step pointer serves as the state: it waits until the owner's action is
// kSwingMode, then is swapped for the swing itself. Angles and durations arrive through Configure
// and are read as each segment starts. Finishing and being released both clear the override,
// request the stop and write 0 to the bound flag.
enum { kSwingMode = 11, kSwingJoint = 3, kAddY = 0x2, kSegments = 3 };

RoomM256SwingState *Swing(PmInstance *instance)
{
    return reinterpret_cast<RoomM256SwingState *>(instance);
}

void ClearOverride(FieldActor *owner)
{
    if (!owner) return;
    owner->render.override_a.bone = 0;
    owner->render.override_a.mode = 0;
}

} // namespace

const PmClass g_RoomM256SwingClass = {
    RoomM256_SwingNop0,     RoomM256_SwingInit,    RoomM256_SwingConfigure, RoomM256_SwingNop3,
    RoomLib_UpdateCallback, RoomM256_SwingRelease, RoomM256_SwingNop6,
};

int RoomM256_SwingNop0(void)
{
    return 0;
}

int RoomM256_SwingInit(PmInstance *instance)
{
    RoomM256SwingState *s = Swing(instance);
    s->started = 0;
    s->step = RoomM256_SwingAwaitMode;
    s->flag = RoomScriptWord{};
    s->index = 0;
    // The outer angles are fixed at 0, so the segments run from 0 to angles[1], on to angles[2]
    // and back to 0, and the added angle ends where it began.
    s->angles[0] = s->angles[3] = 0;
    return 0;
}

int RoomM256_SwingConfigure(PmInstance *instance, int mode, int command, intptr_t x, intptr_t y,
                            intptr_t z)
{
    RoomM256SwingState *s = Swing(instance);
    if (command == 257) {
        s->durations[0] = int16_t(x);
        s->durations[1] = int16_t(y);
        s->durations[2] = int16_t(z);
    } else if (command == 256) {
        s->angles[1] = int16_t(x);
        s->angles[2] = int16_t(y);
    } else if (command == 25 && mode == 1) {
        RoomLib_KeepWord(&s->flag, x, 1);
    }
    return 0;
}

int RoomM256_SwingNop3(PmInstance *)
{
    return 0;
}

int RoomM256_SwingRelease(PmInstance *instance)
{
    ClearOverride(instance->owner);
    instance->state = PM_STOP_REQUESTED;
    RoomLib_WriteWord(&Swing(instance)->flag, 0);
    return 0;
}

int RoomM256_SwingNop6(void)
{
    return 0;
}

void RoomM256_SwingAwaitMode(PmInstance *instance)
{
    if (instance->owner && instance->owner->action == kSwingMode)
        Swing(instance)->step = RoomM256_SwingStep;
}

int RoomM256_SwingAngle(int start, int delta, int frame, int duration)
{
    // Half a turn of cosine makes the ease: with start 0, delta 400 and duration 10, frame 5 gives
    // phase 1024 and angle 200, and frame 10 gives phase 2048 and the full 400.
    const int phase = div0(frame * 2048, duration) & 0xFFF;
    return start + (4096 - rcos(phase)) * delta / 8192;
}

void RoomM256_SwingStep(PmInstance *instance)
{
    RoomM256SwingState *s = Swing(instance);
    FieldActor *owner = instance->owner;
    if (!owner || s->index >= kSegments) return;
    if (!s->started) {
        s->started = 1;
        s->start = s->angles[s->index];
        s->delta = int16_t(s->angles[s->index + 1] - s->start);
        s->duration = s->durations[s->index];
        // Counting from 1 makes the last frame equal the duration, so the segment lands exactly on
        // its target angle.
        s->frame = 1;
    } else {
        ++s->frame;
    }
    BoneOverride &o = owner->render.override_a;
    o.bone = kSwingJoint;
    o.mode = kAddY;
    o.angle[1] = int16_t(RoomM256_SwingAngle(s->start, s->delta, s->frame, s->duration));
    // A segment of duration 0 (or less) ends on its first frame rather than
    // never.
    if (s->frame >= s->duration) {
        ++s->index;
        if (s->index < kSegments) {
            s->started = 0;
        } else {
            ClearOverride(owner);
            instance->state = PM_STOP_REQUESTED;
            RoomLib_WriteWord(&s->flag, 0);
        }
    }
    if ((owner->frame >> 16) >= owner->last_frame) owner->frame = 0;
}
