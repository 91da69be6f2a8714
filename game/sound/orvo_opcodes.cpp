// Orvo sequence opcodes. Each handler reads its argument bytes from the
// track's stream position and advances it.
#include "game/sound/orvo_opcodes.h"

#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_output.h"
#include "game/sound/orvo_setup.h"
#include "game/sound/orvo_tick.h"
#include "game/sound/orvo_voice.h"

#include "lumo/lumo_log.h"

// Runs the command bytes of track streams. A handler gets the track and its voice bit, reads its
// arguments at track->pos, moves pos past them, and changes the track, the current bank or the
// driver-wide masks. Effect tracks share the masks and noise clock below, while music tracks use
// those of g_OrvoCurrentBankPointer, so that pointer has to be set before a music track runs.
// Changes are left as bits in track->update or g_OrvoVoiceUpdateFlags for later output. One list,
// orvo_opcodes.def, fills the handler and size tables at the end, which keeps dispatch and
// look-ahead in step.
uint32_t g_OrvoTrack34Mask;
uint32_t g_OrvoTrack38Mask;
uint32_t g_OrvoTrack3CMask;
uint32_t g_OrvoTrack5ATransposeValue;

// --- Helpers ---

static OrvoBankState *Bank(void)
{
    return g_OrvoCurrentBankPointer;
}
static uint8_t Arg(OrvoTrack *track)
{
    return *track->pos++;
}
static int8_t SignedArg(OrvoTrack *track)
{
    return int8_t(*track->pos++);
}
static uint16_t ArgU16(OrvoTrack *track)
{
    const uint16_t v = vq::ReadU16(track->pos);
    track->pos += 2;
    return v;
}
// count b: 0 means 256.
static uint16_t Count(uint8_t b)
{
    // Never 0, which matters because SlideTo32 and SlideTo16 divide by it.
    return b ? b : 256;
}

uint32_t *Orvo_TrackNoiseMask(const OrvoTrack *track)
{
    return track->is_effect ? &g_OrvoTrack34Mask : &Bank()->noise_mask;
}
uint32_t *Orvo_TrackReverbMask(const OrvoTrack *track)
{
    return track->is_effect ? &g_OrvoTrack38Mask : &Bank()->reverb_mask;
}
uint32_t *Orvo_TrackFmMask(const OrvoTrack *track)
{
    return track->is_effect ? &g_OrvoTrack3CMask : &Bank()->fm_mask;
}
static void RewriteMasks(void)
{
    g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_MASKS;
}
static void RewriteNoise(void)
{
    g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_NOISE_CLOCK | ORVO_DRIVER_MASKS;
}

// Slides "over count to target": the fraction is dropped, then the step is
// the integer division of the distance by the count.
static void SlideTo32(uint32_t *value, int32_t *step, uint16_t *counter, uint16_t count,
                      uint32_t target)
{
    *counter = count;
    *value &= 0xFFFF0000u;
    *step = int32_t((int64_t(target) - int64_t(*value)) / count);
}

// Drops the low byte, then divides the full distance. From 0x4080 to 0x2000 over 16 the value
// restarts at 0x4000 and the step is -0x200. Unlike Slide16 of the controls, the distance isn't
// cut to 16 bits first, so 0 to 0xF000 over 16 climbs by 0xF00 a step.
template <typename Value, typename Step>
static void SlideTo16(Value *value, Step *step, uint16_t *counter, uint16_t count, uint32_t target)
{
    *counter = count;
    *value = Value(uint16_t(*value) & 0xFF00);
    *step = Step((int32_t(target) - int32_t(uint16_t(*value))) / count);
}

static void ReleaseClaim(OrvoTrack *track)
{
    // Effects give back no slot here, and clearing the flag below makes a second release do
    // nothing.
    if (track->is_effect || !(track->flags & ORVO_TRACK_CLAIMED)) return;
    Bank()->claimed &= ~(1u << (track->claimed_slot % ORVO_TRACKS_PER_BANK));
    track->flags &= ~ORVO_TRACK_CLAIMED;
}

static void Claim(OrvoTrack *track, uint32_t bit)
{
    OrvoBankState *bank = Bank();
    // A track that already has a slot keeps it. Otherwise the lowest slot neither active nor
    // claimed is taken; if none is free, the track goes on without one and still gets its reverb
    // bit.
    if (!(track->flags & ORVO_TRACK_CLAIMED)) {
        for (uint16_t slot = 0; slot < ORVO_TRACKS_PER_BANK; slot++) {
            if ((bank->active | bank->claimed) & (1u << slot)) continue;
            bank->claimed |= 1u << slot;
            track->claimed_slot = slot;
            track->flags |= ORVO_TRACK_CLAIMED;
            break;
        }
    }
    *Orvo_TrackReverbMask(track) |= bit;
    RewriteMasks();
}

static uint16_t TimerCount(uint8_t b)
{
    // One more than the byte, with 0 standing for 256: 5 gives 6 and 0 gives 257. The result is
    // never 0, the value the clearing opcodes store.
    return b ? uint16_t(b + 1) : 257;
}

// --- Opcodes 0xA0-0xE0 ---

void SeqOp_StopVoice(OrvoTrack *track, uint32_t bit)
{
    // The effect masks are shared by all effects, so only this voice's bit is dropped. With
    // effect_id at 0, a later message no longer matches the old id.
    if (track->is_effect) {
        g_SpuActiveVoiceMask &= ~bit;
        g_OrvoTrack34Mask &= ~bit;
        g_OrvoTrack38Mask &= ~bit;
        g_OrvoTrack3CMask &= ~bit;
        g_OrvoVoiceMaskScratch &= ~bit;
        track->effect_id = 0;
    } else {
        OrvoBankState *bank = Bank();
        // Has to come before flags is cleared below: ReleaseClaim looks at ORVO_TRACK_CLAIMED and
        // would otherwise leave the slot taken in the bank.
        ReleaseClaim(track);
        bank->active &= ~bit;
        bank->priority &= ~bit;
        bank->fixed &= ~bit;
        bank->noise_mask &= ~bit;
        bank->reverb_mask &= ~bit;
        bank->fm_mask &= ~bit;
        // When the last music track ends, the bank gives up its sequence id, so volume messages
        // for that id no longer find it.
        if (bank->active == 0) {
            bank->sequence_id = 0;
            g_OrvoSeqLoopCounter = 0;
        }
    }
    track->flags = 0;
    RewriteNoise();
}

static void LoadInstrumentRescaled(OrvoTrack *track, uint32_t bit, uint32_t instrument)
{
    const uint32_t old = track->instrument;
    // True for a music track whose sounding voice is also in use by an effect; its pitch is then
    // left alone.
    const bool shared =
        !track->is_effect && (Bank()->sounding & bit) && (g_SpuActiveVoiceMask & bit);
    // 255 means no instrument yet, so there is no pitch to convert from. Otherwise the pitch is
    // scaled by the ratio of the two instruments: base 0x2000, old pitch 0x1000 and new 0x0800
    // give 0x1000. The product needs 64 bits, and an old pitch of 0 gives 0 instead of a division
    // by zero.
    if (old != 255 && !shared) {
        const uint32_t old_pitch = g_OrvoInstrumentTable[old].pitch[0];
        const uint64_t scaled =
            uint64_t(track->base_pitch) * g_OrvoInstrumentTable[instrument & 0xFF].pitch[0];
        track->base_pitch = old_pitch ? uint32_t(scaled / old_pitch) : 0;
        track->update |= ORVO_UPD_PITCH;
    }
    Orvo_SetNotePitch(track, instrument);
    // A plain instrument ends key-split mode, which SeqOp_SetReturnPoint starts.
    track->flags &= ~ORVO_TRACK_KEY_SPLIT;
}

static void Orvo_PlayNote(OrvoTrack *track, uint32_t bit)
{
    LoadInstrumentRescaled(track, bit, Orvo_BankInstrument(track, Arg(track)));
}

static void SeqOp_SetVolume(OrvoTrack *track, uint32_t)
{
    const uint8_t b = Arg(track);
    // The byte is a length in spite of the name. last_length keeps it as the base for
    // SeqOp_AdjustVolumeTarget, and any forced length ends here.
    track->duration = track->gate = int16_t(b);
    track->last_length = b;
    track->forced_length = 0;
}

static void SeqOp_ReadVolume(OrvoTrack *track, uint32_t)
{
    track->expression = uint16_t(Arg(track) << 8);
    track->update |= ORVO_UPD_VOLUME;
}

static void SeqOp_SetVibratoParams(OrvoTrack *track, uint32_t)
{
    track->bend_length = Count(Arg(track));
    track->bend = SignedArg(track);
}

static void SeqOp_ReadPanpot(OrvoTrack *track, uint32_t)
{
    track->octave = Arg(track);
}
static void SeqOp_IncPanpot(OrvoTrack *track, uint32_t)
{
    // Wraps within 0 to 15: 15 goes to 0 here, and 0 goes to 15 in the next handler.
    track->octave = (track->octave + 1) & 15;
}
static void SeqOp_DecPanpot(OrvoTrack *track, uint32_t)
{
    track->octave = (track->octave - 1) & 15;
}

static void SeqOp_SetVolumeOrExpression(OrvoTrack *track, uint32_t)
{
    const uint8_t b = Arg(track);
    // In drum mode the byte sets drum_volume instead and the track volume stays. Both use the same
    // scale: 127 gives 127 * 128 = 0x3F80, which is also the upper half of 127 * 0x800000.
    if (track->flags & ORVO_TRACK_DRUM) {
        track->drum_volume = uint16_t(b * 128);
        return;
    }
    track->volume = uint32_t(int32_t(int8_t(b)) * 0x800000);
    track->volume_counter = 0;
    track->update |= ORVO_UPD_VOLUME;
}

static void Orvo_SetExpressionSlide(OrvoTrack *track, uint32_t)
{
    // The count is read in a statement of its own, since C++ doesn't fix the order in which call
    // arguments are evaluated. The other slide handlers do the same.
    const uint16_t count = Count(Arg(track));
    const uint32_t target = uint32_t(int32_t(SignedArg(track)) * 0x800000);
    SlideTo32(&track->volume, &track->volume_step, &track->volume_counter, count, target);
}

static void Orvo_SetPanpot(OrvoTrack *track, uint32_t)
{
    // The stream centres on 64 and the track on 128, hence the added 0x4000: 64 becomes 0x8000.
    // Sums past 0xFFFF wrap, so 0xC0 becomes 0.
    track->pan = uint16_t(Arg(track) * 256 + 0x4000);
    track->pan_counter = 0;
    track->update |= ORVO_UPD_VOLUME;
}

static void Orvo_SetPanSlide(OrvoTrack *track, uint32_t)
{
    const uint16_t count = Count(Arg(track));
    const uint32_t target = uint32_t((Arg(track) + 64) & 0xFF) << 8;
    SlideTo16(&track->pan, &track->pan_step, &track->pan_counter, count, target);
}

static void SeqOp_SetTrack5AValue(OrvoTrack *track, uint32_t)
{
    const uint8_t b = Arg(track);
    const uint32_t old = track->is_effect ? g_OrvoTrack5ATransposeValue : Bank()->noise_clock;
    // Below 64 the byte is the new clock, from 64 up it is added modulo 64: with 10 stored, 0x41
    // gives 11 and 0xFF gives 9.
    const uint32_t clock = b < 64 ? b : (old + b) & 63;
    if (track->is_effect)
        g_OrvoTrack5ATransposeValue = clock;
    else
        Bank()->noise_clock = uint16_t(clock);
    g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_NOISE_CLOCK;
}

static void SeqOp_ReadAdsrAttackRate(OrvoTrack *track, uint32_t)
{
    track->attack_rate = Arg(track);
    track->update |= ORVO_UPD_ATTACK_RATE | ORVO_UPD_ATTACK_MODE;
}

static void SeqOp_ReadAdsrDecayRate(OrvoTrack *track, uint32_t)
{
    track->decay_rate = Arg(track);
    track->update |= ORVO_UPD_DECAY_RATE;
}

static void SeqOp_ReadAdsrSustainLevel(OrvoTrack *track, uint32_t)
{
    track->sustain_level = Arg(track);
    track->update |= ORVO_UPD_SUSTAIN_LEVEL;
}

static void SeqOp_ReadAdsrDecayAndSustain(OrvoTrack *track, uint32_t)
{
    track->decay_rate = Arg(track);
    track->sustain_level = Arg(track);
    track->update |= ORVO_UPD_DECAY_RATE | ORVO_UPD_SUSTAIN_LEVEL;
}

static void SeqOp_ReadAdsrSustainRate(OrvoTrack *track, uint32_t)
{
    track->sustain_rate = Arg(track);
    track->update |= ORVO_UPD_SUSTAIN_RATE | ORVO_UPD_SUSTAIN_MODE;
}

static void SeqOp_ReadAdsrReleaseRate(OrvoTrack *track, uint32_t)
{
    track->release_rate = Arg(track);
    track->update |= ORVO_UPD_RELEASE_RATE | ORVO_UPD_RELEASE_MODE;
}

static void SeqOp_LoadInstrumentFromIndex(OrvoTrack *track, uint32_t)
{
    Orvo_LoadEnvelope(track, track->instrument, true);
    track->update |= 0xFF00;
}

// Vibrato and tremolo start: music tracks take the delay, effects take the depth.
static void StartLfo(OrvoTrack *track, uint16_t *delay, uint16_t *delay_counter, uint16_t *rate,
                     uint16_t *rate_counter, uint16_t *wave, const int16_t **position,
                     uint16_t *depth)
{
    const uint8_t b = Arg(track);
    // Music tracks read the first byte as a delay. Effects start without one and use it as depth,
    // where 0 keeps the depth they have. The rate and wave bytes follow in both cases.
    if (track->is_effect) {
        *delay = 0;
        if (b) *depth = uint16_t(b << 8);
    } else {
        *delay = b;
    }
    *rate = Count(Arg(track));
    *wave = Arg(track) & (ORVO_WAVES - 1);
    *delay_counter = *delay;
    *rate_counter = 1;
    *position = g_OrvoSoundEntryTable[*wave];
}

static void SeqOp_SetPitchLFO(OrvoTrack *track, uint32_t)
{
    // StartLfo works on unsigned depths, so the signed vib_depth goes through a local and back.
    // The recomputation comes last because it has to see the stored depth.
    uint16_t depth = uint16_t(track->vib_depth);
    StartLfo(track, &track->vib_delay, &track->vib_delay_counter, &track->vib_rate,
             &track->vib_rate_counter, &track->vib_wave, &track->vib_wave_pos, &depth);
    track->vib_depth = int16_t(depth);
    track->flags |= ORVO_TRACK_VIBRATO;
    Orvo_RecomputeVibratoDepth(track);
}

static void SeqOp_UpdatePitchLFOTarget(OrvoTrack *track, uint32_t)
{
    track->vib_depth = int16_t(Arg(track) << 8);
    Orvo_RecomputeVibratoDepth(track);
}

static void SeqOp_StopPitchLFO(OrvoTrack *track, uint32_t)
{
    track->flags &= ~ORVO_TRACK_VIBRATO;
    // Without this the pitch would stay bent by the last vibrato value.
    track->vib_offset = 0;
    track->update |= ORVO_UPD_PITCH;
}

static void SeqOp_ReadAdsrAttack(OrvoTrack *track, uint32_t)
{
    track->attack_mode = Arg(track);
    track->update |= ORVO_UPD_ATTACK_MODE;
}

static void SeqOp_SetVolumeLFO(OrvoTrack *track, uint32_t)
{
    StartLfo(track, &track->trem_delay, &track->trem_delay_counter, &track->trem_rate,
             &track->trem_rate_counter, &track->trem_wave, &track->trem_wave_pos,
             &track->trem_depth);
    track->flags |= ORVO_TRACK_TREMOLO;
}

static void SeqOp_UpdateVolumeLFOTarget(OrvoTrack *track, uint32_t)
{
    track->trem_depth = uint16_t(Arg(track) << 8);
}

static void SeqOp_ResetTrack(OrvoTrack *track, uint32_t)
{
    track->flags &= ~ORVO_TRACK_TREMOLO;
    track->trem_offset = 0;
    track->update |= ORVO_UPD_VOLUME;
}

static void SeqOp_ReadAdsrSustain(OrvoTrack *track, uint32_t)
{
    track->sustain_mode = Arg(track);
    track->update |= ORVO_UPD_SUSTAIN_MODE;
}

static void SeqOp_LoadSoundEntry(OrvoTrack *track, uint32_t)
{
    track->flags |= ORVO_TRACK_PAN_LFO;
    track->pan_lfo_rate = Count(Arg(track));
    track->pan_lfo_wave = Arg(track) & (ORVO_WAVES - 1);
    track->pan_lfo_rate_counter = 1;
    track->pan_wave_pos = g_OrvoSoundEntryTable[track->pan_lfo_wave];
}

static void SeqOp_SetPitchBase(OrvoTrack *track, uint32_t)
{
    track->pan_lfo_depth = uint16_t(Arg(track) * 128);
}

static void SeqOp_ResetFlag4State(OrvoTrack *track, uint32_t)
{
    track->flags &= ~ORVO_TRACK_PAN_LFO;
    track->pan_offset = 0;
    track->update |= ORVO_UPD_VOLUME;
}

static void SeqOp_ReadAdsrRelease(OrvoTrack *track, uint32_t)
{
    track->release_mode = Arg(track);
    track->update |= ORVO_UPD_RELEASE_MODE;
}

static void SeqOp_ReadExpression(OrvoTrack *track, uint32_t)
{
    track->transpose = SignedArg(track);
}
static void SeqOp_AdjustExpression(OrvoTrack *track, uint32_t)
{
    track->transpose = int16_t(track->transpose + SignedArg(track));
}

static void SeqOp_SetTrack38Mask(OrvoTrack *track, uint32_t bit)
{
    *Orvo_TrackReverbMask(track) |= bit;
    RewriteMasks();
}

static void SeqOp_ClearMask(OrvoTrack *track, uint32_t bit)
{
    *Orvo_TrackReverbMask(track) &= ~bit;
    ReleaseClaim(track);
    RewriteMasks();
}

static void SeqOp_SetTrack34Mask(OrvoTrack *track, uint32_t bit)
{
    *Orvo_TrackNoiseMask(track) |= bit;
    RewriteNoise();
}

static void SeqOp_ClearTrack34Mask(OrvoTrack *track, uint32_t bit)
{
    *Orvo_TrackNoiseMask(track) &= ~bit;
    track->noise_timer = 0;
    RewriteNoise();
}

static void SeqOp_SetMask(OrvoTrack *track, uint32_t bit)
{
    // An effect gets the bit only as the upper voice of a pair; for other effect tracks the opcode
    // leaves the mask alone.
    if (!track->is_effect || (track->flags & ORVO_TRACK_PAIR_UPPER))
        *Orvo_TrackFmMask(track) |= bit;
    RewriteMasks();
}

static void SeqOp_ClearTrack3CMask(OrvoTrack *track, uint32_t bit)
{
    *Orvo_TrackFmMask(track) &= ~bit;
    track->fm_timer = 0;
    RewriteMasks();
}

static void SeqOp_PushLoopPoint(OrvoTrack *track, uint32_t)
{
    // Four entries used as a ring: a fifth nested loop start overwrites the first. The count
    // starts at 0 because SeqOp_LoopCounter raises it before comparing.
    track->loop_index = (track->loop_index + 1) & 3;
    track->loop_return[track->loop_index] = track->pos;
    track->loop_count[track->loop_index] = 0;
}

// Continues at loop stack entry i's return position; a track that ends a
// loop it never started has nowhere to go and is stopped.
static void LoopBack(OrvoTrack *track, uint16_t i)
{
    if (!track->loop_return[i]) {
        Orvo_AbortTrack(track, "loop end without a loop start");
        return;
    }
    track->pos = track->loop_return[i];
}

static void SeqOp_LoopCounter(OrvoTrack *track, uint32_t)
{
    const uint16_t count = Count(Arg(track));
    const uint16_t i = track->loop_index & 3;
    // With count 3 the first two passes jump back and the third drops the entry and reads on, so
    // the body plays three times.
    if (++track->loop_count[i] == count)
        track->loop_index = (i - 1) & 3;
    else
        LoopBack(track, i);
}

static void SeqOp_Return(OrvoTrack *track, uint32_t)
{
    const uint16_t i = track->loop_index & 3;
    // Has no limit of its own, but counting still matters: SeqOp_JumpIfLoopCount and
    // SeqOp_JumpIfLoopCountPop read the count to leave an otherwise endless loop.
    track->loop_count[i]++;
    LoopBack(track, i);
}

static void SeqOp_StopAndClearTrack(OrvoTrack *track, uint32_t bit)
{
    // The track goes on playing, since its active bit stays; only the flags masked here and its
    // noise, fm, reverb, timers, claimed slot and legato bit are dropped.
    track->flags &= ~0x37u;
    *Orvo_TrackNoiseMask(track) &= ~bit;
    track->noise_timer = 0;
    *Orvo_TrackFmMask(track) &= ~bit;
    track->fm_timer = 0;
    *Orvo_TrackReverbMask(track) &= ~bit;
    ReleaseClaim(track);
    track->legato &= ~1;
    RewriteNoise();
}

static void SeqOp_EnableField84(OrvoTrack *track, uint32_t)
{
    track->legato = 1;
}
static void SeqOp_Noop_904AC(OrvoTrack *, uint32_t) {}
static void SeqOp_Noop_904B4(OrvoTrack *, uint32_t) {}
static void SeqOp_Noop_904BC(OrvoTrack *, uint32_t) {}

static void SeqOp_SetDurationBAAndMask(OrvoTrack *track, uint32_t bit)
{
    track->noise_timer = TimerCount(Arg(track));
    SeqOp_SetTrack34Mask(track, bit);
}

static void SeqOp_SetDuration(OrvoTrack *track, uint32_t)
{
    track->noise_timer = TimerCount(Arg(track));
}

static void SeqOp_SetRepeatCount(OrvoTrack *track, uint32_t bit)
{
    track->fm_timer = TimerCount(Arg(track));
    SeqOp_SetMask(track, bit);
}

static void SeqOp_SetDurationAlt(OrvoTrack *track, uint32_t)
{
    track->fm_timer = TimerCount(Arg(track));
}
static void SeqOp_SetFlag4(OrvoTrack *track, uint32_t)
{
    track->flags |= ORVO_TRACK_PITCH_LINK;
}
static void SeqOp_ClearFlag10(OrvoTrack *track, uint32_t)
{
    track->flags &= ~ORVO_TRACK_PITCH_LINK;
}
static void SeqOp_SetFlag20(OrvoTrack *track, uint32_t)
{
    track->flags |= ORVO_TRACK_VOLUME_LINK;
}
static void SeqOp_ClearFlag20(OrvoTrack *track, uint32_t)
{
    track->flags &= ~ORVO_TRACK_VOLUME_LINK;
}
static void SeqOp_ReadDetune(OrvoTrack *track, uint32_t)
{
    track->detune = SignedArg(track);
}
static void SeqOp_AdjustDetune(OrvoTrack *track, uint32_t)
{
    track->detune = int16_t(track->detune + SignedArg(track));
}

static void SeqOp_SetTremoloParams(OrvoTrack *track, uint32_t)
{
    track->portamento = Count(Arg(track));
    // Clears the previous note and transpose so that no earlier note is carried in. Legato goes on
    // here too and isn't taken back by SeqOp_StopTremolo.
    track->prev_note = 0;
    track->prev_transpose = 0;
    track->legato = 1;
}

static void SeqOp_StopTremolo(OrvoTrack *track, uint32_t)
{
    track->portamento = 0;
}

static void SeqOp_AdjustVolumeTarget(OrvoTrack *track, uint32_t)
{
    const int8_t b = SignedArg(track);
    if (b == 0) {
        track->forced_length = 0;
        return;
    }
    // Relative to the last set length and held within 1 to 255: 10 with -20 gives 1, 250 with 20
    // gives 255. A byte of 0 has already removed the override above.
    int32_t length = int32_t(track->last_length) + b;
    track->forced_length = uint16_t(length < 1 ? 1 : length > 255 ? 255 : length);
}

static void SeqOp_SetPanSlide(OrvoTrack *track, uint32_t)
{
    const uint16_t count = Count(Arg(track));
    SlideTo16(&track->vib_depth, &track->vib_depth_step, &track->vib_depth_counter, count,
              uint32_t(Arg(track)) << 8);
}

static void SeqOp_SetExpressionSlide(OrvoTrack *track, uint32_t)
{
    const uint16_t count = Count(Arg(track));
    SlideTo16(&track->trem_depth, &track->trem_depth_step, &track->trem_depth_counter, count,
              uint32_t(Arg(track)) << 8);
}

static void SeqOp_PitchSlide(OrvoTrack *track, uint32_t)
{
    const uint16_t count = Count(Arg(track));
    SlideTo16(&track->pan_lfo_depth, &track->pan_lfo_depth_step, &track->pan_lfo_depth_counter,
              count, uint32_t(Arg(track)) * 128);
}

static void SeqOp_SetSustainFlag(OrvoTrack *track, uint32_t)
{
    track->flags |= ORVO_TRACK_STOP_DEFERRED;
}

// The same state change as 0xA0, but reading goes on.
static void SeqOp_Noop(OrvoTrack *track, uint32_t bit)
{
    SeqOp_StopVoice(track, bit);
}

// --- Extended opcodes ---

static void SeqOp_SetTempo(OrvoTrack *track, uint32_t)
{
    // Tempo is held with a 16-bit fraction. Clearing the counter ends a running tempo slide, which
    // would move the new value.
    Bank()->tempo = uint32_t(ArgU16(track)) << 16;
    Bank()->tempo_counter = 0;
}

static void SeqOp_SetPitchSlideTarget(OrvoTrack *track, uint32_t)
{
    const uint16_t count = Count(Arg(track));
    OrvoBankState *bank = Bank();
    SlideTo32(&bank->tempo, &bank->tempo_step, &bank->tempo_counter, count,
              uint32_t(ArgU16(track)) << 16);
}

static void SeqOp_SetTempoSlide(OrvoTrack *track, uint32_t)
{
    Bank()->reverb_depth = uint32_t(ArgU16(track)) << 16;
    Bank()->reverb_depth_counter = 0;
    g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_REVERB_DEPTH;
}

static void SeqOp_SetVolumeSlideTarget(OrvoTrack *track, uint32_t)
{
    const uint16_t count = Count(Arg(track));
    OrvoBankState *bank = Bank();
    SlideTo32(&bank->reverb_depth, &bank->reverb_depth_step, &bank->reverb_depth_counter, count,
              uint32_t(ArgU16(track)) << 16);
}

static void SeqOp_SetBranchTarget(OrvoTrack *track, uint32_t)
{
    track->flags |= ORVO_TRACK_DRUM;
    track->drum_volume = uint16_t(track->volume >> 16);
    track->drum_table = Orvo_JumpTarget(track->pos);
    track->pos += 2;
}

static void SeqOp_ClearFlag3(OrvoTrack *track, uint32_t)
{
    track->flags &= ~ORVO_TRACK_DRUM;
}
static void SeqOp_JumpRelative(OrvoTrack *track, uint32_t)
{
    track->pos = Orvo_JumpTarget(track->pos);
}

// b, offset: jumps when `taken`, else continues after the three bytes.
static void ConditionalJump(OrvoTrack *track, bool taken)
{
    // The offset sits one byte after b, hence pos + 1 here and three bytes to skip when not taken.
    track->pos = taken ? Orvo_JumpTarget(track->pos + 1) : track->pos + 3;
}

static void SeqOp_BranchIfLoopLimitReached(OrvoTrack *track, uint32_t)
{
    ConditionalJump(track, Bank()->branch_value >= track->pos[0]);
}

static bool LoopCountReached(const OrvoTrack *track)
{
    // The 1 stands for the pass now running, which the loop end hasn't counted yet: with count 3
    // and two passes counted, the third pass tests true.
    return track->loop_count[track->loop_index & 3] + 1 == Count(track->pos[0]);
}

static void SeqOp_JumpIfLoopCount(OrvoTrack *track, uint32_t)
{
    ConditionalJump(track, LoopCountReached(track));
}

static void SeqOp_JumpIfLoopCountPop(OrvoTrack *track, uint32_t)
{
    // Worked out before the jump, because the test reads the byte at pos and ConditionalJump moves
    // pos. The loop entry is dropped only when leaving, so the outer loop becomes current again.
    const bool taken = LoopCountReached(track);
    ConditionalJump(track, taken);
    if (taken) track->loop_index = (track->loop_index - 1) & 3;
}

static void Orvo_TieNote(OrvoTrack *track, uint32_t bit)
{
    Orvo_PlayNote(track, bit);
    // Written after the instrument change so that the silent address is the one that stays.
    track->start_addr = ORVO_SILENT_LOOP_ADDR;
}

static void SeqOp_LoadNestedStreams(OrvoTrack *track, uint32_t)
{
    const uint8_t *at = track->pos;
    // Each offset counts from the end of its own field and 0 means no stream: a = 4 points to at +
    // 6, b = 4 to at + 8.
    const uint16_t a = vq::ReadU16(at), b = vq::ReadU16(at + 2);
    track->pos += 4;
    // The new effect has id 0 and no flags, and takes pan, volume and stream bounds from this
    // track. Shifting by 23 undoes the 0x800000 scale, so a volume byte of 127 comes out as 127.
    g_OrvoNestedSource = {0,
                          0,
                          0,
                          uint32_t(track->pan >> 8),
                          track->volume >> 23,
                          track->stream_begin,
                          track->stream_end};
    Seq_StartNestedStreams(&g_OrvoNestedSource, a ? at + 2 + a : nullptr, b ? at + 4 + b : nullptr);
}

static void SeqOp_Skip2(OrvoTrack *track, uint32_t)
{
    track->pos += 2;
}
static void SeqOp_Ignore(OrvoTrack *, uint32_t) {}

static void Orvo_SetPanTarget(OrvoTrack *track, uint32_t)
{
    track->effect_volume = uint16_t(Arg(track) << 8);
    // The volume messages in orvo_controls.cpp use the same field and counter, so this also ends a
    // slide they started.
    track->effect_volume_counter = 0;
}

static void Orvo_SetPanTargetSlide(OrvoTrack *track, uint32_t)
{
    const uint16_t count = Count(Arg(track));
    SlideTo16(&track->effect_volume, &track->effect_volume_step, &track->effect_volume_counter,
              count, uint32_t(Arg(track)) << 8);
}

static void Orvo_SetReleaseRate(OrvoTrack *track, uint32_t)
{
    track->flags |= ORVO_TRACK_RELEASE_OVERRIDE;
    track->release_rate = Arg(track);
    track->update |= ORVO_UPD_RELEASE_RATE | ORVO_UPD_RELEASE_MODE;
}

static void Orvo_ResetReleaseRate(OrvoTrack *track, uint32_t)
{
    track->flags &= ~ORVO_TRACK_RELEASE_OVERRIDE;
    track->release_rate = g_OrvoInstrumentTable[track->instrument & 0xFF].release_rate;
    track->update |= ORVO_UPD_RELEASE_RATE | ORVO_UPD_RELEASE_MODE;
}

static void SeqOp_SlideVolume(OrvoTrack *track, uint32_t)
{
    const uint16_t count = Count(Arg(track));
    SlideTo16(&track->expression, &track->expression_step, &track->expression_counter, count,
              uint32_t(Arg(track)) << 8);
}

static void SeqOp_SetReturnPoint(OrvoTrack *track, uint32_t)
{
    track->key_split_table = Orvo_JumpTarget(track->pos);
    track->pos += 2;
    // While this is 255 there is no old instrument, so LoadInstrumentRescaled skips the pitch
    // conversion.
    track->instrument = 255;
    track->note = 0;
    track->flags |= ORVO_TRACK_KEY_SPLIT;
}

static void SeqOp_StreamPair(OrvoTrack *track, uint32_t)
{
    OrvoBankState *bank = Bank();
    bank->steps_per_beat = Arg(track);
    bank->beats_per_measure = Arg(track);
    bank->step_counter = bank->beat_counter = 0;
}

static void SeqOp_ReadTrack64U16(OrvoTrack *track, uint32_t)
{
    Bank()->measure_counter = ArgU16(track);
}

static void SeqOp_NoteOnWithVoiceAlloc(OrvoTrack *track, uint32_t bit)
{
    track->claimed_level = uint16_t(Arg(track) << 8);
    track->claimed_level_counter = 0;
    Claim(track, bit);
}

static void SeqOp_NoteOnWithPitchSlide(OrvoTrack *track, uint32_t bit)
{
    const uint16_t count = Count(Arg(track));
    // The slide starts from the level the track last held, and Claim keeps an existing slot, so
    // repeating the opcode takes no second one.
    SlideTo16(&track->claimed_level, &track->claimed_level_step, &track->claimed_level_counter,
              count, uint32_t(Arg(track)) << 8);
    Claim(track, bit);
}

// --- Tables ---

static void UnknownOpcode(OrvoTrack *track, uint32_t)
{
    // No argument has been read, so the byte before pos is the opcode itself; reading goes on
    // right after it.
    LUMO_LOGW("Orvo: unknown opcode byte 0x%02X in a track stream", track->pos[-1]);
}

static std::array<OrvoOpcodeHandler, 256> BuildOpcodeHandlers()
{
    std::array<OrvoOpcodeHandler, 256> table{};
    // Every entry gets the warning handler first, and the list then replaces the entries it names.
    table.fill(UnknownOpcode);
    // Bytes above 0xE0 stop the voice unless the list names them; the escape byte is left out
    // because it introduces an extended opcode, which has its own table.
    for (int op = 0xE1; op <= 0xFF; op++)
        if (op != ORVO_OPCODE_ESCAPE) table[op] = SeqOp_Noop;
// The list is included with one macro doing the work and the other empty, so each pass picks out
// its own kind of opcode.
#define ORVO_OP(op, length, bytes, handler) table[op] = handler;
#define ORVO_EXT(op, length, bytes, handler)
#include "game/sound/orvo_opcodes.def"
#undef ORVO_OP
#undef ORVO_EXT
    return table;
}

static std::array<OrvoOpcodeHandler, ORVO_EXT_OPCODES> BuildExtHandlers()
{
    std::array<OrvoOpcodeHandler, ORVO_EXT_OPCODES> table{};
    table.fill(UnknownOpcode);
#define ORVO_OP(op, length, bytes, handler)
#define ORVO_EXT(op, length, bytes, handler) table[op] = handler;
#include "game/sound/orvo_opcodes.def"
#undef ORVO_OP
#undef ORVO_EXT
    return table;
}

// The look-ahead lengths and the stream sizes of one opcode table.
template <size_t N> struct OpcodeSizes {
    // Zero-filled, so an opcode the list forgets keeps a size of 0 and fails SizesAgree.
    std::array<uint8_t, N> length{}, bytes{};
};

static constexpr OpcodeSizes<96> BuildOpcodeSizes()
{
    OpcodeSizes<96> t;
    for (int op = 0xE1; op <= 0xFF; op++)
        t.bytes[op - ORVO_OPCODE_FIRST] = 1; // act as 0xA0 and read on
#define ORVO_OP(op, length_, bytes_, handler)                                                      \
    t.length[op - ORVO_OPCODE_FIRST] = length_;                                                    \
    t.bytes[op - ORVO_OPCODE_FIRST] = bytes_;
#define ORVO_EXT(op, length_, bytes_, handler)
#include "game/sound/orvo_opcodes.def"
#undef ORVO_OP
#undef ORVO_EXT
    return t;
}

static constexpr OpcodeSizes<ORVO_EXT_OPCODES> BuildExtSizes()
{
    OpcodeSizes<ORVO_EXT_OPCODES> t;
    int listed = 0;
#define ORVO_OP(op, length_, bytes_, handler)
#define ORVO_EXT(op, length_, bytes_, handler)                                                     \
    t.length[op] = length_;                                                                        \
    t.bytes[op] = bytes_;                                                                          \
    listed++;
#include "game/sound/orvo_opcodes.def"
#undef ORVO_OP
#undef ORVO_EXT
    // A missing or repeated entry changes the count and yields an all-zero table, which stops the
    // build in the assertion below. One missing and one repeated would balance out, but the
    // missing one still has size 0.
    return listed == ORVO_EXT_OPCODES ? t : OpcodeSizes<ORVO_EXT_OPCODES>{};
}

// Every opcode has a size, and a listed look-ahead length is that size.
template <size_t N> static constexpr bool SizesAgree(const OpcodeSizes<N> &t)
{
    for (size_t i = 0; i < N; i++)
        if (t.bytes[i] == 0 || (t.length[i] && t.length[i] != t.bytes[i])) return false;
    return true;
}
static_assert(SizesAgree(BuildOpcodeSizes()) && SizesAgree(BuildExtSizes()));
static_assert(BuildExtSizes().length[0x0B] == 5, "every extended opcode is listed once");
static_assert(BuildOpcodeSizes().length[0xB4 - ORVO_OPCODE_FIRST] == 4);

// Filled during start-up by functions that aren't constexpr, so code in other static initialisers
// can't count on the handler tables.
const std::array<OrvoOpcodeHandler, 256> g_OrvoOpcodeHandlers = BuildOpcodeHandlers();
const std::array<OrvoOpcodeHandler, ORVO_EXT_OPCODES> g_OrvoExtOpcodeHandlers = BuildExtHandlers();
const std::array<uint8_t, 96> g_OrvoOpcodeArgLengths = BuildOpcodeSizes().length;
const std::array<uint8_t, ORVO_EXT_OPCODES> g_OrvoExtOpcodeArgLengths = BuildExtSizes().length;
const std::array<uint8_t, 96> g_OrvoOpcodeBytes = BuildOpcodeSizes().bytes;
const std::array<uint8_t, ORVO_EXT_OPCODES> g_OrvoExtOpcodeBytes = BuildExtSizes().bytes;

void Orvo_RunExtOpcode(OrvoTrack *track, uint32_t bit, uint8_t x)
{
    // Keeps x inside the table. For an unknown x nothing more is read, so any argument bytes after
    // it are taken as the next opcodes.
    if (x >= ORVO_EXT_OPCODES) {
        LUMO_LOGW("Orvo: unknown extended opcode 0x%02X in a track stream", x);
        return;
    }
    g_OrvoExtOpcodeHandlers[x](track, bit);
}
