// Frame interpolation: an in-between picture on the second vblank of a game
// frame, drawn from the pairs of packets the game registers. Game thread.
#pragma once

/// Asks for frame interpolation (60 Hz in-between frames) on or off; 0. It
/// stays off in effect without a GPU device.
int Lumo_GpuSetFrameInterpolation(int on);
/// The frame interpolation asked for (1) or not (0).
int Lumo_GpuGetFrameInterpolation(void);

/// The copy hook the GPU packet queue calls for every queued word: `source`
/// is where the word came from in game memory, `copy` its queue entry.
void Lumo_GpuCopyInterpolationPacket(const void *source, void *copy);
