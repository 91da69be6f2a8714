// Byte layouts of the mods' data as the editor reads and writes it: the
// "VQMC" record container in the last 880 bytes of a card save, its legacy
// sections, the companion file "VQEX" and its link record, and the check
// constants of the legacy blocks. The game's mod host writes the same bytes;
// these constants belong in the format header both programs share and live
// here, in one place, until it exists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <vq/checksum.h>

namespace editor::mod_tail_layout
{

// [SECTION] Tail and container

inline constexpr size_t kTailSize = 880;
inline constexpr size_t kContainerSize = 744;
inline constexpr size_t kContainerFirstPiece = 512; // container bytes 0..511 at tail 0..511
inline constexpr size_t kWindowOffset = 512;        // tail 512..647, outside the container
inline constexpr size_t kWindowSize = 136;
inline constexpr size_t kSecondPieceOffset = kWindowOffset + kWindowSize; // container 512..743
static_assert(kContainerFirstPiece + kWindowSize + (kContainerSize - kContainerFirstPiece) ==
              kTailSize);

inline constexpr std::array<uint8_t, 4> kContainerMagic = {'V', 'Q', 'M', 'C'};
inline constexpr uint8_t kContainerVersion = 1;
// Container header fields (container offsets).
inline constexpr size_t kHeadVersion = 4;
inline constexpr size_t kHeadFlags = 5;
inline constexpr size_t kHeadUsedLength = 6;
inline constexpr size_t kHeadCrc = 8;
inline constexpr size_t kHeadWindowCrc = 12;
inline constexpr size_t kHeadModApi = 16;
inline constexpr size_t kHeadWriter = 18;
inline constexpr size_t kHeaderSize = 20;

// Record: u32 id, u16 version, u16 payload length, u32 CRC-32, payload.
inline constexpr size_t kRecordHeaderSize = 12;
inline constexpr size_t kRecordCrcCovered = 8;
inline constexpr size_t kMaxRecords = 64;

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
inline constexpr size_t kLegacyLoot = 0;
inline constexpr size_t kLegacyKeys = 3;
inline constexpr size_t kLegacySort = 4;

// PKEY and SORT blocks: u32 magic, u32 block version 1, u32 payload length,
// u32 check word, payload.
inline constexpr size_t kLegacyBlockHeader = 16;
inline constexpr uint32_t kLegacyBlockVersion = 1;

/// The running multiply-and-add check word of a legacy block: h starts at
/// `seed`, h = h * multiplier + byte for each payload byte, then the addend
/// is added; all modulo 2^32.
struct LegacyCheck {
    uint32_t seed;
    uint32_t multiplier;
    uint32_t addend;
};
// The key pocket's word has a final addend, the sort block's a seed.
inline constexpr LegacyCheck kPkeyCheck = {0u, 0x01000193u, 0x504B4559u};
inline constexpr LegacyCheck kSortCheck = {0x534F5254u, 0x01000193u, 0u};

constexpr uint32_t LegacyHash(const LegacyCheck &check, const uint8_t *data, size_t size)
{
    uint32_t h = check.seed;
    for (size_t i = 0; i < size; ++i)
        h = h * check.multiplier + data[i];
    return h + check.addend;
}

// Junk block "VQLT" at tail 0: magic, block version 1..4, balance, then the
// version's data words and check words.
inline constexpr size_t kJunkBlockSize = 32;
inline constexpr size_t kJunkVersion = 4;
inline constexpr size_t kJunkBalance = 8;
inline constexpr size_t kJunkWord12 = 12;
inline constexpr size_t kJunkWord16 = 16;
inline constexpr size_t kJunkWord20 = 20;
inline constexpr size_t kJunkPity = 24;
inline constexpr size_t kJunkPityCheck = 28;
/// XOR of the balance, the data words and the check word.
inline constexpr uint32_t kJunkCheckA = 0x4A554E4Bu;
/// XOR of the pity word and its check word (block version 4).
inline constexpr uint32_t kJunkCheckB = 0x50495459u;

// [SECTION] Record names and typed payloads

inline constexpr std::string_view kLinkRecord = "vq_host.extlink";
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
inline constexpr size_t kLinkPayload = 20;
inline constexpr uint32_t kLinkFormat = 257;

// [SECTION] Companion file "VQEX"

inline constexpr std::array<uint8_t, 4> kCompanionMagic = {'V', 'Q', 'E', 'X'};
inline constexpr uint16_t kCompanionVersion = 1;
inline constexpr size_t kCompanionHeaderSize = 96;
inline constexpr size_t kCompanionMaxSize = 8192;
inline constexpr size_t kCxVersion = 4;
inline constexpr size_t kCxHeaderSize = 6;
inline constexpr size_t kCxGeneration = 8;
inline constexpr size_t kCxTotalSize = 12;
inline constexpr size_t kCxSectionCount = 16;
inline constexpr size_t kCxReserved18 = 18;
inline constexpr size_t kCxName = 20;
inline constexpr size_t kCxNameSize = 64;
inline constexpr size_t kCxPrevious = 84;
inline constexpr size_t kCxCrc = 88;
inline constexpr size_t kCxReserved92 = 92;
inline constexpr size_t kMaxSections = 16;

// Section table entry, 64 bytes.
inline constexpr size_t kEntrySize = 64;
inline constexpr size_t kEntryNameSize = 48;
inline constexpr size_t kEntryVersion = 48;
inline constexpr size_t kEntryFlags = 50;
inline constexpr size_t kEntryOffset = 52;
inline constexpr size_t kEntryLength = 56;
inline constexpr size_t kEntryCrc = 60;

inline constexpr std::string_view kContentSection = "vq_host/content";
inline constexpr size_t kContentSectionSize = 2048;
inline constexpr std::string_view kStackSection = "vq_stacks/counts";

} // namespace editor::mod_tail_layout
