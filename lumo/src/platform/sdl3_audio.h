// Audio output: the SDL audio stream that plays the mixer's frames, the audio
// lock around everything the audio thread touches, and the audio-clock mode
// (LUMO_AUDIO_CLOCK=video) where the game thread mixes per video frame and
// the kernel's timers follow the produced samples.
//
// Samples everywhere: 44100 Hz, interleaved stereo, signed 16-bit host order.
#pragma once

#include <cstdint>

typedef void (*LumoAudioCaptureFn)(const int16_t *samples, int frames, void *user);

/// Starts the SPU emulator and the audio output once (later calls return 0).
/// Returns 0, or -1 when there is no audio device: one line is logged and the
/// output runs silent, each video frame consuming its samples. Game thread.
int Lumo_AudioInit(void);
/// Closes the stream, drops the capture callback and forgets the mode. Game thread.
void Lumo_AudioDestroy(void);
/// Recursive audio lock; both do nothing before Lumo_AudioInit. Any thread.
void Lumo_AudioLock(void);
void Lumo_AudioUnlock(void);
/// Installs the callback that sees every mixed block (null removes it).
void Lumo_AudioSetCaptureCallback(LumoAudioCaptureFn callback, void *user);
/// Output volume 0..100; -1 (volume kept) above 100 or when the stream refuses it.
int Lumo_AudioSetOutputVolume(int volume);
/// Playback speed factor (1..4): the device consumes frames that much faster.
void Sdl3Audio_SetSpeed(int speed);
void Lumo_AudioPause(void);
void Lumo_AudioUnpause(void);
/// 1 when no audio is being produced (see the two modes), else 0.
int Lumo_AudioIsPaused(void);
/// Audio-clock mode: mixes up to the next timer deadline (at most 883 frames)
/// and returns 1; otherwise returns 0 at once. Game thread.
int Lumo_AudioWaitForTimer(void);
/// Once per video frame with the display's PAL flag; audio-clock mode and
/// the silent output only.
void Sdl3Audio_VBlank(int pal);
