// Frame interpolation: an in-between picture on the second vblank of a game
// frame, drawn from the pairs of packets the game registers. Game thread.
#pragma once

/// Asks for frame interpolation (60 Hz in-between frames) on or off; 0. It
/// stays off in effect without a GPU device or when its target cannot be made.
int Lumo_GpuSetFrameInterpolation(int on);
/// Frame interpolation in effect (1) or not (0).
int Lumo_GpuGetFrameInterpolation(void);

/// The copy hook the GPU packet queue calls for every queued word: `source`
/// is where the word came from in game memory, `copy` its queue entry.
void Lumo_GpuCopyInterpolationPacket(const void *source, void *copy);

/// Registers the packets of one primitive in the game's two draw buffers as a
/// pair; null addresses are ignored. A new pair overwrites the one
/// registered 16384 registrations earlier.
void Lumo_GpuRegisterInterpolationPair(const void *previous, const void *current);
/// As Lumo_GpuRegisterInterpolationPair, for a pair that follows the camera.
void Lumo_GpuRegisterInterpolationBackgroundPair(const void *previous, const void *current);
/// Keeps the pair when both addresses still name it, else registers anew.
void Lumo_GpuEnsureInterpolationPair(const void *previous, const void *current);
void Lumo_GpuEnsureInterpolationBackgroundPair(const void *previous, const void *current);
/// Forgets what was drawn (registrations stay).
void Lumo_GpuResetInterpolation(void);
/// Forgets what was drawn and every registration.
void Lumo_GpuClearInterpolationPackets(void);
/// Marks the start of a game frame.
void Lumo_GpuBeginInterpolationFrame(void);
/// The frame's camera position; jumps of more than 32 cancel interpolation.
void Lumo_GpuSetInterpolationCamera(int x, int y);
/// Before VSync(2): the VRAM row of the frame buffer to show in between, or
/// -1 for none.
void Lumo_GpuPrepareInterpolatedPresent(int y);
