// Orvo driver tick: the two music banks, the 240 Hz tick that steps them and
// the effect tracks, drains the command queue and runs the slow slides.
#pragma once

#include "game/sound/orvo_seq.h"

#include <cstdint>

enum : uint32_t {
    ORVO_RCNT = 0xF2000002u,  // root counter 2
    ORVO_RCNT_TARGET = 17640, // 4233600 Hz / 17640 = 240 Hz
    ORVO_BANK_ALT_HALF = 0x100,
    // Opcodes one tick may spend on running ahead (command 0x12): a sequence
    // that never completes a measure would otherwise step forever.
    ORVO_TICK_OPCODE_BUDGET = 65536,
};

/// One music bank: the primary plays, the secondary holds parked music.
struct OrvoBankState {
    uint32_t flags; // 0x100: instruments above 31 from the alternate half
    uint32_t active;
    uint32_t priority;
    uint32_t fixed;
    uint32_t key_on;
    uint32_t sounding;
    uint32_t key_off;
    uint32_t paused;
    uint32_t tempo; // 16.16
    int32_t tempo_step;
    uint32_t accumulator;
    const uint8_t *sequence;
    uint32_t claimed;
    uint32_t noise_mask;
    uint32_t reverb_mask;
    uint32_t fm_mask;
    uint32_t reverb_depth; // 16.16
    int32_t reverb_depth_step;
    uint32_t music_volume; // bits 16-22
    int32_t music_volume_step;
    uint16_t music_volume_counter;
    uint16_t tempo_counter;
    uint16_t sequence_id;
    uint16_t branch_value;
    uint16_t reverb_depth_counter;
    uint16_t noise_clock;
    uint16_t beats_per_measure;
    uint16_t beat_counter;
    uint16_t steps_per_beat;
    uint16_t step_counter;
    uint16_t measure_counter;
};

/// The primary bank [0] and the secondary bank [1]. Kernel lock (the tick).
extern OrvoBankState g_OrvoSequencerState[2];
/// 60 tracks: primary 0-23, secondary 24-47, effect voices 12-23 at 48-59. Kernel lock.
extern OrvoTrack g_OrvoSequencerTracks[ORVO_TRACK_COUNT];
/// The bank being worked on: the primary outside the tick. Kernel lock.
extern OrvoBankState *g_OrvoCurrentBankPointer;
/// Global tempo and pitch scales, signed 16.16 (scale byte in bits 16-23). Kernel lock.
extern int32_t g_OrvoTempoScaleAccum;
extern int32_t g_OrvoGlobalPitchDepth;
/// CD input volume, 16.16. Kernel lock.
extern uint32_t g_OrvoCdInputAccumulator;
/// Effect tempo (high half per tick) and its step accumulator. Kernel lock.
extern uint32_t g_OrvoSfxTempo;
extern uint32_t g_OrvoSfxTickAccumulator;
/// Tick counter that gates the slow slides (every fourth tick). Kernel lock.
extern uint16_t g_OrvoGlobalSlideTick;
/// Measures still to run ahead (command 0x12). Kernel lock.
extern uint32_t g_OrvoSeqLoopCounter;
/// Bit 0 music paused, bit 1 effects paused. Kernel lock.
extern uint32_t g_OrvoSeqPendingFlags;
/// Opcodes left to this tick (see ORVO_TICK_OPCODE_BUDGET). Kernel lock.
extern int32_t g_OrvoTickOpcodeBudget;

#define g_OrvoPrimaryBank (&g_OrvoSequencerState[0])
#define g_OrvoSecondaryBank (&g_OrvoSequencerState[1])

/// The 24 tracks of a bank.
OrvoTrack *Orvo_BankTracks(const OrvoBankState *bank);
/// The track of effect voice 12-23.
OrvoTrack *Orvo_EffectTrack(uint32_t voice);
/// Applies a scale byte (0 none, 1-127 raise, 128-255 lower) to x.
int32_t Orvo_ApplyScale(int32_t x, uint32_t scale);

/// Root-counter event handler: runs one tick; returns the elapsed counts.
long Orvo_TimerCallback(void);
/// One tick in its fixed order of work. Kernel lock held.
void Orvo_Tick(void);
/// The slow slides, every fourth tick. Tick only.
void Spu_StepReverbLoad(void);
