// Effect primitives without packets: colour tracks, point histories and
// palette cycling of the effect CLUT rows.
#include "game/effects/field_fx.h"
#include "game/effects/fx_prim.h"
#include "game/render/geom_calls.h"

#include <algorithm>

namespace
{

// Samples colour tracks, shifts point histories and rotates palette rows. A track's keys lie
// directly behind its header; the first sample prepares them, a zero total marking a track not yet
// prepared, and rewinding restores that mark. The other two work in buffers the caller supplies.
FieldFxColorKey *Keys(FieldFxColorTrack *track)
{
    return reinterpret_cast<FieldFxColorKey *>(track + 1);
}

// Totals the keys up to the end key and gives each its start frame.
void Prepare(FieldFxColorTrack *track)
{
    FieldFxColorKey *k = Keys(track);
    int32_t sum = 0, n = 0;
    for (; k[n].frame_byte != 0; ++n) {
        k[n].frames = k[n].frame_byte;
        k[n].start = uint16_t(sum);
        sum += k[n].frame_byte;
    }
    track->total = sum;
    track->key_count = n;
}

} // namespace

void FieldFx_SampleColorTrack(FieldFxColorTrack *track, uint8_t rgb[3], int time)
{
    if (track->total == 0) Prepare(track);
    const FieldFxColorKey *k = Keys(track);
    const int32_t t = std::clamp<int32_t>(time, 0, track->total);
    // Searches back for the last key started by t and blends it with its successor. With keys of
    // 10 and 20 frames, time 15 picks key 1 and f = 5 * 4096 / 20 = 1024, a quarter of the next
    // colour.
    int i = std::max<int32_t>(track->key_count - 1, 0);
    while (i > 0 && k[i].start > t)
        --i;
    if (track->key_count == 0) {
        rgb[0] = k[0].r, rgb[1] = k[0].g, rgb[2] = k[0].b;
        return;
    }
    // Starts wrap past 65535 frames; f stays a weight either way.
    const int64_t f = k[i].frames ? (int64_t(t - k[i].start) * 4096) / k[i].frames : 0;
    const int32_t w = int32_t(std::clamp<int64_t>(f, 0, 4096));
    LoadAverageCol(&k[i].r, &k[i + 1].r, 4096 - w, w, rgb);
}

void FieldFx_RewindColorTrack(FieldFxColorTrack *track)
{
    for (FieldFxColorKey *k = Keys(track);; ++k) {
        k->frames = 0;
        k->start = 0;
        if (k->frame_byte == 0) break;
    }
    track->total = 0;
    track->key_count = 0;
}

void FieldFx_UpdatePointHistory(SVector *history, int count, const SVector *point, int refill)
{
    if (!history || !point || count < 0) return;
    if (refill == 0) {
        // Copies from the oldest end so no point is overwritten before it moves; history needs
        // count + 1 entries.
        for (int i = count; i > 0; --i)
            history[i] = history[i - 1];
        history[0] = *point;
        return;
    }
    if (count > 32766) return;
    for (int i = 0; i <= count; ++i) {
        history[i].vx = point->vx;
        history[i].vy = point->vy;
        history[i].vz = point->vz;
    }
}

void FieldFx_LoadRotatedClutRow(int n, int shift, uint16_t buffer[16])
{
    const int row = g_FieldFxPaletteTable[g_FieldFxSpriteParams.palette & 7] + n / 16;
    const Rect r = {int16_t((n & 15) * 16), int16_t(row), 16, 1};
    if (shift == -1) {
        StoreImage(&r, buffer);
        DrawSync(0);
        return;
    }
    if (shift < 0) return;
    uint16_t out[16];
    out[0] = buffer[0];
    // Entry 0 stays put and the other 15 rotate: with shift 1, buffer[1] lands in out[2] and
    // buffer[15] wraps to out[1].
    for (int i = 0; i < 15; ++i)
        out[1 + (shift + i) % 15] = buffer[1 + i];
    LoadImage(&r, out);
    // LoadImage queues the transfer, so out must stay alive until it is done.
    DrawSync(0);
}
