// Proof that an image is the game, the tables copied from its executable,
// and the archive reads the game makes through the bound image.
#include "game/runtime/loading/game_disc.h"

#include "game/runtime/loading/resident.h"
#include "game/runtime/loading/archive.h"
#include "game/runtime/game_state.h"
#include "game/sound/orvo_queue.h"
#include "lumo/kernel.h"
#include "lumo/libcd.h"
#include "lumo/libgpu.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "platform/sdl3_audio.h"

#include <cstring>

#include <vq/bytes_le.h>

// Decides whether a disc image holds the game, copies five tables out of its executable, and
// serves 2048-byte sector reads of the archive from the bound image. Asset_ReadVqImage gathers the
// tables in s_tables and checks them; only with `apply` do they reach the game's globals and the
// image become bound. Reads depend on the archive extent that CdRom_BindImage stores, so a bind
// has to come first. A read's outcome stays in s_read_busy and two game flags until
// CdRom_PollReady collects it. Render_InitDisplayLists picks the image for the wanted disc and
// runs the same validation over it.
DiscImage *g_CdImage;
DiscImage *g_CdImageVolumes[2];
int (*g_CdImageRequest)(int disc);

namespace
{

enum : uint32_t {
    kDoneBits =
        GAME_FLAG_DISC_READ_DONE | GAME_FLAG_DISC_READ_BUSY, // set after each completed read
    kRoomAddr = 0x80093378,
    kSectorAddr = 0x800930D8,
    kSceneAddr = 0x8009317C,
    kSimpleAddr = 0x80092478,
    kGridAddr = 0x80092888,
    // First address past the room table, the highest of the five: 0x80093378 + 3600 bytes.
    kTablesEnd = 0x80094188,
    kLowestTable = kSimpleAddr,
};

DiscFile s_archive;
uint8_t s_read_busy;

// The five tables as read from the executable, before they are applied.
struct ExeTables {
    // 450 entries of 8 bytes: a 32-bit first sector, then three sector counts packed in 32 bits.
    uint8_t rooms[3600];
    uint8_t sectors[162];
    // A 32-bit base sector followed by 251 16-bit offsets from it, 4 + 502 bytes.
    uint8_t scene[506];
    uint8_t simple[1040];
    uint8_t grid[2080];
};
ExeTables s_tables;

// `out` may be null for a plain existence test, and it is left untouched on failure.
bool is_file(DiscImage *image, const char *path, DiscFile *out)
{
    DiscFile f;
    if (!vq_disc_find(image, path, &f) || f.directory) return false;
    if (out) *out = f;
    return true;
}

// The boot path named by SYSTEM.CNF, 1 to 127 characters.
bool boot_path(DiscImage *image, char *out)
{
    DiscFile cnf;
    // The 1024-byte limit leaves the last byte of `text` zero, so the string searches below always
    // end.
    if (!is_file(image, "SYSTEM.CNF", &cnf) || cnf.size < 1 || cnf.size > 1024) return false;
    char text[1025] = {};
    if (!vq_disc_read(image, &cnf, 0, text, cnf.size)) return false;
    const char *at = std::strstr(text, "cdrom:");
    if (!at) at = std::strstr(text, "CDROM:");
    if (!at) return false;
    at += 6;
    size_t n = 0;
    // The name ends at white space or at the version mark: "cdrom:\MAIN.EXE;1" yields "\MAIN.EXE".
    while (at[n] && !std::strchr("\t\n\r ;", at[n]))
        ++n;
    // The caller's buffer holds 128 bytes, so 127 characters leave room for the terminator.
    if (n < 1 || n > 127) return false;
    std::memcpy(out, at, n);
    out[n] = '\0';
    return true;
}

bool read_table(DiscImage *image, const DiscFile *exe, uint32_t load, uint32_t address, void *out,
                uint32_t size)
{
    // The text starts after a 2048-byte header. With a load address of 0x80010000, the room table
    // at 0x80093378 is read from file offset 0x83B78.
    return vq_disc_read(image, exe, address - load + 2048, out, size) != 0;
}

// Every entry must stay inside the archive of `bytes` bytes.
bool tables_fit(uint64_t bytes)
{
    for (int i = 0; i < 450; ++i) {
        const uint8_t *e = s_tables.rooms + i * 8;
        const uint32_t counts = vq::ReadU32(e + 4);
        // Adds the 8-, 12- and 12-bit counts to the first sector in 64 bits, so a huge entry
        // cannot wrap past the check. Counts of 0x00302001 are 1, 32 and 3 sectors; from sector
        // 100 the entry ends at 136.
        const uint64_t end =
            uint64_t(vq::ReadU32(e)) + (counts & 0xFF) + ((counts >> 8) & 0xFFF) + (counts >> 20);
        if (end * 2048 > bytes) return false;
    }
    for (int i = 0; i < 81; ++i)
        if (uint64_t(vq::ReadU16(s_tables.sectors + i * 2)) * 2048 > bytes) return false;
    const uint64_t base = vq::ReadU32(s_tables.scene);
    uint16_t previous = 0;
    for (int i = 0; i < 251; ++i) {
        const uint16_t offset = vq::ReadU16(s_tables.scene + 4 + i * 2);
        // Offsets may repeat but never fall, so the distance from one entry to the next cannot be
        // negative.
        if (offset < previous || (base + offset) * 2048 > bytes) return false;
        previous = offset;
    }
    return true;
}

void apply_tables(void)
{
    for (int i = 0; i < 450; ++i) {
        g_RoomSectorTable[i].first_sector = vq::ReadU32(s_tables.rooms + i * 8);
        g_RoomSectorTable[i].counts = vq::ReadU32(s_tables.rooms + i * 8 + 4);
    }
    for (int i = 0; i < 81; ++i)
        g_VqImageSectorTable[i] = vq::ReadU16(s_tables.sectors + i * 2);
    // Copied as raw bytes, unlike the two tables above, so the destination must keep the
    // executable's layout.
    std::memcpy(g_SceneSectorDirectory, s_tables.scene, sizeof s_tables.scene);
    static_assert(sizeof g_MenuWidgetSimpleDescriptors == sizeof s_tables.simple,
                  "65 layouts of 16 bytes");
    static_assert(sizeof g_MenuWidgetGridDescriptors == sizeof s_tables.grid,
                  "65 layouts of 32 bytes");
    std::memcpy(g_MenuWidgetSimpleDescriptors, s_tables.simple, sizeof s_tables.simple);
    std::memcpy(g_MenuWidgetGridDescriptors, s_tables.grid, sizeof s_tables.grid);
}

} // namespace

int Asset_ReadVqImage(DiscImage *image, int *disc_out, int apply)
{
    if (!image || !image->file) return -1;
    // Bit 1 and bit 2 are independent: an image with both marker files reports 3.
    int disc = 0;
    if (is_file(image, "\\FMV1\\VQDISC01.IDF;1", nullptr)) disc |= 1;
    if (is_file(image, "\\FMV2\\VQDISC02.IDF;1", nullptr)) disc |= 2;
    DiscFile archive;
    if (disc == 0 || !is_file(image, "\\VQ.IMG;1", &archive)) return -2;

    char boot[128];
    DiscFile exe;
    uint8_t header[32];
    if (!boot_path(image, boot) || !is_file(image, boot, &exe) ||
        !vq_disc_read(image, &exe, 0, header, 32) || std::memcmp(header, "PS-X EXE", 8) != 0)
        return -3;
    const uint64_t load = vq::ReadU32(header + 24);
    const uint64_t text = vq::ReadU32(header + 28);
    //! The load address may not pass the lowest table, so every table is read
    //! from the executable's text and never from its header.
    if (load > kLowestTable || text < 3600 || load + text < kTablesEnd ||
        uint64_t(exe.size) < text + 2048)
        return -3;
    const uint32_t t = uint32_t(load);
    if (!read_table(image, &exe, t, kRoomAddr, s_tables.rooms, sizeof s_tables.rooms) ||
        !read_table(image, &exe, t, kSectorAddr, s_tables.sectors, sizeof s_tables.sectors) ||
        !read_table(image, &exe, t, kSceneAddr, s_tables.scene, sizeof s_tables.scene) ||
        !read_table(image, &exe, t, kSimpleAddr, s_tables.simple, sizeof s_tables.simple) ||
        !read_table(image, &exe, t, kGridAddr, s_tables.grid, sizeof s_tables.grid))
        return -3;
    if (!tables_fit(archive.size)) return -3;

    // Everything above works on locals and s_tables, so a refused image leaves the game's tables
    // and the binding as they were.
    if (disc_out) *disc_out = disc;
    if (!apply) return 0;
    apply_tables();
    CdRom_BindImage(image, &archive);
    g_GameState.archive_lba = archive.sector;
    g_GameState.disc = uint8_t(disc);
    image->error[0] = '\0';
    return 0;
}

int Asset_ValidateVqImage(DiscImage *image, int *disc_out)
{
    return Asset_ReadVqImage(image, disc_out, 0);
}

int Asset_OpenVqImage(void)
{
    // Cleared first so that a failed validation leaves no disc marked as present.
    g_GameState.disc = 0;
    return Asset_ReadVqImage(g_CdImage, nullptr, 1);
}

void CdRom_BindImage(DiscImage *image, const DiscFile *archive)
{
    if (image != g_CdImage) {
        CdControlB(CdlStop, nullptr, nullptr);
        // The audio thread reads movie sectors through the callback; it must
        // never see the callback of the old image with the new one.
        Lumo_AudioLock();
        Lumo_CdSetReadCB(nullptr);
        g_CdImage = image;
        Lumo_AudioUnlock();
    }
    // The extent is copied, so the caller's may be a local. Without one the size is 0, and reads
    // of one or more sectors fail until a later bind supplies it.
    if (archive)
        s_archive = *archive;
    else
        s_archive = DiscFile{};
    s_read_busy = 0;
    g_GameState.flags &= ~kDoneBits;
}

int CdRom_ReadSectorsFromLba(uint32_t sector, void *buffer, uint32_t count)
{
    // A completed read sets this bit, so the next one is refused until CdRom_PollReady or a bind
    // clears it. Returning before s_read_busy changes keeps the earlier result.
    if (g_GameState.flags & GAME_FLAG_DISC_READ_BUSY) return -1;
    // Each failure return below leaves this at 1, which is how CdRom_PollReady learns of it.
    s_read_busy = 1;
    DiscImage *image = g_CdImage;
    if (!buffer || !image || sector < s_archive.sector) return -1;
    const uint64_t start = uint64_t(sector - s_archive.sector) * 2048;
    if (start + uint64_t(count) * 2048 > s_archive.size) return -1;
    uint8_t *out = static_cast<uint8_t *>(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        // Steps over the per-sector framing of the image. With data_start 0, sector_size 2352 and
        // user_offset 24, sector 10 has its data at byte 23544.
        const uint64_t at =
            image->data_start + (uint64_t(sector) + i) * image->sector_size + image->user_offset;
        // A failure here leaves the sectors already copied in the buffer.
        if (!read_image(image, at, out + size_t(i) * 2048, 2048)) return -1;
    }
    // The hook gets the sector relative to the archive start, not the absolute one, and runs once
    // the buffer is full but before the done flags are set.
    struct {
        uint32_t sector;
        uint32_t count;
        void *buffer;
    } payload = {sector - s_archive.sector, count, buffer};
    vq_hook_dispatch(VQ_HOOK_DISC_READ, &payload);
    g_GameState.flags |= kDoneBits;
    s_read_busy = 0;
    return 1;
}

int CdRom_ReadSectors(uint32_t base, uint32_t offset, void *buffer, uint32_t count)
{
    if (uint64_t(base) + offset > UINT32_MAX) return -1;
    return CdRom_ReadSectorsFromLba(base + offset, buffer, count);
}

int CdRom_PollReady(void)
{
    g_GameState.flags &= ~kDoneBits;
    return s_read_busy ? -1 : 0;
}

int CdRom_LoadInitialImage(void)
{
    if (!g_StrFileDirBuffer) return -3;
    const uint32_t first = g_VqImageSectorTable[70];
    const uint32_t count = uint32_t(g_VqImageSectorTable[71]) - first;
    // The order test is needed because `count` is unsigned: a next entry below `first` would wrap
    // to a huge value.
    if (g_VqImageSectorTable[71] < first || count < 1 || count > 256 ||
        uint64_t(first) + g_GameState.archive_lba > UINT32_MAX)
        return -3;
    // Music state is reset before the read, so it stays reset even when the read fails.
    g_GameState.music_key_1 = g_GameState.music_key_2 = 255;
    g_GameState.flags &= ~uint32_t(GAME_FLAG_MUSIC_SLOTS);
    Orvo_Cmd_F0();
    if (CdRom_ReadSectorsFromLba(g_GameState.archive_lba + first, g_StrFileDirBuffer, count) < 0)
        return -1;
    g_GameState.flags &= ~kDoneBits;
    if (s_read_busy) return -2;
    VSync(0);
    // The display is still masked on return; the caller has to turn it on again.
    SetDispMask(0);
    DispEnv env;
    SetDefDispEnv(&env, 0, 0, 320, 240);
    env.isrgb24 = 1;
    PutDispEnv(&env);
    return 0;
}

int Render_InitDisplayLists(int disc)
{
    if (disc != 1 && disc != 2) return -4;
    // With both slots empty there is nothing to switch to, and the image already bound is checked
    // instead.
    if (g_CdImageVolumes[0] || g_CdImageVolumes[1]) {
        DiscImage *wanted = g_CdImageVolumes[disc - 1];
        if (!wanted) {
            if (!g_CdImageRequest || g_CdImageRequest(disc) == 0) return -4;
            // The slot is looked at again because the request reports success only through its
            // return value.
            wanted = g_CdImageVolumes[disc - 1];
            if (!wanted) return -4;
        }
        if (wanted != g_CdImage) CdRom_BindImage(wanted, nullptr);
    }
    g_GameState.disc = 0;
    const int rc = Asset_ReadVqImage(g_CdImage, nullptr, 1);
    if (rc < 0) return rc;
    // An image carrying both bits satisfies either disc. On a mismatch its tables and binding have
    // already been applied.
    if (!(g_GameState.disc & disc)) return -4;
    VSync(0);
    SetDispMask(0);
    Rect screen = {0, 0, 320, 448};
    ClearImage(&screen, 0, 0, 1);
    DrawSync(0);
    return 0;
}
