// STAND-IN controls for the sound data loader stand-in: tests make the
// battle sound load stay busy for some steps and choose how it ends.
#pragma once

/// Steps of CdRom_StepReadState that report busy before it ends.
extern int g_BattleSoundStandinBusyCalls;
/// What it returns once not busy (0 done, negative failure).
extern int g_BattleSoundStandinResult;
