// Model sources on the game disc: room parts and the heroine's model banks.
#include "mods/host/previews/vq_disc_model.h"

#include <stdlib.h>
#include <string.h>

#include "mods/host/lifecycle/vq_mod.h"

// Copies room parts and the heroine's model banks out of the game archive into malloc'ed buffers
// that the caller frees. Both loaders get the image and the file record from archive(), then turn
// sector ranges from the bound tables into read_sectors calls. vq_disc_bind has to come first,
// because the copied source holds the tables and the disc calls. A failed load frees the parts it
// had already read, so the caller gets either a usable set or a cleared record.
enum { kSector = 2048 };

static VqDiscSource s_source;
// The archive is looked up once per bound image.
static const DiscImage *s_archive_image;
static DiscFile s_archive;
static int s_archive_found;

void vq_disc_bind(const VqDiscSource *source)
{
    s_source = source ? *source : VqDiscSource{};
    // Forgetting the image forces a new lookup, since a new source may bring another find call for
    // the same image pointer.
    s_archive_image = nullptr;
    s_archive_found = 0;
}

// The archive file on the bound image, or NULL (no image, no archive, or a
// folder of that name).
static DiscImage *archive(const DiscFile **file)
{
    // The source points at the game's image pointer, so a later change of disc is seen here
    // without a new bind.
    DiscImage *image = s_source.image ? *s_source.image : nullptr;
    if (image == nullptr || s_source.find == nullptr || s_source.read == nullptr) return nullptr;
    if (image != s_archive_image) {
        DiscFile found{};
        s_archive_found = s_source.find(image, "\\VQ.IMG;1", &found) && !found.directory;
        s_archive = found;
        // Stored even when the lookup failed, so a missing archive is not searched for again on
        // each call.
        s_archive_image = image;
    }
    *file = &s_archive;
    return s_archive_found ? image : nullptr;
}

// Reads sectors [first, first + count) of the archive into a new buffer.
static void *read_sectors(DiscImage *image, const DiscFile *file, uint64_t first, uint64_t count)
{
    // 64-bit sums keep the bounds check from wrapping; sector 100 with count 3 gives offset 204800
    // and length 6144.
    const uint64_t offset = first * kSector, length = count * kSector;
    if (count == 0 || offset + length > file->size) return nullptr;
    void *buffer = malloc(size_t(length));
    if (buffer == nullptr) return nullptr;
    if (!s_source.read(image, file, uint32_t(offset), buffer, uint32_t(length))) {
        free(buffer);
        return nullptr;
    }
    return buffer;
}

void vq_disc_room_free(VqDiscParts *parts)
{
    if (parts == nullptr) return;
    free(parts->a);
    free(parts->b);
    free(parts->c);
    *parts = VqDiscParts{};
}

int vq_disc_room(uint32_t room, VqDiscParts *out)
{
    if (out == nullptr) return 0;
    *out = VqDiscParts{};
    const DiscFile *file = nullptr;
    DiscImage *image = room >= 1 && room <= 450 && s_source.rooms ? archive(&file) : nullptr;
    if (image == nullptr) {
        vq_mod_log(nullptr, "disc: no room M%03u (no disc bound, or no such room)", room);
        return 0;
    }
    const RoomSectorEntry &entry = s_source.rooms[room - 1];
    // One word packs 8 bits for a, 12 for b and 12 for c. 0x00504002 means 2, 64 and 5 sectors, so
    // b starts 2 and c 66 sectors after the first.
    const uint64_t count[3] = {entry.counts & 0xFF, (entry.counts >> 8) & 0xFFF,
                               entry.counts >> 20};
    void **part[3] = {&out->a, &out->b, &out->c};
    uint32_t *size[3] = {&out->size_a, &out->size_b, &out->size_c};
    uint64_t at = entry.first_sector;
    // Part c holds the models and must exist; a and b may be empty and then stay NULL with size 0.
    int ok = count[2] != 0;
    for (int i = 0; i < 3 && ok; i++) {
        if (count[i] != 0) {
            *part[i] = read_sectors(image, file, at, count[i]);
            *size[i] = uint32_t(count[i] * kSector);
            ok = *part[i] != nullptr;
        }
        at += count[i];
    }
    if (!ok) {
        vq_disc_room_free(out);
        vq_mod_log(nullptr, "disc: room M%03u could not be read", room);
        return 0;
    }
    return 1;
}

int vq_disc_player(uint32_t bank, VqDiscParts *out)
{
    if (out == nullptr) return 0;
    *out = VqDiscParts{};
    const DiscFile *file = nullptr;
    DiscImage *image = nullptr;
    if ((bank != 10 && bank != 12 && bank != 13) || s_source.image_sectors == nullptr ||
        (image = archive(&file)) == nullptr)
        return 0;
    // Entry n runs from sector t[n] up to t[n + 1], so bank 10 takes b from entry 13 and c from
    // entry 18. An end that is not above its start is refused, as the difference becomes an
    // unsigned count.
    const uint16_t *t = s_source.image_sectors;
    // Part b is the bank's texture entry, part c its model entry.
    if (t[bank + 4] <= t[bank + 3] || t[bank + 9] <= t[bank + 8]) return 0;
    out->b = read_sectors(image, file, t[bank + 3], uint64_t(t[bank + 4] - t[bank + 3]));
    out->c = read_sectors(image, file, t[bank + 8], uint64_t(t[bank + 9] - t[bank + 8]));
    // Both parts are required; the free call releases whichever one was read.
    if (out->b == nullptr || out->c == nullptr) {
        vq_disc_room_free(out);
        return 0;
    }
    out->size_b = uint32_t(t[bank + 4] - t[bank + 3]) * kSector;
    out->size_c = uint32_t(t[bank + 9] - t[bank + 8]) * kSector;
    return 1;
}
