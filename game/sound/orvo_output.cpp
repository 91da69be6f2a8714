// Orvo voice output: modulation per sequencer step and output per tick.
#include "game/sound/orvo_output.h"

#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_opcodes.h"
#include "game/sound/orvo_tick.h"
#include "game/sound/orvo_voice.h"

#include <cmath>

// PanOutput reads this when it works out a track's sides, so a new mode reaches a track only once
// ORVO_UPD_VOLUME is raised on it. SetOutputMode does both together.
uint32_t g_OrvoPlaybackMode = ORVO_OUTPUT_STEREO;
uint32_t g_OrvoVoicePortamentoResetMask;

// Rises as i squared to 24576 at pan 64 (full left), falls to 17418 at the
// centre and to 0 at 191 (full right).
static constexpr std::array<int16_t, 256> BuildPanTable()
{
    // Entries 192 to 255 stay 0 from this initialiser. The right side is read at pan ^ 0xFF, so
    // the curve is its own mirror: pan 128 reads entries 128 and 127, both 17418, and pan 64 reads
    // 24576 and entry 191, which is 0.
    std::array<int16_t, 256> t{};
    for (int i = 0; i < 64; i++)
        t[i] = int16_t(i * i * 24576 / 4032);
    for (int i = 64; i < 128; i++)
        t[i] = int16_t(24576 - (i - 64) * 7158 / 63);
    for (int i = 128; i < 192; i++)
        t[i] = int16_t(17418 - (i - 128) * 17418 / 63);
    return t;
}
const std::array<int16_t, 256> g_OrvoPanVolumeTable = BuildPanTable();

// --- LFO waveforms: samples, then the loop marker 0, 0, k (k back to the repeated period) ---

namespace
{
struct WaveBank {
    int16_t pool[2048];
    int used = 0;
    const int16_t *start[ORVO_WAVES];

    // Appends a waveform: with `ramped`, periods at amplitudes 8191, 16383 and
    // 24575 lead into the repeated full-scale period.
    void Add(int index, int period, bool ramped, int sign, double (*shape)(int, int))
    {
        start[index] = &pool[used];
        const int amplitudes[4] = {8191, 16383, 24575, 32767};
        for (int a = ramped ? 0 : 3; a < 4; a++) {
            // Only the full-scale period repeats, so the loop point is taken just before it is
            // written and the quieter lead-in periods play once.
            if (a == 3) loop = used;
            for (int i = 0; i < period; i++)
                pool[used++] = int16_t(sign * std::lround(amplitudes[a] * shape(i, period)));
        }
        pool[used] = 0;
        pool[used + 1] = 0;
        // The distance is counted from the first zero of the marker. For index 0 the eight samples
        // put the marker 8 in and the loop point 6 in, giving -2.
        pool[used + 2] = int16_t(loop - used);
        used += 3;
    }
    int loop = 0;
};

double Alternate(int i, int)
{
    return i % 2 == 0 ? 1.0 : -1.0;
}
double Pulse(int i, int)
{
    return i % 2 == 0 ? 1.0 : 0.0;
}
double Sine(int i, int period)
{
    return std::sin(6.283185307179586 * i / period);
}
double Triangle(int i, int period)
{
    // The period must be a multiple of 4 for the corners to land on samples. With 16, q is 4: the
    // peak 1.0 falls at i = 4, zero at 8, -1.0 at 12, and i = 15 gives -0.25, one step short of
    // the next period's 0.
    const int q = period / 4;
    if (i <= q) return double(i) / q;
    if (i <= 3 * q) return double(2 * q - i) / q;
    return double(i - 4 * q) / q;
}

WaveBank BuildWaves()
{
    WaveBank bank;
    // Indices 0 to 11 come in pairs of the same shape: the even one swells up through the lead-in
    // periods, the odd one starts at full scale.
    bank.Add(0, 2, true, 1, Alternate);
    bank.Add(1, 2, false, 1, Alternate);
    bank.Add(2, 2, true, 1, Pulse);
    bank.Add(3, 2, false, 1, Pulse);
    bank.Add(4, 2, true, -1, Pulse);
    bank.Add(5, 2, false, -1, Pulse);
    bank.Add(6, 39, true, 1, Sine);
    bank.Add(7, 39, false, 1, Sine);
    bank.Add(8, 16, true, 1, Triangle);
    bank.Add(9, 16, false, 1, Triangle);
    bank.Add(10, 20, true, 1, Sine);
    bank.Add(11, 20, false, 1, Sine);
    bank.start[12] = &bank.pool[bank.used];
    // The seed is fixed, so the noise is the same on every run. Samples come from the upper 16
    // bits because the low bits of this kind of generator repeat after short periods.
    uint32_t seed = 0x1234567u;
    for (int i = 0; i < 256; i++) {
        seed = seed * 1103515245u + 12345u;
        const int16_t s = int16_t(seed >> 16);
        // Zeros become 1 so that two neighbouring noise samples can't be mistaken for the 0, 0 of
        // a loop marker.
        bank.pool[bank.used++] = s == 0 ? int16_t(1) : s;
    }
    bank.pool[bank.used] = 0;
    bank.pool[bank.used + 1] = 0;
    bank.pool[bank.used + 2] = -256;
    bank.used += 3;
    // The last three indices share the triangle data: 14 has the lead-in, 13 and 15 do not.
    bank.start[13] = bank.start[9];
    bank.start[14] = bank.start[8];
    bank.start[15] = bank.start[9];
    return bank;
}

const WaveBank s_waves = BuildWaves();
} // namespace

const int16_t *const *const g_OrvoSoundEntryTable = s_waves.start;

int16_t Orvo_ReadWave(const int16_t **position)
{
    const int16_t *p = *position;
    // A pulse wave ends in a 0 sample directly before its marker, which also looks like 0, 0.
    // There p[2] is the marker's second zero, so the jump is 0 and the sample is read normally;
    // the next call then stands on the real marker and jumps back.
    if (p[0] == 0 && p[1] == 0) p += p[2];
    const int16_t s = *p++;
    *position = p;
    return s;
}

// --- Per-step modulation ---

// One step of a 16-bit slide; true when the high byte changed.
static bool Slide16(uint16_t *value, uint16_t *counter, int16_t step)
{
    // A counter of 0 means no slide is running. The value stops wherever the last step leaves it,
    // so the step and count together must land on the target.
    if (!*counter) return false;
    (*counter)--;
    const uint16_t old = *value;
    *value = uint16_t(*value + step);
    // The output reads only the high byte of these values, so smaller moves need no update: 0x40F0
    // + 0x20 = 0x4110 reports a change, 0x4010 + 0x20 does not.
    return (old >> 8) != (*value >> 8);
}

static int16_t VibratoOffset(const OrvoTrack *track, int16_t sample)
{
    const int32_t o = (int32_t(track->vib_depth_pitch) * sample) >> 16;
    // With a depth of 256, a sample of 32767 gives 127 and so 254, while -32767 gives -128 and
    // stays there.
    return int16_t(o >= 0 ? 2 * o : o); //! positive swings count twice
}

// v: the volume high half scaled by the expression byte.
static int32_t TrackVolume(const OrvoTrack *track)
{
    // An expression byte of 128 leaves the volume half unchanged. A half of 16384 with byte 127
    // gives 16256.
    return int32_t((track->volume >> 16) * (track->expression >> 8)) >> 7;
}

// A loud track (v up to 130558) under a deep tremolo passes 2^31 on the
// way, so the steps run in 64 bits; the offset keeps the low 16 bits, as
// every smaller result always has.
static int16_t TremoloOffset(const OrvoTrack *track, int32_t v, int16_t sample)
{
    // The depth byte is a fraction in 128ths of v. For v = 16256 and byte 64 this gives 8128, and
    // a full-scale sample of 32767 then yields an offset of 8127.
    const int64_t scaled = (int64_t(v) * (track->trem_depth >> 8) * 512) >> 16;
    return int16_t((scaled * sample) >> 15);
}

static int16_t PanLfoOffset(const OrvoTrack *track, int16_t sample)
{
    return int16_t((int32_t(track->pan_lfo_depth >> 8) * sample) >> 15);
}

// The sample at the wave position without moving it.
static int16_t PeekWave(const int16_t *position)
{
    // The position is a by-value copy, so the read advances only the local pointer and the track's
    // next LFO step still gets this sample.
    return Orvo_ReadWave(&position);
}

static void StepTimers(OrvoTrack *track, uint32_t bit)
{
    // A timer of 0 is idle, and one holding 1 fires on this step. The bit is toggled rather than
    // set, so the same timer can end either state.
    if (track->noise_timer && --track->noise_timer == 0) {
        *Orvo_TrackNoiseMask(track) ^= bit;
        g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_NOISE_CLOCK | ORVO_DRIVER_MASKS;
    }
    if (track->fm_timer && --track->fm_timer == 0) {
        *Orvo_TrackFmMask(track) ^= bit;
        g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_MASKS;
    }
}

// The LFO's current sample for a depth slide; false when the LFO was never
// started, so it has no waveform to read (the track is then stopped).
static bool DepthSlideSample(OrvoTrack *track, const int16_t *position, const char *lfo,
                             int16_t *sample)
{
    if (!position) {
        Orvo_AbortTrack(track, "%s depth slide before the %s was ever started", lfo, lfo);
        return false;
    }
    *sample = PeekWave(position);
    return true;
}

// Steps 8-11: LFO depth slides and the pitch slide.
static void StepDepthSlides(OrvoTrack *track, bool vibrato_delay_applies)
{
    int16_t s;
    // Each LFO depth change is applied to the offset at once, rather than waiting for the LFO's
    // next sample, which may be many ticks away at a slow rate.
    if (track->vib_depth_counter) {
        track->vib_depth_counter--;
        track->vib_depth = int16_t(track->vib_depth + track->vib_depth_step);
        // VibratoOffset works from vib_depth_pitch, not vib_depth, so this call has to stand
        // between the slide and the offset below.
        Orvo_RecomputeVibratoDepth(track);
        // A rate counter of 1 runs out on the LFO's next count, which computes a new offset with
        // the new depth anyway, so the work is skipped here.
        if ((!vibrato_delay_applies || track->vib_delay_counter == 0) &&
            track->vib_rate_counter != 1) {
            // A failed lookup has already aborted the track, so the remaining slides of this step
            // are dropped as well.
            if (!DepthSlideSample(track, track->vib_wave_pos, "vibrato", &s)) return;
            const int16_t o = VibratoOffset(track, s);
            if (o != track->vib_offset) {
                track->vib_offset = o;
                track->update |= ORVO_UPD_PITCH;
            }
        }
    }
    if (track->trem_depth_counter) {
        track->trem_depth_counter--;
        track->trem_depth = uint16_t(track->trem_depth + track->trem_depth_step);
        // Unlike the vibrato test above, this one respects the delay whatever
        // vibrato_delay_applies says.
        if (track->trem_delay_counter == 0 && track->trem_rate_counter != 1) {
            if (!DepthSlideSample(track, track->trem_wave_pos, "tremolo", &s)) return;
            const int16_t t = TremoloOffset(track, TrackVolume(track), s);
            if (t != track->trem_offset) {
                track->trem_offset = t;
                track->update |= ORVO_UPD_VOLUME;
            }
        }
    }
    if (track->pan_lfo_depth_counter) {
        track->pan_lfo_depth_counter--;
        track->pan_lfo_depth = uint16_t(track->pan_lfo_depth + track->pan_lfo_depth_step);
        if (track->pan_lfo_rate_counter != 1) {
            if (!DepthSlideSample(track, track->pan_wave_pos, "pan LFO", &s)) return;
            const int16_t o = PanLfoOffset(track, s);
            if (o != track->pan_offset) {
                track->pan_offset = o;
                track->update |= ORVO_UPD_VOLUME;
            }
        }
    }
    if (track->pitch_slide_counter) {
        track->pitch_slide_counter--;
        // pitch_slide is a 16.16 value and only its whole part enters the pitch, so a change in
        // the fraction raises no update. The addition below is done unsigned because signed
        // overflow would be undefined.
        const int32_t old = track->pitch_slide >> 16;
        track->pitch_slide =
            int32_t(uint32_t(track->pitch_slide) + uint32_t(track->pitch_slide_step));
        if ((track->pitch_slide >> 16) != old) track->update |= ORVO_UPD_PITCH;
    }
}

static void StepVolumeSlide(OrvoTrack *track)
{
    if (!track->volume_counter) return;
    track->volume_counter--;
    // Volume is compared in blocks of 0x200000, so a slow slide does not force an output update on
    // each step. Going from 0x200000 to 0x300000 raises nothing; going on to 0x400000 does. The
    // volume itself keeps its full precision in between.
    const uint32_t old = track->volume >> 21;
    track->volume += uint32_t(track->volume_step);
    if ((track->volume >> 21) != old) track->update |= ORVO_UPD_VOLUME;
}

// Advances the slides, delays and timers of a track by one step. It changes only track state,
// masks and update flags; Orvo_SetVoiceKeyOff and Orvo_SetVoiceKeyOn turn those into output levels
// and pitch.
void Spu_UpdateVoiceRegisters(OrvoTrack *track, uint32_t bit)
{
    StepVolumeSlide(track);
    if (track->claimed_level_counter) {
        track->claimed_level_counter--;
        track->claimed_level = uint16_t(track->claimed_level + track->claimed_level_step);
        // Raised on every step, without a high-byte test, because the output uses claimed_level
        // down to its second-lowest bit.
        track->update |= ORVO_UPD_VOLUME;
    }
    if (Slide16(&track->expression, &track->expression_counter, track->expression_step))
        track->update |= ORVO_UPD_VOLUME;
    Slide16(&track->effect_volume, &track->effect_volume_counter, track->effect_volume_step);
    if (Slide16(&track->pan, &track->pan_counter, track->pan_step))
        track->update |= ORVO_UPD_VOLUME;
    // The delays count down before StepDepthSlides tests them, so a delay of 1 is over within this
    // same step.
    if (track->vib_delay_counter) track->vib_delay_counter--;
    if (track->trem_delay_counter) track->trem_delay_counter--;
    StepTimers(track, bit);
    StepDepthSlides(track, true);
}

// The shorter step: expression, pan, claimed level, effect volume and both delays stay untouched,
// and the vibrato depth slide ignores the delay.
void Spu_TickVoiceEnvelopes(OrvoTrack *track, uint32_t bit)
{
    StepVolumeSlide(track);
    StepTimers(track, bit);
    StepDepthSlides(track, false);
}

// --- Per-tick output ---

// Runs an LFO's rate counter; true with the next sample when it ran out.
static bool LfoDue(uint16_t *rate_counter, uint16_t rate, const int16_t **position, int16_t *sample)
{
    // The counter is 16 bits wide and is lowered before the test, so a rate of 0 wraps to 65535
    // and the next sample comes after 65536 calls.
    if (--*rate_counter != 0) return false;
    *rate_counter = rate;
    *sample = Orvo_ReadWave(position);
    return true;
}

// A loud track's gain (up to about 162000) times a pan gain passes 2^31, so
// the sides are worked in 64 bits; the registers keep the low 16 bits.
static void PanOutput(int32_t g, uint32_t pan, uint32_t bit, uint16_t *left, uint16_t *right)
{
    const std::array<int16_t, 256> &t = g_OrvoPanVolumeTable;
    int64_t l, r;
    if (g_OrvoPlaybackMode == ORVO_OUTPUT_MONO) {
        // Mono ignores pan and gives both sides the centre gain: g = 16384 becomes 16384 * 17418
        // >> 15 = 8709.
        l = r = (int64_t(g) * t[128]) >> 15;
    } else {
        // The callers mask pan to 0-255 or pass 128, which keeps both table indices in range.
        l = (int64_t(g) * t[pan]) >> 15;
        r = (int64_t(g) * t[pan ^ 0xFF]) >> 15;
        if (g_OrvoPlaybackMode == ORVO_OUTPUT_INVERTED) {
            // Odd-numbered bits flip the right side and even-numbered ones the left. The flip is a
            // bitwise complement, so 8709 becomes -8710.
            if (bit & 0xAAAAAA)
                r = ~r;
            else
                l = ~l;
        }
    }
    *left = uint16_t(l);
    *right = uint16_t(r);
}

static const OrvoTrack *TrackBefore(const OrvoTrack *track)
{
    // The first sequencer track has no predecessor; both callers then use a pitch of 0.
    return track == &g_OrvoSequencerTracks[0] ? nullptr : track - 1;
}

// Steps 1-5 of the output: LFOs and the volume before pan. Returns v.
static int32_t ModulatedVolume(OrvoTrack *track, bool delays)
{
    int16_t s;
    // The flag and the delay are tested before LfoDue, so the rate counter and wave position stand
    // still while the LFO is off or delayed. Offsets keep their last value between samples.
    if ((track->flags & ORVO_TRACK_VIBRATO) && (!delays || track->vib_delay_counter == 0) &&
        LfoDue(&track->vib_rate_counter, track->vib_rate, &track->vib_wave_pos, &s)) {
        const int16_t o = VibratoOffset(track, s);
        if (o != track->vib_offset) {
            track->vib_offset = o;
            track->update |= ORVO_UPD_PITCH;
        }
    }
    int32_t v = TrackVolume(track);
    if ((track->flags & ORVO_TRACK_TREMOLO) && (!delays || track->trem_delay_counter == 0) &&
        LfoDue(&track->trem_rate_counter, track->trem_rate, &track->trem_wave_pos, &s)) {
        // The tremolo offset is stored but not added to v; the callers add it after this function
        // returns.
        const int16_t t = TremoloOffset(track, v, s);
        if (t != track->trem_offset) {
            track->trem_offset = t;
            track->update |= ORVO_UPD_VOLUME;
        }
    }
    if ((track->flags & ORVO_TRACK_PAN_LFO) &&
        LfoDue(&track->pan_lfo_rate_counter, track->pan_lfo_rate, &track->pan_wave_pos, &s)) {
        const int16_t o = PanLfoOffset(track, s);
        if (o != track->pan_offset) {
            track->pan_offset = o;
            track->update |= ORVO_UPD_VOLUME;
        }
    }
    // A linked track takes its level from the stored pitch of the track before it, in place of its
    // own volume. Pitch 4096 with expression byte 64 gives 2 * 4096 * 64 >> 7 = 4096. The update
    // is raised on every call, since that pitch can change without this track being told.
    if (track->flags & ORVO_TRACK_VOLUME_LINK) {
        const OrvoTrack *before = TrackBefore(track);
        const int32_t pitch = before ? before->final_pitch & 0x7FFF : 0;
        v = (2 * pitch * (track->expression >> 8)) >> 7;
        track->update |= ORVO_UPD_VOLUME;
    }
    return v;
}

// The output pitch of a track, scaled by `scale`.
static void OutputPitch(OrvoTrack *track, uint32_t scale, bool apply_scale)
{
    int32_t x;
    // A linked track replaces its base pitch with the previous track's final pitch, then adds its
    // own vibrato and slide.
    if (track->flags & ORVO_TRACK_PITCH_LINK) {
        const OrvoTrack *before = TrackBefore(track);
        x = track->vib_offset + (before ? before->final_pitch : 0) + (track->pitch_slide >> 16);
        track->update |= ORVO_UPD_PITCH;
    } else if (track->update & ORVO_UPD_PITCH) {
        x = int32_t(track->base_pitch) + track->vib_offset + (track->pitch_slide >> 16);
    } else {
        // With no pitch update pending, final_pitch keeps its earlier value.
        return;
    }
    if (apply_scale) x = Orvo_ApplyScale(x, scale);
    // The result wraps at 14 bits rather than clamping, so 0x4000 becomes 0.
    track->final_pitch = uint16_t(x & 0x3FFF);
}

// Works out the output of a track that is scaled by its bank's music volume. It keys nothing on or
// off, and it leaves the update flags raised for its caller.
void Orvo_SetVoiceKeyOff(OrvoTrack *track, uint32_t bit)
{
    const int32_t v = ModulatedVolume(track, true);
    if (track->update & ORVO_UPD_VOLUME) {
        // A negative pan offset wraps in the unsigned sum, and the mask brings the result back to
        // a byte: pan 100 with offset -64 gives 36.
        const uint32_t pan = ((track->pan >> 8) + uint32_t(track->pan_offset)) & 0xFF;
        const int32_t music = int32_t((g_OrvoCurrentBankPointer->music_volume >> 16) & 0x7F);
        const int32_t g = ((v + track->trem_offset) * music) >> 7;
        PanOutput(g, pan, bit, &track->out_left, &track->out_right);
        if (track->flags & ORVO_TRACK_CLAIMED) {
            // The full output goes to the claimed slot first, then the track's own output is
            // recomputed from claimed_level and subtracted from the slot. With a full side of 8000
            // and a claimed share of 3000, the slot keeps 5000, so the two still add up to 8000.
            OrvoTrack *slot =
                &Orvo_BankTracks(g_OrvoPrimaryBank)[track->claimed_slot % ORVO_TRACKS_PER_BANK];
            slot->out_left = track->out_left;
            slot->out_right = track->out_right;
            PanOutput(track->claimed_level >> 1, pan, bit, &track->out_left, &track->out_right);
            slot->out_left = uint16_t(slot->out_left - track->out_left);
            slot->out_right = uint16_t(slot->out_right - track->out_right);
        }
    }
    OutputPitch(track, uint32_t(g_OrvoGlobalPitchDepth >> 16) & 0xFF, true);
}

// The counterpart for effect tracks: effect_volume replaces the music volume, and LFO delays are
// ignored. An unpausable effect also skips effect_volume, its own pan and the pitch scale.
void Orvo_SetVoiceKeyOn(OrvoTrack *track, uint32_t bit)
{
    const bool unpausable = (track->voice_flags & ORVO_EFFECT_UNPAUSABLE) != 0;
    int32_t v = ModulatedVolume(track, false);
    if (track->update & ORVO_UPD_VOLUME) {
        v += track->trem_offset;
        uint32_t pan = 128;
        if (!unpausable) {
            // The high byte is taken as signed, so 0x7F is nearly full level and values from 0x80
            // up turn the gain negative.
            v = (v * int8_t(track->effect_volume >> 8)) >> 7;
            pan = ((track->pan >> 8) + uint32_t(track->pan_offset)) & 0xFF;
        }
        PanOutput(v, pan, bit, &track->out_left, &track->out_right);
    }
    OutputPitch(track, (track->pitch_offset >> 8) & 0xFF, !unpausable);
}

void Seq_MarkDirtyTracks(OrvoTrack *tracks)
{
    // The active bits come from the current bank, so the caller must pass that same bank's tracks.
    const uint32_t active = g_OrvoCurrentBankPointer->active;
    for (int i = 0; i < ORVO_TRACKS_PER_BANK; i++)
        if (active & (1u << i)) tracks[i].update |= ORVO_UPD_VOLUME;
}

// --- Output mode and zero-volume mask ---

static void SetOutputMode(uint32_t mode)
{
    g_OrvoPlaybackMode = mode;
    // Stored left and right levels still belong to the old mode, and a track at a steady volume
    // would keep them. Both banks' active tracks and the active effect voices are therefore
    // flagged for a new pan calculation.
    for (int b = 0; b < 2; b++) {
        const OrvoBankState *bank = &g_OrvoSequencerState[b];
        OrvoTrack *tracks = Orvo_BankTracks(bank);
        for (int i = 0; i < ORVO_TRACKS_PER_BANK; i++)
            if (bank->active & (1u << i)) tracks[i].update |= ORVO_UPD_VOLUME;
    }
    for (uint32_t v = ORVO_FIRST_EFFECT_VOICE; v < 24; v++)
        if (g_SpuActiveVoiceMask & (1u << v)) Orvo_EffectTrack(v)->update |= ORVO_UPD_VOLUME;
}

void Orvo_SetOutputStereo(const OrvoMessage *)
{
    SetOutputMode(ORVO_OUTPUT_STEREO);
}
void Orvo_SetOutputMono(const OrvoMessage *)
{
    SetOutputMode(ORVO_OUTPUT_MONO);
}
void Orvo_SetOutputInverted(const OrvoMessage *)
{
    SetOutputMode(ORVO_OUTPUT_INVERTED);
}

void Orvo_SetZeroVolumeMask(const OrvoMessage *message)
{
    g_OrvoVoicePortamentoResetMask = uint32_t(message->p0);
    OrvoTrack *tracks = Orvo_BankTracks(g_OrvoPrimaryBank);
    // This flags all tracks of the primary bank, active or not, so a change of mask reaches their
    // volumes whichever bits it holds.
    for (int i = 0; i < ORVO_TRACKS_PER_BANK; i++)
        tracks[i].update |= ORVO_UPD_VOLUME;
}
