#include "sound_fixtures.h"

#include "fake_kernel.h"
#include "lumo/libcd_internal.h"
#include "lumo/libspu.h"
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"
#include "platform/sdl3_audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

std::vector<uint8_t> SpuEncodeBlock(const int16_t *samples, uint8_t flags)
{
    int32_t peak = 0;
    for (int i = 0; i < 28; i++)
        peak = std::max(peak, std::abs(static_cast<int32_t>(samples[i])));
    int shift = 12; // sample = nibble << (12 - shift)
    while (shift > 0 && (peak >> (12 - shift)) > 7)
        shift--;
    std::vector<uint8_t> block(16, 0);
    block[0] = static_cast<uint8_t>(shift);
    block[1] = flags;
    for (int i = 0; i < 28; i++) {
        const double scaled = samples[i] / static_cast<double>(1 << (12 - shift));
        const int n = Clamp(static_cast<int32_t>(std::lround(scaled)), -8, 7);
        block[2 + i / 2] |= static_cast<uint8_t>((n & 15) << ((i & 1) * 4));
    }
    return block;
}

void SpuDecodeBlockRef(const uint8_t *block, int32_t *old, int32_t *older, int16_t *out)
{
    static const int kPos[5] = {0, 60, 115, 98, 122};
    static const int kNeg[5] = {0, 0, -52, -55, -60};
    const int shift = block[0] & 15;
    const int k = shift > 12 ? 9 : 12 - shift;
    const int f = std::min((block[0] >> 4) & 7, 4);
    for (int i = 0; i < 28; i++) {
        int n = (block[2 + i / 2] >> ((i & 1) * 4)) & 15;
        if (n >= 8) n -= 16;
        const double predicted =
            std::floor(kNeg[f] * *older / 64.0) + std::floor(kPos[f] * *old / 64.0);
        const int32_t s = Clamp(static_cast<int32_t>(predicted) + n * (1 << k), -32768, 32767);
        *older = *old;
        *old = s;
        out[i] = static_cast<int16_t>(s);
    }
}

static const int kXaK0[4] = {0, 60, 115, 98};
static const int kXaK1[4] = {0, 0, -52, -55};

// Encodes one 28-sample unit with filter `filter`, tracking the decoder's
// unclamped history exactly.
static void XaEncodeUnit(uint8_t *group, int unit, int filter, const int16_t *src, int stride,
                         int32_t *hist)
{
    // Pick the range from a trial run: the smallest shift whose residuals fit.
    int range = 0;
    for (; range < 12; range++) {
        int32_t h0 = hist[0], h1 = hist[1];
        bool fits = true;
        for (int j = 0; j < 28 && fits; j++) {
            const int32_t pred = static_cast<int32_t>(
                std::trunc((kXaK0[filter] * h0 + kXaK1[filter] * h1 + 32) / 64.0));
            const double n =
                std::round((src[j * stride] - pred) / static_cast<double>(1 << (12 - range)));
            if (n < -8 || n > 7) fits = false;
            const int32_t s =
                static_cast<int32_t>(Clamp(static_cast<int32_t>(n), -8, 7)) * (1 << (12 - range)) +
                pred;
            h1 = h0;
            h0 = s;
        }
        if (fits) break;
    }
    group[4 + unit] = static_cast<uint8_t>((filter << 4) | range);
    for (int j = 0; j < 28; j++) {
        const int32_t pred = static_cast<int32_t>(
            std::trunc((kXaK0[filter] * hist[0] + kXaK1[filter] * hist[1] + 32) / 64.0));
        const int32_t n =
            Clamp(static_cast<int32_t>(std::round((src[j * stride] - pred) /
                                                  static_cast<double>(1 << (12 - range)))),
                  -8, 7);
        group[16 + j * 4 + (unit >> 1)] |= static_cast<uint8_t>((n & 15) << ((unit & 1) * 4));
        hist[1] = hist[0];
        hist[0] = n * (1 << (12 - range)) + pred;
    }
}

std::vector<uint8_t> XaEncodeSector(const XaSectorSpec &sector, const int16_t *samples,
                                    int32_t hist[2][2])
{
    std::vector<uint8_t> raw(2352, 0);
    raw[0] = 0;
    std::memset(&raw[1], 0xFF, 10);
    raw[15] = 2; // mode 2
    for (int copy = 0; copy < 2; copy++) {
        raw[16 + copy * 4] = sector.file;
        raw[17 + copy * 4] = sector.channel;
        raw[18 + copy * 4] = sector.audio ? 0x64 : 0x08;
        raw[19 + copy * 4] = sector.stereo ? 0x01 : 0x00;
    }
    if (!sector.audio) return raw;
    for (int g = 0; g < 18; g++) {
        uint8_t *group = &raw[24 + g * 128];
        for (int unit = 0; unit < 8; unit++) {
            const int filter = (g + unit) & 3;
            if (sector.stereo) {
                const int c = unit & 1;
                const int16_t *src = samples + (g * 112 + (unit >> 1) * 28) * 2 + c;
                XaEncodeUnit(group, unit, filter, src, 2, hist[c]);
            } else {
                XaEncodeUnit(group, unit, filter, samples + g * 224 + unit * 28, 1, hist[0]);
            }
        }
        for (int i = 0; i < 4; i++) { // the parameter bytes are stored twice
            group[i] = group[4 + i];
            group[12 + i] = group[8 + i];
        }
    }
    return raw;
}

void SoundTest_ResetSpu(void)
{
    Spu_BuildGaussTable();
    std::memset(&g_Spu, 0, sizeof g_Spu);
    std::memset(spu_RXX, 0, sizeof spu_RXX);
    g_Spu.initialised = 1;
}

// The SPU library's state under the SDK's names.
struct SpuLibraryState {
    int32_t tsa, trans_mode, trans_mode2, in_transfer, is_called, ev_dma;
    int32_t rev_flag, rev_reserve_wa, rev_offsetaddr;
    SpuReverbAttr rev_attr;
    uint32_t dma_dpcr;
    uint16_t center_note[24];
    SpuTransferCallbackProc transfer_callback;
    uint32_t *mem_list;
    int32_t alloc_block_num, alloc_last_num;
};

struct SoundState {
    SpuState spu;
    uint16_t registers[SPU_REG_COUNT];
    SpuLibraryState library;
    CdDriveState drive;
    FakeKernel kernel;
};

static void SaveLibrary(SpuLibraryState *s)
{
    *s = {_spu_tsa,
          _spu_trans_mode,
          _spu_transMode,
          _spu_inTransfer,
          _spu_isCalled,
          _spu_EVdma,
          _spu_rev_flag,
          _spu_rev_reserve_wa,
          _spu_rev_offsetaddr,
          _spu_rev_attr,
          _dma_dpcr,
          {},
          _spu_transferCallback,
          _spu_memList,
          _spu_AllocBlockNum,
          _spu_AllocLastNum};
    std::memcpy(s->center_note, _spu_voice_centerNote, sizeof s->center_note);
}

static void RestoreLibrary(const SpuLibraryState &s)
{
    _spu_tsa = s.tsa;
    _spu_trans_mode = s.trans_mode;
    _spu_transMode = s.trans_mode2;
    _spu_inTransfer = s.in_transfer;
    _spu_isCalled = s.is_called;
    _spu_EVdma = s.ev_dma;
    _spu_rev_flag = s.rev_flag;
    _spu_rev_reserve_wa = s.rev_reserve_wa;
    _spu_rev_offsetaddr = s.rev_offsetaddr;
    _spu_rev_attr = s.rev_attr;
    _dma_dpcr = s.dma_dpcr;
    std::memcpy(_spu_voice_centerNote, s.center_note, sizeof s.center_note);
    _spu_transferCallback = s.transfer_callback;
    _spu_memList = s.mem_list;
    _spu_AllocBlockNum = s.alloc_block_num;
    _spu_AllocLastNum = s.alloc_last_num;
}

SoundStateGuard::SoundStateGuard() : m_saved(std::make_unique<SoundState>())
{
    m_env.Unset("LUMO_AUDIO_CLOCK");
    SoundState &s = *m_saved;
    s.spu = g_Spu;
    std::memcpy(s.registers, spu_RXX, sizeof s.registers);
    SaveLibrary(&s.library);
    s.drive = g_CdDrive;
    s.kernel = g_FakeKernel;
}

SoundStateGuard::~SoundStateGuard()
{
    // The output first: a device callback must not mix while the rest goes back.
    Lumo_AudioDestroy();
    Lumo_AudioSetOutputVolume(100);
    Sdl3Audio_SetSpeed(1);
    const SoundState &s = *m_saved;
    g_Spu = s.spu;
    std::memcpy(spu_RXX, s.registers, sizeof s.registers);
    RestoreLibrary(s.library);
    g_CdDrive = s.drive;
    g_FakeKernel = s.kernel;
}
