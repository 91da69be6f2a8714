// Diagnostics and captures of the automation harness: the JSON state line,
// the VRAM and rendered-frame files, and the raw audio capture.
#pragma once

#include <cstdint>
#include <cstdio>

/// Prints the state line ("frame_limit" when the flag is set, else "control")
/// and flushes standard output. Game thread.
void Boot_PrintHostDiagnosticJson(int frame_limit);
/// Prints the state line with event "progress" when the character's total
/// experience, the scene or the focused menu has changed since the last call.
/// Windowed runs with a frame limit call it each vblank, so a watcher learns
/// of a won fight, a screen coming up or a scene change without waiting for
/// the limit. Game thread.
void Boot_PrintHostProgressJson(void);
/// Flushes the audio capture, writes the VRAM and the rendered frame; a
/// failure prints its message and ends with status 2. Game thread.
void Boot_WriteHostCaptures(void);
/// Opens the audio capture file and installs the capture callback; a failure
/// ends with status 2.
void Boot_OpenHostAudioCapture(const char *path);
/// Mixer capture callback: appends the stereo frames to the file `user`.
void Boot_CaptureHostAudio(const int16_t *samples, int frames, void *user);
/// At exit: removes the capture callback and closes the file.
void Boot_CloseHostAudioCapture(void);
