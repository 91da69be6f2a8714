/*
 * Runs the reset functions of the shared room task programs, then rewinds the flash and spark-ring
 * colour ramps directly through the heads of their tracks.
 */
#include "task_program_statics.h"

#include "game/rooms/tasks/room_grab_programs.h"
#include "game/rooms/tasks/room_programs.h"

namespace roomtest
{

void ResetTaskProgramStatics()
{
    RoomLib_ScriptArgsReset();
    RoomEffect_SparkSlotReset();
    RoomLib_TimedRenderReset();
    RoomEffect_GrabResetPrograms();
    RoomEffect_BurstBeamReset();
    RoomEffect_JointSprayReset();
    RoomEffect_DroppedFlareReset();
    RoomEffect_HomingReset();
    RoomEffect_SeekingTrailReset();
    RoomEffect_SparkBarrageReset();
    FieldFx_RewindColorTrack(&g_RoomFlashColorRamp.head);
    FieldFx_RewindColorTrack(&g_RoomSparkRingColorRamp.head);
}

} // namespace roomtest
