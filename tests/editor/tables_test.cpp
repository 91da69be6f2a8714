// Built-in tables, checksums and the bag-size table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vq/checksum.h>
#include <vq/save_file.h>

#include "editor/core/save_slot.h"
#include "editor/core/tables.h"

using namespace editor;

TEST(Checksums, KnownCheckValues)
{
    // The nine digits are the customary check input for CRC algorithms, so the two CRC values can
    // be compared with published catalogues of CRC parameters.
    const char *text = "123456789";
    auto bytes = reinterpret_cast<const uint8_t *>(text);
    EXPECT_EQ(vq::Crc16Genibus(bytes, 9), 0xD64E);
    EXPECT_EQ(vq::Crc32(bytes, 9), 0xCBF43926u);
    EXPECT_EQ(vq::Fnv1a32(""), 0x811C9DC5u);
    // One round of FNV-1a: the start value 0x811C9DC5 is XORed with 0x61 and then multiplied by
    // 0x01000193, modulo 2^32. Multiplying before the XOR, as FNV-1 does, would give another
    // value.
    EXPECT_EQ(vq::Fnv1a32("a"), 0xE40C292Cu);
    EXPECT_EQ(vq::Fnv1a32("vq_host.extlink"), 0x839AA1F6u);
}

TEST(Checksums, SaveCrcReadsItsOwnWordAsZero)
{
    std::vector<uint8_t> block(8192);
    // The pattern leaves non-zero bytes in the checksum word: at 0x1C8C (7308) the value is 7308 *
    // 7 + 3 = 51159, or 0xD7 in the low byte. A checksum that failed to blank the word would
    // therefore differ.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7 + 3);
    std::vector<uint8_t> zeroed = block;
    // All four bytes of the word count as zero, although the checksum itself has 16 bits.
    std::memset(&zeroed[0x1C8C], 0, 4);
    uint16_t expected = vq::Crc16Genibus(zeroed.data(), 8192);
    EXPECT_EQ(crc::calc_save_crc16(block), expected);
    block.resize(9000, 0xEE); // bytes past the block never count
    EXPECT_EQ(crc::calc_save_crc16(block), expected);
}

TEST(Tables, BagSizeTableRuns)
{
    const auto &t = ITEM_CAPACITY_BAG_SLOTS;
    // The points sit mostly where a run of equal sizes starts or ends. Index 0 gives 10 and index
    // 9 gives 19, so with the order and presence checks below the size must grow by exactly one
    // per index there. Later sizes repeat, such as 27 at both 27 and 30.
    struct Case {
        size_t index;
        int size;
    } cases[] = {{0, 10},  {9, 19},  {10, 20}, {11, 20}, {12, 21}, {14, 21},
                 {27, 27}, {30, 27}, {35, 30}, {46, 35}, {49, 35}, {50, 36},
                 {57, 36}, {69, 38}, {94, 45}, {95, 46}, {98, 46}};
    for (const Case &c : cases)
        EXPECT_EQ(t[c.index], c.size) << "index " << c.index;
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
    // Together with the sorted order this shows that the size climbs from 10 to 46 without
    // skipping a value, even between the points listed above.
    for (int size = 10; size <= 46; ++size)
        EXPECT_NE(std::find(t.begin(), t.end(), size), t.end()) << size;
}

TEST(Tables, ItemRows)
{
    // Many rows sit on either side of a category change, where a range that is off by one would
    // show: 55 is a tool and 56 a key item, 62 a key and 63 a melee weapon, 97 a handgun and 98 a
    // machine gun, 235 a trading card and 236 an energy.
    struct Case {
        uint8_t id;
        const char *constName;
        const char *name;
        ItemCategory category;
        uint8_t icon;
        uint8_t kind;
        const char *description; // null: not checked
    } cases[] = {
        {0, "ITEM_EMPTY_SLOT", "Empty", ItemCategory::Empty, 0, 0, "Empty slot"},
        {6, "ITEM_MEDICINE_1", "Medicine 1", ItemCategory::Consumable, 12, 0, "Restores 45 HP"},
        {20, "ITEM_JUNK", "Junk", ItemCategory::KeyItem, 15, 0, "Broken Item (Give 300 to Diraz)"},
        {24, "VQ_SMOKE_GRENADE", "Smoke Grenade (mod)", ItemCategory::Consumable, 15, 0, nullptr},
        {25, "VQ_PANACEA", "Panacea (mod)", ItemCategory::Consumable, 15, 0, nullptr},
        {26, "ITEM_AMMO_CRATE", "Ammo Crate", ItemCategory::Crate, 11, 0, "Bullet Crate"},
        {29, "ITEM_OFFENSE_1", "Offense +1", ItemCategory::StatUpgrade, 16, 0,
         "Increases Attack Power by 1"},
        {41, "ITEM_DEFENSE_1_29", "Defense +1", ItemCategory::StatUpgrade, 16, 0,
         "Increases Defense Power by 1"},
        {48, "ITEM_CR_EVADE_4", "Cr Evade +4", ItemCategory::StatUpgrade, 16, 0,
         "Increases Critical Evasion % by 4"},
        {49, "ITEM_VQ_1", "VQ +1", ItemCategory::StatUpgrade, 16, 0, "Increases VQ Defense by 1"},
        {55, "ITEM_MOD_PERMIT", "Mod Permit", ItemCategory::Tool, 19, 0, "Permit from Brant"},
        {56, "ITEM_HALBROOK_KEY1", "Halbrook Key 1", ItemCategory::KeyItem, 20, 0,
         "Elevator Key to 10th Fl. CB"},
        {62, "ITEM_HALBROOK_KEY7", "Halbrook Key 7", ItemCategory::KeyItem, 20, 0,
         "Elevator Key to 70th Fl. CB"},
        {63, "ITEM_CLUB_1", "Club 1", ItemCategory::MeleeWeapon, 7, 8, "Police Nightstick (Melee)"},
        {68, "ITEM_M84F", "M84F", ItemCategory::Handgun, 1, 1, "Beretta M84F Handgun"},
        {97, "ITEM_SAEKIS_GUN", "Saeki's Gun", ItemCategory::Handgun, 1, 1, nullptr},
        {98, "ITEM_PPSH41", "PPSh41", ItemCategory::MachineGun, 4, 3, nullptr},
        {101, "ITEM_AK_47", "AK-47", ItemCategory::Rifle, 3, 4, nullptr},
        {103, "ITEM_DEBUGSMG", "Debug SMG", ItemCategory::MachineGun, 4, 3,
         "Developer Debug Machine Gun"},
        {110, "ITEM_M10B", "M10B", ItemCategory::Shotgun, 2, 2, nullptr},
        {136, "ITEM_M203_6", "M203-6", ItemCategory::GrenadeLauncher, 6, 5, nullptr},
        {146, "ITEM_LAW80", "LAW80", ItemCategory::RocketLauncher, 5, 6, nullptr},
        {147, "ITEM_SAEKIS_GUN_93", "Saeki's Gun (Loaded)", ItemCategory::Handgun, 1, 7,
         "Saeki's Gun With DNA Bullets"},
        {149, "ITEM_DRESS", "Dress", ItemCategory::Armor, 17, 9, "Ezu's Opera Evening Dress"},
        {151, "ITEM_N_PROTECTOR", "N Protector", ItemCategory::Armor, 21, 9, nullptr},
        {155, "ITEM_KV_VEST_1", "KV Vest 1", ItemCategory::Armor, 19, 9,
         "Kevlar Light & Durable Vest"},
        {176, "ITEM_CR_VEST_1", "Cr Vest 1", ItemCategory::Armor, 19, 9, nullptr},
        {183, "ITEM_CR_ARMOR_2", "Cr Armor 2", ItemCategory::Armor, 18, 9, nullptr},
        {188, "ITEM_B_JACKET_2", "B Jacket 2", ItemCategory::Armor, 20, 9, nullptr},
        {198, "ITEM_CM_ARMOR_2", "Cm Armor 2", ItemCategory::Armor, 18, 9, nullptr},
        {199, "ITEM_CM_SUIT_2", "Cm Suit 2", ItemCategory::Armor, 22, 9,
         "Ultimate Custom Suit (Halbrook Bldg)"},
        {200, "ITEM_THEATER_KEY", "Theater Key", ItemCategory::KeyItem, 20, 0,
         "Dressing Room Key (Harcourt Hall)"},
        {210, "ITEM_BLUE_CARDKEY", "Blue Cardkey", ItemCategory::KeyItem, 23, 0, nullptr},
        {216, "ITEM_WEAPON_MEMO", "Weapon Memo", ItemCategory::KeyItem, 19, 0, nullptr},
        {221, "ITEM_GSP_T_CARD", "GSP T-Card", ItemCategory::TradingCard, 17, 0,
         "Walther GSP Rare Trading Card"},
        {235, "ITEM_EAGLE_T_CARD", "Eagle T-Card", ItemCategory::TradingCard, 17, 0,
         "Desert Eagle Rare Trading Card"},
        {236, "ITEM_HEAL_1", "VQ: Heal 1", ItemCategory::VantorEnergy, 24, 0,
         "Vantor Energy Tech: Heal 1"},
        {249, "ITEM_ROZI14", "VQ: Rozi14", ItemCategory::VantorEnergy, 24, 0,
         "Vantor Energy tech dummy (0xF9)"},
        {253, "ITEM_ROZI18", "VQ: Rozi18", ItemCategory::VantorEnergy, 24, 0,
         "Vantor Energy tech dummy (0xFD)"},
        {255, "ITEM_LIBERATE", "VQ: Liberate", ItemCategory::VantorEnergy, 24, 0, nullptr},
    };
    for (const Case &c : cases) {
        const ItemMetadata &row = tables::item_metadata(c.id);
        // Names the row in each failure below, since the checks themselves print only the two
        // values.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(row.id, c.id);
        EXPECT_EQ(row.const_name, c.constName);
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.category, c.category);
        EXPECT_EQ(row.icon_id, c.icon);
        EXPECT_EQ(row.kind, c.kind);
        if (c.description) {
            EXPECT_EQ(row.description, c.description);
        }
    }
    // The built-in row for 24 keeps a plain numbered name, while item_metadata gave "Smoke Grenade
    // (mod)" for the same id above. The two lookups are not interchangeable.
    EXPECT_EQ(tables::builtin_item_row(24).name, "Item 24");
}

TEST(Tables, EquipmentRowsMirrorTemplates)
{
    // The base stats are bytes 7 to 9 of the item's template: for id 68 the Templates test lists
    // 10, 51, 6 there. The count is byte 20. The capacity is not a plain copy of byte 1, which is
    // 100 for id 103 while the row says 10. Id 6 lies outside the template range and reads as
    // zeros.
    struct Case {
        uint8_t id;
        uint8_t count;
        uint8_t capacity;
        std::array<uint8_t, 3> base;
    } cases[] = {{63, 1, 1, {9, 10, 0}},     {68, 1, 4, {10, 51, 6}},  {101, 6, 8, {155, 152, 23}},
                 {144, 0, 0, {128, 202, 1}}, {149, 2, 3, {10, 9, 10}}, {199, 10, 10, {1, 1, 1}},
                 {103, 10, 10, {1, 1, 1}},   {6, 0, 0, {0, 0, 0}}};
    for (const Case &c : cases) {
        const ItemMetadata &row = tables::item_metadata(c.id);
        // The cast makes a failure print the id as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(row.tail_count, c.count) << int(c.id);
        EXPECT_EQ(row.tail_capacity, c.capacity) << int(c.id);
        EXPECT_EQ(row.base_stats, c.base) << int(c.id);
    }
}

TEST(Tables, Templates)
{
    using T = EquipmentTemplate;
    // Byte 0 matches the icon of the item's row, byte 6 its kind, and bytes 2 to 4 carry the id.
    // For id 68 that is icon 1, kind 1 and 68 twice.
    T m84f = {1, 4, 68, 0, 68, 0, 1, 10, 51, 6, 6, 0, 1, 0, 2, 0, 0, 0, 0, 0, 1, 0x21};
    EXPECT_EQ(tables::template_for(68), m84f);
    T debugSmg = {4,    100,  103,  0,    103,  0,    3,    1,    1,    1,   0xE7,
                  0x03, 0,    0,    0xE6, 0x03, 0xE6, 0x03, 0xE6, 0x03, 10,  0x25,
                  0x0F, 0x48, 0x0C, 0x0B, 0x0A, 0x09, 0x0D, 0x0E, 0x14, 0x02};
    EXPECT_EQ(tables::template_for(103), debugSmg);
    T dress = {17, 3, 149, 0, 149, 0xE0, 9, 10, 9, 10, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 2};
    EXPECT_EQ(tables::template_for(149), dress);
    EXPECT_EQ((*tables::template_for(97))[5], 0xE0);
    // Kind 7, as in the item row of 147, although that row's category is Handgun, whose other rows
    // here have kind 1.
    EXPECT_EQ((*tables::template_for(147))[6], 7);
    // Ids 62 and 200 are the neighbours of the range 63 to 199, so both ends of it are pinned.
    EXPECT_FALSE(tables::template_for(62));
    EXPECT_FALSE(tables::template_for(200));
    // Each id in the range must have a template, since the result is dereferenced directly.
    for (int id = 63; id <= 199; ++id) {
        T t = *tables::template_for(static_cast<uint8_t>(id));
        // The id is stored low byte first. No id here goes above 199, so byte 3 has to be 0.
        EXPECT_EQ(t[2] | (t[3] << 8), id);
        EXPECT_EQ(t[4], id);
    }
}

TEST(Tables, EffectLookups)
{
    // The same code means different things on weapons and armor: 8 is "Attack All" on one and
    // "Item Capacity +1" on the other. `rowCode` is kept apart from `code` because an unknown code
    // is answered with a shared fallback row, so asking for 21 returns the row of code 31.
    struct Case {
        uint8_t code;
        bool armor;
        const char *name;
        uint8_t rowCode;
        uint8_t group;
    } cases[] = {
        {0, false, "Empty Slot", 0, 0},
        {1, false, "Rate of Fire x2", 1, 0x20},
        {6, false, "Random Fire", 6, 0x40},
        {8, false, "Attack All", 8, 0x40},
        {11, false, "Cyanide Bullets", 11, 0},
        {15, false, "Quickdraw", 15, 0},
        {16, false, "Steal (Half Atk)", 16, 0x80},
        {17, false, "Steal (Full Atk)", 17, 0x80},
        {18, false, "Critical Up", 18, 0},
        {20, false, "Command x3", 20, 0x60},
        {21, false, "Unknown Effect", 31, 0},
        {8, true, "Item Capacity +1", 8, 0xA0},
        {11, true, "HP Max Up", 11, 0},
        {16, true, "Unused Effect 16", 16, 0},
        {17, true, "Bargain (mod)", 17, 0},
        {20, true, "Salvager (mod)", 20, 0},
        {21, true, "Unknown Effect", 31, 0},
        {31, true, "Unknown Effect", 31, 0},
    };
    for (const Case &c : cases) {
        const ModMetadata &row = mod_metadata(c.code, c.armor);
        // The code alone would not identify a case, as several codes are tested for both kinds.
        SCOPED_TRACE(std::to_string(c.code) + (c.armor ? " armor" : " weapon"));
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.code, c.rowCode);
        EXPECT_EQ(row.group_bits, c.group);
    }
    EXPECT_EQ(mod_metadata(21, true).const_name, "MOD_UNKNOWN");
}

TEST(Tables, EffectChoices)
{
    // The flag selects armor, as in mod_metadata. The 21 weapon choices fit codes 0 to 20; armor
    // has one fewer because code 16, named "Unused Effect 16" in the lookups, is not offered. It
    // can still be looked up when a save holds it.
    auto weapon = custom_effects::choices(false);
    auto armor = custom_effects::choices(true);
    EXPECT_EQ(weapon.size(), 21u);
    EXPECT_EQ(armor.size(), 20u);
    for (const ModMetadata *row : armor)
        EXPECT_NE(row->code, 16);
    // The order counts too: the Salvager effect closes the armor list.
    EXPECT_EQ(armor.back()->const_name, "VQ_FX_SALVAGER");
}

TEST(Tables, MapLocations)
{
    // The cases lie around the edges of map ranges: 25 is still location 1 and 26 is already 2, 40
    // gives 0 and 41 gives 3. Some maps stand alone, such as 433 with location 8 between 432 (13)
    // and 434 (0). `map` is an int so that 65535, the 16-bit pattern of -1, can be written as it
    // is.
    struct Case {
        int map;
        int location;
    } cases[] = {{0, 0},   {1, 1},    {25, 1},   {26, 2},   {35, 0},  {40, 0},  {41, 3},
                 {90, 5},  {97, 5},   {271, 12}, {287, 14}, {288, 0}, {350, 0}, {355, 0},
                 {359, 1}, {360, 0},  {363, 0},  {364, 10}, {365, 0}, {366, 0}, {382, 0},
                 {424, 0}, {425, 14}, {431, 1},  {432, 13}, {433, 8}, {434, 0}, {65535, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(tables::map_location_id(static_cast<uint16_t>(c.map)), c.location) << c.map;
}

TEST(Tables, LocationLabels)
{
    // The map is signed here because -1 stands for clear data. The label and the title name are
    // separate texts: map 45 has a long label but the title "M.C.P.D.", and maps such as 300 and
    // 38 have a label with an empty title.
    struct Case {
        int16_t map;
        const char *label;
        const char *titleName;
    } cases[] = {
        {300, "Halbrook Building (EX Post-Game)", ""},
        {38, "Cutscene / Special Map", ""},
        {-1, "Clear Data (EX Round)", "Clear Data"},
        {436, "Halbrook Building (EX Post-Game)", ""},
        {433, "Lowertown Sewer (Sewer2)", "Sewer2"},
        {92, "Oaks", "Oaks"},
        {45, "MCPD 28th Precinct", "M.C.P.D."},
        {438, "Cutscene / Special Map", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(location_label(c.map), c.label) << c.map;
        EXPECT_EQ(location_title_name(c.map, false), c.titleName) << c.map;
    }
    // With the flag set, the title is "Clear Data" even for a map with a title of its own; map 92
    // gives "Oaks" without it.
    EXPECT_EQ(location_title_name(92, true), "Clear Data");
}

TEST(Tables, Spells)
{
    // The spells follow the order of the energy items from id 236 on: spell 13 is Rozi14, item
    // 249, and spell 19 is Liberate, item 255.
    const auto &spells = tables::spells();
    EXPECT_EQ(spells[0].name, "Heal 1");
    EXPECT_EQ(spells[13].name, "Rozi14");
    EXPECT_EQ(spells[13].group, "Cut / Dummy");
    EXPECT_EQ(spells[19].name, "Liberate");
    // The position in the table equals the spell's bit number, so code may use one for the other.
    // Inserting or reordering a row would break that.
    for (size_t b = 0; b < spells.size(); ++b)
        EXPECT_EQ(spells[b].bit, b);
}

TEST(Tables, Categories)
{
    // The label is for display and differs from the JSON name, which is the enumerator's spelling.
    // Changing a label therefore leaves documents readable, while changing a JSON name does not.
    EXPECT_EQ(category::label(ItemCategory::Consumable), "Medicine / Cure");
    EXPECT_EQ(category::json_name(ItemCategory::GrenadeLauncher), "GrenadeLauncher");
    EXPECT_EQ(category::from_json_name("VantorEnergy"), ItemCategory::VantorEnergy);
    // Names are matched with their case, so the lower-case form yields no category.
    EXPECT_FALSE(category::from_json_name("consumable"));
    EXPECT_TRUE(category::is_equipment(ItemCategory::MeleeWeapon));
    EXPECT_FALSE(category::is_equipment(ItemCategory::KeyItem));
    auto rifle = category::equipment_icon_and_kind(ItemCategory::Rifle);
    // The result is optional, so it is checked before it is read. The pair is icon, then kind: 3
    // and 4, the same as in the AK-47 row of ItemRows.
    ASSERT_TRUE(rifle);
    EXPECT_EQ(rifle->first, 3);
    EXPECT_EQ(rifle->second, 4);
}
