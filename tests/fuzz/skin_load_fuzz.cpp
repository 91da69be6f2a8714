// A skin's files as a costume pack may hand them over, through the skin
// reader: model.bin, texture.bin, day1.bin to day8.bin, rooms.bin and
// meta.bin in that order, each a u32 length (little-endian) and its bytes
// (a length past the input takes the rest; an input that ends leaves the
// later files absent). The skin loads or is refused; a loaded skin has a
// model block and a gun part of -1 to 63, its rooms count fits rooms.bin,
// and every row the skin swap measures or replaces lies inside its file.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz_host.h"
#include "mods/builtin/wardrobe/skin_file.h"
#include "mods/host/previews/vq_skin.h"

#include <vq/bytes_le.h>

namespace
{

const char *const kFiles[] = {"model.bin", "texture.bin", "day1.bin",  "day2.bin",
                              "day3.bin",  "day4.bin",    "day5.bin",  "day6.bin",
                              "day7.bin",  "day8.bin",    "rooms.bin", "meta.bin"};
constexpr int kFileCount = sizeof kFiles / sizeof kFiles[0];
std::vector<uint8_t> s_files[kFileCount];
bool s_present[kFileCount];

// The reader the wardrobe installs for pack skins, here over the input.
int Reader(const char *, const char *file, void **data, uint32_t *size, uint32_t limit)
{
    *data = nullptr;
    *size = 0;
    for (int i = 0; i < kFileCount; i++) {
        if (strcmp(file, kFiles[i]) != 0 || !s_present[i]) continue;
        const std::vector<uint8_t> &f = s_files[i];
        if (f.empty() || f.size() > limit) return 0;
        *data = malloc(f.size());
        memcpy(*data, f.data(), f.size());
        *size = uint32_t(f.size());
        return 1;
    }
    return 0;
}

bool Inside(const VqSkinFile &f, const uint8_t *p, uint32_t length)
{
    return f.data != nullptr && p >= f.data && length <= f.size &&
           uint32_t(p - f.data) <= f.size - length;
}

// Measures and looks up every row of a row list as the swap does, with the
// row copied into a 64 KiB buffer as the game's memory holds it.
void Rows(const VqSkin *s, const VqSkinFile &f)
{
    uint32_t at = 0, count = 0;
    if (!vq_skin_rows(&f, &at, &count)) return;
    static std::vector<uint8_t> game(65536);
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t offset = vq::ReadU32(f.data + at + 12 * i + 4) & 0xFFFFFF;
        if (offset >= f.size) continue;
        const uint32_t room = f.size - offset;
        const uint32_t length = vq_row_length(f.data + offset, room);
        if (length > room) abort();
        std::fill(game.begin(), game.end(), 0);
        memcpy(game.data(), f.data + offset, room < game.size() ? room : game.size());
        const uint8_t *copy = vq_room_copy(s, game.data());
        if (copy != nullptr) {
            if (!Inside(s->rooms, copy, 1)) abort();
            const uint32_t left = s->rooms.size - uint32_t(copy - s->rooms.data);
            if (vq_row_length(copy, left) == 0) abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = [] {
        FuzzStartHost("skin-load");
        vq_model_skin_set_reader(Reader);
        return true;
    }();
    (void)started;
    size_t at = 0;
    for (int i = 0; i < kFileCount; i++) {
        s_files[i].clear();
        s_present[i] = at + 4 <= size;
        if (!s_present[i]) continue;
        const uint32_t length = vq::ReadU32(data + at);
        at += 4;
        const size_t take = length < size - at ? length : size - at;
        s_files[i].assign(data + at, data + at + take);
        at += take;
    }
    vq_skins_forget();
    VqSkin *s = vq_skin_find("@fuzz/skin");
    if (s == nullptr) abort();
    if (vq_skin_load(s)) {
        if (vq_skin_model_block(s) == nullptr || s->gun_part < -1 || s->gun_part > 63) abort();
        if (s->room_count != 0 && (s->rooms.size < 8 || s->room_count > (s->rooms.size - 8) / 12))
            abort();
        Rows(s, s->model);
        for (const VqSkinFile &d : s->day)
            Rows(s, d);
        if (s->room_count != 0) Rows(s, s->rooms);
        // Each replacement row of rooms.bin, measured as the game's row.
        for (uint32_t i = 0; i < s->room_count; i++) {
            const uint8_t *e = s->rooms.data + 8 + 12 * i;
            const uint32_t offset = vq::ReadU32(e + 4), length = vq::ReadU32(e + 8);
            if (uint64_t(offset) + length <= s->rooms.size)
                vq_row_length(s->rooms.data + offset, length);
        }
    }
    // A rooms file alone, as a bank costume brings one.
    VqSkin *r = vq_skin_find("@fuzz/rooms");
    if (r == nullptr) abort();
    vq_read_rooms(r);
    if (r->room_count != 0 && r->room_count > (r->rooms.size - 8) / 12) abort();
    vq_skins_forget();
    return 0;
}
