// The travel-map scene loop.
#pragma once

/// Runs the travel map until it asks to leave (it leaves the next scene
/// token in g_SceneDispatchToken): 0 after a normal exit or a soft reset, -1
/// when start-up failed (a bad pack among them), -2 when a frame failed.
int FxCommon_RunFrameLoop(void);

/// Start-up: 0, or negative (loading failure, route data too large -3, start
/// camera path invalid -2).
int FxCommon_InitScene(void);
/// Display, entry destination, presets, night set, then the pack loading.
int FxCommon_SelectRoomVariant(void);
void FxCommon_InitDisplay(void);
/// Frame `frame`'s packet area: 144000 bytes each, error cleared.
void FxCommon_SelectBufferAllocation(int frame);
/// Picks the next scene and fades out the sound.
void FxCommon_EndSequence(void);
