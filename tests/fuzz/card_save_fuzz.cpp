// A card save as a user may pass it around, loaded the way the game loads
// one: the save's CRC, the saved inventory, the mods' record tail with its
// companion file, then the whole runtime state and the mods' records. The
// mod host runs with the built-in mods, bound to the game as the program
// binds it.
//
// Input: one selector byte, the 8192-byte card (zero-padded), then the
// companion file (none when nothing is left). Selector bits repair what a
// mutation breaks, so inputs reach each stage: 0x01 the companion's base
// name, generation and CRC; 0x02 the link record's length, CRC and count;
// 0x04 the record CRCs and the container's header CRC; 0x08 the legacy
// window's CRC; 0x10 the save's CRC word.
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_command.h"
#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/saves/save.h"
#include "game/sound/orvo_queue.h"
#include "lumo/lumo_file.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/host/saves/vq_extension.h"
#include "mods/host/saves/vq_extension_internal.h"
#include "mods/host/saves/vq_save.h"
#include "fuzz_bound_host.h"

#include <vq/checksum.h>
#include <vq/mod_save_format.h>
#include <vq/save_file.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace ms = vq::modsave;
namespace sf = vq::save;

constexpr char kCardName[] = "VEDEZO-049130000000A";
std::string s_cards; // the card folder: <config home>/bu00

int MapCard(char *out, const char *console_path, int size)
{
    if (strncmp(console_path, "bu00:", 5) != 0) return -1;
    snprintf(out, size_t(size), "%s/%s", s_cards.c_str(), console_path + 5);
    return 0;
}

bool Start()
{
    if (!FuzzStartBoundHost("card-save", g_vq_mods)) return false;
    s_cards = std::string(getenv("VQ_CONFIG_HOME")) + "/bu00";
    mkdir(s_cards.c_str(), 0755);
    mkdir((s_cards + "/" + ms::kExFolder).c_str(), 0755);
    Lumo_AdjustPathCB(MapCard);
    snprintf(g_MemCardFilePath, sizeof g_MemCardFilePath, "bu00:%s", kCardName);
    return true;
}

/// The record named `name` in the container copy, or null.
uint8_t *FindRecord(uint8_t *copy, const char *name, uint32_t *length)
{
    const uint32_t used = ms::ReadU16(copy + ms::kTailUsedAt);
    const uint32_t id = ms::Fnv1a32(name);
    for (uint32_t off = ms::kTailHeaderSize; off + ms::kRecordHeaderSize <= used;) {
        uint8_t *r = copy + off;
        const uint32_t n = ms::ReadU16(r + ms::kRecordLengthAt);
        if (n > used - off - ms::kRecordHeaderSize) return nullptr;
        if (ms::ReadU32(r + ms::kRecordIdAt) == id) {
            *length = n;
            return r;
        }
        off += ms::kRecordHeaderSize + n;
    }
    return nullptr;
}

/// Repairs the checksums the selector asks for; the link's generation (0
/// without a link record) names the companion file.
uint32_t Repair(uint8_t selector, uint8_t *card, uint8_t *companion, size_t companion_size,
                const char *card_path)
{
    uint8_t *tail = card + ms::kCardTail;
    uint8_t copy[ms::kContainerSize];
    ms::TailToContainer(tail, copy);
    const uint32_t used = ms::ReadU16(copy + ms::kTailUsedAt);
    const bool container = memcmp(tail, ms::kTailMagic, 4) == 0 && used >= ms::kTailHeaderSize &&
                           used <= ms::kContainerSize;
    uint32_t link_length = 0, generation = 0;
    uint8_t *link = container ? FindRecord(copy, ms::kLinkRecordName, &link_length) : nullptr;
    uint8_t *link_data =
        link && link_length == ms::kLinkSize ? link + ms::kRecordHeaderSize : nullptr;
    if (link_data) generation = ms::ReadU32(link_data + ms::kLinkGenerationAt);

    if ((selector & 0x01) && companion_size >= ms::kExHeaderSize) {
        memset(companion + ms::kExBaseNameAt, 0, ms::kExBaseNameSize);
        const char *base = vq_card_base_name(card_path);
        if (base)
            strncpy(reinterpret_cast<char *>(companion + ms::kExBaseNameAt), base,
                    ms::kExBaseNameSize - 1);
        ms::WriteU32(companion + ms::kExGenerationAt, generation);
        ms::WriteU32(companion + ms::kExCrcAt,
                     ms::Crc32Skipping(companion, companion_size, ms::kExCrcAt));
    }
    if ((selector & 0x02) && link_data) {
        ms::WriteU32(link_data + ms::kLinkLengthAt, uint32_t(companion_size));
        ms::WriteU32(link_data + ms::kLinkCrcAt, ms::Crc32(companion, companion_size));
        link_data[ms::kLinkCountAt] =
            companion_size >= ms::kExHeaderSize ? companion[ms::kExCountAt] : 0;
    }
    if ((selector & 0x04) && container) {
        for (uint32_t off = ms::kTailHeaderSize; off + ms::kRecordHeaderSize <= used;) {
            uint8_t *r = copy + off;
            const uint32_t n = ms::ReadU16(r + ms::kRecordLengthAt);
            if (n > used - off - ms::kRecordHeaderSize) break;
            ms::WriteU32(r + ms::kRecordCrcAt, ms::RecordCrc(r, r + ms::kRecordHeaderSize, n));
            off += ms::kRecordHeaderSize + n;
        }
        ms::WriteU32(copy + ms::kTailHeaderCrcAt,
                     ms::Crc32Skipping(copy, used, ms::kTailHeaderCrcAt));
    }
    if ((selector & 0x08) && container)
        ms::WriteU32(copy + ms::kTailWindowCrcAt,
                     ms::Crc32(tail + ms::kWindowOffset, ms::kWindowSize));
    if (container && (selector & 0x0E)) {
        uint8_t window[ms::kWindowSize];
        memcpy(window, tail + ms::kWindowOffset, sizeof window);
        ms::ContainerToTail(copy, window, tail);
    }
    if (selector & 0x10) ms::WriteU32(card + sf::kCrcWord, sf::SaveCrc16(card));
    return generation;
}

/// Writes one seed: a selector repairing everything, the card the game
/// wrote and the companion file it links.
void WriteSeed(const std::string &folder, const char *name)
{
    char card_name[64];
    snprintf(card_name, sizeof card_name, "bu00:%s", kCardName);
    char temp[MEMCARD_PATH_BYTES];
    if (MemCard_WriteTemp(card_name, temp) != 0 || MemCard_PublishTemp(temp, card_name, 1) != 0)
        std::abort();
    std::vector<uint8_t> seed(1 + sf::kSize, 0x1F);
    memcpy(seed.data() + 1, g_MemCardFileBuffer, sf::kSize);
    uint8_t link[ms::kLinkSize];
    uint32_t length = 0;
    char path[4096], file[VQ_EXT_FILE_MAX];
    Lumo_AdjustPath(path, g_MemCardFilePath, sizeof path);
    if (vq_save_peek(g_MemCardFileBuffer, ms::kLinkRecordName, nullptr, link, sizeof link,
                     &length) == 1 &&
        vq_companion_file(path, ms::ReadU32(link + ms::kLinkGenerationAt), nullptr, file) == 0) {
        std::ifstream in(file, std::ios::binary);
        seed.insert(seed.end(), std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char *>(seed.data()), std::streamsize(seed.size()));
}

void WriteSeeds(const std::string &folder)
{
    memset(g_SaveRuntimeState, 0, sizeof g_SaveRuntimeState);
    Inv_InitNewGameInventory();
    Save_SetTitleStyleFlag(0);
    Save_BuildHeader();
    if (Save_BuildCardFile(g_MemCardFilePath) != 0) std::abort();
    WriteSeed(folder, "new_game.in");
    Save_SetTitleStyleFlag(1);
    Save_BuildHeader();
    if (Save_BuildCardFile(g_MemCardFilePath) != 0) std::abort();
    WriteSeed(folder, "clear_data.in");
    Save_SetTitleStyleFlag(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = Start();
    if (!started) std::abort();
    if (const char *seeds = getenv("VQ_CARD_SAVE_SEEDS")) {
        WriteSeeds(seeds);
        // libFuzzer counts an exit from the target as a failure: leave at
        // once, clearing the scratch config home first.
        std::error_code ignored;
        std::filesystem::remove_all(getenv("VQ_CONFIG_HOME"), ignored);
        _exit(0);
    }
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    ++data, --size;
    uint8_t *card = g_MemCardFileBuffer;
    const size_t card_bytes = size < sf::kSize ? size : sf::kSize;
    memset(card, 0, sf::kSize);
    memcpy(card, data, card_bytes);
    static uint8_t companion[ms::kExMaxSize];
    const size_t companion_size = std::min(size - card_bytes, ms::kExMaxSize);
    memcpy(companion, data + card_bytes, companion_size);

    char path[4096];
    Lumo_AdjustPath(path, g_MemCardFilePath, sizeof path);
    const uint32_t generation = Repair(selector, card, companion, companion_size, path);

    // The companion file the link names: written when the input brings one.
    char file[VQ_EXT_FILE_MAX];
    if (generation != 0 && vq_companion_file(path, generation, nullptr, file) == 0) {
        if (companion_size > 0) {
            if (FILE *f = fopen(file, "wb")) {
                fwrite(companion, 1, companion_size, f);
                fclose(f);
            }
        }
    }

    // No sound tick runs here: the commands an admitted save sends are dropped.
    Orvo_ResetMessageQueue();
    MenuWidget_InitPool();
    Save_LoadCardFileIntoRuntime();
    Orvo_ResetMessageQueue();
    if (generation != 0 && companion_size > 0) remove(file);
    return 0;
}
