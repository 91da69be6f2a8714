// SPU register side and the per-sample voice step: ADPCM decoding, Gaussian
// interpolation, pitch modulation and the ADSR envelope.
#include "lumo/lumo_spu.h"

#include "lumo/lumo_log.h"
#include "lumo/lumo_spu_internal.h"
#include "lumo/lumo_platform_ops.h"

#include <algorithm>
#include <cstring>

uint16_t spu_RXX[SPU_REG_COUNT];
SpuState g_Spu;

// ADPCM prediction filters, in 1/64.
static const int32_t s_adpcmPos[5] = {0, 60, 115, 98, 122};
static const int32_t s_adpcmNeg[5] = {0, 0, -52, -55, -60};

void Lumo_SpuInit(void)
{
    Lumo_Platform()->AudioLock();
    if (!g_Spu.initialised) {
        Spu_BuildGaussTable();
        std::memset(&g_Spu, 0, sizeof g_Spu);
        g_Spu.initialised = 1;
        LUMO_LOGI("SPU emulation initialized");
    }
    Lumo_Platform()->AudioUnlock();
}

static void SetPendingBits(uint32_t offset, uint16_t value, bool key_on)
{
    const int first = (offset & 2) ? 16 : 0;
    const int count = first ? 8 : 16;
    for (int i = 0; i < count; i++) {
        if (!(value & (1u << i))) continue;
        SpuVoice *voice = &g_Spu.voices[first + i];
        if (key_on)
            voice->key_on = 1;
        else
            voice->key_off = SPU_KEYOFF_PENDING;
    }
}

void Lumo_SpuWrite(uint32_t offset, uint16_t value)
{
    if ((offset & 1) || offset >= 0x200) {
        LUMO_LOGW("Lumo_SpuWrite: bad offset 0x%X", offset);
        return;
    }
    if (offset == SPU_STATUS) return;
    Lumo_Platform()->AudioLock();
    spu_RXX[offset >> 1] = value;
    switch (offset) {
    case SPU_KEY_ON_LO:
    case SPU_KEY_ON_HI:
        SetPendingBits(offset, value, true);
        break;
    case SPU_KEY_OFF_LO:
    case SPU_KEY_OFF_HI:
        SetPendingBits(offset, value, false);
        break;
    case SPU_REV_BASE:
        g_Spu.reverb_addr = static_cast<uint32_t>(value) * 8;
        break;
    case SPU_TRANSFER_ADDR:
        g_Spu.transfer_addr = static_cast<uint32_t>(value) * 8;
        break;
    case SPU_TRANSFER_DATA:
        Spu_RamWrite16(g_Spu.transfer_addr, static_cast<int16_t>(value));
        g_Spu.transfer_addr = (g_Spu.transfer_addr + 2) & (SPU_RAM_SIZE - 1);
        break;
    default:
        break;
    }
    Lumo_Platform()->AudioUnlock();
}

uint16_t Lumo_SpuRead(uint32_t offset)
{
    if ((offset & 1) || offset >= 0x200) {
        LUMO_LOGW("Lumo_SpuRead: bad offset 0x%X", offset);
        return 0;
    }
    Lumo_Platform()->AudioLock();
    uint16_t value;
    if (offset == SPU_STATUS)
        value =
            static_cast<uint16_t>((Spu_Reg(SPU_CONTROL) & 0x3F) | (Spu_Reg(SPU_STATUS) & 0x800));
    else if (offset == SPU_TRANSFER_ADDR)
        value = static_cast<uint16_t>(g_Spu.transfer_addr / 8);
    else
        value = spu_RXX[offset >> 1];
    Lumo_Platform()->AudioUnlock();
    return value;
}

void Lumo_SpuMemWrite(uint32_t address, const void *source, uint32_t length)
{
    Lumo_Platform()->AudioLock();
    const uint8_t *src = static_cast<const uint8_t *>(source);
    uint32_t at = address & (SPU_RAM_SIZE - 1);
    while (length > 0) {
        const uint32_t n = std::min(length, SPU_RAM_SIZE - at);
        std::memcpy(&g_Spu.ram[at], src, n);
        src += n;
        length -= n;
        at = 0;
    }
    Lumo_Platform()->AudioUnlock();
}

void Lumo_SpuFlushCdSamples(void)
{
    Lumo_Platform()->AudioLock();
    g_Spu.cd_read = 0;
    g_Spu.cd_fill = 0;
    Lumo_Platform()->AudioUnlock();
}

// --- Voices ---

static uint16_t *VoiceReg(int v, int reg)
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

static void PushHistory(SpuVoice *voice, int16_t sample)
{
    voice->hist[voice->hist_pos] = sample;
    voice->hist_pos = (voice->hist_pos + 1) & 3;
}

static void KeyOn(int v, SpuVoice *voice)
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

static void StopVoice(int v, SpuVoice *voice)
{
    voice->on = 0;
    voice->env_level = 0;
    voice->phase = SPU_ENV_OFF;
    *VoiceReg(v, VREG_ENVX) = 0;
}

static void DecodeBlock(SpuVoice *voice)
{
    const uint8_t *ram = g_Spu.ram;
    const uint32_t base = voice->addr;
    const uint8_t header = ram[base & (SPU_RAM_SIZE - 1)];
    const int shift = header & 15;
    const int k = shift > 12 ? 9 : 12 - shift;
    const int filter = std::min((header >> 4) & 7, 4);
    const int32_t f0 = s_adpcmPos[filter];
    const int32_t f1 = s_adpcmNeg[filter];
    voice->flags = ram[(base + 1) & (SPU_RAM_SIZE - 1)];
    int32_t old = voice->old;
    int32_t older = voice->older;
    for (int i = 0; i < 28; i++) {
        const uint8_t byte = ram[(base + 2 + i / 2) & (SPU_RAM_SIZE - 1)];
        const int nibble = (i & 1) ? (byte >> 4) : (byte & 15);
        const int32_t n = nibble >= 8 ? nibble - 16 : nibble;
        const int16_t sample = Spu_Clamp16(((f1 * older) >> 6) + ((f0 * old) >> 6) + n * (1 << k));
        voice->block[i] = sample;
        older = old;
        old = sample;
    }
    voice->old = static_cast<int16_t>(old);
    voice->older = static_cast<int16_t>(older);
    if (voice->flags & 4) voice->loop_addr = base;
    voice->addr = (base + 16) & (SPU_RAM_SIZE - 1);
    voice->index = 0;
    voice->decode_pending = 0;
}

// Counter increment for an envelope rate; the level moves only when the
// counter reaches 0x8000.
static bool EnvelopeTick(SpuVoice *voice, int rate)
{
    const int shift = rate >> 2;
    voice->env_counter += rate < 48 ? 0x8000u : (0x8000u >> std::min(shift - 11, 15));
    if (voice->env_counter < 0x8000) return false;
    voice->env_counter = 0;
    return true;
}

static int32_t IncreaseStep(int rate)
{
    const int shift = rate >> 2;
    return (7 - (rate & 3)) << std::max(0, 11 - shift);
}

static int32_t ExpDecayStep(int shift)
{
    return shift < 12 ? -8 * (1 << (11 - shift)) : -8;
}

// One envelope sample; returns false when the release ended the voice.
static bool StepEnvelope(SpuVoice *voice)
{
    int32_t level = voice->env_level;
    switch (voice->phase) {
    case SPU_ENV_ATTACK: {
        int rate = (voice->adsr1 >> 8) & 0x7F;
        if (rate == 0x7F) break;
        if ((voice->adsr1 & 0x8000) && level > 0x5FFF) rate += 8;
        if (EnvelopeTick(voice, rate)) level += IncreaseStep(rate);
        if (level >= 0x7FFF) {
            level = 0x7FFF;
            voice->phase = SPU_ENV_DECAY;
        }
        break;
    }
    case SPU_ENV_DECAY: {
        const int shift = (voice->adsr1 >> 4) & 15;
        if (EnvelopeTick(voice, shift * 4))
            level = std::max(0, level + ((ExpDecayStep(shift) * level) >> 15));
        if (((level >> 11) & 15) <= (voice->adsr1 & 15)) voice->phase = SPU_ENV_SUSTAIN;
        break;
    }
    case SPU_ENV_SUSTAIN: {
        int rate = (voice->adsr2 >> 6) & 0x7F;
        if (rate == 0x7F) break;
        const bool exponential = voice->adsr2 & 0x8000;
        if (!(voice->adsr2 & 0x4000)) {
            if (exponential && level > 0x5FFF) rate += 8;
            if (EnvelopeTick(voice, rate)) level = std::min(0x7FFF, level + IncreaseStep(rate));
        } else if (EnvelopeTick(voice, rate)) {
            const int32_t d = ((rate & 3) - 8) * (1 << std::max(0, 11 - (rate >> 2)));
            level = std::max(0, level + (exponential ? (d * level) >> 15 : d));
        }
        break;
    }
    case SPU_ENV_RELEASE: {
        const int shift = voice->adsr2 & 31;
        if (shift == 31) break;
        if (EnvelopeTick(voice, shift * 4)) {
            int32_t d = ExpDecayStep(shift);
            if (voice->adsr2 & 0x20) d = (d * level) >> 15;
            if (level + d <= 0) {
                voice->env_level = 0;
                return false;
            }
            level += d;
        }
        break;
    }
    default:
        break;
    }
    voice->env_level = level;
    if (voice->key_off == SPU_KEYOFF_PENDING) {
        voice->key_off = SPU_KEYOFF_TAKEN;
        if (voice->phase <= SPU_ENV_SUSTAIN) {
            voice->phase = SPU_ENV_RELEASE;
            voice->env_counter = 0;
        }
    }
    return true;
}

static bool EndsWithoutRepeat(const SpuVoice *voice)
{
    return (voice->flags & 1) && !(voice->flags & 2) && !voice->noise;
}

// The voice ran off a final block: silence it for good.
static int32_t EndOfSample(int v, SpuVoice *voice)
{
    PushHistory(voice, 0);
    voice->counter = 0;
    StopVoice(v, voice);
    return 0;
}

int32_t Spu_VoiceStep(int v, int32_t prev_out, int16_t *vol_l, int16_t *vol_r)
{
    SpuVoice *voice = &g_Spu.voices[v];
    *vol_l = voice->vol_l;
    *vol_r = voice->vol_r;
    voice->vol_l = Spu_LatchVolume(*VoiceReg(v, VREG_VOL_L));
    voice->vol_r = Spu_LatchVolume(*VoiceReg(v, VREG_VOL_R));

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
    uint32_t pitch = *VoiceReg(v, VREG_PITCH);
    if (v > 0 && (Spu_Reg(SPU_PMON_LO + (v >> 4) * 2) & (1u << (v & 15)))) {
        const int32_t factor = prev_out + 0x8000;
        pitch = static_cast<uint32_t>((factor * static_cast<int16_t>(pitch)) >> 15) & 0xFFFF;
    }
    voice->step = std::min<uint32_t>(pitch, 0x3FFF) * 16;
    voice->noise = (Spu_Reg(SPU_NOISE_LO + (v >> 4) * 2) >> (v & 15)) & 1;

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
        sample = static_cast<int16_t>(g_Spu.noise_level);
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
        if (!StepEnvelope(voice)) {
            StopVoice(v, voice);
        } else {
            out = (voice->env_level * sample) >> 15;
            *VoiceReg(v, VREG_ENVX) = static_cast<uint16_t>(voice->env_level);
        }
    } else {
        *VoiceReg(v, VREG_ENVX) = 0;
    }
    if (voice->key_on) KeyOn(v, voice);
    return out;
}
