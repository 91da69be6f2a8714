// Class A of the room actor controllers: once the player is free to be
// moved, pushes the player away with a decelerating speed while turning the
// player to a given yaw.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/rooms/lib/room_actors.h"
#include "game/rooms/lib/room_controller.h"
#include "game/effects/fx_owner.h"
#include "game/runtime/actors/actors.h"

namespace
{

// Runs as a small state machine whose current phase is the step pointer in the controller header.
// Creation selects Wait, Wait selects Push once the player's action is 3 or less, and Push
// requests the stop. Command 10 puts Rearm in front of Wait, so the push first waits for an owner
// action. Direction and facing yaw have to be commanded before Wait fires, because it resolves
// their sentinels once. A bound report word reads 1, then 2 while pushing, then 0.
struct RoomPush {
    PmInstance header; // 0
    RoomController c;  // 16
    int32_t speed;     // 56
    int32_t deceleration;
    uint16_t direction; // 0xFFFF: from the owner towards the player
    int16_t turn_rate;
    int16_t facing_yaw; // -1: the push direction turned half a turn
};
static_assert(sizeof(RoomPush) <= PM_SMALL_SLOT_BYTES, "class A fits a small slot");

constexpr uint32_t kInterrupts = ACTOR_INTERRUPT_A | ACTOR_INTERRUPT_B;

RoomPush *P(PmInstance *instance)
{
    return reinterpret_cast<RoomPush *>(instance);
}

void Push(PmInstance *instance)
{
    RoomPush *p = P(instance);
    FieldActor *player = g_PlayerEntity;
    if (!player) return;
    // Wait cleared these bits, so one found set here was raised during the push.
    if (player->action >= 4 || (player->flags & kInterrupts)) {
        player->flags &= ~kInterrupts;
        RoomLib_Stop(instance);
        return;
    }
    int32_t rx, rz;
    // Speed is 16.16 and loses its low 12 bits here: at yaw 0, 0x28000 becomes 40, and 40 << 12
    // moves z by 2.5 units.
    RoomLib_RotateYaw(p->direction, 0, p->speed >> 12, &rx, &rz);
    player->position.vx = WrapAdd(player->position.vx, RoomLib_Shl(rx, 12));
    player->position.vz = WrapAdd(player->position.vz, RoomLib_Shl(rz, 12));
    p->speed = WrapSub(p->speed, p->deceleration);
    // The test follows the move and does not return, so the turn still runs. Speed 0x3000 with
    // deceleration 0x1000 takes four updates, the last moving nothing.
    if (p->speed < 0) RoomLib_Stop(instance);
    if (p->turn_rate)
        player->rotation.vy =
            int16_t(FieldFx_TurnToward(player->rotation.vy, p->facing_yaw, p->turn_rate));
}

void Wait(PmInstance *instance)
{
    RoomPush *p = P(instance);
    FieldActor *player = g_PlayerEntity;
    if (!player || player->action > 3) return;
    player->flags &= ~kInterrupts;
    p->c.step = Push;
    RoomLib_WriteWord(&p->c.report, 2);
    if (p->direction == 0xFFFF)
        p->direction = uint16_t(FieldFx_VecToAngle(&instance->owner->position, &player->position));
    // Must come after the direction is resolved, since it derives from it: 0x400 gives 0xC00.
    if (p->facing_yaw == -1) p->facing_yaw = int16_t(p->direction + 0x800);
}

void Rearm(PmInstance *instance)
{
    RoomPush *p = P(instance);
    if (p->c.arm_action >= 0 && p->c.arm_action == instance->owner->action) p->c.step = Wait;
}

} // namespace

int RoomLib_HandlerANop0(void)
{
    return 0;
}

int RoomLib_InitHandlerA(PmInstance *instance)
{
    RoomPush *p = RoomLib_ClearRecord<RoomPush>(instance);
    p->c.arm_action = p->c.arm_frame = p->c.loop_frame = -1;
    p->c.gate = FXGATE_INTERRUPT_A | FXGATE_INTERRUPT_B;
    p->c.step = Wait;
    return 0;
}

int RoomLib_ConfigureHandlerA(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                              intptr_t z)
{
    RoomPush *p = P(instance);
    if (!RoomLib_Values(get)) {
        if (number == 25) RoomLib_KeepWord(&p->c.report, x, 1);
        return 0;
    }
    if (number == 4) {
        p->speed = int32_t(x);
        p->deceleration = int32_t(y);
        // A z of -1 becomes 0xFFFF, which asks for the owner-to-player direction.
        p->direction = uint16_t(z);
    } else if (number == 10) {
        p->c.arm_action = int8_t(x);
        p->c.step = Rearm;
    } else if (number == 28) {
        p->facing_yaw = int16_t(x);
        p->turn_rate = int16_t(y);
    }
    return 0;
}

int RoomLib_HandlerANop3(PmInstance *)
{
    return 0;
}

int RoomLib_UpdateHandlerA(PmInstance *instance)
{
    // Wait and Rearm read the owner without a check of their own.
    if (instance->owner) P(instance)->c.step(instance);
    return 0;
}

int RoomLib_ReleaseHandlerA(PmInstance *instance)
{
    RoomLib_Stop(instance);
    return 0;
}

int RoomLib_HandlerANop6(void)
{
    return 0;
}
