// Game-side sound effects: sound entries looked up by id and played from
// copies that outlive the packs, pan and volume from a world point's screen
// position and depth, and the play calls built on them.
#include "game/sound/sound_fx.h"

#include "game/runtime/view_record.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "game/sound/orvo_queue.h"
#include "lumo/libgte.h"

#include <cstdlib>
#include <cstring>
#include <vq/bytes_le.h>

namespace
{

// Turns a sound id and a world point into a queued play command. The lookup finds the id's record
// in a pack and returns a heap copy, and the point is projected through the current camera to give
// the pan and volume sent with it. Copies sit in one linked list until Asset_ForgetSoundCopies
// runs, so a played entry no longer depends on its pack's memory.
enum : uint32_t { kEntryWord = 11, kEntryRecord = 12, kMinEntryBytes = 8 };

// One shared copy: the next block, the entry's length and its bytes.
struct SoundCopy {
    SoundCopy *next;
    uint64_t length;
    uint8_t bytes[];
};
static_assert(sizeof(SoundCopy) == 16);

// Copies live for the run: queued effects point into them after their pack is gone.
SoundCopy *s_copies;
size_t s_copyCount;

// Packs are known by address. Any other address gets size 0, against which no entry can pass the
// range check in Asset_FindSoundEntry.
size_t PackSize(const uint8_t *pack)
{
    const GameState &g = g_GameState;
    if (pack && pack == g.work_areas.room_pack) return g_RoomPackBytes;
    if (pack && pack == g.common_sound_pack) return WORK_MUSIC_BUFFER;
    return 0;
}

// Compares by content, so playing a sound again returns the same pointer and adds no memory. Null
// means malloc failed.
const uint8_t *Shared(const uint8_t *entry, uint32_t length)
{
    for (SoundCopy *c = s_copies; c; c = c->next)
        if (c->length == length && std::memcmp(c->bytes, entry, length) == 0) return c->bytes;
    SoundCopy *c = static_cast<SoundCopy *>(std::malloc(sizeof(SoundCopy) + length));
    if (!c) return nullptr;
    c->length = length;
    std::memcpy(c->bytes, entry, length);
    c->next = s_copies;
    s_copies = c;
    ++s_copyCount;
    return c->bytes;
}

int Play(const uint8_t *pack, int id, int flags, int32_t x, int32_t y, int32_t z)
{
    const int16_t point[3] = {int16_t(x), int16_t(y), int16_t(z)};
    int pan = 0, volume = 0;
    Orvo_Calc3DPan(point, &pan, &volume);
    const uint8_t *entry = Asset_FindTable2CByU16Key(pack, id);
    if (!entry) return -1;
    return Orvo_Cmd_24(entry, uint32_t(flags), uint32_t(pan), uint32_t(volume));
}

} // namespace

// A record holds the length in the low 24 bits of its first word, the offset in those of its
// second and the id at byte 10. The first record with the id decides: if its range is bad the
// result is null, and later duplicates are not tried.
const uint8_t *Asset_FindSoundEntry(const uint8_t *pack, size_t size, int id)
{
    const LoadedPack p = {pack, size};
    uint32_t offset = 0;
    const uint32_t count = Asset_PackTable(&p, kEntryWord, kEntryRecord, &offset);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *r = pack + offset + kEntryRecord * i;
        if (vq::ReadU16(r + 10) != uint16_t(id)) continue;
        const uint32_t length = vq::ReadU32(r) & 0xFFFFFF;
        const uint32_t at = vq::ReadU32(r + 4) & 0xFFFFFF;
        if (length < kMinEntryBytes || uint64_t(at) + length > size) return nullptr;
        return Shared(pack + at, length);
    }
    return nullptr;
}

const uint8_t *Asset_FindTable2CByU16Key(const uint8_t *pack, int id)
{
    return Asset_FindSoundEntry(pack, PackSize(pack), id);
}

size_t Asset_SoundCopyCount(void)
{
    return s_copyCount;
}

// Pointers handed out by the lookups dangle after this, so no queued effect may still refer to a
// copy.
void Asset_ForgetSoundCopies(void)
{
    while (s_copies) {
        SoundCopy *next = s_copies->next;
        std::free(s_copies);
        s_copies = next;
    }
    s_copyCount = 0;
}

void Orvo_PanVolume(int32_t sx, int32_t depth, int *pan, int *volume)
{
    const GameState &g = g_GameState;
    // Screen x 160 gives (20480 + 5120) / 400 + 64 = 128. Results outside 0 to 254 become 255,
    // negative ones included.
    int32_t p = (128 * sx + 5120) / 400 + 64;
    if (p >= 255 || p < 0) p = 255;
    *pan = p;
    const int32_t n = uint16_t(g.pan_near), f = uint16_t(g.pan_far);
    const int32_t lo = g.pan_min_volume, hi = g.pan_max_volume;
    const int32_t span = f - n;
    const int32_t c = depth < n ? n : depth > f ? f : depth;
    // Volume falls off with the square of the distance left to pan_far. With the per-scene values
    // 48, 127, 256 and 2048, depth 1152 gives q = 896 * 896 / 1792 = 448 and volume 48 + 79 * 448
    // / 1792 = 67. A zero span skips both divisions and gives the minimum.
    const int64_t q = span == 0 ? 0 : int64_t(f - c) * (f - c) / span;
    int64_t v = lo + (span == 0 ? 0 : int64_t(hi - lo) * q / span);
    if (v >= 127 || v < 0) v = 127;
    *volume = int(v);
}

// Without a camera the point goes through whatever matrices are already loaded. Matrices set here
// are not put back; only the screen offset is reset.
int Orvo_Calc3DPan(const int16_t point[3], int *pan, int *volume)
{
    const GeomScrollState &view = *g_GameAreas.g_GeomScroll;
    g_GameAreas.Render_SetGteScreenOffset();
    if (view.camera) {
        SetRotMatrix(view.camera);
        SetTransMatrix(view.camera);
    }
    if (view.projection) SetGeomScreen(*view.projection);
    const SVector v = {point[0], point[1], point[2], 0};
    int32_t sxy = 0, p = 0, flag = 0;
    const int32_t depth = RotTransPers(&v, &sxy, &p, &flag);
    g_GameAreas.Render_ResetGteScreenOffset();
    Orvo_PanVolume(int16_t(sxy & 0xFFFF), depth, pan, volume);
    return 0;
}

int Asset_Find08w(int id, int flags, int32_t x, int32_t y, int32_t z)
{
    return Play(g_GameState.work_areas.room_pack, id, flags, x, y, z);
}

int Asset_Find08Alt(int id, int flags, int32_t x, int32_t y, int32_t z)
{
    return Play(g_GameState.common_sound_pack, id, flags, x, y, z);
}

// The next id is played at the same point when the pack has it, but its result is dropped.
int Orvo_SendPositionalCmdStereo(int id, int flags, int32_t x, int32_t y, int32_t z)
{
    const int first = Asset_Find08Alt(id, flags, x, y, z);
    if (Asset_FindTable2CByU16Key(g_GameState.common_sound_pack, id + 1))
        Asset_Find08Alt(id + 1, flags, x, y, z);
    return first;
}

int Orvo_SendTableCommand(const uint8_t *pack, int id, uint32_t flags, uint32_t pan,
                          uint32_t volume)
{
    const uint8_t *entry = Asset_FindTable2CByU16Key(pack, id);
    if (!entry) return -1;
    return Orvo_Cmd_24(entry, flags, pan, volume);
}

// With no battle sound bank this returns 0 before n is even checked.
int Orvo_SetPos3D(int n, int flags, int32_t x, int32_t y, int32_t z)
{
    const GameState &g = g_GameState;
    if (g.battle_sound_bank == 0) return 0;
    if (n < 0 || n > 5 || !g.registered_sounds[n]) return -1;
    const int16_t point[3] = {int16_t(x), int16_t(y), int16_t(z)};
    int pan = 0, volume = 0;
    Orvo_Calc3DPan(point, &pan, &volume);
    return Orvo_Cmd_24(g.registered_sounds[n], uint32_t(flags), uint32_t(pan), uint32_t(volume));
}
