// Mixing speed of the SPU emulator on one core, as a multiple of real time:
// one iteration mixes one second of audio (44100 stereo frames) from 24
// looping voices, each at its own pitch, with and without the reverb fed.
#include "lumo/libspu.h"
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"
#include "support/fake_kernel.h"
#include "support/sound_fixtures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kFramesPerSecond = 44100;

// Keys on 24 voices playing a looping two-block sample; `reverb` feeds all of
// them into a studio reverb that writes its work area.
bool SetUpVoices(bool reverb)
{
    FakeKernel_Reset();
    SoundTest_ResetSpu();
    _spu_isCalled = 1;
    int16_t wave[28];
    std::vector<uint8_t> sample;
    for (int b = 0; b < 2; b++) {
        for (int i = 0; i < 28; i++)
            wave[i] = static_cast<int16_t>(((i + b * 28) % 14 - 7) * 2000);
        const std::vector<uint8_t> block = SpuEncodeBlock(wave, b == 0 ? 0x04 : 0x03);
        sample.insert(sample.end(), block.begin(), block.end());
    }
    Lumo_SpuMemWrite(0x2000, sample.data(), static_cast<uint32_t>(sample.size()));
    for (int v = 0; v < SPU_VOICE_COUNT; v++) {
        uint16_t *r = &spu_RXX[v * 8];
        r[0] = r[1] = 0x0800;
        r[2] = static_cast<uint16_t>(0x0800 + v * 0x90);
        r[3] = r[7] = 0x2000 / 8;
        r[4] = 0x000F;
        r[5] = 0x0000;
    }
    Lumo_SpuWrite(SPU_MAIN_VOL_L, 0x3FFF);
    Lumo_SpuWrite(SPU_MAIN_VOL_R, 0x3FFF);
    Lumo_SpuWrite(SPU_CONTROL, 0xC000);
    if (reverb) {
        if (SpuSetReverbModeType(SPU_REV_MODE_STUDIO_C) != 0) return false;
        SpuSetReverb(1);
        SpuSetReverbModeDepth(0x3000, 0x3000);
        Lumo_SpuWrite(SPU_REVERB_ON_LO, 0xFFFF);
        Lumo_SpuWrite(SPU_REVERB_ON_LO + 2, 0xFF);
    }
    Lumo_SpuWrite(SPU_KEY_ON_LO, 0xFFFF);
    Lumo_SpuWrite(SPU_KEY_ON_HI, 0xFF);
    return true;
}

void MixSeconds(benchmark::State &state, bool reverb)
{
    if (!SetUpVoices(reverb)) {
        state.SkipWithError("the reverb mode could not be set");
        return;
    }
    std::vector<int16_t> out(2 * kFramesPerSecond);
    for (auto _ : state) {
        Lumo_SpuPullSamples(out.data(), kFramesPerSecond);
        benchmark::DoNotOptimize(out.data());
    }
    int active = 0;
    for (int v = 0; v < SPU_VOICE_COUNT; v++)
        active += g_Spu.voices[v].on;
    if (active != SPU_VOICE_COUNT) state.SkipWithError("a voice stopped playing");
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Spu24VoicesReverb(benchmark::State &state)
{
    MixSeconds(state, true);
}
BENCHMARK(BM_Spu24VoicesReverb)->Unit(benchmark::kMillisecond);

void BM_Spu24VoicesDry(benchmark::State &state)
{
    MixSeconds(state, false);
}
BENCHMARK(BM_Spu24VoicesDry)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
