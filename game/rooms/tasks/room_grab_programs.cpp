// The grab rooms' shared program state and its reset.
#include "game/rooms/tasks/room_grab_programs.h"

int32_t g_RoomGrabSlot;
int32_t g_RoomGrabPair[2];
int32_t g_RoomGrabSweepSide;
int16_t g_RoomGrabOrbitCentre[3];
// Keys (r, g, b, frames); the end key is black.
RoomGrabColorTrack g_RoomGrabTrailTrack = {
    {0, 0}, {{200, 200, 200, 8, 0, 0}, {200, 200, 0, 8, 0, 0}, {96, 0, 128, 8, 0, 0}, {}}};

void RoomEffect_GrabResetPrograms(void)
{
    g_RoomGrabSlot = 0;
    g_RoomGrabPair[0] = g_RoomGrabPair[1] = 0;
    g_RoomGrabSweepSide = 0;
    for (int16_t &c : g_RoomGrabOrbitCentre)
        c = 0;
    FieldFx_RewindColorTrack(&g_RoomGrabTrailTrack.head);
}
