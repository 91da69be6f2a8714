// The mods' data layouts under the names the editor uses: the "VQMC" record
// container in the last 880 bytes of a card save, its legacy sections, the
// companion file "VQEX" and its link record, and the check constants of the
// legacy blocks. Every value comes from the format header the game's mod host
// writes with; nothing here defines a byte of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <vq/checksum.h>
#include <vq/mod_save_format.h>

namespace editor::mod_tail_layout
{

namespace ms = vq::modsave;

// [SECTION] Tail and container

inline constexpr size_t kTailSize = ms::kTailSize;
inline constexpr size_t kContainerSize = ms::kContainerSize;
inline constexpr size_t kContainerFirstPiece = ms::kContainerSplit; // container bytes 0..511 at tail 0..511
inline constexpr size_t kWindowOffset = ms::kWindowOffset;        // tail 512..647, outside the container
inline constexpr size_t kWindowSize = ms::kWindowSize;
inline constexpr size_t kSecondPieceOffset = kWindowOffset + kWindowSize; // container 512..743
static_assert(kContainerFirstPiece + kWindowSize + (kContainerSize - kContainerFirstPiece) ==
              kTailSize);

inline constexpr std::array<uint8_t, 4> kContainerMagic = {
    uint8_t(ms::kTailMagic[0]), uint8_t(ms::kTailMagic[1]), uint8_t(ms::kTailMagic[2]),
    uint8_t(ms::kTailMagic[3])};
inline constexpr uint8_t kContainerVersion = ms::kTailFormat;
// Container header fields (container offsets).
inline constexpr size_t kHeadVersion = ms::kTailFormatAt;
inline constexpr size_t kHeadFlags = ms::kTailReservedAt;
inline constexpr size_t kHeadUsedLength = ms::kTailUsedAt;
inline constexpr size_t kHeadCrc = ms::kTailHeaderCrcAt;
inline constexpr size_t kHeadWindowCrc = ms::kTailWindowCrcAt;
inline constexpr size_t kHeadModApi = ms::kTailWriterApiAt;
inline constexpr size_t kHeadWriter = ms::kTailSaveWriterAt;
inline constexpr size_t kHeaderSize = ms::kTailHeaderSize;

// Record: u32 id, u16 version, u16 payload length, u32 CRC-32, payload.
inline constexpr size_t kRecordHeaderSize = ms::kRecordHeaderSize;
inline constexpr size_t kRecordCrcCovered = ms::kRecordCrcAt;
inline constexpr size_t kMaxRecords = ms::kTailMaxRecords;

// [SECTION] Legacy sections

struct LegacyRow {
    std::string_view name;
    size_t offset;
    size_t size;
    std::array<uint8_t, 4> magic;
};

inline constexpr std::array<LegacyRow, 5> kLegacyRows = {{
    {"vq_economy.loot", 0, 32, {'V', 'Q', 'L', 'T'}},
    {"vq_economy.catalog", 64, 328, {'V', 'Q', 'C', 'T'}},
    {"vq_economy.shop", 448, 20, {'V', 'Q', 'S', 'H'}},
    {"vq_qol.keys", 512, 84, {'P', 'K', 'E', 'Y'}},
    {"vq_qol.sort", 608, 40, {'S', 'O', 'R', 'T'}},
}};
constexpr bool SameLegacyRow(const LegacyRow &row, const ms::LegacySection &shared)
{
    return row.name == std::string_view(shared.name) && row.offset == shared.offset &&
           row.size == shared.length && row.magic[0] == uint8_t(shared.magic[0]) &&
           row.magic[1] == uint8_t(shared.magic[1]) && row.magic[2] == uint8_t(shared.magic[2]) &&
           row.magic[3] == uint8_t(shared.magic[3]);
}
static_assert(SameLegacyRow(kLegacyRows[0], ms::kLegacySections[0]) &&
                  SameLegacyRow(kLegacyRows[1], ms::kLegacySections[1]) &&
                  SameLegacyRow(kLegacyRows[2], ms::kLegacySections[2]) &&
                  SameLegacyRow(kLegacyRows[3], ms::kLegacySections[3]) &&
                  SameLegacyRow(kLegacyRows[4], ms::kLegacySections[4]),
              "the editor's view of the legacy sections is the shared table");
inline constexpr size_t kLegacyLoot = 0;
inline constexpr size_t kLegacyKeys = ms::kLegacyKeys;
inline constexpr size_t kLegacySort = ms::kLegacySort;

// Legacy block checks and the Junk block: shared with the mods that write them.
using ms::kLegacyBlockHeader;
using ms::kLegacyBlockVersion;
using ms::LegacyCheck;
using ms::kPkeyCheck;
using ms::kSortCheck;
using ms::LegacyHash;
using ms::kJunkBlockSize;
using ms::kJunkVersion;
using ms::kJunkBalance;
using ms::kJunkWord12;
using ms::kJunkWord16;
using ms::kJunkWord20;
using ms::kJunkPity;
using ms::kJunkPityCheck;
using ms::kJunkCheckA;
using ms::kJunkCheckB;

// [SECTION] Record names and typed payloads

inline constexpr std::string_view kLinkRecord = ms::kLinkRecordName;
inline constexpr std::string_view kLootRecord = "vq_economy.loot";
inline constexpr std::string_view kCatalogRecord = "vq_economy.catalog";
inline constexpr std::string_view kShopRecord = "vq_economy.shop";
inline constexpr std::string_view kKeysRecord = "vq_qol.keys";
inline constexpr std::string_view kSortRecord = "vq_qol.sort";
inline constexpr std::string_view kStackRecord = "vq_stacks.counts";

inline constexpr size_t kKeysPayload = 68;
inline constexpr size_t kSortPayload = 24;
inline constexpr size_t kLootPayload = 36;
inline constexpr size_t kLootDifficulty = 30;
inline constexpr size_t kStackPayload = 204;

// Link record payload: u32 257, u32 generation, u32 length, u32 CRC-32,
// u8 section count, 3 zero bytes.
inline constexpr size_t kLinkPayload = ms::kLinkSize;
inline constexpr uint32_t kLinkFormat = ms::kLinkFormat;

// [SECTION] Companion file "VQEX"

inline constexpr std::array<uint8_t, 4> kCompanionMagic = {
    uint8_t(ms::kExMagic[0]), uint8_t(ms::kExMagic[1]), uint8_t(ms::kExMagic[2]),
    uint8_t(ms::kExMagic[3])};
inline constexpr uint16_t kCompanionVersion = ms::kExFormat;
inline constexpr size_t kCompanionHeaderSize = ms::kExHeaderSize;
inline constexpr size_t kCompanionMaxSize = ms::kExMaxSize;
inline constexpr size_t kCxVersion = ms::kExFormatAt;
inline constexpr size_t kCxHeaderSize = ms::kExHeaderSizeAt;
inline constexpr size_t kCxGeneration = ms::kExGenerationAt;
inline constexpr size_t kCxTotalSize = ms::kExLengthAt;
inline constexpr size_t kCxSectionCount = ms::kExCountAt;
inline constexpr size_t kCxReserved18 = ms::kExReservedAt;
inline constexpr size_t kCxName = ms::kExBaseNameAt;
inline constexpr size_t kCxNameSize = ms::kExBaseNameSize;
inline constexpr size_t kCxPrevious = ms::kExPreviousAt;
inline constexpr size_t kCxCrc = ms::kExCrcAt;
inline constexpr size_t kCxReserved92 = ms::kExReserved2At;
inline constexpr size_t kMaxSections = ms::kExMaxSections;

// Section table entry, 64 bytes.
inline constexpr size_t kEntrySize = ms::kExEntrySize;
inline constexpr size_t kEntryNameSize = ms::kExEntryNameSize;
inline constexpr size_t kEntryVersion = ms::kExEntryVersionAt;
inline constexpr size_t kEntryFlags = ms::kExEntryFlagsAt;
inline constexpr size_t kEntryOffset = ms::kExEntryOffsetAt;
inline constexpr size_t kEntryLength = ms::kExEntrySizeAt;
inline constexpr size_t kEntryCrc = ms::kExEntryCrcAt;

inline constexpr std::string_view kContentSection = "vq_host/content";
inline constexpr size_t kContentSectionSize = 2048;
inline constexpr std::string_view kStackSection = "vq_stacks/counts";

} // namespace editor::mod_tail_layout
