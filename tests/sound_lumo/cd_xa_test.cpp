// CD library: positions, commands, the volume matrix and XA streaming.
#include "lumo/libcd.h"
#include "lumo/libcd_internal.h"
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"
#include "platform/sdl3_audio.h"
#include "support/fake_kernel.h"
#include "support/sound_fixtures.h"
#include "support/sound_state.h"

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Exercises the CD library from position arithmetic up to XA audio passing through the mixer. The
// streaming tests fill g_stream with encoded raw sectors, StartStream hooks ReadSector up as the
// disc and starts reading at kFirst, and the tests then pull samples by hand. Reference decodes
// the same sectors in floating point to give the expected output. Command results, the drive state
// and the events counted by the fake kernel show how a stream ended. g_stream has to be filled
// before the first pull, because sectors are fetched from it on demand.
class CdPositions : public SoundTest
{
};

TEST_F(CdPositions, IntAndPosConvert)
{
    struct Case {
        int sector;
        uint8_t m, s, f;
    };
    // Positions are BCD and start 150 sectors in: 1000 + 150 = 1150 = 15 * 75 + 25, so 00:15:25.
    // The largest case, 323849 + 150 = 323999, is the last frame before minute 72.
    const Case cases[] = {
        {0, 0x00, 0x02, 0x00}, {323849, 0x71, 0x59, 0x74}, {1000, 0x00, 0x15, 0x25}};
    for (const Case &c : cases) {
        // Track starts at 7 so that a write to it would show.
        CdPos pos = {0, 0, 0, 7};
        CdIntToPos(c.sector, &pos);
        EXPECT_EQ(pos.minute, c.m) << c.sector;
        EXPECT_EQ(pos.second, c.s) << c.sector;
        EXPECT_EQ(pos.sector, c.f) << c.sector;
        EXPECT_EQ(pos.track, 7) << "track byte untouched";
        EXPECT_EQ(CdPosToInt(&pos), c.sector);
    }
}

std::vector<std::string> g_logs;
void CaptureLog(void *, int, SDL_LogPriority, const char *message)
{
    g_logs.emplace_back(message);
}

class CdCommands : public SoundTest
{
};

TEST_F(CdCommands, MissingPointersErrorsAndResults)
{
    FakeKernel_Reset();
    SDL_SetLogOutputFunction(CaptureLog, nullptr);
    EXPECT_EQ(CdControlB(CdlSetloc, nullptr, nullptr), 0);
    ASSERT_FALSE(g_logs.empty());
    EXPECT_NE(g_logs[0].find("[CD_command] CdlSetloc got NULL param"), std::string::npos)
        << g_logs[0];
    // Emptied so that index 0 is the message of the next command.
    g_logs.clear();
    EXPECT_EQ(CdControlB(CdlGetlocL, nullptr, nullptr), 0);
    EXPECT_NE(g_logs[0].find("CdlGetlocL got NULL result"), std::string::npos) << g_logs[0];
    SDL_SetLogOutputFunction(nullptr, nullptr);

    uint8_t result[8] = {};
    // The failing command still fills two result bytes, and CD_sync reports the failure
    // afterwards.
    EXPECT_EQ(CdControlB(CdlGetTN, nullptr, result), 0);
    EXPECT_EQ(result[0], 0x01);
    EXPECT_EQ(result[1], 0x80);
    EXPECT_EQ(CD_sync(0, nullptr), CdlDiskError);

    // A good command completes again, and every command raises the CD event.
    const int events = FakeKernel_Count(KEVENT_CLASS_CD);
    const uint8_t loc[4] = {0x00, 0x15, 0x25, 0};
    EXPECT_EQ(CdControlB(CdlSetloc, loc, nullptr), 1);
    EXPECT_EQ(FakeKernel_Count(KEVENT_CLASS_CD), events + 1);
    EXPECT_EQ(CdControlB(CdlGetlocL, nullptr, result), 1);
    // The first three bytes are the position just given to CdlSetloc, although this test has
    // started no read.
    const uint8_t expect[8] = {0x00, 0x15, 0x25, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(result, expect, 8), 0);
}

// The fake disc. Index 0 is sector kFirst, and reading past the last entry fails, which is how a
// stream runs out.
struct Stream {
    std::vector<std::vector<uint8_t>> sectors; // from sector kFirst on
    int fail_at = -1;                          // index whose read fails
    int reads = 0;
};
Stream g_stream;
constexpr int kFirst = 1000;

int ReadSector(CdReadRequest *request)
{
    g_stream.reads++;
    const int i = static_cast<int>(request->sector) - kFirst;
    // A negative index is refused before the comparison with fail_at, so its default of -1 never
    // decides the result.
    if (i < 0 || i >= static_cast<int>(g_stream.sectors.size()) || i == g_stream.fail_at) return -1;
    EXPECT_EQ(request->size, 2352);
    std::memcpy(request->buffer, g_stream.sectors[static_cast<size_t>(i)].data(), 2352);
    return 2352;
}

// Brings the library up in audio-clock mode, where no device pulls samples behind the test's back,
// then sets mode, filter and position. Filter values are sent in each case; tests that leave
// CdlModeSF out pass 0, 0 although their sectors carry file 1.
void StartStream(uint8_t mode, uint8_t file, uint8_t channel)
{
    setenv("LUMO_AUDIO_CLOCK", "video", 1);
    FakeKernel_Reset();
    ASSERT_EQ(Lumo_AudioInit(), 0);
    Lumo_CdSetReadCB(ReadSector);
    const uint8_t m[1] = {mode};
    ASSERT_EQ(CdControlB(CdlSetmode, m, nullptr), 1);
    const uint8_t filter[2] = {file, channel};
    ASSERT_EQ(CdControlB(CdlSetfilter, filter, nullptr), 1);
    CdPos pos = {};
    CdIntToPos(kFirst, &pos);
    ASSERT_EQ(CdControlB(CdlReadS, reinterpret_cast<const uint8_t *>(&pos), nullptr), 1);
}

// Double-precision model of the decoder and the 37800 -> 44100 Hz cubic.
struct Reference {
    std::vector<double> in[2];
    std::vector<int16_t> out;

    // Decodes one raw 2352-byte sector: 18 groups of 128 bytes, each with 16 bytes of parameters
    // and 28 rows of 4 bytes. A sector yields 18 * 4 * 28 = 2016 stereo frames or 18 * 8 * 28 =
    // 4032 mono ones. The history is carried in hist from sector to sector, so sectors must be
    // passed in playing order and from one channel only.
    void DecodeSector(const uint8_t *raw)
    {
        static const double k0[4] = {0, 60, 115, 98}, k1[4] = {0, 0, -52, -55};
        // Bytes 16 to 19 are the XA subheader; bit 0 of its last byte, the coding information,
        // marks stereo.
        const bool stereo = raw[19] & 1;
        double h[2][2] = {{hist[0][0], hist[0][1]}, {hist[1][0], hist[1][1]}};
        for (int g = 0; g < 18; g++) {
            const uint8_t *group = raw + 24 + g * 128;
            double unit_samples[8][28];
            for (int u = 0; u < 8; u++) {
                const int range = group[4 + u] & 15;
                const int filter = (group[4 + u] >> 4) & 3;
                // Stereo units alternate left and right, each side with its own history; mono
                // units follow one another and share the first history.
                double *hc = h[stereo ? (u & 1) : 0];
                for (int j = 0; j < 28; j++) {
                    // Eight units are interleaved by nibble: unit 5, row 2 is in byte 16 + 8 + 2 =
                    // 26, high half because 5 is odd.
                    int n = (group[16 + j * 4 + u / 2] >> ((u & 1) * 4)) & 15;
                    // Sign extension of four bits: 8 to 15 become -8 to -1.
                    if (n >= 8) n -= 16;
                    // Range 0 scales the nibble by 4096 and range 12 by 1. Ranges 13 to 15 use 2^9
                    // = 512, the same as range 3. The prediction is rounded by adding 32 and then
                    // cut towards zero.
                    const double s =
                        n * std::ldexp(1.0, range > 12 ? 9 : 12 - range) +
                        std::trunc((k0[filter] * hc[0] + k1[filter] * hc[1] + 32) / 64);
                    hc[1] = hc[0];
                    hc[0] = s;
                    // Only the output is clamped; the history above keeps the unclamped value,
                    // which the following predictions build on.
                    unit_samples[u][j] = std::fmin(32767, std::fmax(-32768, s));
                }
            }
            if (stereo) {
                for (int pair = 0; pair < 4; pair++)
                    for (int j = 0; j < 28; j++)
                        for (int c = 0; c < 2; c++)
                            in[c].push_back(unit_samples[pair * 2 + c][j]);
            } else {
                // Mono goes to both sides, so Resample can treat the two layouts alike.
                for (int u = 0; u < 8; u++)
                    for (int j = 0; j < 28; j++)
                        for (int c = 0; c < 2; c++)
                            in[c].push_back(unit_samples[u][j]);
            }
        }
        for (int c = 0; c < 2; c++)
            for (int k = 0; k < 2; k++)
                hist[c][k] = h[c][k];
    }

    // Runs once over all decoded input, after the last sector, so that the interpolation crosses
    // sector borders without a seam. It stops as soon as another input sample is needed and none
    // is left, without padding the end with zeros.
    void Resample()
    {
        double z[2][4] = {};
        size_t next = 0;
        auto advance = [&]() {
            if (next >= in[0].size()) return false;
            for (int c = 0; c < 2; c++) {
                z[c][0] = z[c][1];
                z[c][1] = z[c][2];
                z[c][2] = z[c][3];
                z[c][3] = in[c][next];
            }
            next++;
            return true;
        };
        // Only one sample is loaded before the first output, and it sits in z[c][3]. The value at
        // phase 0 is z[c][1], so the output opens with a 0 and the input arrives two samples late.
        advance();
        double phase = 0;
        for (;;) {
            bool ok = true;
            while (phase >= 65536) {
                if (!advance()) {
                    ok = false;
                    break;
                }
                phase -= 65536;
            }
            if (!ok) break;
            const double t = phase / 65536;
            for (int c = 0; c < 2; c++) {
                const double *q = z[c];
                // Catmull-Rom cubic between q[1] and q[2]: t = 0 gives q[1] exactly, and t = 1
                // would give q[2].
                const double a3 = 0.5 * (q[3] - q[0]) + 1.5 * (q[1] - q[2]);
                const double a2 = q[0] - 2.5 * q[1] + 2 * q[2] - 0.5 * q[3];
                const double a1 = 0.5 * (q[2] - q[0]);
                const double v = std::round(((a3 * t + a2) * t + a1) * t + q[1]);
                out.push_back(static_cast<int16_t>(std::fmin(32767, std::fmax(-32768, v))));
            }
            // 65536 * 37800 / 44100 = 56173.7, cut to a whole number. The step is below 65536, so
            // an output frame uses up at most one new input sample.
            phase += 56173;
        }
    }

    double hist[2][2] = {};
};

// Two interleaved channels of different tones; stereo or mono.
void BuildInterleavedStream(int per_channel, bool stereo, Reference *ref)
{
    g_stream = Stream{};
    // Each channel has its own encoder history, because its sectors form a separate ADPCM stream
    // even though they alternate on the disc.
    int32_t enc_hist[2][2][2] = {};
    std::vector<int16_t> pcm(4032 * 2);
    int t = 0;
    for (int i = 0; i < per_channel; i++) {
        for (int channel = 0; channel < 2; channel++) {
            const int count = stereo ? 2016 : 4032;
            for (int k = 0; k < count; k++) {
                // Both channels of a round start at the same t, which moves on only after the
                // pair, so each tone runs on smoothly from one of its sectors to the next.
                const double x = t + k;
                // The channels differ in pitch, and left and right in level and pitch, so a wrong
                // filter or swapped sides would miss the reference.
                const double f = channel ? 0.031 : 0.007;
                pcm[static_cast<size_t>(k) * (stereo ? 2 : 1)] =
                    static_cast<int16_t>(20000 * std::sin(f * x));
                if (stereo)
                    pcm[static_cast<size_t>(k) * 2 + 1] =
                        static_cast<int16_t>(9000 * std::cos(f * 1.7 * x));
            }
            const XaSectorSpec event_spec = {1, static_cast<uint8_t>(channel), true, stereo};
            g_stream.sectors.push_back(XaEncodeSector(event_spec, pcm.data(), enc_hist[channel]));
            // Only channel 1 goes into the reference, so a test that compares against it must
            // filter on channel 1.
            if (channel == 1 && ref) ref->DecodeSector(g_stream.sectors.back().data());
        }
        t += stereo ? 2016 : 4032;
    }
    if (ref) ref->Resample();
}

// Pulls everything the stream gives in pieces of `piece` frames.
std::vector<int16_t> PullAll(int piece)
{
    std::vector<int16_t> all;
    std::vector<int16_t> buf(static_cast<size_t>(piece) * 2);
    for (;;) {
        const int n = Lumo_CdPullSamples(buf.data(), piece);
        all.insert(all.end(), buf.begin(), buf.begin() + n * 2);
        // A short pull marks the end. A stream whose length is a multiple of `piece` ends with a
        // pull of 0.
        if (n < piece) break;
    }
    return all;
}

class CdXa : public SoundTest
{
};

TEST_F(CdXa, FilteredStreamMatchesDoublePrecisionReference)
{
    for (bool stereo : {true, false}) {
        Reference ref;
        BuildInterleavedStream(5, stereo, &ref);
        StartStream(CdlModeRT | CdlModeSF, 1, 1);
        // A stereo sector gives 2016 * 7 / 6 = 2352 output frames, which 777 does not divide, so
        // pulls straddle sector borders.
        const std::vector<int16_t> got = PullAll(777);
        // Sectors of channel 0 cost no output time: the stream is exactly as
        // long as channel 1's sectors played back to back.
        ASSERT_EQ(got.size(), ref.out.size()) << (stereo ? "stereo" : "mono");
        int worst = 0;
        for (size_t i = 0; i < got.size(); i++)
            worst = std::max(worst, std::abs(got[i] - ref.out[i]));
        // One step of difference is allowed for rounding between the decoder and the
        // floating-point model.
        EXPECT_LE(worst, 1) << (stereo ? "stereo" : "mono");
        // Keeps two silent streams from passing as a match.
        EXPECT_GT(std::abs(got[got.size() / 2]) + std::abs(got[got.size() / 2 + 2]), 0);
        // The stream ran off the end: exactly one CD event once the post runs.
        const int before = FakeKernel_Count(KEVENT_CLASS_CD);
        // The pull only posts the event; it is raised when the posted work runs, as the count
        // before and after shows.
        ASSERT_EQ(g_FakeKernel.posted.size(), 1u);
        FakeKernel_RunPosted();
        EXPECT_EQ(FakeKernel_Count(KEVENT_CLASS_CD), before + 1);
        EXPECT_EQ(g_CdDrive.playing, 0);
        Lumo_CdSetReadCB(nullptr);
    }
}

TEST_F(CdXa, FailingFirstReadEndsWithOneEvent)
{
    BuildInterleavedStream(2, true, nullptr);
    g_stream.fail_at = 0;
    StartStream(CdlModeRT, 0, 0);
    // Taken after StartStream, whose commands raise CD events too. The check below thus also shows
    // that the second pull adds none.
    const int before = FakeKernel_Count(KEVENT_CLASS_CD);
    int16_t buf[64];
    EXPECT_EQ(Lumo_CdPullSamples(buf, 32), 0);
    EXPECT_EQ(g_CdDrive.playing, 0);
    EXPECT_EQ(Lumo_CdPullSamples(buf, 32), 0) << "the ended stream stays silent";
    FakeKernel_RunPosted();
    EXPECT_EQ(FakeKernel_Count(KEVENT_CLASS_CD), before + 1);
    uint8_t result[8];
    ASSERT_EQ(CdControlB(CdlGetlocL, nullptr, result), 1);
    EXPECT_EQ(result[1], 0x15); // the position moved to the failing sector
    EXPECT_EQ(result[2], 0x25);
}

TEST_F(CdXa, SixtyFourForeignSectorsSilenceUntilNextReadS)
{
    g_stream = Stream{};
    int32_t hist[2][2] = {};
    std::vector<int16_t> pcm(4032, 12000);
    // All 200 sectors are on channel 3 while the filter asks for channel 1, so not one of them may
    // be heard.
    for (int i = 0; i < 200; i++)
        g_stream.sectors.push_back(XaEncodeSector({1, 3, true, true}, pcm.data(), hist));
    StartStream(CdlModeRT | CdlModeSF, 1, 1);
    std::vector<int16_t> buf(4000 * 2);
    // A full count of zeros, not a short pull: the stream has lost sync but has not ended, and
    // playing stays 1.
    EXPECT_EQ(Lumo_CdPullSamples(buf.data(), 4000), 4000);
    for (int16_t s : buf)
        ASSERT_EQ(s, 0);
    EXPECT_EQ(g_CdDrive.xa.lost_sync, 1);
    EXPECT_EQ(g_CdDrive.playing, 1);

    // Muting keeps the stream going but outputs zeros.
    g_stream.sectors.assign(200, XaEncodeSector({1, 1, true, true}, pcm.data(), hist));
    CdPos pos = {};
    CdIntToPos(kFirst, &pos);
    // The new read starts over at kFirst, where the sectors now carry the wanted channel.
    ASSERT_EQ(CdControlB(CdlReadS, reinterpret_cast<const uint8_t *>(&pos), nullptr), 1);
    ASSERT_EQ(CdControlB(CdlMute, nullptr, nullptr), 1);
    EXPECT_EQ(Lumo_CdPullSamples(buf.data(), 3000), 3000);
    for (int i = 0; i < 6000; i++)
        ASSERT_EQ(buf[static_cast<size_t>(i)], 0);
    const int sector = g_CdDrive.xa.sector;
    // The position moved on while muted, so sound returns further into the stream and not where it
    // was cut.
    EXPECT_GT(sector, kFirst);
    ASSERT_EQ(CdControlB(CdlDemute, nullptr, nullptr), 1);
    EXPECT_EQ(Lumo_CdPullSamples(buf.data(), 3000), 3000);
    // Index 5000 is the left sample of frame 2500, well after the demute.
    EXPECT_NE(buf[5000], 0);
}

TEST_F(CdXa, VolumeMatrixAndMixerCdInput)
{
    BuildInterleavedStream(4, true, nullptr);
    StartStream(CdlModeRT, 0, 0);
    std::vector<int16_t> plain(1000 * 2);
    // Pulled before the matrix changes; these samples are the yardstick for both parts below.
    ASSERT_EQ(Lumo_CdPullSamples(plain.data(), 1000), 1000);

    // 0x80 is full level, so 0x40 sends half of each input side to both outputs.
    const CdAudioVolume mix = {0x40, 0x40, 0x40, 0x40};
    EXPECT_EQ(CdMix(&mix), 1);
    CdPos pos = {};
    CdIntToPos(kFirst, &pos);
    // Reading again from kFirst must repeat the very samples in plain, which lets the two buffers
    // be compared index by index.
    ASSERT_EQ(CdControlB(CdlReadS, reinterpret_cast<const uint8_t *>(&pos), nullptr), 1);
    std::vector<int16_t> mixed(1000 * 2);
    ASSERT_EQ(Lumo_CdPullSamples(mixed.data(), 1000), 1000);
    for (int i = 0; i < 1000; i++) {
        // Added first and halved once: 101 and 51 give 152 >> 1 = 76, while halving each first
        // would give 75.
        const int sum = (plain[i * 2] + plain[i * 2 + 1]) >> 1;
        ASSERT_EQ(mixed[i * 2], sum) << i;
        ASSERT_EQ(mixed[i * 2 + 1], sum) << i;
    }
    const CdAudioVolume unity = {0x80, 0, 0x80, 0};
    CdMix(&unity);

    // Through the mixer: control CD bit on and unmute off, voices are
    // silent but CD audio passes at the CD volume.
    ASSERT_EQ(CdControlB(CdlReadS, reinterpret_cast<const uint8_t *>(&pos), nullptr), 1);
    std::memset(spu_RXX, 0, sizeof spu_RXX);
    Lumo_SpuWrite(SPU_MAIN_VOL_L, 0x3FFF);
    Lumo_SpuWrite(SPU_MAIN_VOL_R, 0x3FFF);
    Lumo_SpuWrite(SPU_CD_VOL_L, 0x7FFF);
    Lumo_SpuWrite(SPU_CD_VOL_R, 0x7FFF);
    Lumo_SpuWrite(SPU_CONTROL, SPU_CTRL_ENABLE | SPU_CTRL_CD_AUDIO);
    std::vector<int16_t> out(1000 * 2);
    Lumo_SpuPullSamples(out.data(), 1000);
    for (int i = 1; i < 1000; i++) {
        // The samples are scaled twice, each time rounding down: 1000 becomes 999 at CD volume
        // 0x7FFF, then 998 at the main volume, whose register value 0x3FFF acts as 0x7FFE.
        const int32_t cd = (plain[i * 2] * 0x7FFF) >> 15;
        ASSERT_EQ(out[i * 2], (0x7FFE * cd) >> 15) << i;
    }
    EXPECT_EQ(out[0], 0) << "the main volume latched before the first frame is 0";
    // The CD input is captured into sound RAM at 0x000 and 0x400, two bytes
    // per frame in a 1 KiB ring: frame 513 was the last at offset 2.
    EXPECT_EQ(Spu_RamRead16(0x002), plain[513 * 2]);
    // The capture holds the sample before the CD volume is applied, hence plain and not the scaled
    // value. Frame 1 was at this offset first and was overwritten 512 frames later.
    EXPECT_EQ(Spu_RamRead16(0x402), plain[513 * 2 + 1]);
}

} // namespace
