// VqSaveSlot: reading a card save block and writing it back with the game's
// consistency rules applied.
#include "editor/core/save_slot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "editor/core/charset.h"
#include "editor/core/disc.h"
#include "editor/core/tables.h"

namespace editor
{

namespace sf = vq::save;

namespace
{

// Expands the run starts into one bag size per index: entry i is 10 plus the number of the last
// run that starts at or before i. For i = 11, run 10 starts at 10 and run 11 only at 12, so the
// entry is 20 slots.
constexpr std::array<uint8_t, 99> BuildBagSlots()
{
    // First index of each bag size 10..46; sizes never decrease.
    constexpr uint8_t kRunStart[37] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 12, 15,
                                       17, 20, 22, 25, 27, 31, 33, 35, 36, 38, 41, 43, 46,
                                       50, 58, 61, 70, 74, 77, 82, 85, 89, 92, 95};
    std::array<uint8_t, 99> t{};
    for (size_t i = 0; i < t.size(); ++i) {
        size_t run = 0;
        // The bound on run keeps the lookup inside the 37 starts; indexes 95 to 98 all stop at run
        // 36, which is 46 slots.
        while (run + 1 < 37 && kRunStart[run + 1] <= i)
            ++run;
        t[i] = static_cast<uint8_t>(10 + run);
    }
    return t;
}

// Bag entries 256 to 383 stand for equipment records 0 to 127; ArmorRecordIndex subtracts the base
// to get the record number.
constexpr int16_t kEquipmentRefBase = 256;
constexpr int16_t kEquipmentRefLast = 383;

uint8_t BagSlotsFor(uint16_t capacityStat)
{
    // A tenth of the stat is the table index, capped at the last entry: 115 gives index 11 and 20
    // slots, and 990 or more gives 46 slots.
    return ITEM_CAPACITY_BAG_SLOTS[std::min(capacityStat / 10, 98)];
}

bool RecordHasHpMaxUp(const EquipmentRecord &rec)
{
    // A record with no icon or no item counts as empty, whatever its tail still holds.
    if (rec.icon_id == 0 || rec.item_id == 0) return false;
    // The count comes from the record itself, so it is capped to the slots that exist before it
    // bounds the loop.
    size_t used = std::min<size_t>(rec.tail_count, EquipmentRecord::kTailSlots);
    for (size_t i = 0; i < used; ++i) {
        // Only the low five bits take part in the comparison; the upper bits of a tail value do
        // not affect the match.
        if ((rec.tail_data[i] & 0x1F) == kHpMaxUpEffect) return true;
    }
    return false;
}

// The equipment record index an armor position refers to, if it does.
std::optional<size_t> ArmorRecordIndex(int position, size_t bagLength, const auto &bagEntry)
{
    // The sign is tested before the cast, because -1 turned into a size_t would be a huge index.
    if (position < 0 || static_cast<size_t>(position) >= bagLength) return std::nullopt;
    int16_t entry = bagEntry(static_cast<size_t>(position));
    // Entries outside the reference range name no equipment record, so the armor has no record to
    // look up.
    if (entry < kEquipmentRefBase || entry > kEquipmentRefLast) return std::nullopt;
    return static_cast<size_t>(entry - kEquipmentRefBase);
}

// Does no bounds check of its own: the block must hold 2 * count bytes from offset, which
// from_bytes ensures by testing the block size first.
std::vector<int16_t> ReadList(const uint8_t *block, size_t offset, size_t count)
{
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = vq::ReadS16(block + offset + 2 * i);
    return out;
}

// Always fills the whole area of count entries: a shorter list is padded with zeros and entries
// beyond count are dropped, so no old entry survives behind a shortened list.
void WriteList(uint8_t *block, size_t offset, size_t count, const std::vector<int16_t> &list)
{
    for (size_t i = 0; i < count; ++i)
        vq::WriteU16(block + offset + 2 * i, static_cast<uint16_t>(i < list.size() ? list[i] : 0));
}

std::string Hex2(uint8_t b)
{
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", b);
    return buf;
}

// Maximum HP for an HP Growth stat value from the disc's tables.
uint16_t HpFor(const disc::GameData &data, uint16_t stat, unsigned multiplier)
{
    const auto &thresholds = data.stat_growth[0];
    // The stat is compared as a signed number, so 32768 and above count as negative.
    auto v = static_cast<int16_t>(stat);
    size_t n = 0;
    while (n < thresholds.size() && thresholds[n] <= v)
        ++n;
    // At least 1, so that n - 1 below cannot wrap when the stat lies under the first threshold.
    n = std::clamp<size_t>(n, 1, 127);
    unsigned base = data.level_max_hp[std::min<size_t>(n - 1, 98)];
    // The multiplier counts twentieths and the division truncates: 20 leaves the base as it is, 23
    // turns a base of 101 into 2323 / 20 = 116.
    return static_cast<uint16_t>(base * multiplier / 20);
}

} // namespace

// Because the sizes never decrease, the first entry holding a size is also the lowest stat that
// gives it; to_bytes relies on this when an edited bag size moves the stat.
const std::array<uint8_t, 99> ITEM_CAPACITY_BAG_SLOTS = BuildBagSlots();

namespace crc
{

uint16_t calc_save_crc16(const std::vector<uint8_t> &block)
{
    // SaveCrc16 receives only a pointer, so the length has to be settled here. A short block ends
    // the process instead of returning an error; callers must check the size beforehand.
    if (block.size() < sf::kSize) {
        std::fputs("Save block must be at least 0x2000 bytes\n", stderr);
        std::abort();
    }
    return sf::SaveCrc16(block.data());
}

} // namespace crc

// [SECTION] Reading

Result<VqSaveSlot> VqSaveSlot::from_bytes(const std::vector<uint8_t> &block, std::string filename,
                                          size_t slot_index)
{
    // Every fixed offset read below depends on this check. A longer block is accepted, but only
    // its first 0x2000 bytes are used.
    if (block.size() < sf::kSize) {
        return Error("Save block is too short: expected 8192 bytes (0x2000), got " +
                     std::to_string(block.size()) + " bytes");
    }
    const uint8_t *b = block.data();
    if (b[0] != sf::kMagic0 || b[1] != sf::kMagic1) {
        return Error("Invalid console save header magic: expected 'SC' (0x53, 0x43), got " +
                     Hex2(b[0]) + " " + Hex2(b[1]));
    }
    VqSaveSlot s;
    s.header_title = charset::decode_sjis_title(b + sf::kTitle, sf::kTitleSize).folded;
    // The digit in the file name is asked first; with a short name or any digit but '1', the word
    // "Clear" in the decoded title can still set the flag.
    s.is_clear_data = filename.size() >= 19 ? filename[sf::kFileNameClearDigit] == '1' : false;
    if (!s.is_clear_data) s.is_clear_data = s.header_title.find("Clear") != std::string::npos;
    s.save_name = charset::vq_decode(b + sf::kSaveName, sf::kSaveNameSize);
    s.ezu_name = charset::vq_decode(b + sf::kCharacterName, sf::kCharacterNameSize);
    s.play_time_seconds = vq::ReadS32(b + sf::kPlayTime);
    s.game_time_seconds = vq::ReadS32(b + sf::kGameTime);
    s.menu_layout = b[sf::kMenuLayout];
    s.draw_base_y = static_cast<int8_t>(b[sf::kDrawBaseY]);
    s.total_exp = vq::ReadU32(b + sf::kTotalExp);
    s.max_hp = vq::ReadU16(b + sf::kMaxHp);
    s.current_hp = vq::ReadU16(b + sf::kCurrentHp);
    s.level = b[sf::kLevel];
    s.new_game_count = b[sf::kNewGameCount];
    s.inventory_slot_count = b[sf::kBagSize];
    s.bonus_points = vq::ReadU32(b + sf::kBonusPoints);
    s.vq_bonus_pool = vq::ReadU16(b + sf::kEnergyBonusPool);
    s.equipped_weapon_slot = static_cast<int8_t>(b[sf::kEquippedWeapon]);
    s.equipped_armor_slot = static_cast<int8_t>(b[sf::kEquippedArmor]);
    s.vantor_spell_flags = vq::ReadU32(b + sf::kSpellFlags);
    for (size_t i = 0; i < sf::kStatCount; ++i)
        s.stats_levels[i] = vq::ReadU16(b + sf::kStatLevels + 2 * i);
    s.play_time_class = vq::ReadS16(b + sf::kStoryDay);
    s.current_map_number = vq::ReadS16(b + sf::kMapNumber);
    s.menu_clamp_value = vq::ReadS16(b + sf::kMenuClamp);
    s.draw_blend_color = vq::ReadU32(b + sf::kMenuTint);
    s.inventory_items = ReadList(b, sf::kBag, sf::kBagEntries);
    for (size_t n = 0; n < sf::kEquipmentRecords; ++n) {
        std::span<const uint8_t, 32> bytes(b + sf::kEquipment + 32 * n, 32);
        s.equipment.push_back(EquipmentRecord::parse(static_cast<uint32_t>(n), bytes));
    }
    for (size_t i = 0; i < sf::kCategoryCountEntries; ++i)
        s.category_counts[i] = vq::ReadU16(b + sf::kCategoryCounts + 2 * i);
    s.storage = ReadList(b, sf::kStorage, sf::kStorageEntries);
    s.special_storage = ReadList(b, sf::kVault, sf::kVaultEntries);
    s.room_type = vq::ReadU16(b + sf::kRoomType);
    s.requested_entity_bank = vq::ReadU16(b + sf::kEntityBank);
    s.current_story_day = static_cast<int8_t>(b[sf::kCurrentStoryDay]);
    s.pending_story_day = static_cast<int8_t>(b[sf::kPendingStoryDay]);
    s.story_day_flags = b[sf::kStoryDayFlags];
    s.fade_mode = b[sf::kFadeMode];
    // Keeps only the low half of the 32-bit word; stored_crc_word takes the upper half from
    // raw_bytes.
    s.stored_crc = static_cast<uint16_t>(vq::ReadU32(b + sf::kCrcWord));
    s.calculated_crc = sf::SaveCrc16(b);
    // The kept block preserves the bytes that no field models, and it is what to_bytes later
    // compares the fields with to find edits.
    s.raw_bytes.assign(block.begin(), block.begin() + sf::kSize);
    s.auto_update_header_title = true;
    s.slot_index = slot_index;
    s.filename = std::move(filename);
    return s;
}

uint32_t VqSaveSlot::stored_crc_word() const
{
    // Without a full block the upper half counts as zero.
    const uint32_t word =
        raw_bytes.size() >= sf::kSize ? vq::ReadU32(raw_bytes.data() + sf::kCrcWord) : 0;
    return (word & 0xFFFF0000u) | stored_crc;
}

bool VqSaveSlot::crc_valid() const
{
    // The whole word must match, so a nonzero upper half fails even when the low half is right: a
    // stored 0x00011234 is not valid for a checksum of 0x1234. Field edits do not show here until
    // to_bytes recalculates both values.
    return stored_crc_word() == calculated_crc;
}

bool VqSaveSlot::armor_has_hp_max_up() const
{
    // Looks at the fields as edited, while raw_armor_has_hp_max_up applies the same test to block
    // bytes; to_bytes compares the two answers to notice a change of armor.
    auto entry = [&](size_t i) { return inventory_items[i]; };
    auto rec = ArmorRecordIndex(equipped_armor_slot, inventory_items.size(), entry);
    return rec && *rec < equipment.size() && RecordHasHpMaxUp(equipment[*rec]);
}

bool raw_armor_has_hp_max_up(const std::vector<uint8_t> &block)
{
    if (block.size() < sf::kSize) return false;
    const uint8_t *b = block.data();
    auto entry = [&](size_t i) { return vq::ReadS16(b + sf::kBag + 2 * i); };
    // The slot byte is signed: 0xFF becomes -1, which ArmorRecordIndex answers with no record.
    auto rec = ArmorRecordIndex(static_cast<int8_t>(b[sf::kEquippedArmor]), sf::kBagEntries, entry);
    if (!rec || *rec >= sf::kEquipmentRecords) return false;
    std::span<const uint8_t, 32> bytes(b + sf::kEquipment + 32 * *rec, 32);
    return RecordHasHpMaxUp(EquipmentRecord::parse(static_cast<uint32_t>(*rec), bytes));
}

// [SECTION] Writing

std::vector<uint8_t> VqSaveSlot::to_bytes()
{
    // A card save is exactly one block: pad a short one, cut any surplus.
    raw_bytes.resize(sf::kSize, 0);
    uint8_t *b = raw_bytes.data();
    // A copy, since b overwrites raw_bytes in place. The tests for edits below need the values
    // from the load or from the previous to_bytes.
    const std::vector<uint8_t> stored = raw_bytes;
    const uint8_t *old = stored.data();

    b[0] = sf::kMagic0;
    b[1] = sf::kMagic1;
    // Only a zero is filled in here and in the block count; other values stay as they were stored.
    if (b[sf::kIconFlag] == 0) b[sf::kIconFlag] = sf::kIconFlagValue;
    if (b[sf::kBlockCount] == 0) b[sf::kBlockCount] = 1;

    // File name and the slot and clear flag it held before.
    const std::string prefix = sf::kFileNamePrefix;
    // The old flag and slot must be read before filename is rebuilt below, or a move to another
    // slot would go unnoticed.
    bool oldClear = filename.size() >= 19 && filename[sf::kFileNameClearDigit] == '1';
    // A name that does not fit the pattern tells no old slot, so the slot then counts as
    // unchanged.
    size_t oldSlot = slot_index;
    if (filename.size() >= 20 && filename.compare(0, prefix.size(), prefix) == 0 &&
        filename[sf::kFileNameSlotLetter] >= 'A' && filename[sf::kFileNameSlotLetter] <= 'O')
        oldSlot = static_cast<size_t>(filename[sf::kFileNameSlotLetter] - 'A');
    // Slot index 2 with clear data ends the name in "1C"; an index past the last slot gets the
    // last slot's letter.
    filename = std::string(sf::kFileNameStem) + (is_clear_data ? '1' : '0') +
               static_cast<char>('A' + std::min<size_t>(slot_index, sf::kSlotCount - 1));

    // Title, regenerated only when something it shows changed.
    bool titleChanged = slot_index != oldSlot || is_clear_data != oldClear ||
                        play_time_seconds != vq::ReadS32(old + sf::kPlayTime) ||
                        play_time_class != vq::ReadS16(old + sf::kStoryDay) ||
                        current_map_number != vq::ReadS16(old + sf::kMapNumber);
    // Otherwise the stored title bytes stay exactly as they are.
    if (auto_update_header_title && titleChanged) {
        std::string_view location = location_title_name(current_map_number, is_clear_data);
        int slotNumber = static_cast<int>(std::min<size_t>(slot_index, 98) + 1);
        charset::TitleBytes title = charset::format_sjis_title_bytes(
            slotNumber, play_time_seconds, play_time_class,
            location.empty() ? std::nullopt : std::optional<std::string_view>(location),
            is_clear_data);
        std::copy(title.begin(), title.end(), b + sf::kTitle);
        // Decoded again from the new bytes, so the field shows what the block now holds.
        header_title = charset::decode_sjis_title(title.data(), title.size()).folded;
    }

    // Bag size follows the Item Capacity stat, and an edited size moves the stat.
    const size_t kCapacity = 6;
    // A reference, so that moving the stat below also reaches the stats written to the block
    // later.
    uint16_t &capacity = stats_levels[kCapacity];
    // An edited stat wins over an edited bag size: a new stat of 250 gives index 25 and 26 slots,
    // whatever size was set.
    if (capacity != vq::ReadU16(old + sf::kStatLevels + 2 * kCapacity)) {
        inventory_slot_count = BagSlotsFor(capacity);
    } else if (inventory_slot_count != old[sf::kBagSize]) {
        // The table contains each size from 10 to 46, so after this clamp the search below always
        // finds an entry.
        inventory_slot_count = std::clamp<uint8_t>(inventory_slot_count, 10, 46);
        // A stat that already gives the wanted size keeps its exact value instead of being rounded
        // down to the start of the run.
        if (BagSlotsFor(capacity) != inventory_slot_count) {
            auto first = std::find(ITEM_CAPACITY_BAG_SLOTS.begin(), ITEM_CAPACITY_BAG_SLOTS.end(),
                                   inventory_slot_count);
            // For 30 slots the first index is 35, so the stat becomes 350.
            capacity = static_cast<uint16_t>(10 * (first - ITEM_CAPACITY_BAG_SLOTS.begin()));
        }
    }

    // Maximum HP follows the HP Growth stat; HP Max Up armor raises the cap.
    const bool hpMaxUp = armor_has_hp_max_up();
    const bool armorChanged = hpMaxUp != raw_armor_has_hp_max_up(stored);
    const uint16_t cap = hpMaxUp ? kMaxHpCapWithHpMaxUp : kMaxHpCap;
    const unsigned multiplier = hpMaxUp ? 23 : 20;
    // Both values are noted before max_hp is recalculated, because the current HP rule below asks
    // whether HP was full under the old maximum.
    const uint16_t notedMax = max_hp;
    const uint16_t notedCurrent = current_hp;
    const uint16_t storedMax = vq::ReadU16(old + sf::kMaxHp);
    const uint16_t storedGrowth = vq::ReadU16(old + sf::kStatLevels);
    uint16_t &growth = stats_levels[0];
    if (disc::GameDataRef data = disc::game_data()) {
        // A changed stat or armor effect takes precedence: max_hp is derived from the tables and a
        // maximum edited at the same time is discarded.
        if (growth != storedGrowth || armorChanged) {
            max_hp = HpFor(*data, growth, multiplier);
        } else if (max_hp != storedMax) {
            uint16_t target = std::min(max_hp, cap);
            // Growth moves only when it does not already yield the target.
            if (HpFor(*data, growth, multiplier) != target) {
                for (size_t i = 0; i < disc::kLevelRows; ++i) {
                    // Uses the same multiplier and truncation as HpFor. The first row that reaches
                    // the target supplies its threshold as the new growth.
                    if (data->level_max_hp[i] * multiplier / 20 < target) continue;
                    int32_t threshold = data->stat_growth[0][i];
                    if (threshold < 65536) growth = static_cast<uint16_t>(std::max(threshold, 0));
                    break;
                }
            }
            // The tables have the last word, so the result can differ from the number entered: if
            // neighbouring rows gave 480 and 510, a request for 500 would pick the row with 510.
            max_hp = HpFor(*data, growth, multiplier);
        }
    } else {
        // Without the disc's tables only the cap can be tied to the stat. This runs before the
        // next test, so a maximum edited to the cap or above lifts growth to 980 and is then set
        // to the cap; a smaller edited maximum leaves growth alone.
        if (max_hp != storedMax && max_hp >= cap) growth = std::max<uint16_t>(growth, 980);
        if (growth >= 980 && (max_hp != storedMax || growth != storedGrowth || armorChanged))
            max_hp = cap;
    }
    // Full HP stays full: 400 of 400 becomes 460 of 460 when the maximum rises to 460. Otherwise
    // HP is only lowered: 300 of 400 stays 300 under 460 but drops to 250 under a maximum of 250.
    current_hp = notedCurrent >= notedMax ? max_hp : std::min(current_hp, max_hp);

    // Compared with the old bytes after all adjustments above, so derived changes count as well as
    // direct edits.
    const bool copiesDue = max_hp != storedMax || current_hp != vq::ReadU16(old + sf::kCurrentHp) ||
                           level != old[sf::kLevel] || inventory_slot_count != old[sf::kBagSize];

    // Modelled fields.
    if (charset::vq_decode(old + sf::kSaveName, sf::kSaveNameSize) != save_name)
        charset::vq_encode_fixed(save_name, b + sf::kSaveName, sf::kSaveNameSize, 7);
    // As with the save name, the text is encoded only if it differs from the decoded old bytes; an
    // untouched name keeps its exact bytes.
    if (charset::vq_decode(old + sf::kCharacterName, sf::kCharacterNameSize) != ezu_name)
        charset::vq_encode_fixed(ezu_name, b + sf::kCharacterName, sf::kCharacterNameSize, 12);
    vq::WriteU32(b + sf::kPlayTime, static_cast<uint32_t>(play_time_seconds));
    vq::WriteU32(b + sf::kGameTime, static_cast<uint32_t>(game_time_seconds));
    b[sf::kMenuLayout] = menu_layout;
    b[sf::kDrawBaseY] = static_cast<uint8_t>(draw_base_y);
    vq::WriteU32(b + sf::kTotalExp, total_exp);
    vq::WriteU16(b + sf::kMaxHp, max_hp);
    vq::WriteU16(b + sf::kCurrentHp, current_hp);
    b[sf::kLevel] = level;
    b[sf::kNewGameCount] = new_game_count;
    b[sf::kBagSize] = inventory_slot_count;
    vq::WriteU32(b + sf::kBonusPoints, bonus_points);
    vq::WriteU16(b + sf::kEnergyBonusPool, vq_bonus_pool);
    b[sf::kEquippedWeapon] = static_cast<uint8_t>(equipped_weapon_slot);
    b[sf::kEquippedArmor] = static_cast<uint8_t>(equipped_armor_slot);
    vq::WriteU32(b + sf::kSpellFlags, vantor_spell_flags);
    for (size_t i = 0; i < sf::kStatCount; ++i)
        vq::WriteU16(b + sf::kStatLevels + 2 * i, stats_levels[i]);
    vq::WriteU16(b + sf::kStoryDay, static_cast<uint16_t>(play_time_class));
    vq::WriteU16(b + sf::kMapNumber, static_cast<uint16_t>(current_map_number));
    vq::WriteU16(b + sf::kMenuClamp, static_cast<uint16_t>(menu_clamp_value));
    vq::WriteU32(b + sf::kMenuTint, draw_blend_color);
    WriteList(b, sf::kBag, sf::kBagEntries, inventory_items);
    // With fewer records in the vector, the remaining ones in the block keep their bytes; surplus
    // records are not written.
    for (size_t n = 0; n < std::min(equipment.size(), sf::kEquipmentRecords); ++n)
        equipment[n].write(std::span<uint8_t, 32>(b + sf::kEquipment + 32 * n, 32));
    for (size_t i = 0; i < sf::kCategoryCountEntries; ++i)
        vq::WriteU16(b + sf::kCategoryCounts + 2 * i, category_counts[i]);
    WriteList(b, sf::kStorage, sf::kStorageEntries, storage);
    WriteList(b, sf::kVault, sf::kVaultEntries, special_storage);
    vq::WriteU16(b + sf::kRoomType, room_type);
    vq::WriteU16(b + sf::kEntityBank, requested_entity_bank);
    b[sf::kCurrentStoryDay] = static_cast<uint8_t>(current_story_day);
    b[sf::kPendingStoryDay] = static_cast<uint8_t>(pending_story_day);
    b[sf::kStoryDayFlags] = story_day_flags;
    b[sf::kFadeMode] = fade_mode;

    // When none of the source values changed, the combat copies keep their stored bytes, even
    // where these differ from the main fields.
    if (copiesDue) {
        // The sum is wider than the level byte, so level 255 is stored as 256 and does not wrap to
        // 0.
        vq::WriteU16(b + sf::kCombatLevelPlusOne, static_cast<uint16_t>(level + 1));
        vq::WriteU16(b + sf::kCombatCurrentHp, current_hp);
        vq::WriteU16(b + sf::kCombatCurrentHp2, current_hp);
        vq::WriteU16(b + sf::kCombatMaxHp, max_hp);
        vq::WriteU16(b + sf::kCombatBagSize, inventory_slot_count);
    }

    // Must follow all other writes to the block, since a later change would leave the checksum
    // stale.
    vq::WriteU32(b + sf::kCrcWord, 0);
    uint16_t crc = sf::SaveCrc16(b);
    // Writing 32 bits clears the upper half, as crc_valid requires: 0xBEEF is stored as EF BE 00
    // 00.
    vq::WriteU32(b + sf::kCrcWord, crc);
    stored_crc = calculated_crc = crc;
    // Returns a copy; raw_bytes keeps the new block as the baseline for the next call, and the
    // adjusted fields and file name stay in the object.
    return raw_bytes;
}

} // namespace editor
