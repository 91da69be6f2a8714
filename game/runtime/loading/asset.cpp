// Packs, texture descriptors and TIM images.
#include "game/runtime/loading/asset.h"

#include "game/runtime/game_state.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <cstring>
#include <vq/bytes_le.h>

namespace
{

// Finds data inside loaded packs and uploads textures to video memory. Keyed lookups, pack
// textures and the class search all go through Asset_PackTable, which checks a table against the
// pack size before its entries are read. TIM images take a separate path: Asset_CheckTim validates
// the blocks, and the upload and accessor functions then follow the stored lengths without a size
// of their own, so the check has to come first.
bool InVram(int x, int y, int w, int h)
{
    return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= 1024 && y + h <= 512;
}

// Checks one TIM block at `at` of at most `room` bytes.
bool BlockOk(const uint8_t *at, size_t room)
{
    if (room < 12) return false;
    const uint32_t length = vq::ReadU32(at);
    // The length counts its own 4 bytes and the 8-byte rectangle, so 12 is the smallest block, one
    // without pixels.
    if (length <= 11 || (length & 3) || length > room) return false;
    Rect r;
    std::memcpy(&r, at + 4, sizeof r);
    // Pixels are 2 bytes each: a 256 by 1 rectangle needs 512 bytes, so a length of at least 524.
    return InVram(r.x, r.y, r.w, r.h) && uint64_t(r.w) * 2 * uint64_t(r.h) <= length - 12;
}

const uint8_t *ImageBlock(const uint8_t *tim)
{
    return (vq::ReadU32(tim + 4) & 0x8) ? tim + 8 + vq::ReadU32(tim + 8) : tim + 8;
}

} // namespace

// A directory word packs the count in its top 10 bits and the offset in the low 22: 0x00C00100
// means 3 entries at 0x100. A return of 0 covers both an empty table and one that does not fit the
// pack.
uint32_t Asset_PackTable(const LoadedPack *pack, int word, uint32_t entry_size, uint32_t *offset)
{
    *offset = 0;
    if (!pack || !pack->data || pack->size < 8) return 0;
    const uint64_t directory = vq::ReadU32(pack->data + 4);
    if (directory + 4 * uint64_t(word) + 4 > pack->size) return 0;
    const uint32_t value = vq::ReadU32(pack->data + directory + 4 * word);
    const uint32_t count = value >> 22, at = value & 0x3FFFFF;
    if (uint64_t(at) + uint64_t(count) * entry_size > pack->size) return 0;
    *offset = at;
    return count;
}

const uint8_t *Asset_FindTable08ByU32Key(const LoadedPack *pack, uint32_t key)
{
    uint32_t size;
    return Asset_FindKeyedEntry(pack, key, &size);
}

// The first entry with the key decides: if its data runs past the pack, the result is null and
// later duplicates are not tried. The size stays 0 whenever null is returned.
const uint8_t *Asset_FindKeyedEntry(const LoadedPack *pack, uint32_t key, uint32_t *size_out)
{
    *size_out = 0;
    uint32_t at;
    const uint32_t count = Asset_PackTable(pack, 2, 12, &at);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *entry = pack->data + at + 12 * i;
        if (vq::ReadU32(entry + 8) != key) continue;
        const uint32_t data = vq::ReadU32(entry + 4) & 0xFFFFFF,
                       size = vq::ReadU32(entry) & 0xFFFFFF;
        if (uint64_t(data) + size > pack->size) return nullptr;
        *size_out = size;
        return pack->data + data;
    }
    return nullptr;
}

// The second image's offset counts from the first image's data, and a zero there means there is no
// second image. Each rectangle is checked just before its own upload, so -1 can come back after
// the first was already uploaded.
int Draw_LoadTimAsset(const uint8_t *descriptor, const LoadedPack *pack)
{
    const uint32_t first = vq::ReadU32(descriptor + 4), rect1 = vq::ReadU32(descriptor + 8);
    const uint32_t second = vq::ReadU32(descriptor + 12), rect2 = vq::ReadU32(descriptor + 16);
    const uint32_t data = first & 0xFFFFFF;
    struct Upload {
        uint64_t offset;
        uint32_t packed;
        uint32_t height;
    } uploads[2] = {{data, rect1, first >> 24},
                    {uint64_t(data) + (second & 0xFFFFFF), rect2, second >> 24}};
    const int count = (second & 0xFFFFFF) ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        const Upload &u = uploads[i];
        // Width is in bits 0-9, x in 10-20, y in 21-31: 0x20050040 gives w 64, x 320, y 256.
        const int x = int((u.packed >> 10) & 0x7FF), y = int(u.packed >> 21),
                  w = int(u.packed & 0x3FF);
        // The height has only 8 bits, so 0 stands for 256.
        const int h = u.height ? int(u.height) : 256;
        // An odd offset is refused because the pixels are read as 16-bit words.
        if (!InVram(x, y, w, h) || (u.offset & 1) || u.offset + uint64_t(w) * h * 2 > pack->size)
            return -1;
        const Rect r = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
        LoadImage(&r, reinterpret_cast<const uint16_t *>(pack->data + u.offset));
    }
    return 0;
}

int Asset_LoadPackTextures(const LoadedPack *pack)
{
    uint32_t at;
    const uint32_t count = Asset_PackTable(pack, 10, 20, &at);
    for (uint32_t i = 0; i < count; ++i)
        if (Draw_LoadTimAsset(pack->data + at + 20 * i, pack) < 0) return -1;
    return 0;
}

int Asset_CheckTim(const uint8_t *tim, size_t size)
{
    if (!tim || size < 8 || vq::ReadU32(tim) != 16) return -1;
    const uint32_t flags = vq::ReadU32(tim + 4);
    // Only bits 0, 1 and 3 may be set; bit 3 says that a CLUT block comes before the image block.
    if (flags & ~0xBu) return -1;
    if (!BlockOk(tim + 8, size - 8)) return -1;
    if (!(flags & 0x8)) return 0;
    // With a CLUT, the block checked above was the CLUT, so the image block must fit in what
    // remains after it.
    const uint32_t clut = vq::ReadU32(tim + 8);
    return BlockOk(tim + 8 + clut, size - 8 - clut) ? 0 : -1;
}

const uint16_t *Asset_LoadTimImage(const uint8_t *tim)
{
    // Runs before the uploads, so a change the hook makes to the buffer is what gets uploaded.
    vq_hook_dispatch(VQ_HOOK_TIM_UPLOAD, const_cast<uint8_t *>(tim));
    LoadImage(Asset_GetTimImageRect(tim), Asset_GetTimImagePixels(tim));
    if (vq::ReadU32(tim + 4) & 0x8)
        LoadImage(Asset_GetTimClutRect(tim), Asset_GetTimClutPixels(tim));
    return Asset_GetTimImagePixels(tim);
}

const Rect *Asset_GetTimClutRect(const uint8_t *tim)
{
    return (vq::ReadU32(tim + 4) & 0x8) ? reinterpret_cast<const Rect *>(tim + 12) : nullptr;
}

const uint16_t *Asset_GetTimClutPixels(const uint8_t *tim)
{
    return (vq::ReadU32(tim + 4) & 0x8) ? reinterpret_cast<const uint16_t *>(tim + 20) : nullptr;
}

const Rect *Asset_GetTimImageRect(const uint8_t *tim)
{
    return reinterpret_cast<const Rect *>(ImageBlock(tim) + 4);
}

const uint16_t *Asset_GetTimImagePixels(const uint8_t *tim)
{
    return reinterpret_cast<const uint16_t *>(ImageBlock(tim) + 12);
}

// Tries keys in steps of 4 and returns -1 at the first key missing from the room's table, so the
// keys must be consecutive. A table holds at most 1023 entries, which bounds the search.
int Asset_SearchByKeyType(int class_id)
{
    // The size is that of the whole work area, not of the pack loaded in it.
    const LoadedPack room = {g_GameState.work_areas.room_pack, WORK_ROOM_PACK};
    for (uint32_t key = 0x73DECD80u;; key += 4) {
        uint32_t at;
        const uint32_t count = Asset_PackTable(&room, 2, 12, &at);
        const uint8_t *entry = nullptr;
        for (uint32_t i = 0; i < count && !entry; ++i)
            if (vq::ReadU32(room.data + at + 12 * i + 8) == key) entry = room.data + at + 12 * i;
        if (!entry) return -1;
        const uint32_t data = vq::ReadU32(entry + 4) & 0xFFFFFF;
        if (uint64_t(data) + 12 > room.size) return -1;
        const uint32_t value = vq::ReadU32(room.data + data + 8);
        // Bits 10-20 must hold 832 (0xD0000 >> 10); the bits above them then choose the result, 0
        // for 256 and 1 otherwise.
        if (room.data[data + 3] == class_id && (value & 0x1FFC00) == 0xD0000)
            return (value >> 21) != 256 ? 1 : 0;
    }
}
