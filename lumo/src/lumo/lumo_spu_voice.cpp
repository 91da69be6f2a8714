// The 24 voices: key-on, ADPCM decoding, Gaussian interpolation, pitch
// modulation, the ADSR envelope and the volume mix. The mixer hands them a
// run of frames; each voice goes through the whole run before the next one,
// with its state in locals while nothing rare (key-on, key-off, start-up
// delay) is waiting.
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

// ADPCM prediction filters, in 1/64.
constexpr int32_t kAdpcmPos[5] = {0, 60, 115, 98, 122};
constexpr int32_t kAdpcmNeg[5] = {0, 0, -52, -55, -60};

uint16_t *VoiceReg(int v, int reg)
{
    return &spu_RXX[v * 8 + reg];
}
enum {
    VREG_VOL_L,
    VREG_VOL_R,
    VREG_PITCH,
    VREG_START,
    VREG_ADSR1,
    VREG_ADSR2,
    VREG_ENVX,
    VREG_REPEAT
};

// Per envelope rate (0..0x7F, plus 8 for the slowed exponential rise): the
// counter increment per sample (the level moves when the counter reaches
// 0x8000), the rising step and the falling step.
struct EnvRate {
    uint32_t tick;
    int32_t rise;
    int32_t fall;
};
constexpr int kEnvRates = 0x7F + 8 + 1;

constexpr std::array<EnvRate, kEnvRates> MakeEnvRates()
{
    std::array<EnvRate, kEnvRates> t{};
    for (int rate = 0; rate < kEnvRates; rate++) {
        const int shift = rate >> 2;
        const int up = std::max(0, 11 - shift);
        t[rate].tick = rate < 48 ? 0x8000u : 0x8000u >> std::min(shift - 11, 15);
        t[rate].rise = (7 - (rate & 3)) << up;
        t[rate].fall = ((rate & 3) - 8) * (1 << up);
    }
    return t;
}
constexpr std::array<EnvRate, kEnvRates> kEnvRate = MakeEnvRates();

// The envelope of one voice, held in locals while a voice runs.
struct Envelope {
    int32_t level; // 0..0x7FFF
    uint32_t counter;
    uint8_t phase; // SpuEnvPhase
};

// ADSR1 and ADSR2 as the envelope steps use them.
struct EnvSettings {
    int attack_rate; // 0x7F: frozen
    bool attack_exp;
    int decay_rate; // shift x 4
    int sustain_level;
    int sustain_rate; // 0x7F: frozen
    bool sustain_exp;
    bool sustain_down;
    int release_rate; // shift x 4; 31 x 4: frozen
    bool release_exp;
};
constexpr int kReleaseFrozen = 31 * 4;

EnvSettings ReadEnvSettings(uint16_t adsr1, uint16_t adsr2)
{
    EnvSettings s;
    s.attack_rate = (adsr1 >> 8) & 0x7F;
    s.attack_exp = adsr1 & 0x8000;
    s.decay_rate = ((adsr1 >> 4) & 15) * 4;
    s.sustain_level = adsr1 & 15;
    s.sustain_rate = (adsr2 >> 6) & 0x7F;
    s.sustain_exp = adsr2 & 0x8000;
    s.sustain_down = adsr2 & 0x4000;
    s.release_rate = (adsr2 & 31) * 4;
    s.release_exp = adsr2 & 0x20;
    return s;
}

[[gnu::always_inline]] inline bool EnvelopeTick(Envelope &e, int rate)
{
    e.counter += kEnvRate[rate].tick;
    if (e.counter < 0x8000) return false;
    e.counter = 0;
    return true;
}

// The sustain phase split by what its settings do, for runs of it (the
// settings cannot change during a run): held, rising or falling.
enum { ENV_SUSTAIN_HELD = 8, ENV_SUSTAIN_UP = 9, ENV_SUSTAIN_DOWN = 10 };

int SustainMode(const EnvSettings &s)
{
    if (s.sustain_rate == 0x7F) return ENV_SUSTAIN_HELD;
    return s.sustain_down ? ENV_SUSTAIN_DOWN : ENV_SUSTAIN_UP;
}

// One envelope sample in phase kPhase (or one of the sustain modes);
// returns false when the release ended the voice.
template <int kPhase>
[[gnu::always_inline]] inline bool StepPhase(Envelope &e, const EnvSettings &s)
{
    if constexpr (kPhase == SPU_ENV_ATTACK) {
        if (s.attack_rate == 0x7F) return true;
        const int rate = s.attack_rate + (s.attack_exp && e.level > 0x5FFF ? 8 : 0);
        if (EnvelopeTick(e, rate)) e.level += kEnvRate[rate].rise;
        if (e.level >= 0x7FFF) {
            e.level = 0x7FFF;
            e.phase = SPU_ENV_DECAY;
        }
    } else if constexpr (kPhase == SPU_ENV_DECAY) {
        if (EnvelopeTick(e, s.decay_rate))
            e.level = std::max(0, e.level + ((kEnvRate[s.decay_rate].fall * e.level) >> 15));
        if (((e.level >> 11) & 15) <= s.sustain_level) e.phase = SPU_ENV_SUSTAIN;
    } else if constexpr (kPhase == SPU_ENV_SUSTAIN) {
        switch (SustainMode(s)) {
        case ENV_SUSTAIN_UP:
            return StepPhase<ENV_SUSTAIN_UP>(e, s);
        case ENV_SUSTAIN_DOWN:
            return StepPhase<ENV_SUSTAIN_DOWN>(e, s);
        default:
            return true;
        }
    } else if constexpr (kPhase == ENV_SUSTAIN_UP) {
        const int rate = s.sustain_rate + (s.sustain_exp && e.level > 0x5FFF ? 8 : 0);
        if (EnvelopeTick(e, rate)) e.level = std::min(0x7FFF, e.level + kEnvRate[rate].rise);
    } else if constexpr (kPhase == ENV_SUSTAIN_DOWN) {
        if (EnvelopeTick(e, s.sustain_rate)) {
            const int32_t d = kEnvRate[s.sustain_rate].fall;
            e.level = std::max(0, e.level + (s.sustain_exp ? (d * e.level) >> 15 : d));
        }
    } else if constexpr (kPhase == SPU_ENV_RELEASE) {
        if (s.release_rate == kReleaseFrozen) return true;
        if (EnvelopeTick(e, s.release_rate)) {
            int32_t d = kEnvRate[s.release_rate].fall;
            if (s.release_exp) d = (d * e.level) >> 15;
            if (e.level + d <= 0) {
                e.level = 0;
                return false;
            }
            e.level += d;
        }
    }
    return true;
}

// One envelope sample in any phase (SPU_ENV_OFF and unknown phases hold).
bool StepEnvelope(Envelope &e, const EnvSettings &s)
{
    switch (e.phase) {
    case SPU_ENV_ATTACK:
        return StepPhase<SPU_ENV_ATTACK>(e, s);
    case SPU_ENV_DECAY:
        return StepPhase<SPU_ENV_DECAY>(e, s);
    case SPU_ENV_SUSTAIN:
        return StepPhase<SPU_ENV_SUSTAIN>(e, s);
    case SPU_ENV_RELEASE:
        return StepPhase<SPU_ENV_RELEASE>(e, s);
    default:
        return true;
    }
}

Envelope LoadEnvelope(const SpuVoice *voice)
{
    return Envelope{voice->env_level, voice->env_counter, voice->phase};
}

void StoreEnvelope(SpuVoice *voice, const Envelope &e)
{
    voice->env_level = e.level;
    voice->env_counter = e.counter;
    voice->phase = e.phase;
}

void PushHistory(SpuVoice *voice, int16_t sample)
{
    voice->hist[voice->hist_pos] = sample;
    voice->hist_pos = (voice->hist_pos + 1) & 3;
}

void KeyOn(int v, SpuVoice *voice)
{
    voice->addr = static_cast<uint32_t>(*VoiceReg(v, VREG_START)) * 8;
    voice->loop_addr = static_cast<uint32_t>(*VoiceReg(v, VREG_REPEAT)) * 8;
    voice->old = voice->older = 0;
    voice->flags = 0;
    voice->index = 28;
    voice->decode_pending = 1;
    voice->counter = 0x40000; // the first run consumes four samples
    voice->step = std::min<uint32_t>(*VoiceReg(v, VREG_PITCH), 0x3FFF) * 16;
    std::memset(voice->hist, 0, sizeof voice->hist);
    voice->hist_pos = 0;
    voice->on = 1;
    voice->key_on = 0;
    voice->adsr1 = *VoiceReg(v, VREG_ADSR1);
    voice->adsr2 = *VoiceReg(v, VREG_ADSR2);
    voice->env_level = 0;
    voice->env_counter = 0;
    voice->phase = SPU_ENV_ATTACK;
    voice->key_off = SPU_KEYOFF_NONE;
    *VoiceReg(v, VREG_ENVX) = 0;
    voice->kon_delay = 4;
}

void StopVoice(int v, SpuVoice *voice)
{
    voice->on = 0;
    voice->env_level = 0;
    voice->phase = SPU_ENV_OFF;
    *VoiceReg(v, VREG_ENVX) = 0;
}

void DecodeBlock(SpuVoice *voice)
{
    const uint32_t base = voice->addr;
    const uint8_t *block = &g_Spu.ram[base & (SPU_RAM_SIZE - 1)];
    uint8_t wrapped[16];
    if ((base & (SPU_RAM_SIZE - 1)) + 16 > SPU_RAM_SIZE) {
        for (uint32_t i = 0; i < 16; i++)
            wrapped[i] = g_Spu.ram[(base + i) & (SPU_RAM_SIZE - 1)];
        block = wrapped;
    }
    const uint8_t header = block[0];
    // A nibble n scaled by 1 << k (k = 12 - shift, or 9 for shifts 13..15)
    // is the nibble placed at the top of 16 bits, shifted right by 12 - k.
    const int shift = header & 15;
    const int down = shift > 12 ? 3 : shift;
    const int filter = std::min((header >> 4) & 7, 4);
    const int32_t f0 = kAdpcmPos[filter];
    const int32_t f1 = kAdpcmNeg[filter];
    voice->flags = block[1];
    int32_t old = voice->old;
    int32_t older = voice->older;
    if (filter == 0) {
        // No prediction: the scaled nibbles are the samples (always in range).
        for (int i = 0; i < 28; i += 2) {
            const int byte = block[2 + i / 2];
            voice->block[i] = static_cast<int16_t>(static_cast<int16_t>(byte << 12) >> down);
            voice->block[i + 1] =
                static_cast<int16_t>(static_cast<int16_t>((byte & 0xF0) << 8) >> down);
        }
        old = voice->block[27];
        older = voice->block[26];
    }
    for (int i = 0; filter != 0 && i < 28; i += 2) {
        const int byte = block[2 + i / 2];
        const int32_t n[2] = {static_cast<int16_t>(byte << 12) >> down,
                              static_cast<int16_t>((byte & 0xF0) << 8) >> down};
        for (int half = 0; half < 2; half++) {
            const int16_t sample = Spu_Clamp16(((f1 * older) >> 6) + ((f0 * old) >> 6) + n[half]);
            voice->block[i + half] = sample;
            older = old;
            old = sample;
        }
    }
    voice->old = static_cast<int16_t>(old);
    voice->older = static_cast<int16_t>(older);
    if (voice->flags & 4) voice->loop_addr = base;
    voice->addr = (base + 16) & (SPU_RAM_SIZE - 1);
    voice->index = 0;
    voice->decode_pending = 0;
}

bool EndsWithoutRepeat(const SpuVoice *voice)
{
    return (voice->flags & 1) && !(voice->flags & 2) && !voice->noise;
}

// The voice ran off a final block: silence it for good.
int32_t EndOfSample(int v, SpuVoice *voice)
{
    PushHistory(voice, 0);
    voice->counter = 0;
    StopVoice(v, voice);
    return 0;
}

bool PitchModulated(int v)
{
    return v > 0 && (Spu_Reg(SPU_PMON_LO + (v >> 4) * 2) & (1u << (v & 15)));
}

uint8_t NoiseBit(int v)
{
    return (Spu_Reg(SPU_NOISE_LO + (v >> 4) * 2) >> (v & 15)) & 1;
}

uint32_t ModulatedStep(int32_t prev_out, uint32_t pitch)
{
    const int32_t factor = prev_out + 0x8000;
    return std::min<uint32_t>(static_cast<uint32_t>((factor * static_cast<int16_t>(pitch)) >> 15) &
                                  0xFFFF,
                              0x3FFF) *
           16;
}

// One sample of a voice in any state; the volume latch is the caller's.
int32_t VoiceStep(int v, SpuVoice *voice, int32_t prev_out, int16_t noise)
{
    if (!voice->on) {
        if (voice->key_off == SPU_KEYOFF_PENDING) voice->key_off = SPU_KEYOFF_TAKEN;
        if (voice->key_on) KeyOn(v, voice);
        return 0;
    }
    if (voice->kon_delay > 0) {
        voice->kon_delay--;
        *VoiceReg(v, VREG_ENVX) = 0;
        if (voice->key_on) KeyOn(v, voice);
        return 0;
    }

    voice->adsr1 = *VoiceReg(v, VREG_ADSR1);
    voice->adsr2 = *VoiceReg(v, VREG_ADSR2);
    const uint32_t pitch = *VoiceReg(v, VREG_PITCH);
    voice->step =
        PitchModulated(v) ? ModulatedStep(prev_out, pitch) : std::min<uint32_t>(pitch, 0x3FFF) * 16;
    voice->noise = NoiseBit(v);

    while (voice->counter >= 0x10000) {
        if (voice->index == 28 && !voice->decode_pending) {
            if (voice->flags & 1) {
                if (EndsWithoutRepeat(voice)) return EndOfSample(v, voice);
                voice->addr = voice->loop_addr;
            }
            voice->index = 0;
            voice->decode_pending = 1;
        }
        if (voice->decode_pending) DecodeBlock(voice);
        PushHistory(voice, voice->block[voice->index]);
        voice->index++;
        voice->counter -= 0x10000;
    }
    if (EndsWithoutRepeat(voice) && voice->index > 21) return EndOfSample(v, voice);

    int32_t sample;
    if (voice->noise) {
        sample = noise;
    } else {
        const int32_t *w = spu_gauss_tbl[(voice->counter >> 8) & 0xFF];
        const int p = voice->hist_pos;
        const int32_t sum = w[0] * voice->hist[p] + w[1] * voice->hist[(p + 1) & 3] +
                            w[2] * voice->hist[(p + 2) & 3] + w[3] * voice->hist[(p + 3) & 3];
        sample = Spu_Clamp16(sum >> 15);
    }
    voice->counter += voice->step;

    int32_t out = 0;
    if (voice->phase != SPU_ENV_OFF) {
        Envelope e = LoadEnvelope(voice);
        const bool alive = StepEnvelope(e, ReadEnvSettings(voice->adsr1, voice->adsr2));
        StoreEnvelope(voice, e);
        if (!alive) {
            StopVoice(v, voice);
        } else {
            if (voice->key_off == SPU_KEYOFF_PENDING) {
                voice->key_off = SPU_KEYOFF_TAKEN;
                if (voice->phase <= SPU_ENV_SUSTAIN) {
                    voice->phase = SPU_ENV_RELEASE;
                    voice->env_counter = 0;
                }
            }
            out = (voice->env_level * sample) >> 15;
            *VoiceReg(v, VREG_ENVX) = static_cast<uint16_t>(voice->env_level);
        }
    } else {
        *VoiceReg(v, VREG_ENVX) = 0;
    }
    if (voice->key_on) KeyOn(v, voice);
    return out;
}

// Playing, past its start-up delay, with no key-on or key-off waiting: the
// state SteadyRun handles.
bool Steady(const SpuVoice *voice)
{
    return voice->on && voice->kon_delay == 0 && !voice->key_on &&
           voice->key_off != SPU_KEYOFF_PENDING && voice->phase <= SPU_ENV_RELEASE &&
           (!voice->decode_pending || voice->index == 28);
}

// Silent with nothing waiting: every sample gives 0 and changes nothing.
bool Idle(const SpuVoice *voice)
{
    return !voice->on && !voice->key_on && voice->key_off != SPU_KEYOFF_PENDING;
}

// Runs a Steady voice from frame `i` while it stays so, the same samples as
// VoiceStep with the registers fixed for the run (kModulated: pitch
// modulation, kNoise: the noise source). Returns the frame after the last
// one done: `end`, or earlier when the voice fell silent.
template <bool kModulated, bool kNoise>
int SteadyRun(int v, SpuVoice *voice, int i, int end, const int16_t *prev_out,
              const int16_t *noise_in, int16_t *out)
{
    const EnvSettings settings = ReadEnvSettings(voice->adsr1, voice->adsr2);
    const uint32_t pitch = *VoiceReg(v, VREG_PITCH);
    uint32_t step = std::min<uint32_t>(pitch, 0x3FFF) * 16;
    uint32_t counter = voice->counter;
    Envelope env = LoadEnvelope(voice);
    bool final_block = EndsWithoutRepeat(voice);

    // The consumed samples as a window: after `index` samples of the current
    // block, the history (oldest first) is win[index .. index + 3] and the
    // block's next samples follow it.
    int index = voice->index;
    int16_t win[4 + 28];
    for (int k = 0; k < 4; k++)
        win[index + k] = voice->hist[(voice->hist_pos + k) & 3];
    std::copy(voice->block + index, voice->block + 28, win + index + 4);

    // Takes the samples the counter has passed, crossing into the next block
    // (or the loop) as VoiceStep does; false when the sample ended.
    auto consume = [&]() __attribute__((always_inline))
    {
        const uint32_t whole = counter >> 16;
        if (index + whole <= 28) {
            index += whole;
            counter &= 0xFFFF;
            return true;
        }
        while (counter >= 0x10000) {
            if (index == 28) {
                if (!voice->decode_pending && (voice->flags & 1)) {
                    if (final_block) return false;
                    voice->addr = voice->loop_addr;
                }
                DecodeBlock(voice);
                final_block = EndsWithoutRepeat(voice);
                std::copy(win + 28, win + 32, win);
                std::copy(voice->block, voice->block + 28, win + 4);
                index = 0;
            }
            index++;
            counter -= 0x10000;
        }
        return true;
    };

    // Frames while the envelope stays in phase kPhase; false when the voice
    // fell silent.
    bool sample_ended = false;
    auto frames = [&]<int kPhase>() __attribute__((always_inline))
    {
        for (; i < end; i++) {
            if (kModulated) step = ModulatedStep(prev_out[i], pitch);
            if (!consume() || (final_block && index > 21)) {
                sample_ended = true;
                out[i] = 0;
                return false;
            }
            int32_t sample;
            if (kNoise) {
                sample = noise_in[i];
            } else {
                const int32_t *w = spu_gauss_tbl[(counter >> 8) & 0xFF];
                const int16_t *h = win + index;
                sample = Spu_Clamp16((w[0] * h[0] + w[1] * h[1] + w[2] * h[2] + w[3] * h[3]) >> 15);
            }
            counter += step;
            if (!StepPhase<kPhase>(env, settings)) {
                out[i] = 0;
                return false;
            }
            out[i] = static_cast<int16_t>((env.level * sample) >> 15);
            // Only attack and decay end by themselves within a run.
            if ((kPhase == SPU_ENV_ATTACK || kPhase == SPU_ENV_DECAY) && env.phase != kPhase) {
                i++;
                break;
            }
        }
        return true;
    };
    bool stopped = false;
    while (i < end && !stopped) {
        switch (env.phase) {
        case SPU_ENV_ATTACK:
            stopped = !frames.template operator()<SPU_ENV_ATTACK>();
            break;
        case SPU_ENV_DECAY:
            stopped = !frames.template operator()<SPU_ENV_DECAY>();
            break;
        case SPU_ENV_SUSTAIN:
            switch (SustainMode(settings)) {
            case ENV_SUSTAIN_UP:
                stopped = !frames.template operator()<ENV_SUSTAIN_UP>();
                break;
            case ENV_SUSTAIN_DOWN:
                stopped = !frames.template operator()<ENV_SUSTAIN_DOWN>();
                break;
            default:
                stopped = !frames.template operator()<ENV_SUSTAIN_HELD>();
                break;
            }
            break;
        default:
            stopped = !frames.template operator()<SPU_ENV_RELEASE>();
            break;
        }
    }

    // The history goes back oldest first (hist_pos 0): the ring is read
    // relative to hist_pos, so the samples heard are the same.
    voice->step = step;
    voice->index = static_cast<uint8_t>(index);
    voice->hist_pos = 0;
    if (sample_ended) {
        // EndOfSample: a silent sample enters the history.
        std::copy(win + index + 1, win + index + 4, voice->hist);
        voice->hist[3] = 0;
        counter = 0;
    } else {
        std::copy(win + index, win + index + 4, voice->hist);
    }
    voice->counter = counter;
    StoreEnvelope(voice, env);
    if (stopped) {
        StopVoice(v, voice);
        return i + 1;
    }
    *VoiceReg(v, VREG_ENVX) = static_cast<uint16_t>(env.level);
    return i;
}

typedef int (*SteadyRunFn)(int v, SpuVoice *voice, int i, int end, const int16_t *prev_out,
                           const int16_t *noise_in, int16_t *out);
// SteadyRun by [pitch modulated][noise].
constexpr SteadyRunFn kSteadyRuns[2][2] = {
    {SteadyRun<false, false>, SteadyRun<false, true>},
    {SteadyRun<true, false>, SteadyRun<true, true>},
};

// Starts a steady stretch: the registers VoiceStep reads every sample are
// read once, and SteadyRun takes over.
int StartSteadyRun(int v, SpuVoice *voice, int i, int end, const int16_t *prev_out,
                   const int16_t *noise_in, int16_t *out)
{
    voice->adsr1 = *VoiceReg(v, VREG_ADSR1);
    voice->adsr2 = *VoiceReg(v, VREG_ADSR2);
    voice->noise = NoiseBit(v);
    return kSteadyRuns[PitchModulated(v)][voice->noise](v, voice, i, end, prev_out, noise_in, out);
}

// One voice through `frames` frames into out[]; false when it gave only silence.
bool RunVoice(int v, int frames, const int16_t *prev_out, const int16_t *noise, int16_t *out)
{
    SpuVoice *voice = &g_Spu.voices[v];
    if (Idle(voice)) return false;
    int i = 0;
    while (i < frames) {
        if (Steady(voice)) {
            i = StartSteadyRun(v, voice, i, frames, prev_out, noise, out);
        } else if (Idle(voice)) {
            std::fill(out + i, out + frames, 0);
            break;
        } else {
            out[i] = static_cast<int16_t>(VoiceStep(v, voice, prev_out[i], noise[i]));
            i++;
        }
    }
    return true;
}

// Adds one voice's output at volumes (vl, vr) to sums (l, r), over the
// whole run buffer (a fixed count, so the compiler can vectorise it).
void AddVoice(int32_t *l, int32_t *r, const int16_t *o, int16_t vl, int16_t vr)
{
    for (int i = 0; i < SPU_MIX_RUN; i++) {
        l[i] += (vl * o[i]) >> 15;
        r[i] += (vr * o[i]) >> 15;
    }
}

} // namespace

void Spu_RunVoices(SpuVoiceRun *run)
{
    const int n = run->frames;
    for (int32_t *sum : {run->dry_l, run->dry_r, run->wet_l, run->wet_r})
        std::fill(sum, sum + SPU_MIX_RUN, 0);
    // Frames past n stay silent, so the sums can run over the whole buffer.
    int16_t outs[2][SPU_MIX_RUN] = {};
    const int16_t *prev = outs[1]; // voice 0 has no previous voice
    for (int v = 0; v < SPU_VOICE_COUNT; v++) {
        SpuVoice *voice = &g_Spu.voices[v];
        const int16_t vl = voice->vol_l;
        const int16_t vr = voice->vol_r;
        voice->vol_l = Spu_LatchVolume(*VoiceReg(v, VREG_VOL_L));
        voice->vol_r = Spu_LatchVolume(*VoiceReg(v, VREG_VOL_R));
        int16_t *o = outs[v & 1];
        if (RunVoice(v, n, prev, run->noise, o)) {
            // Frames 1.. sound at the volumes of the registers; frame 0 at
            // those latched in the frame before the run.
            const int32_t l0 = ((vl * o[0]) >> 15) - ((voice->vol_l * o[0]) >> 15);
            const int32_t r0 = ((vr * o[0]) >> 15) - ((voice->vol_r * o[0]) >> 15);
            AddVoice(run->dry_l, run->dry_r, o, voice->vol_l, voice->vol_r);
            run->dry_l[0] += l0;
            run->dry_r[0] += r0;
            if (run->reverb_on & (1u << v)) {
                AddVoice(run->wet_l, run->wet_r, o, voice->vol_l, voice->vol_r);
                run->wet_l[0] += l0;
                run->wet_r[0] += r0;
            }
        } else {
            std::fill(o, o + n, 0);
        }
        if (v == 1) std::copy(o, o + n, run->voice1);
        if (v == 3) std::copy(o, o + n, run->voice3);
        prev = o;
    }
}

bool Spu_VoicesMayRead(uint32_t lo, uint32_t hi, int frames)
{
    // At most four samples a frame (the step stays below four whole samples),
    // so a voice reads at most this far past the block it starts from.
    const uint32_t reach = 16 * ((4 * static_cast<uint32_t>(frames) + 4) / 28 + 2);
    for (int v = 0; v < SPU_VOICE_COUNT; v++) {
        const SpuVoice *voice = &g_Spu.voices[v];
        uint32_t from[4];
        int count = 0;
        if (voice->on) {
            from[count++] = voice->addr;
            from[count++] = voice->loop_addr;
        }
        if (voice->key_on) {
            from[count++] = static_cast<uint32_t>(*VoiceReg(v, VREG_START)) * 8;
            from[count++] = static_cast<uint32_t>(*VoiceReg(v, VREG_REPEAT)) * 8;
        }
        for (int k = 0; k < count; k++) {
            if (from[k] + reach > SPU_RAM_SIZE) return true; // wraps into the capture areas
            if (from[k] < hi && from[k] + reach > lo) return true;
        }
    }
    return false;
}
