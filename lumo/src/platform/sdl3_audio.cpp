// Audio output over an SDL audio stream, the audio lock, and the audio-clock
// mode in which the game thread mixes one video frame's worth of samples per
// frame and the kernel's timers follow the samples produced.
#include "platform/sdl3_audio.h"

#include "lumo/kernel.h"
#include "lumo/lumo_log.h"
#include "lumo/lumo_spu.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace
{

constexpr int kRate = 44100;
constexpr int kBlockFrames = 2048;
constexpr int kTimerWaitFrames = 883;
constexpr int kMaxFrameBlock = 883; // a PAL frame is 882, an NTSC one 736 at most

struct AudioOutput {
    uint8_t initialised;
    uint8_t audio_clock;
    uint8_t silent; // no device: the video frames consume the mixer's output
    uint8_t paused;
    uint8_t last_pal;
    uint32_t remainder;
    SDL_AudioStream *stream;
    LumoAudioCaptureFn capture;
    void *capture_user;
    int volume; // 0..100
    int speed;
};

AudioOutput s_audio = {0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, 100, 1};
std::recursive_mutex s_audioMutex;
std::atomic<bool> s_haveMutex{false};
int16_t s_frameBlock[kMaxFrameBlock * 2]; // game thread only, the video-driven outputs

void DeviceCallback(void *, SDL_AudioStream *stream, int additional, int)
{
    if (additional < 1) return;
    int16_t buffer[kBlockFrames * 2] = {};
    Lumo_AudioLock();
    int frames = additional / 4;
    while (frames > 0) {
        const int n = std::min(frames, kBlockFrames);
        Lumo_SpuPullSamples(buffer, n);
        if (s_audio.capture) s_audio.capture(buffer, n, s_audio.capture_user);
        SDL_PutAudioStreamData(stream, buffer, n * 4);
        frames -= n;
    }
    Lumo_AudioUnlock();
}

// Makes `frames` frames into `out` in batches that never cross a kernel timer
// deadline, advancing the kernel's audio clock behind each batch. Audio lock held.
void MakeClockedFrames(int16_t *out, int frames)
{
    int made = 0;
    while (made < frames) {
        const int b = std::min(Lumo_KernelAudioBatch(frames - made), frames - made);
        Lumo_SpuPullSamples(out + made * 2, b);
        Lumo_KernelAdvanceAudio(b);
        made += b;
    }
}

bool ClockRunning(void)
{
    return s_audio.initialised && s_audio.audio_clock && !s_audio.paused;
}

// The output the video frames drive (the audio clock, or the silent output)
// starts unpaused, counting its frames afresh.
void StartOnVideoFrames(void)
{
    s_audio.paused = 0;
    s_audio.last_pal = 0;
    s_audio.remainder = 0;
    s_audio.initialised = 1;
}

// Without a device the game still runs, silent: each video frame consumes a
// frame's worth of mixed samples, as a device would, so streams that wait for
// their samples to be played move on. The kernel keeps the host clock.
int RunSilent(const char *what)
{
    LUMO_LOGW("no audio device (%s: %s); running silent on the video clock", what, SDL_GetError());
    s_audio.silent = 1;
    StartOnVideoFrames();
    return -1;
}

// The sample frames of one video frame: 882 (PAL), or 735 and 736 in turn
// (NTSC: 44100 x 1001 / 60000 on average).
int FrameSamples(int pal)
{
    const uint8_t is_pal = pal ? 1 : 0;
    if (is_pal != s_audio.last_pal) s_audio.remainder = 0;
    s_audio.last_pal = is_pal;
    const uint32_t total = s_audio.remainder + (is_pal ? kRate : kRate * 1001u);
    const uint32_t divisor = is_pal ? 50u : 60000u;
    s_audio.remainder = total % divisor;
    return static_cast<int>(total / divisor);
}

} // namespace

int Lumo_AudioInit(void)
{
    if (s_audio.initialised) return 0;
    Lumo_SpuInit();
    const char *clock = SDL_getenv("LUMO_AUDIO_CLOCK");
    s_haveMutex = true;
    if (clock && std::strcmp(clock, "video") == 0) {
        s_audio.audio_clock = 1;
        StartOnVideoFrames();
        return 0;
    }
    if (!SDL_WasInit(SDL_INIT_AUDIO) && !SDL_InitSubSystem(SDL_INIT_AUDIO))
        return RunSilent("failed to init SDL audio");
    const SDL_AudioSpec format = {SDL_AUDIO_S16LE, 2, kRate};
    s_audio.stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &format,
                                               DeviceCallback, nullptr);
    if (!s_audio.stream) return RunSilent("failed to open audio device");
    SDL_SetAudioStreamGain(s_audio.stream, static_cast<float>(s_audio.volume) / 100.0f);
    SDL_SetAudioStreamFrequencyRatio(s_audio.stream, static_cast<float>(s_audio.speed));
    if (!SDL_ResumeAudioStreamDevice(s_audio.stream))
        LUMO_LOGW("failed to resume audio device: %s", SDL_GetError());
    s_audio.paused = 0;
    s_audio.initialised = 1;
    return 0;
}

void Lumo_AudioDestroy(void)
{
    if (s_audio.stream) SDL_DestroyAudioStream(s_audio.stream); // waits for the callback to finish
    s_audio.stream = nullptr;
    Lumo_AudioLock();
    s_audio.capture = nullptr;
    s_audio.capture_user = nullptr;
    s_audio.initialised = 0;
    s_audio.audio_clock = 0;
    s_audio.silent = 0;
    Lumo_AudioUnlock();
    s_haveMutex = false;
}

void Lumo_AudioLock(void)
{
    if (s_haveMutex) s_audioMutex.lock();
}

void Lumo_AudioUnlock(void)
{
    if (s_haveMutex) s_audioMutex.unlock();
}

void Lumo_AudioSetCaptureCallback(LumoAudioCaptureFn callback, void *user)
{
    Lumo_AudioLock();
    s_audio.capture = callback;
    s_audio.capture_user = user;
    Lumo_AudioUnlock();
}

int Lumo_AudioSetOutputVolume(int volume)
{
    if (volume < 0 || volume > 100) return -1;
    if (s_audio.stream &&
        !SDL_SetAudioStreamGain(s_audio.stream, static_cast<float>(volume) / 100.0f))
        return -1;
    s_audio.volume = volume;
    return 0;
}

void Sdl3Audio_SetSpeed(int speed)
{
    s_audio.speed = speed;
    if (s_audio.stream) SDL_SetAudioStreamFrequencyRatio(s_audio.stream, static_cast<float>(speed));
}

void Lumo_AudioPause(void)
{
    s_audio.paused = 1;
    if (s_audio.stream) SDL_PauseAudioStreamDevice(s_audio.stream);
}

void Lumo_AudioUnpause(void)
{
    s_audio.paused = 0;
    if (s_audio.stream) SDL_ResumeAudioStreamDevice(s_audio.stream);
}

int Lumo_AudioIsPaused(void)
{
    if (s_audio.audio_clock) return ClockRunning() ? 0 : 1;
    if (s_audio.silent) return s_audio.paused;
    if (!s_audio.stream) return 1;
    return SDL_AudioStreamDevicePaused(s_audio.stream) ? 1 : 0;
}

int Lumo_AudioWaitForTimer(void)
{
    if (!ClockRunning()) return 0;
    Lumo_AudioLock();
    const int frames = Lumo_KernelAudioBatch(kTimerWaitFrames);
    MakeClockedFrames(s_frameBlock, frames);
    if (s_audio.capture) s_audio.capture(s_frameBlock, frames, s_audio.capture_user);
    Lumo_AudioUnlock();
    return 1;
}

void Sdl3Audio_VBlank(int pal)
{
    // The silent output only consumes the samples; the audio clock also
    // advances the kernel's timers behind them.
    const bool silent = s_audio.silent && s_audio.initialised && !s_audio.paused;
    if (!silent && !ClockRunning()) return;
    const int frames = FrameSamples(pal);
    Lumo_AudioLock();
    if (silent)
        Lumo_SpuPullSamples(s_frameBlock, frames);
    else
        MakeClockedFrames(s_frameBlock, frames);
    if (s_audio.capture) s_audio.capture(s_frameBlock, frames, s_audio.capture_user);
    Lumo_AudioUnlock();
}
