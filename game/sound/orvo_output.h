// Orvo voice output: per-step modulation (slides, LFO delays, timed noise and
// FM), per-tick volume, pan and pitch of each track, the pan table, the LFO
// waveforms and the three output modes.
#pragma once

#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_seq.h"

#include <array>
#include <cstdint>

enum : uint32_t {
    ORVO_OUTPUT_STEREO = 1,
    ORVO_OUTPUT_MONO = 2,
    ORVO_OUTPUT_INVERTED = 4,
    ORVO_WAVES = 16,
};

/// Output mode 1, 2 or 4. Kernel lock.
extern uint32_t g_OrvoPlaybackMode;
/// Music tracks (either bank) played at zero volume (command 0x90). Kernel lock.
extern uint32_t g_OrvoVoicePortamentoResetMask;
/// Gain by pan byte: left = entry p, right = entry p ^ 0xFF.
extern const std::array<int16_t, 256> g_OrvoPanVolumeTable;
/// The 16 LFO waveforms.
extern const int16_t *const *const g_OrvoSoundEntryTable;

/// Reads the next waveform sample (following a loop marker 0, 0, k first).
int16_t Orvo_ReadWave(const int16_t **position);
/// Per-step modulation of a music track and of an effect track.
void Spu_UpdateVoiceRegisters(OrvoTrack *track, uint32_t bit);
void Spu_TickVoiceEnvelopes(OrvoTrack *track, uint32_t bit);
/// Per-tick output of a music track (bit = 1 << track number) and of an effect track (1 << voice).
void Orvo_SetVoiceKeyOff(OrvoTrack *track, uint32_t bit);
void Orvo_SetVoiceKeyOn(OrvoTrack *track, uint32_t bit);
/// Raises the volume update flags on every active track of the current bank.
void Seq_MarkDirtyTracks(OrvoTrack *tracks);

// Message handlers.
void Orvo_SetOutputStereo(const OrvoMessage *message);
void Orvo_SetOutputMono(const OrvoMessage *message);
void Orvo_SetOutputInverted(const OrvoMessage *message);
void Orvo_SetZeroVolumeMask(const OrvoMessage *message);
