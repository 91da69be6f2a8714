// The per-frame mixer: CD input ring, noise, the 24 voices, the chip's
// reverb (22050 Hz per channel, left and right alternating, half-band
// filtered in and out), main volume and the capture areas of sound RAM.
#include "lumo/libcd.h"
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"
#include "lumo/lumo_platform_ops.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr int kFirTaps = 39;
constexpr int16_t kReverbFir[kFirTaps] = {
    -1,   0,    2,   0,     -10,  0,     35,    0,     -103, 0,     266, 0,    -616,
    0,    1332, 0,   -2960, 0,    10246, 16384, 10246, 0,    -2960, 0,   1332, 0,
    -616, 0,    266, 0,     -103, 0,     35,    0,     -10,  0,     2,   0,    -1,
};

enum { LEFT = 0, RIGHT = 1 };

// Reverb register offsets per channel (left, right).
struct ReverbChannelRegs {
    uint32_t dSAME, dDIFF_other, mSAME, mDIFF, mCOMB1, mCOMB2, mCOMB3, mCOMB4, mAPF1, mAPF2, vIN;
};
constexpr ReverbChannelRegs kReverbRegs[2] = {
    {0x1E0, 0x1F2, 0x1D4, 0x1E4, 0x1D8, 0x1DC, 0x1E8, 0x1EC, 0x1F4, 0x1F8, 0x1FC},
    {0x1E2, 0x1F0, 0x1D6, 0x1E6, 0x1DA, 0x1DE, 0x1EA, 0x1EE, 0x1F6, 0x1FA, 0x1FE},
};
enum : uint32_t {
    R_dAPF1 = 0x1C0,
    R_dAPF2 = 0x1C2,
    R_vIIR = 0x1C4,
    R_vCOMB1 = 0x1C6,
    R_vCOMB2 = 0x1C8,
    R_vCOMB3 = 0x1CA,
    R_vCOMB4 = 0x1CC,
    R_vWALL = 0x1CE,
    R_vAPF1 = 0x1D0,
    R_vAPF2 = 0x1D2,
};

int32_t Fir(const int16_t *ring, uint32_t d)
{
    int32_t sum = 0;
    for (int k = 0; k < kFirTaps; k++)
        sum += kReverbFir[k] * ring[(d - k) & 63];
    return sum;
}

// Byte address of a work-area word: `units` (8-byte units, already reduced
// modulo 0x10000) from the buffer address, minus `back` bytes, kept inside
// the work area [mBASE x 8, end of RAM).
uint32_t WorkAddress(uint32_t units, uint32_t back)
{
    const uint32_t base = static_cast<uint32_t>(Spu_Reg(SPU_REV_BASE)) * 8;
    const uint32_t a = g_Spu.reverb_addr + units * 8 - back;
    const uint32_t wrapped = a & (SPU_RAM_SIZE - 1);
    return wrapped >= base ? wrapped : ((a + base) & (SPU_RAM_SIZE - 1));
}

int32_t WorkRead(uint32_t units, uint32_t back = 0)
{
    return Spu_RamRead16(WorkAddress(units & 0xFFFF, back));
}
void WorkWrite(uint32_t units, int16_t v)
{
    Spu_RamWrite16(WorkAddress(units & 0xFFFF, 0), v);
}

int32_t Iir(int32_t value, int32_t p, int32_t vIIR)
{
    int32_t h;
    if (vIIR == -0x8000)
        h = p == -0x8000 ? 0 : p * -4;
    else
        h = ((0x8000 - vIIR) * p) >> 14;
    return Spu_Clamp16((h + ((vIIR * value) >> 14)) >> 1);
}

int32_t ApfGain(int32_t v)
{
    return v == -0x8000 ? 0x7FFF : -v;
}

// One channel of the reverb at ring position d.
void ReverbChannel(int c, uint32_t d)
{
    const ReverbChannelRegs &r = kReverbRegs[c];
    const bool write = Spu_Reg(SPU_CONTROL) & SPU_CTRL_REVERB_WRITE;
    const int32_t vWALL = Spu_RegS(R_vWALL);
    const int32_t vIIR = Spu_RegS(R_vIIR);
    const int32_t vAPF1 = Spu_RegS(R_vAPF1);
    const int32_t vAPF2 = Spu_RegS(R_vAPF2);

    const int32_t in = Spu_Clamp16(Fir(g_Spu.rev_in[c], d) >> 15);
    const int32_t lin = (Spu_RegS(r.vIN) * in) >> 14;

    const int32_t same = Spu_Clamp16((((WorkRead(Spu_Reg(r.dSAME)) * vWALL) >> 14) + lin) >> 1);
    const int32_t diff =
        Spu_Clamp16((((WorkRead(Spu_Reg(r.dDIFF_other)) * vWALL) >> 14) + lin) >> 1);
    const int32_t same_out = Iir(same, WorkRead(Spu_Reg(r.mSAME), 2), vIIR);
    const int32_t diff_out = Iir(diff, WorkRead(Spu_Reg(r.mDIFF), 2), vIIR);
    if (write) {
        WorkWrite(Spu_Reg(r.mSAME), static_cast<int16_t>(same_out));
        WorkWrite(Spu_Reg(r.mDIFF), static_cast<int16_t>(diff_out));
    }

    const int32_t comb = ((WorkRead(Spu_Reg(r.mCOMB1)) * Spu_RegS(R_vCOMB1)) >> 14) +
                         ((WorkRead(Spu_Reg(r.mCOMB2)) * Spu_RegS(R_vCOMB2)) >> 14) +
                         ((WorkRead(Spu_Reg(r.mCOMB3)) * Spu_RegS(R_vCOMB3)) >> 14) +
                         ((WorkRead(Spu_Reg(r.mCOMB4)) * Spu_RegS(R_vCOMB4)) >> 14);

    const uint32_t mAPF1 = Spu_Reg(r.mAPF1);
    const uint32_t mAPF2 = Spu_Reg(r.mAPF2);
    const int32_t a1 = WorkRead(mAPF1 - Spu_Reg(R_dAPF1));
    const int32_t x = Spu_Clamp16((comb + ((a1 * ApfGain(vAPF1)) >> 14)) >> 1);
    if (write) WorkWrite(mAPF1, static_cast<int16_t>(x));
    const int32_t a2 = WorkRead(mAPF2 - Spu_Reg(R_dAPF2));
    const int32_t y =
        Spu_Clamp16(a1 + ((((vAPF1 * x) >> 14) + ((a2 * ApfGain(vAPF2)) >> 14)) >> 1));
    if (write) WorkWrite(mAPF2, static_cast<int16_t>(y));
    g_Spu.rev_out[c][d] = Spu_Clamp16(a2 + ((y * vAPF2) >> 15));
}

void PullCdFrame(int32_t *cd_l, int32_t *cd_r)
{
    if (g_Spu.cd_fill < 1024) {
        const uint32_t write = (g_Spu.cd_read + g_Spu.cd_fill) & 4095;
        const int want = static_cast<int>(std::min(4096 - write, 4096 - g_Spu.cd_fill));
        const int got = Lumo_CdPullSamples(g_Spu.cd_ring[write], want);
        if (got > 0) g_Spu.cd_fill += static_cast<uint32_t>(std::min(got, want));
    }
    if (g_Spu.cd_fill == 0) {
        *cd_l = *cd_r = 0;
        return;
    }
    *cd_l = g_Spu.cd_ring[g_Spu.cd_read][0];
    *cd_r = g_Spu.cd_ring[g_Spu.cd_read][1];
    g_Spu.cd_read = (g_Spu.cd_read + 1) & 4095;
    g_Spu.cd_fill--;
}

void StepNoise(uint16_t control)
{
    g_Spu.noise_timer -= ((control >> 8) & 3) + 4;
    if (g_Spu.noise_timer >= 0) return;
    const uint16_t l = g_Spu.noise_level;
    const uint16_t bit = ((l >> 15) ^ (l >> 12) ^ (l >> 11) ^ (l >> 10) ^ 1) & 1;
    g_Spu.noise_level = static_cast<uint16_t>((l << 1) | bit);
    const int32_t add = 0x20000 >> ((control >> 10) & 15);
    g_Spu.noise_timer += add;
    if (g_Spu.noise_timer < 0) g_Spu.noise_timer += add;
}

void Capture(int32_t cd_l, int32_t cd_r, int32_t voice1, int32_t voice3)
{
    const uint32_t p = g_Spu.capture_pos;
    Spu_RamWrite16(p, static_cast<int16_t>(cd_l));
    Spu_RamWrite16(p | 0x400, static_cast<int16_t>(cd_r));
    Spu_RamWrite16(p | 0x800, static_cast<int16_t>(voice1));
    Spu_RamWrite16(p | 0xC00, static_cast<int16_t>(voice3));
    const uint32_t next = (p + 2) & 0x3FF;
    if ((next ^ p) & 0x200) spu_RXX[SPU_STATUS >> 1] ^= 0x800;
    g_Spu.capture_pos = next;
}

void MixFrame(int16_t *out)
{
    int32_t cd_l, cd_r;
    PullCdFrame(&cd_l, &cd_r);
    const uint16_t control = Spu_Reg(SPU_CONTROL);
    StepNoise(control);

    const int32_t main_l = g_Spu.main_l;
    const int32_t main_r = g_Spu.main_r;
    g_Spu.main_l = Spu_LatchVolume(Spu_Reg(SPU_MAIN_VOL_L));
    g_Spu.main_r = Spu_LatchVolume(Spu_Reg(SPU_MAIN_VOL_R));

    const uint32_t reverb_on =
        Spu_Reg(SPU_REVERB_ON_LO) | (static_cast<uint32_t>(Spu_Reg(SPU_REVERB_ON_LO + 2)) << 16);
    int32_t dry_l = 0, dry_r = 0, wet_l = 0, wet_r = 0;
    int32_t prev = 0, voice1 = 0, voice3 = 0;
    for (int v = 0; v < SPU_VOICE_COUNT; v++) {
        int16_t vl, vr;
        const int32_t o = Spu_VoiceStep(v, prev, &vl, &vr);
        const int32_t l = (vl * o) >> 15;
        const int32_t r = (vr * o) >> 15;
        dry_l += l;
        dry_r += r;
        if (reverb_on & (1u << v)) {
            wet_l += l;
            wet_r += r;
        }
        if (v == 1) voice1 = o;
        if (v == 3) voice3 = o;
        prev = o;
    }
    if (!(control & SPU_CTRL_UNMUTE)) dry_l = dry_r = wet_l = wet_r = 0;

    const uint32_t d = g_Spu.reverb_pos;
    g_Spu.rev_in[LEFT][d] = Spu_Clamp16(wet_l);
    g_Spu.rev_in[RIGHT][d] = Spu_Clamp16(wet_r);
    g_Spu.rev_out[LEFT][d] = 0;
    g_Spu.rev_out[RIGHT][d] = 0;
    ReverbChannel((d & 1) ? LEFT : RIGHT, d);
    if (!(d & 1)) {
        const uint32_t base = static_cast<uint32_t>(Spu_Reg(SPU_REV_BASE)) * 8;
        g_Spu.reverb_addr = std::max((g_Spu.reverb_addr + 2) & (SPU_RAM_SIZE - 1), base);
    }
    const int32_t rl = Spu_Clamp16(Fir(g_Spu.rev_out[LEFT], d) >> 14);
    const int32_t rr = Spu_Clamp16(Fir(g_Spu.rev_out[RIGHT], d) >> 14);
    g_Spu.reverb_pos = (d + 1) & 63;

    int32_t left = dry_l + ((rl * Spu_RegS(SPU_REV_VOL_L)) >> 15);
    int32_t right = dry_r + ((rr * Spu_RegS(SPU_REV_VOL_R)) >> 15);
    if (control & SPU_CTRL_CD_AUDIO) {
        left += (cd_l * Spu_RegS(SPU_CD_VOL_L)) >> 15;
        right += (cd_r * Spu_RegS(SPU_CD_VOL_R)) >> 15;
    }
    out[0] = static_cast<int16_t>((main_l * Spu_Clamp16(left)) >> 15);
    out[1] = static_cast<int16_t>((main_r * Spu_Clamp16(right)) >> 15);
    Capture(cd_l, cd_r, voice1, voice3);
}

} // namespace

void Lumo_SpuPullSamples(int16_t *out, int frames)
{
    if (frames <= 0) return;
    Lumo_Platform()->AudioLock();
    if (!g_Spu.initialised) {
        std::memset(out, 0, static_cast<size_t>(frames) * 4);
    } else {
        for (int i = 0; i < frames; i++)
            MixFrame(out + 2 * i);
    }
    Lumo_Platform()->AudioUnlock();
}
