// Orvo music banks and effects: starting, stopping, parking and pausing
// music; starting effects on voices 12-23, stopping them and pausing them.
#pragma once

#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_seq.h"
#include "game/sound/orvo_tick.h"

#include <cstdint>

enum : uint32_t {
    ORVO_EFFECT_RAW_STREAM = 0x1000000,
    ORVO_EFFECT_UNPAUSABLE = 0x2000000, // kept through pauses and 0xF1, centred, unscaled
    ORVO_EFFECT_TAKE_OVER = 0x40000000,
    ORVO_EFFECT_VOICES = 0xFFF000,
    ORVO_PAUSED_MUSIC = 0x1,
    ORVO_PAUSED_EFFECTS = 0x2,
};

/// What an effect start receives.
struct OrvoEffectRequest {
    uint32_t reserved;
    uint32_t effect_id;
    uint32_t voice_flags;
    uint32_t pan;    // 0-255, 128 centre
    uint32_t volume; // 0-127
    // The block the streams must stay inside (see OrvoTrack); null: not bounded.
    const uint8_t *stream_begin;
    const uint8_t *stream_end;
};

/// Voice masks (bits 12-23; key-off any voice 0-23). Kernel lock (the tick).
extern uint32_t g_SpuActiveVoiceMask;
extern uint32_t g_SpuStoppedVoiceMask;
extern uint32_t g_OrvoSfxAllocatedVoiceMask;
extern uint32_t g_OrvoVoiceMaskScratch;
extern uint32_t g_SpuPendingKeyOffMask;
/// Request used by extended opcode 0x0B. Tick only.
extern OrvoEffectRequest g_OrvoNestedSource;
/// Snapshot of command 0x40. Tick only.
extern OrvoBankState g_OrvoTrackStateBackup;
extern OrvoTrack g_OrvoVoiceStateBackup[ORVO_TRACKS_PER_BANK];
/// Sequence id whose start would restore the snapshot; nothing sets it.
extern uint32_t g_OrvoSelectedBankId;

/// Four end-of-track bytes: a track pointed here ends within three steps.
extern const uint8_t g_OrvoEndBytes[4];

void Orvo_ResetEffectMasks(void);
/// Installs a sequence (music block + 16) in the current bank.
void Orvo_StepSequencerVoice(const uint8_t *sequence);
/// Stops the current bank's music when id is 0 and it plays, or id is its sequence id.
void Orvo_InitVoices(int32_t id, OrvoTrack *tracks);
/// Starts an effect on one voice or a pair; null streams are none.
void Seq_StartNestedStreams(const OrvoEffectRequest *request, const uint8_t *stream_a,
                            const uint8_t *stream_b);
void Seq_StartNestedTrack(OrvoTrack *track, const OrvoEffectRequest *request, uint32_t bit,
                          const uint8_t *stream);
/// Stops effects by id, by flag group (flags & 0x0FFFFFFF) or the oldest (bit 30).
void Spu_ManageVoices(uint32_t id, uint32_t flags);
/// Frees an effect voice.
void SeqOp_DeactivateVoice(OrvoTrack *track, uint32_t bit);

// Message handlers.
void Seq_SelectPlaybackBank(const OrvoMessage *message);
void Seq_SelectPlaybackBankWithCountdown(const OrvoMessage *message);
void Seq_RestoreSecondaryStateAndSelect(const OrvoMessage *message);
void Orvo_InitPrimarySecondaryVoicesWithMode(const OrvoMessage *message);
void Orvo_InitPrimarySecondaryVoices(const OrvoMessage *message);
void Seq_RestorePrimaryState(const OrvoMessage *message);
void Seq_StartRelativeNestedStream(const OrvoMessage *message);
void Seq_StartIndexedNestedStream(const OrvoMessage *message);
void Seq_StartIndexedNestedStreamWithDefaults(const OrvoMessage *message);
void Seq_StartDefaultNestedStream(const OrvoMessage *message);
void Spu_ManageVoicesCmd(const OrvoMessage *message);
void Spu_StopActiveVoices(const OrvoMessage *message);
void Seq_DeactivatePendingTracks(const OrvoMessage *message);
void Seq_RestorePendingTracks(const OrvoMessage *message);
void Spu_VoiceStopAll(const OrvoMessage *message);
void Spu_RestoreStoppedVoices(const OrvoMessage *message);
void Orvo_SetBranchValue(const OrvoMessage *message);
