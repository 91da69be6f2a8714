// The credits display: streamed audio, images and scrolling text.
#pragma once

/// Non-zero while the credits' CD reader is attached. Game thread.
extern int g_BootDisplayPlaybackActive;

/// Runs the credits with the credits loader's result: 0 at the end, -1 to -4
/// on failure.
int BootDisplay_RunDisplay(int value);
/// Detaches the credits' CD reader, pauses the CD, reinstalls the game's
/// VSync callback.
void BootDisplay_WaitForCdAndRestoreCallbacks(void);
