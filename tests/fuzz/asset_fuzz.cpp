// Packs and TIM images as an archive entry might hand them over. The bytes
// are read as a pack (directory tables, keyed entries, texture descriptors
// uploaded to VRAM, the room pack's palette keys) and as a TIM image (checked,
// and uploaded when the check passes). Everything a reader hands out must lie
// inside the bytes given.
#include "game/runtime/loading/asset.h"
#include "game/runtime/game_state.h"
#include "lumo/libgpu.h"
#include "platform/lumo_platform.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <vq/bytes_le.h>

namespace
{

bool Start()
{
    setenv("LUMO_HEADLESS", "1", 0);
    Lumo_PlatformBind();
    ResetGraph(0);
    Boot_InitGameState();
    return true;
}

void Inside(const std::vector<uint8_t> &bytes, const void *p, size_t n)
{
    const uint8_t *at = static_cast<const uint8_t *>(p);
    if (p && (at < bytes.data() || size_t(at - bytes.data()) > bytes.size() ||
              n > bytes.size() - size_t(at - bytes.data())))
        std::abort();
}

void AsPack(const std::vector<uint8_t> &bytes)
{
    const LoadedPack pack = {bytes.data(), bytes.size()};
    for (int word = 0; word < 16; ++word) {
        uint32_t at;
        const uint32_t count = Asset_PackTable(&pack, word, 12, &at);
        Inside(bytes, count ? bytes.data() + at : nullptr, uint64_t(count) * 12);
    }
    // Every key of the keyed table, and one that is missing.
    uint32_t at;
    const uint32_t count = Asset_PackTable(&pack, 2, 12, &at);
    for (uint32_t i = 0; i < count && i < 64; ++i) {
        const uint32_t key = vq::ReadU32(bytes.data() + at + 12 * i + 8);
        const uint8_t *data = Asset_FindTable08ByU32Key(&pack, key);
        // The data is the first entry's with that key, and holds that entry's size.
        uint32_t first = 0;
        while (vq::ReadU32(bytes.data() + at + 12 * first + 8) != key)
            ++first;
        Inside(bytes, data, vq::ReadU32(bytes.data() + at + 12 * first) & 0xFFFFFF);
    }
    Inside(bytes, Asset_FindTable08ByU32Key(&pack, 0x12345678u), 0);
    Asset_LoadPackTextures(&pack);
    DrawSync(0); // the uploads read the bytes before they go
    // The same bytes as the room pack for the palette key search.
    uint8_t *room = g_GameState.work_areas.room_pack;
    const size_t n = std::min(bytes.size(), size_t(WORK_ROOM_PACK));
    if (n) std::memcpy(room, bytes.data(), n);
    std::memset(room + n, 0, WORK_ROOM_PACK - n);
    for (int class_id = 0; class_id < 4; ++class_id)
        Asset_SearchByKeyType(class_id);
}

void AsTim(const std::vector<uint8_t> &bytes)
{
    if (Asset_CheckTim(bytes.data(), bytes.size()) != 0) return;
    const uint8_t *tim = bytes.data();
    const Rect *image = Asset_GetTimImageRect(tim);
    Inside(bytes, image, sizeof *image);
    Inside(bytes, Asset_GetTimImagePixels(tim), size_t(image->w) * image->h * 2);
    if (const Rect *clut = Asset_GetTimClutRect(tim)) {
        Inside(bytes, clut, sizeof *clut);
        Inside(bytes, Asset_GetTimClutPixels(tim), size_t(clut->w) * clut->h * 2);
    }
    Asset_LoadTimImage(tim);
    DrawSync(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool s_started = Start();
    (void)s_started;
    const std::vector<uint8_t> bytes(data, data + size); // aligned as a loaded entry is
    AsPack(bytes);
    AsTim(bytes);
    return 0;
}
