// The mixer: CD input ring, noise, the 24 voices, the chip's reverb
// (22050 Hz per channel, left and right alternating, half-band filtered in
// and out), main volume and the capture areas of sound RAM. Frames are mixed
// in runs: the voices go through a whole run first, then the reverb and the
// output frame by frame.
#include "lumo/libcd.h"
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"
#include "lumo/lumo_platform_ops.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

// The filter is half-band: symmetric, with every odd tap but the centre
// zero. Only the even taps of one half (each with its mirror) and the centre
// are summed; the sum never leaves 32 bits, so its order does not matter.
constexpr int kFirCentre = kFirTaps / 2;
constexpr bool HalfBand()
{
    for (int k = 0; k < kFirTaps; k++) {
        if (kReverbFir[k] != kReverbFir[kFirTaps - 1 - k]) return false;
        if ((k & 1) && k != kFirCentre && kReverbFir[k] != 0) return false;
    }
    return true;
}
static_assert(HalfBand(), "the reverb filter sum skips its zero taps");

// Taps 2j and their mirrors, j in J..., over the samples ending at `at`.
template <int... J> int32_t FirPairs(const int16_t *at, std::integer_sequence<int, J...>)
{
    return ((kReverbFir[2 * J] * (at[-2 * J] + at[2 * J - (kFirTaps - 1)])) + ...);
}

// The filter over the 39 samples up to ring position d.
int32_t Fir(const int16_t *ring, uint32_t d)
{
    const int16_t *at = ring + d + 64;
    return kReverbFir[kFirCentre] * at[-kFirCentre] +
           FirPairs(at, std::make_integer_sequence<int, (kFirCentre + 1) / 2>());
}

void RingStore(int16_t *ring, uint32_t d, int16_t value)
{
    ring[d] = ring[d + 64] = value;
}

// The reverb registers, read once per run (they cannot change during one).
struct ReverbRegs {
    bool write; // the work area is written
    uint32_t base;
    int32_t vWALL, vIIR, vAPF1, vAPF2, vCOMB[4];
    uint32_t dAPF1, dAPF2;
    struct Channel {
        uint32_t dSAME, dDIFF_other, mSAME, mDIFF, mCOMB[4], mAPF1, mAPF2;
        int32_t vIN;
    } channel[2];
};

ReverbRegs ReadReverbRegs(void)
{
    ReverbRegs g;
    g.write = Spu_Reg(SPU_CONTROL) & SPU_CTRL_REVERB_WRITE;
    g.base = static_cast<uint32_t>(Spu_Reg(SPU_REV_BASE)) * 8;
    g.vWALL = Spu_RegS(R_vWALL);
    g.vIIR = Spu_RegS(R_vIIR);
    g.vAPF1 = Spu_RegS(R_vAPF1);
    g.vAPF2 = Spu_RegS(R_vAPF2);
    g.vCOMB[0] = Spu_RegS(R_vCOMB1);
    g.vCOMB[1] = Spu_RegS(R_vCOMB2);
    g.vCOMB[2] = Spu_RegS(R_vCOMB3);
    g.vCOMB[3] = Spu_RegS(R_vCOMB4);
    g.dAPF1 = Spu_Reg(R_dAPF1);
    g.dAPF2 = Spu_Reg(R_dAPF2);
    for (int c = 0; c < 2; c++) {
        const ReverbChannelRegs &r = kReverbRegs[c];
        ReverbRegs::Channel &ch = g.channel[c];
        ch.dSAME = Spu_Reg(r.dSAME);
        ch.dDIFF_other = Spu_Reg(r.dDIFF_other);
        ch.mSAME = Spu_Reg(r.mSAME);
        ch.mDIFF = Spu_Reg(r.mDIFF);
        ch.mCOMB[0] = Spu_Reg(r.mCOMB1);
        ch.mCOMB[1] = Spu_Reg(r.mCOMB2);
        ch.mCOMB[2] = Spu_Reg(r.mCOMB3);
        ch.mCOMB[3] = Spu_Reg(r.mCOMB4);
        ch.mAPF1 = Spu_Reg(r.mAPF1);
        ch.mAPF2 = Spu_Reg(r.mAPF2);
        ch.vIN = Spu_RegS(r.vIN);
    }
    return g;
}

// Byte address of a work-area word: `units` (8-byte units, reduced modulo
// 0x10000 here) from the buffer address `at`, minus `back` bytes, kept
// inside the work area [base, end of RAM).
uint32_t WorkAddress(uint32_t at, uint32_t base, uint32_t units, uint32_t back)
{
    const uint32_t a = at + (units & 0xFFFF) * 8 - back;
    const uint32_t wrapped = a & (SPU_RAM_SIZE - 1);
    return wrapped >= base ? wrapped : ((a + base) & (SPU_RAM_SIZE - 1));
}

int32_t WorkRead(const ReverbRegs &g, uint32_t units, uint32_t back = 0)
{
    return Spu_RamRead16(WorkAddress(g_Spu.reverb_addr, g.base, units, back));
}
void WorkWrite(const ReverbRegs &g, uint32_t units, int16_t v)
{
    Spu_RamWrite16(WorkAddress(g_Spu.reverb_addr, g.base, units, 0), v);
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
void ReverbChannel(const ReverbRegs &g, int c, uint32_t d)
{
    const ReverbRegs::Channel &r = g.channel[c];
    const int32_t in = Spu_Clamp16(Fir(g_Spu.rev_in[c], d) >> 15);
    const int32_t lin = (r.vIN * in) >> 14;

    const int32_t same = Spu_Clamp16((((WorkRead(g, r.dSAME) * g.vWALL) >> 14) + lin) >> 1);
    const int32_t diff = Spu_Clamp16((((WorkRead(g, r.dDIFF_other) * g.vWALL) >> 14) + lin) >> 1);
    const int32_t same_out = Iir(same, WorkRead(g, r.mSAME, 2), g.vIIR);
    const int32_t diff_out = Iir(diff, WorkRead(g, r.mDIFF, 2), g.vIIR);
    if (g.write) {
        WorkWrite(g, r.mSAME, static_cast<int16_t>(same_out));
        WorkWrite(g, r.mDIFF, static_cast<int16_t>(diff_out));
    }

    int32_t comb = 0;
    for (int k = 0; k < 4; k++)
        comb += (WorkRead(g, r.mCOMB[k]) * g.vCOMB[k]) >> 14;

    const int32_t a1 = WorkRead(g, r.mAPF1 - g.dAPF1);
    const int32_t x = Spu_Clamp16((comb + ((a1 * ApfGain(g.vAPF1)) >> 14)) >> 1);
    if (g.write) WorkWrite(g, r.mAPF1, static_cast<int16_t>(x));
    const int32_t a2 = WorkRead(g, r.mAPF2 - g.dAPF2);
    const int32_t y =
        Spu_Clamp16(a1 + ((((g.vAPF1 * x) >> 14) + ((a2 * ApfGain(g.vAPF2)) >> 14)) >> 1));
    if (g.write) WorkWrite(g, r.mAPF2, static_cast<int16_t>(y));
    RingStore(g_Spu.rev_out[c], d, Spu_Clamp16(a2 + ((y * g.vAPF2) >> 15)));
}

// The buffer address after ring position d.
uint32_t NextReverbAddress(uint32_t at, uint32_t base, uint32_t d)
{
    return (d & 1) ? at : std::max((at + 2) & (SPU_RAM_SIZE - 1), base);
}

// The bytes [*lo, *hi) the reverb writes in the next `frames` frames (an
// empty range when it does not write).
void ReverbWrites(const ReverbRegs &g, int frames, uint32_t *lo, uint32_t *hi)
{
    *lo = SPU_RAM_SIZE;
    *hi = 0;
    if (!g.write) return;
    uint32_t at = g_Spu.reverb_addr;
    for (int i = 0; i < frames; i++) {
        const uint32_t d = (g_Spu.reverb_pos + i) & 63;
        const ReverbRegs::Channel &r = g.channel[(d & 1) ? LEFT : RIGHT];
        for (uint32_t units : {r.mSAME, r.mDIFF, r.mAPF1, r.mAPF2}) {
            const uint32_t a = WorkAddress(at, g.base, units, 0) & (SPU_RAM_SIZE - 2);
            *lo = std::min(*lo, a);
            *hi = std::max(*hi, a + 2);
        }
        at = NextReverbAddress(at, g.base, d);
    }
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

// How many of the next `frames` frames (at most SPU_MIX_RUN) one run may
// take: one frame at a time while a voice may read sound RAM that the
// capture or the reverb writes, so every read sees the frames before it.
int RunLength(const ReverbRegs &g, int frames)
{
    const int n = std::min(frames, static_cast<int>(SPU_MIX_RUN));
    if (n == 1 || Spu_VoicesMayRead(0, 0x1000, n)) return 1;
    uint32_t lo, hi;
    ReverbWrites(g, n, &lo, &hi);
    return lo < hi && Spu_VoicesMayRead(lo, hi, n) ? 1 : n;
}

// Mixes a run of `n` frames (1..SPU_MIX_RUN) into out.
void MixRun(const ReverbRegs &g, int16_t *out, int n)
{
    const uint16_t control = Spu_Reg(SPU_CONTROL);
    SpuVoiceRun run;
    run.frames = n;
    run.reverb_on =
        Spu_Reg(SPU_REVERB_ON_LO) | (static_cast<uint32_t>(Spu_Reg(SPU_REVERB_ON_LO + 2)) << 16);
    int32_t cd_l[SPU_MIX_RUN], cd_r[SPU_MIX_RUN];
    for (int i = 0; i < n; i++) {
        PullCdFrame(&cd_l[i], &cd_r[i]);
        StepNoise(control);
        run.noise[i] = static_cast<int16_t>(g_Spu.noise_level);
    }
    Spu_RunVoices(&run);

    // Frame 0 sounds at the main volume latched in the frame before the run.
    const int32_t first_main_l = g_Spu.main_l;
    const int32_t first_main_r = g_Spu.main_r;
    g_Spu.main_l = Spu_LatchVolume(Spu_Reg(SPU_MAIN_VOL_L));
    g_Spu.main_r = Spu_LatchVolume(Spu_Reg(SPU_MAIN_VOL_R));
    const bool muted = !(control & SPU_CTRL_UNMUTE);
    const int32_t rev_vol_l = Spu_RegS(SPU_REV_VOL_L);
    const int32_t rev_vol_r = Spu_RegS(SPU_REV_VOL_R);
    const int32_t cd_vol_l = Spu_RegS(SPU_CD_VOL_L);
    const int32_t cd_vol_r = Spu_RegS(SPU_CD_VOL_R);
    for (int i = 0; i < n; i++) {
        int32_t dry_l = run.dry_l[i], dry_r = run.dry_r[i];
        int32_t wet_l = run.wet_l[i], wet_r = run.wet_r[i];
        if (muted) dry_l = dry_r = wet_l = wet_r = 0;

        const uint32_t d = g_Spu.reverb_pos;
        RingStore(g_Spu.rev_in[LEFT], d, Spu_Clamp16(wet_l));
        RingStore(g_Spu.rev_in[RIGHT], d, Spu_Clamp16(wet_r));
        RingStore(g_Spu.rev_out[LEFT], d, 0);
        RingStore(g_Spu.rev_out[RIGHT], d, 0);
        ReverbChannel(g, (d & 1) ? LEFT : RIGHT, d);
        g_Spu.reverb_addr = NextReverbAddress(g_Spu.reverb_addr, g.base, d);
        const int32_t rl = Spu_Clamp16(Fir(g_Spu.rev_out[LEFT], d) >> 14);
        const int32_t rr = Spu_Clamp16(Fir(g_Spu.rev_out[RIGHT], d) >> 14);
        g_Spu.reverb_pos = (d + 1) & 63;

        int32_t left = dry_l + ((rl * rev_vol_l) >> 15);
        int32_t right = dry_r + ((rr * rev_vol_r) >> 15);
        if (control & SPU_CTRL_CD_AUDIO) {
            left += (cd_l[i] * cd_vol_l) >> 15;
            right += (cd_r[i] * cd_vol_r) >> 15;
        }
        const int32_t main_l = i == 0 ? first_main_l : g_Spu.main_l;
        const int32_t main_r = i == 0 ? first_main_r : g_Spu.main_r;
        out[2 * i] = static_cast<int16_t>((main_l * Spu_Clamp16(left)) >> 15);
        out[2 * i + 1] = static_cast<int16_t>((main_r * Spu_Clamp16(right)) >> 15);
        Capture(cd_l[i], cd_r[i], run.voice1[i], run.voice3[i]);
    }
}

} // namespace

void Lumo_SpuPullSamples(int16_t *out, int frames)
{
    if (frames <= 0) return;
    Lumo_Platform()->AudioLock();
    if (!g_Spu.initialised) {
        std::memset(out, 0, static_cast<size_t>(frames) * 4);
    } else {
        const ReverbRegs g = ReadReverbRegs();
        for (int i = 0; i < frames;) {
            const int n = RunLength(g, frames - i);
            MixRun(g, out + 2 * i, n);
            i += n;
        }
    }
    Lumo_Platform()->AudioUnlock();
}
