// The 8192-byte card save (`SaveFile`): byte offsets of the fields both the
// game and the save editor read and write, its CRC word and file names.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vq/checksum.h>

namespace vq::save
{

inline constexpr size_t kSize = 8192;

// The file's parts: header, runtime state, scene block, CRC word, mods' tail.
inline constexpr size_t kHeaderSize = 0x0100;
inline constexpr size_t kRuntimeState = 0x0100; // image of the live runtime state
inline constexpr size_t kRuntimeStateSize = 4836;
inline constexpr size_t kSceneBlock = 0x13E4; // script variables first
inline constexpr size_t kSceneBlockSize = 2216;
inline constexpr size_t kCrcWord = 0x1C8C; // u32, see SaveCrc16
inline constexpr size_t kCrcWordSize = 4;
inline constexpr size_t kTail = 0x1C90; // the mod host's records, zero without mods
inline constexpr size_t kTailSize = 880;
static_assert(kRuntimeState == kHeaderSize);
static_assert(kRuntimeState + kRuntimeStateSize == kSceneBlock);
static_assert(kSceneBlock + kSceneBlockSize == kCrcWord);
static_assert(kCrcWord + kCrcWordSize == kTail);
static_assert(kTail + kTailSize == kSize);

// Header: "SC", icon flag 0x11, block count 1; Shift-JIS title; icon.
inline constexpr size_t kMagic = 0x0000;
inline constexpr uint8_t kMagic0 = 0x53; // 'S'
inline constexpr uint8_t kMagic1 = 0x43; // 'C'
inline constexpr size_t kIconFlag = 0x0002;
inline constexpr uint8_t kIconFlagValue = 0x11;
inline constexpr size_t kBlockCount = 0x0003;
inline constexpr size_t kTitle = 0x0004;
inline constexpr size_t kTitleSize = 64;
inline constexpr size_t kHeaderZero = 0x0044; // 28 zero bytes
inline constexpr size_t kHeaderZeroSize = 28;
inline constexpr size_t kPalette = 0x0060;
inline constexpr size_t kPaletteSize = 32;
inline constexpr size_t kIcon = 0x0080;
inline constexpr size_t kIconSize = 128;
inline constexpr uint32_t kMagicWord = 0x01114353u; // "SC", 0x11, one block
static_assert(kTitle + kTitleSize == kHeaderZero && kHeaderZero + kHeaderZeroSize == kPalette &&
              kPalette + kPaletteSize == kIcon && kIcon + kIconSize == kHeaderSize);

// Fields of the runtime state.
inline constexpr size_t kSaveName = kRuntimeState;
inline constexpr size_t kSaveNameSize = 8;
inline constexpr size_t kPlayTime = 0x0108;
inline constexpr size_t kGameTime = 0x010C;
inline constexpr size_t kCharacterName = 0x0110;
inline constexpr size_t kCharacterNameSize = 13;
inline constexpr size_t kMenuLayout = 0x011D;
inline constexpr size_t kMenuLayoutZero = 0x011E; // always written 0
inline constexpr size_t kDrawBaseY = 0x011F;
inline constexpr size_t kTotalExp = 0x0120;
inline constexpr size_t kMaxHp = 0x0126;
inline constexpr size_t kCurrentHp = 0x0128;
inline constexpr size_t kLevel = 0x012A;
inline constexpr size_t kNewGameCount = 0x012B;
inline constexpr size_t kBagSize = 0x012C;
inline constexpr size_t kBonusPoints = 0x0130;
inline constexpr size_t kEnergyBonusPool = 0x013E;
inline constexpr size_t kEquippedWeapon = 0x0140;
inline constexpr size_t kEquippedArmor = 0x0142;
inline constexpr size_t kSpellFlags = 0x0144;
inline constexpr size_t kStatLevels = 0x0148; // seven u16
inline constexpr size_t kStatCount = 7;
inline constexpr size_t kStatExtra = 0x0156;   // s16: the eighth value written with the stats
inline constexpr size_t kEnergyCount = 0x0158; // u16: the count the spell screen writes
inline constexpr size_t kStoryDay = 0x015C;
inline constexpr size_t kMapNumber = 0x015E;
inline constexpr size_t kMenuClamp = 0x0160;
inline constexpr size_t kMenuTint = 0x0164;
inline constexpr size_t kBag = 0x0168;
inline constexpr size_t kBagEntries = 50;
inline constexpr size_t kEquipment = 0x01CC;
inline constexpr size_t kEquipmentRecords = 128;
inline constexpr size_t kEquipmentRecordSize = 32;
inline constexpr size_t kCategoryCounts = 0x11CC;
inline constexpr size_t kCategoryCountEntries = 6;
inline constexpr size_t kStorage = 0x11D8;
inline constexpr size_t kStorageEntries = 100;
inline constexpr size_t kVault = 0x12A0;
inline constexpr size_t kVaultEntries = 82;
// The custom weapon and armor names: game text, 0xFF-terminated.
inline constexpr size_t kWeaponName = 0x13C4;
inline constexpr size_t kArmorName = 0x13D4;
inline constexpr size_t kCustomNameSize = 16;
static_assert(kArmorName + kCustomNameSize == kSceneBlock);

// Fields of the scene block.
inline constexpr size_t kScriptBank = kSceneBlock; // 512 script variables (u32)
inline constexpr size_t kScriptBankEntries = 512;
inline constexpr size_t kMoveLock = 0x1BE4;   // u32: movement-lock bits
inline constexpr size_t kSceneToken = 0x1BE8; // u32: where a loaded game continues
inline constexpr size_t kStateBlock = 0x1BEC; // u32: the state-block flag word
inline constexpr size_t kStateWord = 0x1BF0;  // u32: game-state bytes 4..7
static_assert(kScriptBank + 4 * kScriptBankEntries == kMoveLock);
inline constexpr size_t kRoomType = 0x1BF4;
inline constexpr size_t kEntityBank = 0x1BF6;
inline constexpr size_t kCurrentStoryDay = 0x1BF8;
inline constexpr size_t kPendingStoryDay = 0x1BF9;
inline constexpr size_t kStoryDayFlags = 0x1BFA;
inline constexpr size_t kFadeMode = 0x1BFB;
inline constexpr size_t kCombatImage = 0x1BFC; // combat record bytes 0..27, then 32..107
inline constexpr size_t kCombatImageSize = 104;
inline constexpr size_t kCombatImageSplit = 28; // bytes 28..31 of the record are not stored
// Battle-state copies inside the combat record image.
inline constexpr size_t kCombatLevelPlusOne = 0x1C00;
inline constexpr size_t kCombatCurrentHp = 0x1C08;
inline constexpr size_t kCombatCurrentHp2 = 0x1C0A;
inline constexpr size_t kCombatMaxHp = 0x1C18;
inline constexpr size_t kCombatBagSize = 0x1C22;
// Whether the combat record refers to a weapon (armor) block: 0 or the value.
inline constexpr size_t kWeaponMarker = 0x1C64;
inline constexpr size_t kArmorMarker = 0x1C68;
inline constexpr uint32_t kWeaponMarkerValue = 0x800B0CB0u;
inline constexpr uint32_t kArmorMarkerValue = 0x8009D1B0u;
inline constexpr size_t kWeaponBlock = 0x1C6C; // the weapon combat block
inline constexpr size_t kWeaponBlockSize = 24;
inline constexpr size_t kArmorBlock = 0x1C84; // the armor combat block
inline constexpr size_t kArmorBlockSize = 8;
static_assert(kCombatImage + kCombatImageSize == kWeaponMarker);
static_assert(kArmorMarker + 4 == kWeaponBlock && kWeaponBlock + kWeaponBlockSize == kArmorBlock);
static_assert(kArmorBlock + kArmorBlockSize == kCrcWord);

// Card file name: "VEDEZO-04913" "000000", clear digit, slot letter A..O.
inline constexpr char kFileNamePrefix[] = "VEDEZO-04913";
inline constexpr char kFileNameStem[] = "VEDEZO-04913000000";
inline constexpr size_t kFileNameLength = 20;
inline constexpr size_t kFileNameClearDigit = 18;
inline constexpr size_t kFileNameSlotLetter = 19;
inline constexpr size_t kSlotCount = 15;

/// CRC-16/GENIBUS of a save block of at least `kSize` bytes, the CRC word
/// counted as zero (the mods' tail is covered). Bytes past `kSize` never
/// count. The CRC word stores it in its low half, the high half zero.
inline uint16_t SaveCrc16(const uint8_t *block)
{
    uint16_t crc = kCrc16Init;
    for (size_t i = 0; i < kSize; ++i) {
        bool inWord = i >= kCrcWord && i < kCrcWord + kCrcWordSize;
        crc = Crc16Step(crc, inWord ? 0 : block[i]);
    }
    return static_cast<uint16_t>(crc ^ kCrc16XorOut);
}

} // namespace vq::save
