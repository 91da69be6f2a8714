// The room class library.
#include "game/rooms/lib/room_lib.h"

#include "game/effects/fx_owner.h"
#include "game/effects/fx_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/rooms/lib/room_controller.h"
#include "game/runtime/actors/actors.h"

namespace
{

constexpr uint32_t kRoomScriptWords[] = {0x00010000, FXSCRIPT_END};

enum GateKind : uint8_t {
    kAlways, // draws and updates whatever the owner
    kAlive,  // status 3 only
    kRecord, // status 2 or more
};

struct GateRow {
    GateKind kind;
    bool closes;       // closes on a failed gate or an ended script
    bool idle_waits;   // no update and no close while the owner idles
    bool clears_bit30; // drawing clears bit 30 of the owner's record
};

constexpr GateRow kGates[] = {
    {kAlways, false, false, false}, // effect sequence
    {kAlive, true, false, false},   // glow orb
    {kRecord, true, false, false},  // three-particle
    {kAlive, true, false, true},    // drop field
    {kAlive, true, false, false},   // orbit set
    {kRecord, true, true, false},   // motion
    {kRecord, true, false, false},  // paired glow
    {kRecord, true, false, false},  // falling burst
    {kAlways, true, false, false},  // the room-418 scene class
};
static_assert(sizeof kGates / sizeof kGates[0] == ROOMGATE_ROWS);

bool Passes(const PmInstance *instance, GateKind kind)
{
    const int status = FieldFx_GetStatus(instance);
    switch (kind) {
    case kAlive:
        return status == FXOWNER_ALIVE;
    case kRecord:
        return status >= FXOWNER_DEAD;
    default:
        return true;
    }
}

// An owner standing idle (action 0 or 1) and not dying.
bool Idles(FieldActor *owner)
{
    if (!owner || owner->action >= 2) return false;
    if (owner == g_PlayerEntity || !owner->combat_record) return true;
    return static_cast<EnemyCombatRecord *>(owner->combat_record)->death_step == 0;
}

} // namespace

const FieldFxScriptTable g_RoomScript = {kRoomScriptWords, 2};

int RoomLib_ClassNop0(void)
{
    return 0;
}

int RoomLib_ClassNop6(void)
{
    return 0;
}

void RoomLib_PlantTable(PmInstance *instance, const FieldFxScriptTable *script)
{
    *FieldFx_GetSlot(instance) = int64_t(reinterpret_cast<intptr_t>(script));
}

int RoomLib_PlantScript(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &g_RoomScript);
    return 0;
}

int RoomLib_Spawn6(PmInstance *instance, int mode, int n, intptr_t value, intptr_t, intptr_t)
{
    // The mode is not looked at: in the address form the variable receives
    // the operand's address.
    FieldFx_Spawn6(instance, mode, n, int64_t(value));
    return 0;
}

int RoomLib_CloseTarget(PmInstance *instance)
{
    instance->state = PM_STOP_REQUESTED;
    FieldFxRecord r;
    if (FieldFx_GetStatus(instance) >= FXOWNER_DEAD && FieldFx_ReadRecord(instance->owner, &r)) {
        FieldFx_SetHoldCount(&r, 0);
        if (r.trigger) *r.trigger = 4;
    }
    return 0;
}

int RoomLib_GatedDraw(PmInstance *instance, RoomLibGate gate, const FieldFxSlotHandler *draw_list)
{
    const GateRow &row = kGates[gate];
    if (!Passes(instance, row.kind)) return 0;
    FieldFxRecord r;
    if (row.clears_bit30 && FieldFx_ReadRecord(instance->owner, &r)) *r.flags &= ~ENEMY_HOLD;
    FieldFx_Register(instance, draw_list);
    return 0;
}

int RoomLib_GatedUpdate(PmInstance *instance, RoomLibGate gate,
                        const FieldFxSlotHandler *update_list, const FieldFxSlotHandler *init_list,
                        const uint16_t *size_table)
{
    const GateRow &row = kGates[gate];
    if (!Passes(instance, row.kind)) {
        if (row.closes) RoomLib_CloseTarget(instance);
        return 0;
    }
    if (row.idle_waits && Idles(instance->owner)) return 0;
    const int slots = FieldFx_UpdateSlots(instance, update_list);
    const int script = FieldFx_RunScript(instance, init_list, size_table);
    if (row.closes && (slots | script) == -1) RoomLib_CloseTarget(instance);
    return 0;
}

int RoomLib_UpdateCallback(PmInstance *instance)
{
    if (RoomStep step = *reinterpret_cast<RoomStep *>(instance + 1)) step(instance);
    return 0;
}
