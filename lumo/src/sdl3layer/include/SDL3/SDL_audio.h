/*
 * Declares the audio stream part of SDL3 under SDL3L_ names and maps the SDL3 names onto it for
 * code outside the layer. A caller describes its samples in a spec, opens a stream on a device,
 * and then feeds it through the callback or by putting data; gain, speed and pausing are set on
 * that stream.
 */
#pragma once

#include <SDL3/SDL_stdinc.h>

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_init.h>

// Audio formats: bit 15 signed, bit 12 big-endian, bits 0-7 the sample bits.
typedef enum SDL3L_AudioFormat {
    SDL3L_AUDIO_UNKNOWN = 0x0000u,
    SDL3L_AUDIO_U8 = 0x0008u,
    SDL3L_AUDIO_S8 = 0x8008u,
    SDL3L_AUDIO_S16LE = 0x8010u,
    SDL3L_AUDIO_S16BE = 0x9010u,
    SDL3L_AUDIO_S32LE = 0x8020u,
    SDL3L_AUDIO_S32BE = 0x9020u,
    // Bit 8 marks floating point: 0x8120 is signed, float and 32 bits, while 0x8020 is the integer
    // format of the same size.
    SDL3L_AUDIO_F32LE = 0x8120u,
    SDL3L_AUDIO_F32BE = 0x9120u,
} SDL3L_AudioFormat;

typedef Uint32 SDL3L_AudioDeviceID;
#define SDL3L_AUDIO_DEVICE_DEFAULT_PLAYBACK ((SDL3L_AudioDeviceID)0xFFFFFFFFu)

// Describes interleaved samples. S16 with 2 channels takes 4 bytes per frame, so at 48000 Hz one
// second is 192000 bytes.
typedef struct SDL3L_AudioSpec {
    SDL3L_AudioFormat format;
    int channels;
    int freq;
} SDL3L_AudioSpec;

typedef struct SDL3L_AudioStream SDL3L_AudioStream;

/// Called on the audio thread when the device wants `additional_amount`
/// more bytes (in the stream's input format); `total_amount` counts what is
/// queued as well.
typedef void (*SDL3L_AudioStreamCallback)(void *userdata, SDL3L_AudioStream *stream,
                                          int additional_amount, int total_amount);

// As in SDL3, the device starts paused and must be resumed before anything is heard. A null
// callback means the caller puts the data itself.
SDL3L_EXTERN_C SDL3L_AudioStream *SDL3L_OpenAudioDeviceStream(SDL3L_AudioDeviceID devid,
                                                              const SDL3L_AudioSpec *source,
                                                              SDL3L_AudioStreamCallback callback,
                                                              void *userdata);
SDL3L_EXTERN_C void SDL3L_DestroyAudioStream(SDL3L_AudioStream *stream);
// The length is in bytes, not samples or frames, and the data must be in the stream's input
// format.
SDL3L_EXTERN_C bool SDL3L_PutAudioStreamData(SDL3L_AudioStream *stream, const void *buf, int len);
SDL3L_EXTERN_C bool SDL3L_SetAudioStreamGain(SDL3L_AudioStream *stream, float gain);
SDL3L_EXTERN_C float SDL3L_GetAudioStreamGain(SDL3L_AudioStream *stream);
// A ratio of 1.0 is normal speed; 2.0 plays twice as fast and raises the pitch with it.
SDL3L_EXTERN_C bool SDL3L_SetAudioStreamFrequencyRatio(SDL3L_AudioStream *stream, float ratio);
SDL3L_EXTERN_C float SDL3L_GetAudioStreamFrequencyRatio(SDL3L_AudioStream *stream);
SDL3L_EXTERN_C bool SDL3L_PauseAudioStreamDevice(SDL3L_AudioStream *stream);
SDL3L_EXTERN_C bool SDL3L_ResumeAudioStreamDevice(SDL3L_AudioStream *stream);
SDL3L_EXTERN_C bool SDL3L_AudioStreamDevicePaused(SDL3L_AudioStream *stream);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_AudioFormat SDL_AudioFormat;
typedef SDL3L_AudioDeviceID SDL_AudioDeviceID;
typedef SDL3L_AudioSpec SDL_AudioSpec;
typedef SDL3L_AudioStream SDL_AudioStream;
typedef SDL3L_AudioStreamCallback SDL_AudioStreamCallback;
#define SDL_AUDIO_UNKNOWN SDL3L_AUDIO_UNKNOWN
#define SDL_AUDIO_U8 SDL3L_AUDIO_U8
#define SDL_AUDIO_S8 SDL3L_AUDIO_S8
#define SDL_AUDIO_S16LE SDL3L_AUDIO_S16LE
#define SDL_AUDIO_S16BE SDL3L_AUDIO_S16BE
#define SDL_AUDIO_S32LE SDL3L_AUDIO_S32LE
#define SDL_AUDIO_S32BE SDL3L_AUDIO_S32BE
#define SDL_AUDIO_F32LE SDL3L_AUDIO_F32LE
#define SDL_AUDIO_F32BE SDL3L_AUDIO_F32BE
// The names without a byte order stand for the little-endian formats here, so samples passed under
// them must be little-endian.
#define SDL_AUDIO_S16 SDL3L_AUDIO_S16LE
#define SDL_AUDIO_S32 SDL3L_AUDIO_S32LE
#define SDL_AUDIO_F32 SDL3L_AUDIO_F32LE
#define SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK SDL3L_AUDIO_DEVICE_DEFAULT_PLAYBACK
#define SDL_OpenAudioDeviceStream SDL3L_OpenAudioDeviceStream
#define SDL_DestroyAudioStream SDL3L_DestroyAudioStream
#define SDL_PutAudioStreamData SDL3L_PutAudioStreamData
#define SDL_SetAudioStreamGain SDL3L_SetAudioStreamGain
#define SDL_GetAudioStreamGain SDL3L_GetAudioStreamGain
#define SDL_SetAudioStreamFrequencyRatio SDL3L_SetAudioStreamFrequencyRatio
#define SDL_GetAudioStreamFrequencyRatio SDL3L_GetAudioStreamFrequencyRatio
#define SDL_PauseAudioStreamDevice SDL3L_PauseAudioStreamDevice
#define SDL_ResumeAudioStreamDevice SDL3L_ResumeAudioStreamDevice
#define SDL_AudioStreamDevicePaused SDL3L_AudioStreamDevicePaused
#endif
