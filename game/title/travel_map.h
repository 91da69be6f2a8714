// The travel-map scene loop.
#pragma once

/// Runs the travel map until it asks to leave (it leaves the next scene
/// token): 0, or -1 or -2 on failure.
int FxCommon_RunFrameLoop(void);
