// Audio streams bound to a playback device. SDL2 pulls from the device
// callback; the layer keeps an SDL2 conversion stream per SDL3 stream (its
// input rate is the source format's rate times the frequency ratio), asks the SDL3
// callback for more input when the converted data runs short, and applies
// the gain on the way out.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_audio.h>

#include <cmath>
#include <cstring>
#include <new>

// Plays a caller's samples through one SDL2 playback device per stream. Data enters through the
// put call, waits in the SDL2 converter, and leaves when the device's thread runs DeviceCallback,
// which asks the stream's callback for more input if it needs it, fills any gap with silence and
// applies the gain. The application and the device thread share the stream, so the converter, gain
// and ratio are changed under the device lock. The converter has to exist before the device is
// opened and has to outlive it.
struct SDL3L_AudioStream {
    SDL_AudioDeviceID device;
    SDL3L_AudioSpec source;
    SDL_AudioStream *convert;
    SDL3L_AudioStreamCallback callback;
    void *userdata;
    float gain;
    float ratio;
    bool paused;
    int put_in_callback; // bytes put during the current device callback
};

// Bytes in one sample across the channels: 16-bit stereo gives 16 / 8 * 2 = 4. The put call's
// whole-frame check and the callback's size arithmetic both rest on it.
static int FrameBytes(const SDL3L_AudioSpec &source)
{
    return static_cast<int>(SDL_AUDIO_BITSIZE(source.format) / 8) * source.channels;
}

// Only the rate differs between the two sides. With a 48000 Hz source and ratio 1.5 the input is
// declared as 72000 Hz and the output stays 48000 Hz, so the same samples last two thirds as long.
static SDL_AudioStream *NewConverter(const SDL3L_AudioSpec &source, float ratio)
{
    const int in_rate = static_cast<int>(std::lround(source.freq * static_cast<double>(ratio)));
    const SDL_AudioFormat format = static_cast<SDL_AudioFormat>(source.format);
    return SDL_NewAudioStream(format, static_cast<Uint8>(source.channels), in_rate, format,
                              static_cast<Uint8>(source.channels), source.freq);
}

static void ApplyGain(const SDL3L_AudioStream *s, Uint8 *out, int len)
{
    if (s->gain == 1.0f) return;
    if (s->source.format == SDL3L_AUDIO_S16LE && SDL_BYTEORDER == SDL_LIL_ENDIAN) {
        Sint16 *p = reinterpret_cast<Sint16 *>(out);
        for (int i = 0; i < len / 2; i++) {
            // Gain may exceed 1, so the product is clamped before the cast: 30000 at gain 1.5
            // would be 45000 and becomes 32767.
            const float v = std::round(p[i] * s->gain);
            p[i] = static_cast<Sint16>(v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v));
        }
    } else if (s->source.format == SDL3L_AUDIO_F32LE && SDL_BYTEORDER == SDL_LIL_ENDIAN) {
        // Float samples are not clamped, so a gain above 1 can take them past 1.0 here.
        float *p = reinterpret_cast<float *>(out);
        for (int i = 0; i < len / 4; i++)
            p[i] *= s->gain;
    } else {
        // Other formats: SDL2's mixer, which can only attenuate.
        Uint8 *copy = static_cast<Uint8 *>(SDL_malloc(static_cast<size_t>(len)));
        if (!copy) return;
        // The mixer adds its source to what the destination holds, so the samples move to a copy
        // and the output starts as silence, which is 0x80 for unsigned 8-bit data.
        std::memcpy(copy, out, static_cast<size_t>(len));
        std::memset(out, s->source.format == SDL3L_AUDIO_U8 ? 0x80 : 0, static_cast<size_t>(len));
        // 128 is SDL2's full mixing volume: gain 0.5 gives 64, and gains above 1 stay at 128.
        const int volume =
            static_cast<int>(std::lround(s->gain > 1.0f ? 128.0f : s->gain * 128.0f));
        SDL_MixAudioFormat(out, copy, static_cast<SDL_AudioFormat>(s->source.format),
                           static_cast<Uint32>(len), volume);
        SDL_free(copy);
    }
}

// Runs on SDL2's audio thread with the device lock held, and has to fill all len bytes whatever
// the stream's callback delivers.
static void DeviceCallback(void *userdata, Uint8 *out, int len)
{
    SDL3L_AudioStream *s = static_cast<SDL3L_AudioStream *>(userdata);
    const int frame = FrameBytes(s->source);
    // One request may still yield too little converted data, so it asks again, at most four times.
    // A stream without a callback plays just what was put.
    for (int tries = 0; tries < 4 && s->callback; tries++) {
        const int available = SDL_AudioStreamAvailable(s->convert);
        if (available >= len) break;
        // The gap is measured in output frames and requested in input frames. With len 4096,
        // 4-byte frames, 1024 bytes available and ratio 1.5, 768 missing frames become 1152, or
        // 4608 bytes. Rounding up avoids asking for a frame too few.
        const double missing_frames =
            std::ceil((len - available) / static_cast<double>(frame) * s->ratio);
        const int additional = static_cast<int>(missing_frames) * frame;
        // Converted bytes expressed as input: 1024 bytes at ratio 1.5 are 384 input frames, or
        // 1536 bytes, so the total passed on is 6144.
        const int queued =
            static_cast<int>(available / static_cast<double>(frame) * s->ratio) * frame;
        s->put_in_callback = 0;
        s->callback(s->userdata, s, additional, additional + queued);
        // A callback that put nothing has no more to give for now, so asking again would be
        // pointless.
        if (s->put_in_callback == 0) break;
    }
    int got = SDL_AudioStreamGet(s->convert, out, len);
    if (got < 0) got = 0;
    if (got < len)
        std::memset(out + got, s->source.format == SDL3L_AUDIO_U8 ? 0x80 : 0,
                    static_cast<size_t>(len - got));
    ApplyGain(s, out, len);
}

extern "C" SDL3L_AudioStream *SDL3L_OpenAudioDeviceStream(SDL3L_AudioDeviceID devid,
                                                          const SDL3L_AudioSpec *source,
                                                          SDL3L_AudioStreamCallback callback,
                                                          void *userdata)
{
    if (!source || source->channels < 1 || source->channels > 8 || source->freq <= 0) {
        SDL_SetError("Invalid audio source");
        return nullptr;
    }
    if (devid != SDL3L_AUDIO_DEVICE_DEFAULT_PLAYBACK) {
        SDL_SetError("Only the default playback device is available");
        return nullptr;
    }
    SDL3L_AudioStream *s = new (std::nothrow) SDL3L_AudioStream{};
    if (!s) {
        SDL_OutOfMemory();
        return nullptr;
    }
    s->source = *source;
    s->callback = callback;
    s->userdata = userdata;
    s->gain = 1.0f;
    s->ratio = 1.0f;
    s->paused = true;
    // The converter comes first because the device callback reads it.
    s->convert = NewConverter(s->source, 1.0f);
    if (!s->convert) {
        delete s;
        return nullptr;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = source->freq;
    want.format = static_cast<SDL_AudioFormat>(source->format);
    want.channels = static_cast<Uint8>(source->channels);
    want.samples = 1024;
    want.callback = DeviceCallback;
    want.userdata = s;
    SDL_AudioSpec have;
    // No format changes are allowed, so SDL2 converts for the hardware itself and the callback can
    // count in the source's format.
    s->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); // starts paused, as in SDL3
    if (s->device == 0) {
        SDL_FreeAudioStream(s->convert);
        delete s;
        return nullptr;
    }
    return s;
}

extern "C" void SDL3L_DestroyAudioStream(SDL3L_AudioStream *stream)
{
    if (!stream) return;
    // Closing the device first ends its callbacks, which still use the converter and the stream.
    SDL_CloseAudioDevice(stream->device);
    SDL_FreeAudioStream(stream->convert);
    delete stream;
}

extern "C" bool SDL3L_PutAudioStreamData(SDL3L_AudioStream *stream, const void *buf, int len)
{
    if (!stream || (!buf && len > 0) || len < 0) return SDL_InvalidParamError("stream"), false;
    if (len % FrameBytes(stream->source) != 0)
        return SDL_SetError("Data is not whole frames"), false;
    SDL_LockAudioDevice(stream->device); // recursive: also taken inside the device callback
    // A length of zero succeeds without touching the converter.
    const bool ok = len == 0 || SDL_AudioStreamPut(stream->convert, buf, len) == 0;
    if (ok) stream->put_in_callback += len;
    SDL_UnlockAudioDevice(stream->device);
    return ok;
}

extern "C" bool SDL3L_SetAudioStreamGain(SDL3L_AudioStream *stream, float gain)
{
    if (!stream) return SDL_InvalidParamError("stream"), false;
    // Written as a negated comparison so that NaN is refused along with negative gains.
    if (!(gain >= 0.0f)) return SDL_InvalidParamError("gain"), false;
    SDL_LockAudioDevice(stream->device);
    stream->gain = gain;
    SDL_UnlockAudioDevice(stream->device);
    return true;
}

extern "C" float SDL3L_GetAudioStreamGain(SDL3L_AudioStream *stream)
{
    // Zero is a valid gain, so -1 marks the error.
    if (!stream) return SDL_InvalidParamError("stream"), -1.0f;
    return stream->gain;
}

extern "C" bool SDL3L_SetAudioStreamFrequencyRatio(SDL3L_AudioStream *stream, float ratio)
{
    if (!stream) return SDL_InvalidParamError("stream"), false;
    if (!(ratio >= 0.01f && ratio <= 100.0f)) return SDL_InvalidParamError("ratio"), false;
    SDL_LockAudioDevice(stream->device);
    bool ok = true;
    // Setting the current ratio again keeps the queued data.
    if (ratio != stream->ratio) {
        // SDL2 streams have fixed rates: start a new converter at the new
        // input rate (what was queued at the old rate is dropped).
        SDL_AudioStream *next = NewConverter(stream->source, ratio);
        // The old converter is freed only once the new one exists, so a failure leaves the stream
        // playing at its old ratio.
        if (next) {
            SDL_FreeAudioStream(stream->convert);
            stream->convert = next;
            stream->ratio = ratio;
        } else {
            ok = false;
        }
    }
    SDL_UnlockAudioDevice(stream->device);
    return ok;
}

extern "C" float SDL3L_GetAudioStreamFrequencyRatio(SDL3L_AudioStream *stream)
{
    if (!stream) return SDL_InvalidParamError("stream"), 0.0f;
    return stream->ratio;
}

extern "C" bool SDL3L_PauseAudioStreamDevice(SDL3L_AudioStream *stream)
{
    if (!stream) return SDL_InvalidParamError("stream"), false;
    SDL_PauseAudioDevice(stream->device, 1);
    stream->paused = true;
    return true;
}

extern "C" bool SDL3L_ResumeAudioStreamDevice(SDL3L_AudioStream *stream)
{
    if (!stream) return SDL_InvalidParamError("stream"), false;
    SDL_PauseAudioDevice(stream->device, 0);
    stream->paused = false;
    return true;
}

extern "C" bool SDL3L_AudioStreamDevicePaused(SDL3L_AudioStream *stream)
{
    return stream && SDL_GetAudioDeviceStatus(stream->device) == SDL_AUDIO_PAUSED;
}
