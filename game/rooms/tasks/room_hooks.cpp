// Configure hooks shared by the room task programs.
#include "game/rooms/tasks/room_hooks.h"

#include "game/effects/field_fx.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"

// Keeps values from room scripts in plain globals and returns their addresses. There is one copy
// of each global, so configuring a second instance also changes what the first one reads through
// the same address. Where a hook needs the floor height it copies g_RoomFloorY at the time of the
// call, and a later change of floor does not reach the stored point.
int32_t g_RoomScriptArg;
int32_t g_RoomScriptArgs[3];
int16_t g_RoomScriptRecordWords[ROOMLIB_RECORD_WORDS];
RoomLibSlotEntry RoomLib_SlotTable[ROOMLIB_SLOT_ENTRIES];
RoomSparkCapture g_RoomSparkCapture;

void *RoomLib_SetArg1(intptr_t, intptr_t b, intptr_t, intptr_t)
{
    g_RoomScriptArg = int32_t(b);
    return &g_RoomScriptArg;
}

void *RoomLib_SetTaskVar0(intptr_t a, intptr_t, intptr_t, intptr_t)
{
    if (a == 1 && g_FieldFxTaskContext) g_FieldFxTaskContext->counters[0] = 1;
    return g_RoomScriptRecordWords;
}

void *RoomLib_SlotSet(intptr_t mode, intptr_t n, intptr_t c, intptr_t d)
{
    // The index comes from a room script value: one outside the table must
    // not write past it.
    if (n < 0 || n >= ROOMLIB_SLOT_ENTRIES) return nullptr;
    RoomLibSlotEntry &e = RoomLib_SlotTable[n];
    // A full entry takes two calls with the same n, as neither mode touches what the other one
    // sets.
    if (mode == 1) {
        e.value_a = int32_t(c);
        e.value_b = int32_t(d);
    } else {
        e.x = int16_t(c);
        e.y = int16_t(g_RoomFloorY);
        e.z = int16_t(d);
    }
    return &e;
}

void *RoomLib_CaptureFrameSample(intptr_t, intptr_t, intptr_t, intptr_t)
{
    const SVector aim = stockfx::OwnerAim();
    g_RoomSparkCapture.x = int16_t(aim.vx);
    g_RoomSparkCapture.y = int16_t(g_RoomFloorY);
    g_RoomSparkCapture.z = int16_t(aim.vz);
    g_RoomSparkCapture.radius = 1900;
    return &g_RoomSparkCapture;
}

void *RoomLib_SetArgs3(intptr_t, intptr_t b, intptr_t c, intptr_t d)
{
    g_RoomScriptArgs[0] = int32_t(b);
    g_RoomScriptArgs[1] = int32_t(c);
    g_RoomScriptArgs[2] = int32_t(d);
    return g_RoomScriptArgs;
}
