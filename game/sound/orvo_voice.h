// Orvo voice allocation and the sound-chip register layer: voices for new
// notes, changed registers, enable masks, key-ons and key-offs.
#pragma once

#include "game/sound/orvo_seq.h"
#include "game/sound/orvo_tick.h"

#include <cstdint>

// Driver-wide update flags.
enum : uint32_t {
    ORVO_DRIVER_NOISE_CLOCK = 0x10,
    ORVO_DRIVER_REVERB_DEPTH = 0x80,
    ORVO_DRIVER_MASKS = 0x100,
};

// Envelope modes for the pause setters.
enum : uint32_t {
    ORVO_MODE_LINEAR_INCREASE = 1,
    ORVO_MODE_LINEAR_DECREASE = 3,
};

/// Per voice: 0 free, 0x7FFF reserved or just allocated, else its envelope level. Tick only.
extern uint16_t g_OrvoVoiceEnvelopeTable[24];
/// The enable masks as last written. Tick only.
extern uint32_t g_OrvoReverbEnableMask, g_OrvoNoiseEnableMask, g_OrvoFmEnableMask;
/// 0x10 noise clock, 0x80 reverb depth, 0x100 enable masks to write. Tick only.
extern uint32_t g_OrvoVoiceUpdateFlags;

/// The voice update at the start of each tick.
void Orvo_ProcessVoiceQueue(void);
/// Output, allocation and register writes for the tracks in `mask` of the current bank.
void Orvo_StepVoiceNote(OrvoTrack *tracks, uint32_t mask, uint32_t fixed_set, uint32_t *key_on);
/// Writes the registers named by the track's update flags, then clears them.
void Orvo_WriteVoiceParam(uint32_t voice, OrvoTrack *track);
/// Every track of the 24 that holds `voice` gets no voice.
void Orvo_RemoveVoice(OrvoTrack *tracks, uint32_t voice);
/// The voices (below 24) held by the tracks in `mask`.
uint32_t Orvo_ForEachVoiceMasked(const OrvoTrack *tracks, uint32_t mask);
/// Rebuild the reverb, noise and FM enable masks.
void Orvo_SetVoiceAdsr(void);
void Orvo_SetVoiceVolume(void);
void Orvo_SetVoiceStartAddr(void);
/// Collects the key-off requests and writes them (end of the tick).
void Orvo_SetVoicePitch(void);
// Direct register setters, each under the audio lock.
void OrvoSpuVoice_SetVolume(uint32_t voice, uint16_t left, uint16_t right);
void OrvoSpuVoice_SetPitch(uint32_t voice, uint16_t pitch);
void OrvoSpuVoice_SetAdsrAttack(uint32_t voice, uint32_t rate, uint32_t mode);
void OrvoSpuVoice_SetAdsrSustainRate(uint32_t voice, uint32_t rate, uint32_t mode);
