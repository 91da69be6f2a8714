// Orvo tick: 240 times a second, in a fixed order: voice update, the two
// music banks, parked music, effects, commands, slow slides, key-offs.
#include "game/sound/orvo_tick.h"

#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_controls.h"
#include "game/sound/orvo_output.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_voice.h"

#include "lumo/kernel.h"

#include <cstring>

// Advances the music and effect sequences on each root-counter event and passes the results to the
// voice layer through shared masks and track fields. Orvo_Tick first writes out what is already
// pending, so a note begun by the sequencer reaches the chip at the start of the next tick, while
// a key-off raised by a gate goes out at the end of the same one. Tempos are fractional
// accumulators that cause a step when they overflow 16 bits. g_OrvoCurrentBankPointer selects the
// bank being stepped and must return to the primary afterwards.
OrvoBankState g_OrvoSequencerState[2];
OrvoTrack g_OrvoSequencerTracks[ORVO_TRACK_COUNT];
OrvoBankState *g_OrvoCurrentBankPointer = &g_OrvoSequencerState[0];
int32_t g_OrvoTempoScaleAccum;
int32_t g_OrvoGlobalPitchDepth;
uint32_t g_OrvoCdInputAccumulator;
uint32_t g_OrvoSfxTempo;
uint32_t g_OrvoSfxTickAccumulator;
uint16_t g_OrvoGlobalSlideTick;
uint32_t g_OrvoSeqLoopCounter;
uint32_t g_OrvoSeqPendingFlags;
int32_t g_OrvoTickOpcodeBudget;

// The bank must be an element of g_OrvoSequencerState, because its distance from the array start
// selects the tracks; a local copy would give a wrong index.
OrvoTrack *Orvo_BankTracks(const OrvoBankState *bank)
{
    return &g_OrvoSequencerTracks[(bank - g_OrvoSequencerState) * ORVO_TRACKS_PER_BANK];
}

OrvoTrack *Orvo_EffectTrack(uint32_t voice)
{
    return &g_OrvoSequencerTracks[2 * ORVO_TRACKS_PER_BANK +
                                  (voice - ORVO_FIRST_EFFECT_VOICE) % ORVO_EFFECT_TRACKS];
}

// With x = 256, scale 64 gives 384 and scale 128 gives 128. Only the low byte of the scale counts.
int32_t Orvo_ApplyScale(int32_t x, uint32_t scale)
{
    scale &= 0xFF;
    if (scale == 0) return x;
    if (scale < 128) return x + ((x * int32_t(scale)) >> 7);
    return (x * int32_t(scale)) >> 8;
}

// One sequencer step of a bank: every active track, then its slides and the
// measure count. True when a measure completed.
static bool StepBankOnce(OrvoBankState *bank)
{
    OrvoTrack *tracks = Orvo_BankTracks(bank);
    for (uint32_t i = 0; i < ORVO_TRACKS_PER_BANK; i++) {
        const uint32_t bit = 1u << i;
        if (!(bank->active & bit)) continue;
        OrvoTrack *track = &tracks[i];
        track->duration--;
        const int16_t gate = track->gate--;
        if (track->duration == 0) {
            // Reading on in the sequence takes precedence over the gate: when both run out on the
            // same step, no key-off is raised here.
            Orvo_StepSampleLoader(track, bit);
        } else if (gate == 1) {
            bank->sounding &= ~bit;
            bank->key_off |= bit;
        }
        Spu_UpdateVoiceRegisters(track, bit);
    }
    if (bank->tempo_counter) {
        bank->tempo_counter--;
        bank->tempo += uint32_t(bank->tempo_step);
    }
    if (bank->reverb_depth_counter) {
        bank->reverb_depth_counter--;
        bank->reverb_depth += uint32_t(bank->reverb_depth_step);
        g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_REVERB_DEPTH;
    }
    // Zero steps per beat turns measure counting off. With 48 steps and 4 beats, a measure
    // completes on the 192nd step.
    if (!bank->steps_per_beat) return false;
    if (++bank->step_counter != bank->steps_per_beat) return false;
    bank->step_counter = 0;
    if (++bank->beat_counter != bank->beats_per_measure) return false;
    bank->beat_counter = 0;
    bank->measure_counter++;
    return true;
}

static void StepBank(OrvoBankState *bank, bool primary)
{
    // An unscaled high half of 0x4000 overflows on every fourth tick, so the bank steps 60 times a
    // second; the remainder carries over.
    const uint32_t sum =
        bank->accumulator + uint32_t(Orvo_ApplyScale(int32_t(bank->tempo >> 16),
                                                     uint32_t(g_OrvoTempoScaleAccum >> 16)));
    if (sum <= 0xFFFF) {
        bank->accumulator = sum;
        return;
    }
    bank->accumulator = sum & 0xFFFF;
    for (;;) {
        const bool measure = StepBankOnce(bank);
        if (!primary) {
            if (measure && g_OrvoSeqLoopCounter) g_OrvoSeqLoopCounter--;
            return;
        }
        // A counter of 2 keeps the primary bank stepping within this tick until two measures have
        // completed. If the budget runs out first, the counter keeps its value and the run resumes
        // when the bank's next step is due.
        if (measure) {
            if (g_OrvoSeqLoopCounter == 0 || --g_OrvoSeqLoopCounter == 0) return;
        } else if (g_OrvoSeqLoopCounter == 0) {
            return;
        }
        // Running ahead: bounded by the tick's opcode budget and by the music itself.
        if (!bank->active || g_OrvoTickOpcodeBudget <= 0) return;
    }
}

static void StepEffects(void)
{
    if (!g_SpuActiveVoiceMask) return;
    const uint32_t sum = g_OrvoSfxTickAccumulator + (g_OrvoSfxTempo >> 16);
    if (sum <= 0xFFFF) {
        g_OrvoSfxTickAccumulator = sum;
        return;
    }
    g_OrvoSfxTickAccumulator = sum & 0xFFFF;
    for (uint32_t v = ORVO_FIRST_EFFECT_VOICE; v < 24; v++) {
        const uint32_t bit = 1u << v;
        if (!(g_SpuActiveVoiceMask & bit)) continue;
        OrvoTrack *track = Orvo_EffectTrack(v);
        if ((g_OrvoSeqPendingFlags & ORVO_PAUSED_EFFECTS) &&
            !(track->voice_flags & ORVO_EFFECT_UNPAUSABLE))
            continue;
        track->duration--;
        track->age++;
        const int16_t gate = track->gate--;
        if (track->duration == 0) {
            Orvo_StepSampleLoader(track, bit);
        } else if (gate == 1) {
            g_SpuPendingKeyOffMask |= bit;
            // Dropping the allocated bit also stops Orvo_ProcessVoiceQueue from writing this
            // track's registers while the voice releases.
            g_OrvoSfxAllocatedVoiceMask &= ~bit;
        }
        Spu_TickVoiceEnvelopes(track, bit);
    }
}

void Orvo_Tick(void)
{
    g_OrvoTickOpcodeBudget = ORVO_TICK_OPCODE_BUDGET;
    Orvo_ProcessVoiceQueue();
    OrvoBankState *primary = g_OrvoPrimaryBank, *secondary = g_OrvoSecondaryBank;
    g_OrvoCurrentBankPointer = primary;
    if (primary->active) StepBank(primary, true);
    if (secondary->active) {
        g_OrvoCurrentBankPointer = secondary;
        StepBank(secondary, false);
        g_OrvoCurrentBankPointer = primary;
    }
    // The tracks move together with their voice numbers, so notes that already sound stay attached
    // to them. Clearing the secondary's active mask keeps the same music from being stepped twice.
    if (!primary->active && !primary->paused && secondary->active) {
        *primary = *secondary;
        std::memcpy(Orvo_BankTracks(primary), Orvo_BankTracks(secondary),
                    sizeof(OrvoTrack) * ORVO_TRACKS_PER_BANK);
        secondary->sequence_id = 0;
        secondary->active = 0;
    }
    StepEffects();
    if (!g_OrvoMessageQueueLock) Orvo_ProcessMessageQueue();
    Spu_StepReverbLoad();
    Orvo_SetVoicePitch();
}

long Orvo_TimerCallback(void)
{
    const long before = GetRCnt(ORVO_RCNT);
    Orvo_Tick();
    long elapsed = GetRCnt(ORVO_RCNT) - before;
    // The counter restarts at its target, so 17600 before and 100 after gives -17500 + 17640 =
    // 140.
    if (elapsed < 1) elapsed += ORVO_RCNT_TARGET;
    return elapsed;
}

void Spu_StepReverbLoad(void)
{
    if (++g_OrvoGlobalSlideTick % 4 != 0) return;
    Orvo_StepGlobalSlides();
    for (OrvoBankState *bank : {g_OrvoPrimaryBank, g_OrvoSecondaryBank}) {
        if (!bank->active || !bank->music_volume_counter) continue;
        bank->music_volume_counter--;
        const uint32_t old = (bank->music_volume >> 16) & 0x7F;
        bank->music_volume += uint32_t(bank->music_volume_step);
        // Tracks are marked only when the whole volume value changes; a step of 0x4000 does that
        // on every fourth slide.
        if (((bank->music_volume >> 16) & 0x7F) == old) continue;
        OrvoBankState *saved = g_OrvoCurrentBankPointer;
        g_OrvoCurrentBankPointer = bank;
        Seq_MarkDirtyTracks(Orvo_BankTracks(bank));
        g_OrvoCurrentBankPointer = saved;
    }
    Orvo_StepEffectSlides();
}
