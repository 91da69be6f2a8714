// XA ADPCM streaming: sectors come from the read callback on the audio
// thread, are filtered by file and channel, decoded at 37800 Hz and
// resampled to 44100 Hz with a Catmull-Rom cubic.
#include "lumo/kernel.h"
#include "lumo/libcd.h"
#include "lumo/libcd_internal.h"
#include "lumo/lumo_platform_ops.h"

#include <cmath>
#include <cstring>

namespace
{

// Turns XA sectors into 44100 Hz stereo frames on demand. Lumo_CdPullSamples drives it: when its
// phase passes one input step, AdvanceInput shifts a decoded frame into a four-frame history, and
// RefillBuffer decodes or silences a new buffer once the last is used up. The state lives in
// g_CdDrive.xa, so a pull continues where the previous one stopped. CdXa_Reset belongs before a
// new stream, because its zeroed fields make the next pull prime the history.
constexpr int kSilentFrames = 2016;
constexpr int kLostSyncRun = 64;
constexpr uint32_t kPhaseStep = 56173; // 37800 / 44100 in 16.16
constexpr int32_t kXaK0[4] = {0, 60, 115, 98};
constexpr int32_t kXaK1[4] = {0, 0, -52, -55};

int16_t Clamp16(int32_t v)
{
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// At 37800 Hz, 2016 frames last 53.3 ms, the time 4 sectors take at 75 per second or 8 at double
// speed, so one silent buffer stands for the n sectors of RefillBuffer.
void SilentBuffer(CdXaDecoder *xa)
{
    std::memset(xa->buffer, 0, sizeof(xa->buffer[0]) * kSilentFrames);
    xa->count = kSilentFrames;
    xa->read = 0;
}

// Decodes one 28-sample unit into `out` (stride 2 shorts per frame, or both
// channels for mono).
void DecodeUnit(const uint8_t *group, int unit, int32_t *hist, int16_t *out, bool stereo)
{
    const uint8_t header = group[4 + unit];
    const int range = header & 15;
    // A smaller range means a larger shift and a louder unit; 13 to 15 fall back to 9, the same
    // shift as range 3.
    const int shift = range > 12 ? 9 : 12 - range;
    const int filter = (header >> 4) & 3;
    for (int j = 0; j < 28; j++) {
        // Units are interleaved: each 4-byte row holds one sample of all eight, with units 0 and 1
        // sharing byte 0 and the even unit in the low nibble.
        const uint8_t byte = group[16 + j * 4 + (unit >> 1)];
        const int nibble = (unit & 1) ? (byte >> 4) : (byte & 15);
        const int32_t n = nibble >= 8 ? nibble - 16 : nibble;
        // Header 0x12 gives shift 10 and filter 1; nibble 15 is -1, so with hist[0] = 100 the
        // sample is -1024 + (6000 + 32) / 64 = -930.
        const int32_t sample =
            n * (1 << shift) + (kXaK0[filter] * hist[0] + kXaK1[filter] * hist[1] + 32) / 64;
        hist[1] = hist[0];
        // The predictor keeps the unclamped value; feeding the clamped one back would change the
        // samples that follow.
        hist[0] = sample;
        const int16_t clamped = Clamp16(sample);
        if (stereo) {
            out[j * 2] = clamped;
        } else {
            out[j * 2] = clamped;
            out[j * 2 + 1] = clamped;
        }
    }
}

// A stereo group gives 4 pairs of 28 = 112 frames and a mono group 8 * 28 = 224, so 18 groups make
// 2016 or 4032 frames, the latter filling the buffer exactly. In stereo, unit 3 of group 1 writes
// channel 1 from frame 112 + 28 = 140.
void DecodeSector(CdXaDecoder *xa, const uint8_t *sector)
{
    const bool stereo = sector[19] & 1;
    for (int g = 0; g < 18; g++) {
        const uint8_t *group = sector + 24 + g * 128;
        for (int unit = 0; unit < 8; unit++) {
            if (stereo) {
                const int c = unit & 1;
                DecodeUnit(group, unit, xa->hist[c], &xa->buffer[g * 112 + (unit >> 1) * 28][c],
                           true);
            } else {
                DecodeUnit(group, unit, xa->hist[0], xa->buffer[g * 224 + unit * 28], false);
            }
        }
    }
    xa->count = stereo ? 2016 : 4032;
    xa->read = 0;
}

// The sector number moves before the read, so it starts one below the first sector wanted and,
// after a failure, names the sector that failed.
bool ReadNextSector(uint8_t *raw)
{
    CdXaDecoder *xa = &g_CdDrive.xa;
    xa->sector++;
    if (!g_CdDrive.read_cb) return false; // no track files either
    CdReadRequest request = {static_cast<uint32_t>(xa->sector), CD_SECTOR_SIZE, raw};
    return g_CdDrive.read_cb(&request) == CD_SECTOR_SIZE;
}

bool SectorTaken(const uint8_t *raw)
{
    // Both submode bits are required, 0x40 for real time and 0x04 for audio, even when the file
    // and channel filter is off.
    if ((raw[18] & 0x44) != 0x44) return false;
    if (!(g_CdDrive.mode & CdlModeSF)) return true;
    return raw[16] == g_CdDrive.filter_file && raw[17] == g_CdDrive.filter_channel;
}

// Fills the decoded buffer; false when a read failed.
bool RefillBuffer(CdXaDecoder *xa)
{
    static uint8_t raw[CD_SECTOR_SIZE]; // audio thread only, under the audio lock
    const int n = (g_CdDrive.mode & CdlModeSpeed) ? 8 : 4;
    if (xa->skip > 0) {
        xa->skip = xa->skip > n ? xa->skip - n : 0;
        SilentBuffer(xa);
        return true;
    }
    if (xa->lost_sync) {
        for (int i = 0; i < n; i++)
            if (!ReadNextSector(raw)) return false;
        SilentBuffer(xa);
        return true;
    }
    for (int passed = 0; passed < kLostSyncRun; passed++) {
        if (!ReadNextSector(raw)) return false;
        if (SectorTaken(raw)) {
            DecodeSector(xa, raw);
            return true;
        }
    }
    // The search passed 64 sectors at once, but this silent buffer covers just n of them. The rest
    // becomes skip: with n = 4, 60 remain, which is 15 more silent buffers before reading resumes.
    // From then on sectors are read but not decoded until CdXa_Reset clears the flag.
    xa->lost_sync = 1;
    xa->skip = kLostSyncRun - n;
    SilentBuffer(xa);
    return true;
}

// Takes the next 37800 Hz frame into the interpolation history.
bool AdvanceInput(CdXaDecoder *xa)
{
    // A successful refill leaves count above 0 and read at 0, so the index below is in range.
    if (xa->read >= xa->count && !RefillBuffer(xa)) return false;
    for (int c = 0; c < 2; c++) {
        std::memmove(&xa->interp[c][0], &xa->interp[c][1], 3 * sizeof(int16_t));
        xa->interp[c][3] = xa->buffer[xa->read][c];
    }
    xa->read++;
    return true;
}

// The curve runs from z[1] at t = 0 to z[2] at t = 1; z[0] and z[3] only shape the slopes.
int16_t Interpolate(const int16_t *z, float t)
{
    const float z0 = z[0], z1 = z[1], z2 = z[2], z3 = z[3];
    const float a3 = 0.5f * (z3 - z0) + 1.5f * (z1 - z2);
    const float a2 = z0 - 2.5f * z1 + 2.0f * z2 - 0.5f * z3;
    const float a1 = 0.5f * (z2 - z0);
    const float v = ((a3 * t + a2) * t + a1) * t + z1;
    const long r = std::lround(v);
    // The cubic can overshoot: 0, 32767, 32767, 0 at t = 0.5 gives about 36863, which is cut to
    // 32767.
    return Clamp16(static_cast<int32_t>(r < -40000 ? -40000 : (r > 40000 ? 40000 : r)));
}

void cd_data_end(void)
{
    Lumo_KernelRaise(KEVENT_CLASS_CD, 0x1000);
}

void ApplyVolume(int16_t *frames, int count)
{
    const CdAudioVolume &m = g_CdDrive.volume;
    for (int i = 0; i < count; i++) {
        const int32_t l = frames[2 * i];
        const int32_t r = frames[2 * i + 1];
        // A gain of 128 is unity. val0 and val2 keep each side in place, while val1 sends left to
        // right and val3 right to left; both inputs are read first because the mix is in place.
        frames[2 * i] = Clamp16((l * m.val0 + r * m.val3) >> 7);
        frames[2 * i + 1] = Clamp16((l * m.val1 + r * m.val2) >> 7);
    }
}

} // namespace

// Old samples may stay in the buffer, since count = 0 hides them. The sector number is left alone.
void CdXa_Reset(void)
{
    CdXaDecoder *xa = &g_CdDrive.xa;
    std::memset(xa->hist, 0, sizeof xa->hist);
    std::memset(xa->interp, 0, sizeof xa->interp);
    xa->count = 0;
    xa->read = 0;
    xa->phase = 0;
    xa->lost_sync = 0;
    xa->skip = 0;
}

int Lumo_CdPullSamples(int16_t *frames, int count)
{
    Lumo_Platform()->AudioLock();
    const uint8_t mode = g_CdDrive.mode;
    CdXaDecoder *xa = &g_CdDrive.xa;
    // CD audio would come from per-track files, and none are registered.
    if ((mode & CdlModeDA) || !(mode & CdlModeRT) || !g_CdDrive.xa_active || count <= 0) {
        Lumo_Platform()->AudioUnlock();
        return 0;
    }
    bool ok = true;
    // Only a decoder just reset matches, as the first refill makes count nonzero. One frame is
    // taken up front because phase 0 would otherwise produce output before any input was read.
    const bool fresh = xa->interp[0][1] == 0 && xa->interp[0][2] == 0 && xa->interp[0][3] == 0 &&
                       xa->read == 0 && xa->count == 0;
    if (fresh) ok = AdvanceInput(xa);
    int produced = 0;
    while (ok && produced < count) {
        // From phase 0 the next values are 56173 and 112346; the latter takes one input frame and
        // leaves 46810. Roughly six inputs serve seven outputs.
        while (xa->phase > 0xFFFF) {
            if (!AdvanceInput(xa)) {
                ok = false;
                break;
            }
            xa->phase -= 0x10000;
        }
        if (!ok) break;
        const float t = static_cast<float>(xa->phase) / 65536.0f;
        for (int c = 0; c < 2; c++)
            frames[produced * 2 + c] = g_CdDrive.muted ? 0 : Interpolate(xa->interp[c], t);
        xa->phase += kPhaseStep;
        produced++;
    }
    // A failed read ends the stream but keeps the frames already produced. Clearing xa_active
    // makes later pulls return 0, so the end event is posted once, after the lock is released.
    if (!ok) {
        g_CdDrive.playing = 0;
        g_CdDrive.xa_active = 0;
        if (xa->sector >= 0) CdIntToPos(xa->sector, &g_CdDrive.pos);
        Lumo_Platform()->AudioUnlock();
        Lumo_KernelPost(cd_data_end);
    } else {
        Lumo_Platform()->AudioUnlock();
    }
    if (!g_CdDrive.passthrough && produced > 0) ApplyVolume(frames, produced);
    return produced;
}
