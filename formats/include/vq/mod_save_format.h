// Byte layouts of the mods' save data as the game writes them and the save
// editor reads them: the record tail in the last 880 bytes of a card save
// (container "VQMC"), the companion files ("VQEX") with the link record that
// names them, quick-save checkpoints ("VQCP") and the mods block of a room
// snapshot ("VQCR"). Also their checksums: CRC-32 (reflected 0xEDB88320) and
// FNV-1a record ids. Header-only: both programs include this one definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <vq/bytes_le.h>
#include <vq/checksum.h>
#include <vq/save_file.h>

namespace vq::modsave
{

/* ---- little-endian fields and checksums: one definition for both programs ---- */
using vq::Crc32;
using vq::Crc32Feed;
using vq::Crc32Finish;
using vq::Crc32Skipping;
using vq::Fnv1a32;
using vq::kCrc32Init;
using vq::ReadU16;
using vq::ReadU32;
using vq::WriteU16;
using vq::WriteU32;

/* ---- the card save around the tail ---- */
// Names the mod host uses for the card save's parts; the offsets themselves
// are the save file's own.

inline constexpr size_t kCardSize = vq::save::kSize;
inline constexpr size_t kCardRuntimeState = vq::save::kRuntimeState;
inline constexpr size_t kCardRuntimeStateSize = vq::save::kRuntimeStateSize;
// A room snapshot keeps the runtime state and the scene block, up to the CRC word.
inline constexpr size_t kCardRoomStateSize = vq::save::kCrcWord - vq::save::kRuntimeState;
// The scene block, cleared before the save-write hook runs.
inline constexpr size_t kCardScriptBlock = vq::save::kSceneBlock;
inline constexpr size_t kCardMarker1 = vq::save::kWeaponMarker; // u32: 0 or kCardMarker1Value
inline constexpr size_t kCardMarker2 = vq::save::kArmorMarker;  // u32: 0 or kCardMarker2Value
inline constexpr uint32_t kCardMarker1Value = vq::save::kWeaponMarkerValue;
inline constexpr uint32_t kCardMarker2Value = vq::save::kArmorMarkerValue;
inline constexpr size_t kCardChecksum = vq::save::kCrcWord; // u32, low 16 bits: the CRC-16
inline constexpr size_t kCardTail = vq::save::kTail;
static_assert(kCardSize == 8192 && kCardRuntimeState == 256 && kCardRuntimeStateSize == 4836 &&
              kCardRoomStateSize == 7052 && kCardScriptBlock == 5092 && kCardMarker1 == 7268 &&
              kCardMarker2 == 7272 && kCardChecksum == 7308 && kCardTail == 7312);
static_assert(kCardMarker1Value == 0x800B0CB0u && kCardMarker2Value == 0x8009D1B0u);

/// The card checksum: CRC-16/GENIBUS over all 8192 bytes with the checksum
/// word taken as zero.
inline uint16_t CardChecksum(const uint8_t *card)
{
    return vq::save::SaveCrc16(card);
}

/* ---- the record tail (card bytes 7312 to 8191) ---- */

inline constexpr size_t kTailSize = vq::save::kTailSize;
// The container lies around the legacy window: tail 0..511, then tail 648..879.
inline constexpr size_t kContainerSplit = 512;
inline constexpr size_t kWindowOffset = kContainerSplit; // legacy window, tail 512..647
inline constexpr size_t kWindowSize = 136;
inline constexpr size_t kTailHighPart = kWindowOffset + kWindowSize;
inline constexpr size_t kContainerSize = kTailSize - kWindowSize;
static_assert(kContainerSize == 744 && kTailHighPart == 648);

inline constexpr char kTailMagic[4] = {'V', 'Q', 'M', 'C'};
inline constexpr uint8_t kTailFormat = 1;
// Container header fields.
inline constexpr size_t kTailMagicAt = 0;
inline constexpr size_t kTailFormatAt = 4;
inline constexpr size_t kTailReservedAt = 5;
inline constexpr size_t kTailUsedAt = 6;        // u16, 20..744
inline constexpr size_t kTailHeaderCrcAt = 8;   // u32 over the used length, itself as zero
inline constexpr size_t kTailWindowCrcAt = 12;  // u32 over the 136 window bytes
inline constexpr size_t kTailWriterApiAt = 16;  // u16, 1
inline constexpr size_t kTailSaveWriterAt = 18; // u16, 1
inline constexpr size_t kTailHeaderSize = 20;
inline constexpr uint16_t kTailWriterApi = 1;
inline constexpr uint16_t kTailSaveWriter = 1;
// One record: u32 id, u16 version, u16 length n, u32 CRC-32 over the first 8
// bytes then the n data bytes, the data.
inline constexpr size_t kRecordIdAt = 0;
inline constexpr size_t kRecordVersionAt = 4;
inline constexpr size_t kRecordLengthAt = 6;
inline constexpr size_t kRecordCrcAt = 8;
inline constexpr size_t kRecordHeaderSize = 12;
inline constexpr size_t kRecordMaxSize = kContainerSize - kTailHeaderSize - kRecordHeaderSize;
static_assert(kRecordMaxSize == 712);
inline constexpr int kTailMaxRecords = 64;

/// The CRC-32 of a record: its 8 header bytes followed by its data.
inline uint32_t RecordCrc(const uint8_t *header8, const uint8_t *data, size_t n)
{
    return Crc32Finish(Crc32Feed(Crc32Feed(kCrc32Init, header8, 8), data, n));
}

/// Gathers the 744-byte logical container out of an 880-byte tail.
inline void TailToContainer(const uint8_t *tail, uint8_t *container)
{
    memcpy(container, tail, kContainerSplit);
    memcpy(container + kContainerSplit, tail + kTailHighPart, kContainerSize - kContainerSplit);
}
/// Lays a container and a legacy window out as an 880-byte tail.
inline void ContainerToTail(const uint8_t *container, const uint8_t *window, uint8_t *tail)
{
    memcpy(tail, container, kContainerSplit);
    memcpy(tail + kWindowOffset, window, kWindowSize);
    memcpy(tail + kTailHighPart, container + kContainerSplit, kContainerSize - kContainerSplit);
}

/// The fixed sections of older writers, found by their magic at a fixed tail
/// offset; each becomes a version-0 record of the whole block.
struct LegacySection {
    char magic[5];
    uint16_t offset;
    uint16_t length;
    const char *name;
};
inline constexpr LegacySection kLegacySections[5] = {
    {"VQLT", 0, 32, "vq_economy.loot"},   {"VQCT", 64, 328, "vq_economy.catalog"},
    {"VQSH", 448, 20, "vq_economy.shop"}, {"PKEY", 512, 84, "vq_qol.keys"},
    {"SORT", 608, 40, "vq_qol.sort"},
};
inline constexpr int kLegacyLoot = 0;    // index of "VQLT" in kLegacySections
inline constexpr int kLegacyCatalog = 1; // index of "VQCT"
inline constexpr int kLegacyShop = 2;    // index of "VQSH"
inline constexpr int kLegacyKeys = 3;    // index of "PKEY"
inline constexpr int kLegacySort = 4;    // index of "SORT"

/* ---- legacy block checks (PKEY, SORT, VQSH) and the Junk block (VQLT) ---- */
// The values the mods write with; the editor checks with the same ones.

// PKEY, SORT and VQSH blocks: u32 magic, u32 block version 1, u32 payload length,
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
// The shop block (4 payload bytes: the Tools bought) has a final addend too.
inline constexpr LegacyCheck kShopCheck = {0u, 0x01000193u, 0x56515348u};
static_assert(kLegacySections[kLegacyShop].length == kLegacyBlockHeader + 4);
// The catalog block and the legacy collection file run h = h * 33 + byte
// from one shared seed.
inline constexpr uint32_t kLegacySeed = 0x5643514Eu;
inline constexpr LegacyCheck kCatalogCheck = {kLegacySeed, 33u, 0u};

// The legacy collection file vq_collection.dat (160 bytes): magic, version 1,
// the costume mask and worn costume, one byte per built-in creature (bits
// 0-2 tiers, 3-7 kills), the check word over bytes 0..151.
inline constexpr char kCollectionFileMagic[4] = {'V', 'Q', 'C', 'L'};
inline constexpr size_t kCollectionFileSize = 160;
inline constexpr uint32_t kCollectionFileVersion = 1;
inline constexpr size_t kCollectionFileVersionAt = 4;
inline constexpr size_t kCollectionFileCostumesAt = 8; // u64
inline constexpr size_t kCollectionFileWornAt = 16;
inline constexpr size_t kCollectionFileCreaturesAt = 24; // 128 bytes
inline constexpr size_t kCollectionFileCreatures = 128;
inline constexpr size_t kCollectionFileCheckAt = 152;
inline constexpr LegacyCheck kCollectionFileCheck = {kLegacySeed, 33u, 0u};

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

/* ---- typed records and companion sections of the built-in mods ---- */

// Junk wallet: u32 balance at 0, u8 difficulty preset at 30, reward state between.
inline constexpr const char *kLootRecordName = kLegacySections[kLegacyLoot].name;
inline constexpr size_t kLootRecordSize = 36;
inline constexpr size_t kLootDifficultyAt = 30;
inline constexpr size_t kLootFlagsAt = 31; // bit 0: the Junk economy was off at the save
inline constexpr uint32_t kLootBalanceMax = 99999;
// Pocketed keys: u16 count, 2 zero bytes, up to 32 u16 item ids.
inline constexpr const char *kKeysRecordName = kLegacySections[kLegacyKeys].name;
inline constexpr size_t kKeysRecordSize = 68;
// Remembered bag sort: five u32 fields, 4 zero bytes.
inline constexpr const char *kSortRecordName = kLegacySections[kLegacySort].name;
inline constexpr size_t kSortRecordSize = 24;
// Mod Catalog: unlocked sets, rebuild count and 30 rebuild entries; its
// legacy "VQCT" block is the 16-byte header and these bytes.
inline constexpr const char *kCatalogRecordName = kLegacySections[kLegacyCatalog].name;
inline constexpr size_t kCatalogRecordSize = 312;
static_assert(kLegacySections[kLegacyLoot].length == kJunkBlockSize &&
              kLegacySections[kLegacyKeys].length == kLegacyBlockHeader + kKeysRecordSize &&
              kLegacySections[kLegacySort].length == kLegacyBlockHeader + kSortRecordSize &&
              kLegacySections[kLegacyCatalog].length == kLegacyBlockHeader + kCatalogRecordSize);
// Heard phone calls: i16 recent[5] newest first, i16 once[16] oldest first,
// u8 recent count, u8 once count, 4 zero bytes.
inline constexpr const char *kPhoneHeardRecordName = "vq_phone.heard";
inline constexpr size_t kPhoneHeardRecordSize = 48;

// Stack counts: u8 pair counts of bag, storage and vault, a zero byte, then
// up to 100 (item, extra copies) pairs. Kept as a record and as a companion
// section of the same bytes.
inline constexpr const char *kStackRecordName = "vq_stacks.counts";
inline constexpr const char *kStackSectionName = "vq_stacks/counts";
inline constexpr size_t kStackRecordSize = 204;
inline constexpr size_t kStackReservedAt = 3; // written 0
inline constexpr size_t kStackPairsAt = 4;    // pair i: item at 4 + 2i, extra at 5 + 2i
inline constexpr int kStackPairMax = 100;
inline constexpr int kStackExtraMax = 98; // a full stack: 98 extra copies and the slot's own
static_assert(kStackPairsAt + 2 * kStackPairMax == kStackRecordSize);

/// 1 when a stack-count record can be read: the three run counts add up to
/// at most 100 and each pair of the runs has an item and min_extra..98 extra
/// copies. Strict reading also wants the reserved byte 0 and no item twice
/// in one run (the host's record, the editor); the companion section's own
/// check reads without it.
inline int StackCountsReadable(const uint8_t *rec, int strict, int min_extra = 1)
{
    const int total = rec[0] + rec[1] + rec[2];
    if (total > kStackPairMax || (strict && rec[kStackReservedAt] != 0)) return 0;
    const uint8_t *e = rec + kStackPairsAt;
    for (int list = 0; list < 3; list++) {
        for (int i = 0; i < rec[list]; i++) {
            const uint8_t item = e[2 * i], extra = e[2 * i + 1];
            if (item == 0 || extra < min_extra || extra > kStackExtraMax) return 0;
            for (int j = 0; strict && j < i; j++)
                if (e[2 * j] == item) return 0;
        }
        e += 2 * rec[list];
    }
    return 1;
}

/// The extra copies of a readable record per run and item (item 0 unused),
/// the rest 0; a later pair of one item wins.
inline void StackCountsToTable(const uint8_t *rec, uint8_t table[3][256])
{
    memset(table, 0, 3 * 256);
    const uint8_t *e = rec + kStackPairsAt;
    for (int list = 0; list < 3; list++)
        for (int i = 0; i < rec[list]; i++, e += 2)
            table[list][e[0]] = e[1];
}

// Economy playstyle of a save: the companion section the economy mod keeps
// (engine, route, thirteen u16 settings, key length, algorithm, key, the
// 72-byte progress block, an in-use marker).
inline constexpr const char *kPolicySectionName = "vq_economy/policy";
inline constexpr size_t kPolicySectionSize = 160;
inline constexpr size_t kPolicyKeyLengthAt = 28;
inline constexpr size_t kPolicyAlgorithmAt = 29;
inline constexpr size_t kPolicyKeyAt = 32;
inline constexpr size_t kPolicyKeySize = 48;
inline constexpr size_t kPolicyProgressAt = 80;
inline constexpr size_t kPolicyProgressSize = 72;
inline constexpr size_t kPolicyInUseAt = 152; // u32 1
inline constexpr size_t kPolicyTrailAt = 156; // u32 0
static_assert(kPolicyProgressAt + kPolicyProgressSize == kPolicyInUseAt &&
              kPolicyTrailAt + 4 == kPolicySectionSize);
// The host's custom-content ledger in the companion file.
inline constexpr const char *kContentSectionName = "vq_host/content";
inline constexpr size_t kContentSectionSize = 2048;

/* ---- the link record vq_host.extlink (20 bytes, record version 1) ---- */

inline constexpr const char *kLinkRecordName = "vq_host.extlink";
inline constexpr uint32_t kLinkFormat = 257;
inline constexpr size_t kLinkSize = 20;
inline constexpr size_t kLinkFormatAt = 0;
inline constexpr size_t kLinkGenerationAt = 4;
inline constexpr size_t kLinkLengthAt = 8; // companion length, 96..8192
inline constexpr size_t kLinkCrcAt = 12;   // CRC-32 of the whole companion file
inline constexpr size_t kLinkCountAt = 16; // u8 section count, then 3 zero bytes

/* ---- companion files (VQEX) ---- */

inline constexpr char kExMagic[4] = {'V', 'Q', 'E', 'X'};
inline constexpr uint16_t kExFormat = 1;
inline constexpr size_t kExHeaderSize = 96;
inline constexpr size_t kExMaxSize = 8192;
inline constexpr int kExMaxSections = 16;
inline constexpr size_t kExSectionMax = 2048; // a registered section's largest size
inline constexpr size_t kExFormatAt = 4;      // u16
inline constexpr size_t kExHeaderSizeAt = 6;  // u16, 96
inline constexpr size_t kExGenerationAt = 8;
inline constexpr size_t kExLengthAt = 12;
inline constexpr size_t kExCountAt = 16;    // u16
inline constexpr size_t kExReservedAt = 18; // u16, 0
inline constexpr size_t kExBaseNameAt = 20; // 64 bytes, NUL-terminated
inline constexpr size_t kExBaseNameSize = 64;
inline constexpr size_t kExPreviousAt = 84;
inline constexpr size_t kExCrcAt = 88; // CRC-32 of the file with itself as zero
inline constexpr size_t kExReserved2At = 92;
// Section entries of 64 bytes from offset 96, sorted by name.
inline constexpr size_t kExEntrySize = 64;
inline constexpr size_t kExEntryNameSize = 48;
inline constexpr size_t kExEntryVersionAt = 48; // u16
inline constexpr size_t kExEntryFlagsAt = 50;   // u16, this build writes and reads 1
inline constexpr size_t kExEntryOffsetAt = 52;
inline constexpr size_t kExEntrySizeAt = 56;
inline constexpr size_t kExEntryCrcAt = 60;
inline constexpr const char *kExFolder = ".vq-ext";
inline constexpr const char *kExFileFormat = "%s/%s.%08x.vqx"; // folder, base name, generation

/// 1 when c may stand in a section name: a-z, 0-9 and "_-/.".
constexpr int ExNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '/' ||
           c == '.';
}

/// 1 when the bytes are a well-formed VQEX file (everything but the header
/// CRC at 88, which the load admission checks on its own).
inline int ExWellFormed(const uint8_t *f, size_t len)
{
    if (f == nullptr || len < kExHeaderSize || len > kExMaxSize) return 0;
    if (memcmp(f, kExMagic, 4) != 0 || ReadU16(f + kExFormatAt) != kExFormat ||
        ReadU16(f + kExHeaderSizeAt) != kExHeaderSize || ReadU32(f + kExLengthAt) != len)
        return 0;
    if (memchr(f + kExBaseNameAt, 0, kExBaseNameSize) == nullptr) return 0;
    size_t count = ReadU16(f + kExCountAt);
    if (count > static_cast<size_t>(kExMaxSections) || kExHeaderSize + kExEntrySize * count > len)
        return 0;
    if (ReadU16(f + kExReservedAt) != 0) return 0;
    size_t end = kExHeaderSize + kExEntrySize * count;
    const char *prev = nullptr;
    for (size_t i = 0; i < count; i++) {
        const uint8_t *e = f + kExHeaderSize + kExEntrySize * i;
        const char *name = reinterpret_cast<const char *>(e);
        const void *nul = memchr(e, 0, kExEntryNameSize);
        if (nul == nullptr || name[0] == '\0') return 0;
        for (const char *c = name; *c != '\0'; c++)
            if (!ExNameChar(*c)) return 0;
        uint32_t off = ReadU32(e + kExEntryOffsetAt), size = ReadU32(e + kExEntrySizeAt);
        if (ReadU16(e + kExEntryVersionAt) == 0 || ReadU16(e + kExEntryFlagsAt) == 0 || size == 0 ||
            size > kExMaxSize || off != end || size > len - off)
            return 0;
        if (Crc32(f + off, size) != ReadU32(e + kExEntryCrcAt)) return 0;
        if (prev != nullptr && strcmp(prev, name) >= 0) return 0;
        prev = name;
        end = off + size;
    }
    return end == len ? 1 : 0;
}

/* ---- quick-save checkpoints (VQCP) ---- */

inline constexpr char kCpMagic[4] = {'V', 'Q', 'C', 'P'};
inline constexpr uint32_t kCpVersion = 1;
inline constexpr size_t kCpHeaderSize = 32;
inline constexpr size_t kCpVersionAt = 4;
inline constexpr size_t kCpCardSizeAt = 8;   // u32, 8192
inline constexpr size_t kCpCompanionAt = 12; // u32 companion length n, 0..8192
inline constexpr size_t kCpTagAt = 16;       // u32 kCpTag, stored little-endian
inline constexpr size_t kCpCrcAt = 20;       // CRC-32 of the file with itself as zero
inline constexpr size_t kCpReserved1At = 24;
inline constexpr size_t kCpReserved2At = 28;
inline constexpr uint32_t kCpTag = 0x56515531u;                  // the bytes "1UQV" in the file
inline constexpr size_t kCpBaseSize = kCpHeaderSize + kCardSize; // 8224
inline constexpr size_t kCpMaxSize = kCpBaseSize + kExMaxSize;   // 16416
inline constexpr const char *kCpCardName = "VEDEZO-04913VQQUICKSAVE0A";
inline constexpr const char *kCpBaseName = "VEDEZO-04913VQQUICKS";

/* ---- room snapshot mods block (VQCR) ---- */

inline constexpr uint32_t kCrVersion = 1;
inline constexpr size_t kCrVersionAt = 0;
inline constexpr size_t kCrCompanionAt = 4;                 // u32 n, 0..8192
inline constexpr size_t kCrCrcAt = 8;                       // CRC-32 of the chain below
inline constexpr size_t kCrCardAt = 12;                     // 8192: zero but the tail
inline constexpr size_t kCrImageAt = kCrCardAt + kCardSize; // 8192: n companion bytes, then zero
inline constexpr size_t kCrSize = kCrImageAt + kExMaxSize;
static_assert(kCrImageAt == 8204 && kCrSize == 16396);
inline constexpr char kCrMagic[4] = {'V', 'Q', 'C', 'R'};
inline constexpr const char *kCrBaseName = "vq-crash";

/// The chained CRC of a snapshot: the unstored 20-byte header ("VQCR", 1,
/// 7052, 880, n), the room state, the 880-byte tail, the n companion bytes.
inline uint32_t SnapshotCrc(const uint8_t *room_state, const uint8_t *tail,
                            const uint8_t *companion, uint32_t n)
{
    uint8_t head[20];
    memcpy(head, kCrMagic, 4);
    WriteU32(head + 4, kCrVersion);
    WriteU32(head + 8, static_cast<uint32_t>(kCardRoomStateSize));
    WriteU32(head + 12, static_cast<uint32_t>(kTailSize));
    WriteU32(head + 16, n);
    uint32_t reg = Crc32Feed(kCrc32Init, head, sizeof head);
    reg = Crc32Feed(reg, room_state, kCardRoomStateSize);
    reg = Crc32Feed(reg, tail, kTailSize);
    return Crc32Finish(Crc32Feed(reg, companion, n));
}

} // namespace vq::modsave
