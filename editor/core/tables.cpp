// The built-in item, effect, spell and location tables and their lookups.
#include "editor/core/tables.h"

#include <algorithm>
#include <cstdio>

#include <vq/bytes_le.h>

#include "editor/core/definitions.h"

namespace editor
{

// [SECTION] Categories

namespace
{

// `json` is the name from_json_name matches, so altering it makes the old name unknown. `label` is
// display text, which SetEquip also puts into default descriptions.
struct CategoryInfo {
    std::string_view json;
    std::string_view label;
    uint8_t icon; // fixed icon class of an equipment category, else 0
    uint8_t kind; // fixed model kind of an equipment category, else 0
};

// Indexed by the numeric value of ItemCategory, so the rows must stand in the order of the
// enumerators. Icon and kind are separate numberings: Machine Gun has icon 4 and kind 3, Rifle has
// icon 3 and kind 4.
constexpr std::array<CategoryInfo, kItemCategoryCount> kCategories{{
    {"Empty", "Empty", 0, 0},
    {"Ammo", "Ammo", 0, 0},
    {"Consumable", "Medicine / Cure", 0, 0},
    {"StatUpgrade", "Stat Upgrade (+N)", 0, 0},
    {"Tool", "Tool / Permit", 0, 0},
    {"Crate", "Ammo Crate", 0, 0},
    {"MeleeWeapon", "Club (Melee)", 7, 8},
    {"Handgun", "Handgun", 1, 1},
    {"Shotgun", "Shotgun", 2, 2},
    {"MachineGun", "Machine Gun", 4, 3},
    {"Rifle", "Rifle", 3, 4},
    {"GrenadeLauncher", "Grenade Launcher", 6, 5},
    {"RocketLauncher", "Rocket Launcher", 5, 6},
    {"Armor", "Armor", 18, 9},
    {"KeyItem", "Key Item / Charm", 0, 0},
    {"TradingCard", "Trading Card", 0, 0},
    {"VantorEnergy", "Vantor Energy Tech", 0, 0},
}};

// Indexes without a range check, so `c` has to be a real enumerator.
const CategoryInfo &Info(ItemCategory c)
{
    return kCategories[static_cast<size_t>(c)];
}

} // namespace

namespace category
{

// Relies on the equipment categories being consecutive enumerators. A new one has to go between
// MeleeWeapon and Armor, or this test misses it.
bool is_equipment(ItemCategory c)
{
    return c >= ItemCategory::MeleeWeapon && c <= ItemCategory::Armor;
}
bool is_armor(ItemCategory c)
{
    return c == ItemCategory::Armor;
}
// The view points to a string literal, so it stays valid for the whole run.
std::string_view label(ItemCategory c)
{
    return Info(c).label;
}
std::string_view json_name(ItemCategory c)
{
    return Info(c).json;
}

// Compares exactly, letter case included, and turns the row index back into the enumerator.
// "MeleeWeapon" is found, while its label "Club (Melee)" gives nullopt.
std::optional<ItemCategory> from_json_name(std::string_view name)
{
    for (size_t i = 0; i < kCategories.size(); ++i) {
        if (kCategories[i].json == name) return static_cast<ItemCategory>(i);
    }
    return std::nullopt;
}

// The early return keeps the zeros that fill the other rows from passing for a real icon and kind.
// Rifle gives the pair (3, 4), and KeyItem gives nullopt.
std::optional<std::pair<uint8_t, uint8_t>> equipment_icon_and_kind(ItemCategory c)
{
    if (!is_equipment(c)) return std::nullopt;
    return std::make_pair(Info(c).icon, Info(c).kind);
}

} // namespace category

// [SECTION] Equipment templates

namespace
{

using C = ItemCategory;

// The template bytes that cannot be derived from an item's row. BuildTemplates puts `capacity` in
// byte 1, `base` in 7 to 9, `ammo` in 10 and 11, `reserve` in 12 and 13, `bonus` in 14 to 19,
// `count` in 20 and `tail` in 21 to 31.
struct TemplateFacts {
    uint8_t id;
    uint8_t capacity;
    std::array<uint8_t, 3> base;
    uint16_t ammo;
    uint16_t reserve;
    std::array<int16_t, 3> bonus;
    uint8_t count;
    std::array<uint8_t, 11> tail;
};

// The templates whose game bytes are known; every other template carries
// only what the item's row and category fix (ids, class, kind, flags).
constexpr TemplateFacts kKnownTemplates[] = {
    {63, 1, {9, 10, 0}, 0, 0, {1, 0, 0}, 1, {}},
    {68, 4, {10, 51, 6}, 6, 1, {2, 0, 0}, 1, {0x21}},
    {101, 8, {155, 152, 23}, 24, 0, {0, 2, 1}, 6, {0x23, 0x12, 0x0E, 0, 0, 0, 0, 0, 0, 0, 1}},
    {103,
     100,
     {1, 1, 1},
     999,
     0,
     {998, 998, 998},
     10,
     {0x25, 0x0F, 0x48, 0x0C, 0x0B, 0x0A, 0x09, 0x0D, 0x0E, 0x14, 0x02}},
    {144, 0, {128, 202, 1}, 1, 0, {0, 0, 0}, 0, {}},
    {149, 3, {10, 9, 10}, 0, 0, {2, 1, 0}, 2, {}},
    {199, 10, {1, 1, 1}, 0, 0, {999, 999, 999}, 10, {}},
};

// Rows are built once into a table; ItemMetadata holds owned text so that
// pack rows and built-in rows are the same type.
struct ItemTable {
    // `rows` is indexed by the item id itself, `templates` by the id less kFirstEquipmentId.
    std::array<ItemMetadata, 256> rows;
    std::array<EquipmentTemplate, tables::kEquipmentTemplateCount> templates{};
    ItemMetadata smokeGrenade;
    ItemMetadata panacea;
};

// Fills the fields that all items share and leaves `kind` and the stats alone. `id` indexes the
// rows directly and must be within 0 to 255. A second call for the same id overwrites the first.
void Set(ItemTable &t, int id, std::string constName, std::string name, C cat, uint8_t icon,
         std::string description = {})
{
    ItemMetadata &row = t.rows[static_cast<size_t>(id)];
    row.const_name = std::move(constName);
    // Must come before `name` is moved from, because a missing description is replaced by the name
    // and would otherwise copy an emptied string.
    row.description = description.empty() ? name : std::move(description);
    row.name = std::move(name);
    row.id = static_cast<uint8_t>(id);
    row.category = cat;
    row.icon_id = icon;
}

// Equipment row: icon and kind from the category unless given.
void SetEquip(ItemTable &t, int id, std::string constName, std::string name, C cat,
              std::string description = {}, int icon = -1)
{
    // The result is dereferenced below without a test, so `cat` has to be an equipment category.
    auto pair = category::equipment_icon_and_kind(cat);
    // Without a description, the name "M9" and the category Handgun give "M9 (Handgun)". This is
    // built before the call below, which moves `name` away.
    std::string desc = description.empty() ? name + " (" + std::string(category::label(cat)) + ")"
                                           : std::move(description);
    // A negative `icon` means "use the category's own". Zero or more overrides it, as the armor
    // pieces do.
    Set(t, id, std::move(constName), std::move(name), cat,
        icon >= 0 ? static_cast<uint8_t>(icon) : pair->first, std::move(desc));
    t.rows[static_cast<size_t>(id)].kind = pair->second;
}

// Fills ids 0 to 62. Calls that pass no description, such as the one for the Rocket Crate, show
// the name in its place.
void BuildBasicItems(ItemTable &t)
{
    Set(t, 0, "ITEM_EMPTY_SLOT", "Empty", C::Empty, 0, "Empty slot");
    Set(t, 1, "ITEM_AMMO_6", "Ammo +6", C::Ammo, 11, "Bullets (+6)");
    Set(t, 2, "ITEM_AMMO_15", "Ammo +15", C::Ammo, 11, "Bullets (+15)");
    Set(t, 3, "ITEM_AMMO_30", "Ammo +30", C::Ammo, 11, "Bullets (+30)");
    Set(t, 4, "ITEM_DNA_BULLETS", "DNA Bullets", C::Ammo, 11, "Saeki's Bullets");
    Set(t, 5, "ITEM_ROCKET", "Rocket Ammo", C::Ammo, 11, "For Rocket Launcher");
    Set(t, 6, "ITEM_MEDICINE_1", "Medicine 1", C::Consumable, 12, "Restores 45 HP");
    Set(t, 7, "ITEM_MEDICINE_2", "Medicine 2", C::Consumable, 12, "Restores 90 HP");
    Set(t, 8, "ITEM_MEDICINE_3", "Medicine 3", C::Consumable, 12, "Restores 180 HP");
    Set(t, 9, "ITEM_MEDICINE_4", "Medicine 4", C::Consumable, 12, "Restores 400 HP");
    Set(t, 10, "ITEM_FULL_RECOVER", "Full Recover", C::Consumable, 12, "Restores All HP");
    Set(t, 11, "ITEM_SUPER_JUNK", "Super Junk", C::Consumable, 15, "Helps Item (Restores VQ)");
    Set(t, 12, "ITEM_DUPER_JUNK", "Duper Junk", C::Consumable, 15, "Helps Item (Restores VQ)");
    Set(t, 13, "ITEM_CURE_P", "Cure-P", C::Consumable, 13, "Cures & Prevents Poison");
    Set(t, 14, "ITEM_CURE_D", "Cure-D", C::Consumable, 13, "Cures & Prevents Darkness");
    Set(t, 15, "ITEM_CURE_C", "Cure-C", C::Consumable, 13, "Cures & Prevents Confusion");
    Set(t, 16, "ITEM_CURE_M", "Cure-M", C::Consumable, 13, "Cures & Prevents Stiffness");
    Set(t, 17, "ITEM_FULL_CURE", "Full Cure", C::Consumable, 13, "Cures All Negative Status");
    Set(t, 18, "ITEM_REVIVE", "Revive", C::Consumable, 14, "Restores Life When You Die");
    // Ids 19 and 41 are both a Defense +1. The 13h in this name is 19 in hexadecimal and tells the
    // two apart in a list.
    Set(t, 19, "ITEM_DEFENSE_1", "Defense +1 (13h)", C::StatUpgrade, 16,
        "Increases Defense Power by 1");
    Set(t, 20, "ITEM_JUNK", "Junk", C::KeyItem, 15, "Broken Item (Give 300 to Diraz)");
    Set(t, 21, "ITEM_TRADING_CARD", "Trading Card", C::TradingCard, 17, "Normal Trading Card");
    Set(t, 22, "ITEM_TOOL", "Tool", C::Tool, 18, "Moves Equipped Parameter or Effect");
    Set(t, 23, "ITEM_SUPER_TOOL", "Super Tool", C::Tool, 18,
        "Moves Parameter Without Destroying Host");
    Set(t, 24, "ITEM_ITEM24", "Item 24", C::Consumable, 15, "Helps Item");
    Set(t, 25, "ITEM_ITEM25", "Item 25", C::Consumable, 15, "Helps Item");
    Set(t, 26, "ITEM_AMMO_CRATE", "Ammo Crate", C::Crate, 11, "Bullet Crate");
    Set(t, 27, "ITEM_ROCKET_CRATE", "Rocket Crate", C::Crate, 11);
    Set(t, 28, "ITEM_SAEKI_CRATE", "Saeki's Bullet Crate", C::Crate, 11);

    struct StatFamily {
        const char *constStem;
        const char *nameStem;
        const char *stat;
    };
    // The order of the families fixes their ids: counting from 0, family n starts at 29 + 4 * n.
    // Range therefore starts at 33 and VQ at 49, and inserting a family would move those after it.
    const StatFamily families[] = {
        {"OFFENSE", "Offense", "Attack Power"},          {"RANGE", "Range", "Attack Range"},
        {"BULLET_CAP", "Bullet Cap", "Bullet Capacity"}, {"DEFENSE", "Defense", "Defense Power"},
        {"CR_EVADE", "Cr Evade", "Critical Evasion %"},  {"VQ", "VQ", "VQ Defense"},
    };
    // Runs on across the families and ends after 52, so the Tool Kit at 53 follows without a gap.
    int id = 29;
    for (const StatFamily &f : families) {
        for (int step = 1; step <= 4; ++step, ++id) {
            std::string constName = "ITEM_" + std::string(f.constStem) + "_" + std::to_string(step);
            // The composed name would be ITEM_DEFENSE_1, which id 19 already uses. The 29 added
            // here is 41 in hexadecimal.
            if (id == 41) constName = "ITEM_DEFENSE_1_29";
            Set(t, id, constName, std::string(f.nameStem) + " +" + std::to_string(step),
                C::StatUpgrade, 16,
                "Increases " + std::string(f.stat) + " by " + std::to_string(step));
        }
    }
    Set(t, 53, "ITEM_TOOL_KIT", "Tool Kit", C::Tool, 18, "Unlimited Parameter Transfer Tool");
    Set(t, 54, "ITEM_SUPER_TOOL_KIT", "Super Tool Kit", C::Tool, 18,
        "Unlimited Super Parameter Transfer Tool");
    Set(t, 55, "ITEM_MOD_PERMIT", "Mod Permit", C::Tool, 19, "Permit from Brant");
    // Fills ids 56 to 62. For k = 3 the id is 58 and the description reads "Elevator Key to 30th
    // Fl. CB".
    for (int k = 1; k <= 7; ++k) {
        Set(t, 55 + k, "ITEM_HALBROOK_KEY" + std::to_string(k), "Halbrook Key " + std::to_string(k),
            C::KeyItem, 20, "Elevator Key to " + std::to_string(10 * k) + "th Fl. CB");
    }
}

// Fills ids 63 to 148. Where a list is walked with a running id, a name's place in the list
// decides its id, so adding or removing one in the middle would rename the items after it.
void BuildWeapons(ItemTable &t)
{
    // Clubs 1 to 5 take ids 63 to 67. The empty description passed for the others makes SetEquip
    // compose one.
    for (int k = 1; k <= 5; ++k) {
        SetEquip(t, 62 + k, "ITEM_CLUB_" + std::to_string(k), "Club " + std::to_string(k),
                 C::MeleeWeapon, k == 1 ? "Police Nightstick (Melee)" : "");
    }
    // Thirty names for ids 68 to 97, so the last, Saeki's Gun, lands on 97. BuildTemplates singles
    // out that id by number.
    const char *handguns[][2] = {
        {"M84F", "M84F"},       {"M9", "M9"},           {"M9_2", "M9-2"},
        {"M9_3", "M9-3"},       {"M8000", "M8000"},     {"M96", "M96"},
        {"M96R", "M96R"},       {"P220", "P220"},       {"P220_2", "P220-2"},
        {"P228", "P228"},       {"P226", "P226"},       {"P229", "P229"},
        {"M1911A1", "M1911A1"}, {"M1911A2", "M1911A2"}, {"M1911A3", "M1911A3"},
        {"M1911A4", "M1911A4"}, {"M1911A5", "M1911A5"}, {"P8", "P8"},
        {"USP", "USP"},         {"USP_2", "USP-2"},     {"USP_3", "USP-3"},
        {"MARK_23", "Mark 23"}, {"G19", "G19"},         {"G23", "G23"},
        {"G22", "G22"},         {"G20", "G20"},         {"M712", "M712"},
        {"PPK", "PPK"},         {"AM44", "AM44"},       {"SAEKIS_GUN", "Saeki's Gun"},
    };
    int id = 68;
    for (auto &h : handguns) {
        SetEquip(t, id, std::string("ITEM_") + h[0], h[1], C::Handgun,
                 id == 68 ? "Beretta M84F Handgun" : "");
        ++id;
    }
    // Ids 98 to 103 mix several categories and are therefore set one at a time.
    SetEquip(t, 98, "ITEM_PPSH41", "PPSh41", C::MachineGun);
    SetEquip(t, 99, "ITEM_SP1C", "SP1C", C::Handgun);
    SetEquip(t, 100, "ITEM_USP_TU", "USP-TU", C::Handgun);
    SetEquip(t, 101, "ITEM_AK_47", "AK-47", C::Rifle);
    SetEquip(t, 102, "ITEM_DE50AE7", "DE50AE7", C::Handgun);
    SetEquip(t, 103, "ITEM_DEBUGSMG", "Debug SMG", C::MachineGun, "Developer Debug Machine Gun");
    const char *shotguns[][2] = {{"M870", "M870"},     {"M870_2", "M870-2"},     {"M500", "M500"},
                                 {"M500_2", "M500-2"}, {"MAVERICK", "Maverick"}, {"S12", "S12"},
                                 {"M10B", "M10B"}};
    // Carries on through three lists: shotguns take 104 to 110, machine guns 111 to 120 and rifles
    // 121 to 130. A change of length in one shifts the lists after it and would run into the M203
    // at 131.
    id = 104;
    for (auto &s : shotguns)
        SetEquip(t, id++, std::string("ITEM_") + s[0], s[1], C::Shotgun);
    const char *smgs[][2] = {{"M11", "M11"},           {"M10", "M10"},
                             {"MP5K", "MP5K"},         {"MP5PDW", "MP5PDW"},
                             {"MP5A5", "MP5A5"},       {"MP5SD6", "MP5SD6"},
                             {"MICRO_UZ", "Micro UZ"}, {"MINI_UZ", "Mini UZ"},
                             {"FULL_UZ", "Full UZ"},   {"P90", "P90"}};
    for (auto &s : smgs)
        SetEquip(t, id++, std::string("ITEM_") + s[0], s[1], C::MachineGun);
    const char *rifles[][2] = {{"M16A1", "M16A1"},     {"M16A2", "M16A2"}, {"SG550", "SG550"},
                               {"SAR", "SAR"},         {"G3A3", "G3A3"},   {"TYPE64", "Type64"},
                               {"XM177E2", "XM177E2"}, {"PSG_1", "PSG-1"}, {"FA_MAS", "FA-MAS"},
                               {"MAG", "MAG"}};
    for (auto &r : rifles)
        SetEquip(t, id++, std::string("ITEM_") + r[0], r[1], C::Rifle);
    SetEquip(t, 131, "ITEM_M203", "M203", C::GrenadeLauncher);
    // The id is 130 plus the number in the name, so M203-2 to M203-6 take 132 to 136.
    for (int k = 2; k <= 6; ++k)
        SetEquip(t, 130 + k, "ITEM_M203_" + std::to_string(k), "M203-" + std::to_string(k),
                 C::GrenadeLauncher);
    SetEquip(t, 137, "ITEM_M79", "M79", C::GrenadeLauncher);
    // Same scheme from 136: M79-2 to M79-6 take 138 to 142.
    for (int k = 2; k <= 6; ++k)
        SetEquip(t, 136 + k, "ITEM_M79_" + std::to_string(k), "M79-" + std::to_string(k),
                 C::GrenadeLauncher);
    SetEquip(t, 143, "ITEM_HK40", "HK40", C::GrenadeLauncher);
    SetEquip(t, 144, "ITEM_AT4", "AT4", C::RocketLauncher);
    SetEquip(t, 145, "ITEM_AT4_1", "AT4-1", C::RocketLauncher);
    SetEquip(t, 146, "ITEM_LAW80", "LAW80", C::RocketLauncher);
    SetEquip(t, 147, "ITEM_SAEKIS_GUN_93", "Saeki's Gun (Loaded)", C::Handgun,
             "Saeki's Gun With DNA Bullets");
    // Replaces the Handgun kind 1 that SetEquip has just stored, so it has to follow that call.
    // BuildTemplates later copies the 7 into byte 6 of the template.
    t.rows[147].kind = 7;
    SetEquip(t, 148, "ITEM_M92F", "M92F", C::Handgun, "Ezu's Starting Beretta M92F Handgun");
}

// Fills ids 149 to 199: the Dress, then seven families, each a run of consecutive ids.
void BuildArmor(ItemTable &t)
{
    // Passes icon 17 explicitly, since the Armor category would give 18.
    SetEquip(t, 149, "ITEM_DRESS", "Dress", C::Armor, "Ezu's Opera Evening Dress", 17);
    // One garment of a family. It has its own icon because the Armor category offers only one for
    // all garments.
    struct Piece {
        const char *constSuffix;
        const char *nameSuffix;
        uint8_t icon;
    };
    // A piece's index in its array is its distance from the family's first id, so the order of the
    // entries matters. N Jacket is 150 + 2 = 152.
    const Piece five[] = {{"VEST", "Vest", 19},
                          {"PROTECTOR", "Protector", 21},
                          {"JACKET", "Jacket", 20},
                          {"SUIT", "Suit", 22},
                          {"ARMOR", "Armor", 18}};
    const Piece eight[] = {{"VEST_1", "Vest 1", 19},       {"VEST_2", "Vest 2", 19},
                           {"PROTECTOR", "Protector", 21}, {"JACKET", "Jacket", 20},
                           {"SUIT_1", "Suit 1", 22},       {"SUIT_2", "Suit 2", 22},
                           {"ARMOR_1", "Armor 1", 18},     {"ARMOR_2", "Armor 2", 18}};
    // Has two jackets and one armor where `eight` has one jacket and two armors, so the two arrays
    // cannot stand in for each other.
    const Piece bFamily[] = {{"VEST_1", "Vest 1", 19},       {"VEST_2", "Vest 2", 19},
                             {"PROTECTOR", "Protector", 21}, {"JACKET_1", "Jacket 1", 20},
                             {"JACKET_2", "Jacket 2", 20},   {"SUIT_1", "Suit 1", 22},
                             {"SUIT_2", "Suit 2", 22},       {"ARMOR", "Armor", 18}};
    // The same pieces as `eight`, but with Suit 2 last. That puts Cm Suit 2 on 192 + 7 = 199, the
    // id whose description is replaced at the end.
    const Piece cmFamily[] = {{"VEST_1", "Vest 1", 19},       {"VEST_2", "Vest 2", 19},
                              {"PROTECTOR", "Protector", 21}, {"JACKET", "Jacket", 20},
                              {"SUIT_1", "Suit 1", 22},       {"ARMOR_1", "Armor 1", 18},
                              {"ARMOR_2", "Armor 2", 18},     {"SUIT_2", "Suit 2", 22}};
    // `count` has to match the length of the array, which the bare pointer does not carry. The
    // stem goes before the piece and the tail after it: "KV", "Vest" and " 1" give "KV Vest 1",
    // with the constant ITEM_KV_VEST_1.
    auto family = [&](int first, const char *constStem, const char *nameStem, const Piece *pieces,
                      int count, const char *constTail, const char *nameTail) {
        for (int i = 0; i < count; ++i) {
            std::string cn =
                std::string("ITEM_") + constStem + "_" + pieces[i].constSuffix + constTail;
            std::string name = std::string(nameStem) + " " + pieces[i].nameSuffix + nameTail;
            SetEquip(t, first + i, cn, name, C::Armor, "", pieces[i].icon);
        }
    };
    family(150, "N", "N", five, 5, "", "");
    family(155, "KV", "KV", five, 5, "_1", " 1");
    // Overwrites the text that `family` composed, so it must come after that call.
    t.rows[155].description = "Kevlar Light & Durable Vest";
    family(160, "SP", "SP", eight, 8, "", "");
    family(168, "SV", "SV", eight, 8, "", "");
    family(176, "CR", "Cr", eight, 8, "", "");
    family(184, "B", "B", bFamily, 8, "", "");
    family(192, "CM", "Cm", cmFamily, 8, "", "");
    t.rows[199].description = "Ultimate Custom Suit (Halbrook Bldg)";
}

// Fills ids 200 to 255. Together with the three builders above, which cover 0 to 62, 63 to 148 and
// 149 to 199, this leaves no row of the table unset.
void BuildKeysCardsTechs(ItemTable &t)
{
    // The id is written out in each entry, so the order of the list has no effect here, unlike in
    // the lists below. An empty `desc` makes Set use the name.
    struct Key {
        int id;
        const char *cn;
        const char *name;
        uint8_t icon;
        const char *desc;
    };
    const Key keys[] = {
        {200, "THEATER_KEY", "Theater Key", 20, "Dressing Room Key (Harcourt Hall)"},
        {201, "REHEARSE_KEY", "Rehearse Key", 20, ""},
        {202, "ZOO_KEY", "Zoo Key", 20, ""},
        {203, "KOTARU", "Kotaru", 21, "Good Luck Charm (From Saeki)"},
        {204, "SENRAI", "Senrai", 21, ""},
        {205, "USHIRO", "Ushiro", 21, "Special Good Luck Charm (From Saeki)"},
        {206, "FUSE_1", "Fuse 1", 22, ""},
        {207, "FUSE_2", "Fuse 2", 22, ""},
        {208, "FUSE_3", "Fuse 3", 22, ""},
        {209, "AUTOPSY_KEY", "Autopsy Key", 20, ""},
        {210, "BLUE_CARDKEY", "Blue Cardkey", 23, ""},
        {211, "GREEN_CARDKEY", "Green Cardkey", 23, ""},
        {212, "PUMP_KEY", "Pump Key", 20, ""},
        {213, "VOSCH_KEY", "Vosch Key", 20, "Dr. Vosch's Office Key (Museum)"},
        {214, "STORAGE_KEY", "Storage Key", 20, ""},
        {215, "LOCKER_KEY", "Locker Key", 20, ""},
        {216, "WEAPON_MEMO", "Weapon Memo", 19, ""},
        {217, "MEDAL", "Medal", 21, ""},
        {218, "ELEVATOR_KEY", "Elevator Key", 20, ""},
        {219, "GATE_KEY", "Gate Key", 20, ""},
        {220, "WAREHOUSE_KEY", "Warehouse Key", 20, ""},
    };
    for (const Key &k : keys)
        Set(t, k.id, std::string("ITEM_") + k.cn, k.name, C::KeyItem, k.icon, k.desc);

    // The columns are the stem of the constant, the stem of the name and the wording for the
    // description. The third differs from the second only for GSP and Eagle.
    const char *cards[][3] = {
        {"GSP", "GSP", "Walther GSP"},
        {"P38", "P38", "P38"},
        {"BHAWK", "Bhawk", "Bhawk"},
        {"KASUL", "Kasul", "Kasul"},
        {"PPKS", "PPKS", "PPKS"},
        {"M1", "M1", "M1"},
        {"MK5", "MK5", "MK5"},
        {"MP44", "MP44", "MP44"},
        {"BAR", "BAR", "BAR"},
        {"MG42", "MG42", "MG42"},
        {"M29", "M29", "M29"},
        {"M73", "M73", "M73"},
        {"TYPE38", "Type38", "Type38"},
        {"TYPE3", "Type3", "Type3"},
        {"EAGLE", "Eagle", "Desert Eagle"},
    };
    // The fifteen cards fill 221 to 235, right up to the first tech at 236.
    int id = 221;
    for (auto &c : cards) {
        Set(t, id++, std::string("ITEM_") + c[0] + "_T_CARD", std::string(c[1]) + " T-Card",
            C::TradingCard, 17, std::string(c[2]) + " Rare Trading Card");
    }

    const char *techs[][2] = {
        {"HEAL_1", "Heal 1"},
        {"HEAL_2", "Heal 2"},
        {"HEAL_3", "Heal 3"},
        {"DETOX", "Detox"},
        {"MEDIC", "Medic"},
        {"BARRIER", "Barrier"},
        {"ENERGY_SHOT", "Energy Shot"},
        {"SCAN", "Scan"},
        {"SLOW", "Slow"},
        {"HASTE", "Haste"},
        {"CONFUSE", "Confuse"},
        {"GENE_HEAL", "Gene Heal"},
        {"PRERAISE", "Preraise"},
    };
    // The thirteen techs take 236 to 248 in the same order as the first rows of spells(), so a
    // tech's id is 236 plus its row number there.
    id = 236;
    for (auto &s : techs) {
        Set(t, id++, std::string("ITEM_") + s[0], std::string("VQ: ") + s[1], C::VantorEnergy, 24,
            std::string("Vantor Energy Tech: ") + s[1]);
    }
    // `id` carries on from the techs, so Rozi14 gets 249 and Rozi18 gets 253. Both counters
    // advance together.
    for (int k = 14; k <= 18; ++k, ++id) {
        char hex[8];
        // The description shows the id in hexadecimal: 249 is written as 0xF9, the same code that
        // spells() gives for Rozi14.
        std::snprintf(hex, sizeof hex, "%02X", id);
        Set(t, id, "ITEM_ROZI" + std::to_string(k), "VQ: Rozi" + std::to_string(k), C::VantorEnergy,
            24, std::string("Vantor Energy tech dummy (0x") + hex + ")");
    }
    Set(t, 254, "ITEM_FULL_RECOVER_FE", "VQ: Full Recover", C::VantorEnergy, 24,
        "Vantor Energy Tech: Full Recover");
    Set(t, 255, "ITEM_LIBERATE", "VQ: Liberate", C::VantorEnergy, 24,
        "Vantor Energy Tech: Liberate");
}

// Templates: ids in bytes 2..4, class and kind from the row, flags, and the
// game bytes where they are known; the row's stats mirror its template.
void BuildTemplates(ItemTable &t)
{
    // Takes icon and kind from the finished rows, so it has to run after BuildWeapons and
    // BuildArmor, including the change of kind for 147.
    for (int id = tables::kFirstEquipmentId; id <= tables::kLastEquipmentId; ++id) {
        EquipmentTemplate &tpl = t.templates[static_cast<size_t>(id - tables::kFirstEquipmentId)];
        ItemMetadata &row = t.rows[static_cast<size_t>(id)];
        tpl[0] = row.icon_id;
        tpl[2] = static_cast<uint8_t>(id);
        tpl[3] = 0;
        tpl[4] = static_cast<uint8_t>(id);
        // Ids 97 and 147 are the two Saeki's Gun rows and 149 is the Dress. The other templates
        // have 0 in this byte.
        tpl[5] = (id == 97 || id == 147 || id == 149) ? 0xE0 : 0;
        tpl[6] = row.kind;
        // Each id occurs at most once in the list. Without a match, byte 1 and the bytes from 7 on
        // keep the zeros the table was created with.
        for (const TemplateFacts &f : kKnownTemplates) {
            if (f.id != id) continue;
            tpl[1] = f.capacity;
            std::copy(f.base.begin(), f.base.end(), tpl.begin() + 7);
            vq::WriteU16(tpl.data() + 10, f.ammo);
            vq::WriteU16(tpl.data() + 12, f.reserve);
            // The three bonuses land at bytes 14, 16 and 18. They are signed, and the cast to
            // uint16_t keeps their bits.
            for (size_t i = 0; i < 3; ++i)
                vq::WriteU16(tpl.data() + 14 + 2 * i, static_cast<uint16_t>(f.bonus[i]));
            tpl[20] = f.count;
            // The eleven bytes fill 21 to 31. For id 68 only the first of them, 0x21, is not zero.
            std::copy(f.tail.begin(), f.tail.end(), tpl.begin() + 21);
        }
        // Read back from the template once the known bytes are in, so that row and template agree.
        // Ids without known bytes get zeros.
        row.base_stats = {tpl[7], tpl[8], tpl[9]};
        row.tail_count = tpl[20];
        // Capped at 10: template 103 has a capacity of 100 and gives 10, while template 101 gives
        // its own 8.
        row.tail_capacity = std::min<uint8_t>(tpl[1], 10);
    }
}

// Built on the first call and shared from then on. C++ initialises a local static once even if
// several threads arrive together, and the references the lookups return stay valid because the
// table is const and is never rebuilt.
const ItemTable &Items()
{
    static const ItemTable table = [] {
        ItemTable t;
        // These four builders write separate ranges of ids, so their order among themselves is
        // free. Only BuildTemplates depends on the others.
        BuildBasicItems(t);
        BuildWeapons(t);
        BuildArmor(t);
        BuildKeysCardsTechs(t);
        BuildTemplates(t);
        // A copy, so that row 24 keeps its plain text for builtin_item_row. Id, category and icon
        // are carried over and only the texts change. Row 25 is treated the same way.
        t.smokeGrenade = t.rows[24];
        t.smokeGrenade.const_name = "VQ_SMOKE_GRENADE";
        t.smokeGrenade.name = "Smoke Grenade (mod)";
        t.smokeGrenade.description =
            "VI Zevovudadiri: escapes an eligible ordinary fight; requires the mod";
        t.panacea = t.rows[25];
        t.panacea.const_name = "VQ_PANACEA";
        t.panacea.name = "Panacea (mod)";
        t.panacea.description =
            "VI Zevovudadiri: restores 400 HP and cures ailments; requires the mod";
        return t;
    }();
    return table;
}

} // namespace

// [SECTION] Item lookups

namespace tables
{

// Skips the definitions and the mod texts. The table has 256 rows, so no value of `id` can fall
// outside it.
const ItemMetadata &builtin_item_row(uint8_t id)
{
    return Items().rows[id];
}

// Looks in three layers: a row from the definitions wins, then the mod texts for ids 24 and 25,
// then the built-in row. Without a definition, id 24 gives "Smoke Grenade (mod)" here but "Item
// 24" from builtin_item_row.
const ItemMetadata &item_metadata(uint8_t id)
{
    if (const ItemMetadata *row = definitions::find_item(id)) return *row;
    if (id == 24) return Items().smokeGrenade;
    if (id == 25) return Items().panacea;
    return Items().rows[id];
}

// Both ends are included, and `first` above `last` gives an empty list. The rows come from
// item_metadata, so definitions and mod texts apply.
std::vector<const ItemMetadata *> item_metadata_range(uint8_t first, uint8_t last)
{
    std::vector<const ItemMetadata *> out;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end
    // for `last` = 255.
    for (int id = first; id <= last; ++id)
        out.push_back(&item_metadata(static_cast<uint8_t>(id)));
    return out;
}

// Returns a copy of the built-in template and does not consult the definitions.
std::optional<EquipmentTemplate> template_for(uint8_t id)
{
    // Has to come before the lookup, since a smaller id would give a negative difference and a
    // huge index once cast.
    if (id < kFirstEquipmentId || id > kLastEquipmentId) return std::nullopt;
    return Items().templates[static_cast<size_t>(id - kFirstEquipmentId)];
}

} // namespace tables

// [SECTION] Effects

namespace
{

// Holds text only. The code follows from the row's position, and Effects adds the group bits and
// the armor flag.
struct EffectRow {
    const char *constName;
    const char *name;
    const char *description;
};

// The index is the effect code, 0 to 20, so a row may be reworded but not moved or removed.
constexpr EffectRow kWeaponEffects[21] = {
    {"MOD_EMPTY_SLOT", "Empty Slot", "No modification installed"},
    {"WMOD_ROF_2", "Rate of Fire x2", "Fires 2 rounds per attack command"},
    {"WMOD_ROF_3", "Rate of Fire x3", "Fires 3 rounds per attack command"},
    {"WMOD_ROF_5", "Rate of Fire x5", "Fires 5 rounds per attack command"},
    {"WMOD_ROF_7", "Rate of Fire x7", "Fires 7 rounds per attack command"},
    {"WMOD_ROF_10", "Rate of Fire x10", "Fires 10 rounds per attack command"},
    {"WMOD_RANDOM_ROF", "Random Fire",
     "Random-target firing; behavior follows the running game's rules"},
    {"WMOD_BURST", "Burst (Wide Spread)", "Sprays bullets across multiple targets"},
    {"WMOD_RANDOM_TARGET", "Attack All",
     "Attacks all targets; VI Zevovudadiri can cap crowd damage"},
    {"WMOD_HEAT", "Heat Effect", "Adds fire elemental damage to bullets"},
    {"WMOD_FROST", "Frost Effect", "Adds ice elemental damage to bullets"},
    {"WMOD_CYANIDE", "Cyanide Bullets", "Chance of an instant kill against susceptible enemies"},
    {"WMOD_ACID", "Acid Effect", "Adds acid DOT damage to bullets"},
    {"WMOD_TRANQUILIZER", "Tranquilizer", "Adds stiffness/slow status to bullets"},
    {"WMOD_COUNTER", "Counterattack", "Automatically counterattacks when hit"},
    {"WMOD_FIRST_ATTACK", "Quickdraw",
     "Chance to act first; VI Zevovudadiri can add a chance bonus"},
    {"WMOD_STEAL_HALF", "Steal (Half Atk)", "Steals items on hit, halves attack power"},
    {"WMOD_STEAL_FULL", "Steal (Full Atk)", "Steals items during attack without penalty"},
    {"WMOD_CRIT_UP", "Critical Up",
     "Increases critical chance; VI Zevovudadiri uses the configured bonus"},
    {"WMOD_COMMAND_2", "Command x2", "Allows entering 2 commands per turn"},
    {"WMOD_COMMAND_3", "Command x3", "Allows entering 3 commands per turn"},
};

// Uses the same codes as the weapon table with other meanings: 11 is HP Max Up here, matching
// kHpMaxUpEffect, but Cyanide Bullets for a weapon.
constexpr EffectRow kArmorEffects[21] = {
    {"AMOD_EMPTY_SLOT", "Empty Slot", "No modification installed"},
    {"AMOD_RESIST_POISON", "Resist Poison", "Prevents Poison status ailment"},
    {"AMOD_RESIST_STIFFNESS", "Resist Stiffness", "Prevents Stiffness/Paralysis status"},
    {"AMOD_RESIST_DARKNESS", "Resist Darkness", "Prevents Darkness/Blind status"},
    {"AMOD_ANTI_THEFT", "Anti-Theft (Resist Steal)", "Decreases chance of items being stolen"},
    {"AMOD_RESIST_CONFUSION", "Resist Confusion", "Prevents Confusion status"},
    {"AMOD_AUTO_MEDICINE", "Auto-Heal (Medicine)", "Automatically uses Medicine when HP is low"},
    {"AMOD_AUTO_CURE", "Auto-Cure", "Automatically uses Cures on status ailment"},
    {"AMOD_ITEM_CAP_1", "Item Capacity +1", "Increases inventory capacity by +1 slot"},
    {"AMOD_ITEM_CAP_2", "Item Capacity +2", "Increases inventory capacity by +2 slots"},
    {"AMOD_ITEM_CAP_4", "Item Capacity +4", "Increases inventory capacity by +4 slots"},
    {"AMOD_HP_MAX_UP", "HP Max Up", "Increases maximum HP while equipped"},
    {"AMOD_OFFENSE_UP", "Attack Power Up", "Increases Offense stat while equipped"},
    {"AMOD_ATB_DOWN", "Slower Active Time", "Active Time gauge fills slower while equipped"},
    {"AMOD_VQ_LIGHT", "VQ Light", "Reduces Vantor Energy cost by 1/3"},
    {"AMOD_OFFENSE_DOWN", "Attack Down", "Lowers Offense while equipped"},
    {"AMOD_UNUSED_16", "Unused Effect 16", "Not used by the game; does nothing"},
    // The economy mod's effects, reached through their own list.
    {"VQ_FX_BARGAIN", "Bargain (mod)", "VI Zevovudadiri economy mod: shop prices -15%"},
    {"VQ_FX_SCAVENGER", "Scavenger (mod)", "VI Zevovudadiri economy mod: battle Junk +50%"},
    {"VQ_FX_LUCKY_FIND", "Lucky Find (mod)",
     "VI Zevovudadiri economy mod: the rare-drop pity counter builds twice as fast"},
    {"VQ_FX_SALVAGER", "Salvager (mod)",
     "VI Zevovudadiri economy mod: dismantle Junk +50% before the payout cap"},
};

// The game's effect groups: weapon 1..5 group 1, 6..8 group 2, 19..20
// group 3, 16..17 group 4; armor 8..10 group 5; all else group 0.
uint8_t GroupBits(uint8_t code, bool armor)
{
    // The group number occupies the top three bits, which makes the result the group times 32:
    // group 3 gives 0x60 and group 5 gives 0xA0. The low five bits stay zero, room enough for a
    // code of 0 to 31.
    if (armor) return (code >= 8 && code <= 10) ? 0xA0 : 0;
    if (code >= 1 && code <= 5) return 0x20;
    if (code >= 6 && code <= 8) return 0x40;
    if (code == 19 || code == 20) return 0x60;
    if (code == 16 || code == 17) return 0x80;
    return 0;
}

struct EffectTables {
    std::array<ModMetadata, 21> weapon;
    std::array<ModMetadata, 21> armor;
    ModMetadata unknown;
};

// Joins each text row with its position as the code and with its group bits, once, on first use.
// As with Items, the references handed out stay valid.
const EffectTables &Effects()
{
    static const EffectTables tables = [] {
        EffectTables t;
        for (uint8_t code = 0; code < 21; ++code) {
            const EffectRow &w = kWeaponEffects[code];
            t.weapon[code] = {w.constName, w.name, w.description, code, GroupBits(code, false),
                              false};
            const EffectRow &a = kArmorEffects[code];
            t.armor[code] = {a.constName, a.name, a.description, code, GroupBits(code, true), true};
        }
        // Its code is 31 whatever code was asked for, so a caller has to keep the real code itself
        // and not read it back from this entry.
        t.unknown = {"MOD_UNKNOWN",
                     "Unknown Effect",
                     "An effect this editor does not know (perhaps from a game mod); kept as it is",
                     31,
                     0,
                     false};
        return t;
    }();
    return tables;
}

} // namespace

// A definition wins over the built-in row. Codes 0 to 20 have a row in both tables, and higher
// ones share the single unknown entry. `armor` has to be right: code 8 is Attack All on a weapon
// but Item Capacity +1 on armor.
const ModMetadata &mod_metadata(uint8_t code, bool armor)
{
    if (const ModMetadata *row = definitions::find_effect(code, armor)) return *row;
    if (code <= 20) return armor ? Effects().armor[code] : Effects().weapon[code];
    return Effects().unknown;
}

namespace custom_effects
{

// Goes through codes 0 to 31 in rising order and takes a definition's row first, then the built-in
// one. Code 0, the empty slot, is part of the list.
std::vector<const ModMetadata *> choices(bool armor)
{
    std::vector<const ModMetadata *> out;
    for (uint8_t code = 0; code < 32; ++code) {
        if (const ModMetadata *row = definitions::find_effect(code, armor))
            out.push_back(row);
        else if (code <= 20 && !(armor && code == 16))
            out.push_back(armor ? &Effects().armor[code] : &Effects().weapon[code]);
    }
    return out;
}

} // namespace custom_effects

// [SECTION] Spells and locations

namespace tables
{

// The last number of each row equals its position, and the code in brackets is 0xEC plus that
// number: Scan is 7, and 0xEC + 7 = 0xF3. A row put in the middle would break both.
const std::array<SpellMetadata, 20> &spells()
{
    static constexpr std::array<SpellMetadata, 20> kSpells{{
        {"Heal 1", "Defense / Heal", "Restores +30 HP (0xEC)", 0},
        {"Heal 2", "Defense / Heal", "Restores +60 HP (0xED)", 1},
        {"Heal 3", "Defense / Heal", "Restores +280 HP (0xEE)", 2},
        {"Detox", "Assist / Cure", "Cures Poison (0xEF)", 3},
        {"Medic", "Assist / Cure", "Cures all status ailments (0xF0)", 4},
        {"Barrier", "Defense / Buff", "Uses VQ to Absorb Damage (0xF1)", 5},
        {"Energy Shot", "Offense / Buff", "Boosts bullet attack power (0xF2)", 6},
        {"Scan", "Assist", "Analyzes enemy HP & status (0xF3)", 7},
        {"Slow", "Offense / Debuff", "Slows enemy AT recharge (0xF4)", 8},
        {"Haste", "Assist / Buff", "Speeds Up Movement and AT Recharge (0xF5)", 9},
        {"Confuse", "Offense / Debuff", "Confuses enemy target (0xF6)", 10},
        {"Gene Heal", "Defense / Regen", "Uses VQ to Slowly Recover HP (0xF7)", 11},
        {"Preraise", "Defense / Revive", "Revives When HP Reaches 0 (0xF8)", 12},
        {"Rozi14", "Cut / Dummy", "ITEM_ROZI14 (0xF9) \u2014 no case in Battle_ApplySpellEffect",
         13},
        {"Rozi15", "Cut / Dummy", "ITEM_ROZI15 (0xFA) \u2014 no case in Battle_ApplySpellEffect",
         14},
        {"Rozi16", "Cut / Dummy", "ITEM_ROZI16 (0xFB) \u2014 no case in Battle_ApplySpellEffect",
         15},
        {"Rozi17", "Cut / Dummy", "ITEM_ROZI17 (0xFC) \u2014 no case in Battle_ApplySpellEffect",
         16},
        {"Rozi18", "Cut / Dummy", "ITEM_ROZI18 (0xFD) \u2014 no case in Battle_ApplySpellEffect",
         17},
        {"Full Recover", "Defense / Heal", "Full HP & cures all ailments (0xFE)", 18},
        {"Liberate", "Ultimate", "Liberate transformation attack (0xFF)", 19},
    }};
    return kSpells;
}

namespace
{

// Each entry holds the full name and then the short one. Location id n stands at index n - 1,
// because id 0 means no location.
constexpr std::array<std::pair<std::string_view, std::string_view>, kLocationCount> kLocations{{
    {"Harcourt Hall (Theater)", "Theater"},
    {"Sewer (Under Theater)", "Sewer"},
    {"MCPD 28th Precinct", "M.C.P.D."},
    {"Eastern Park", "Eastern Park"},
    {"Oaks", "Oaks"},
    {"St. Aurelia Hospital", "Hospital"},
    {"Lowertown", "Lowertown"},
    {"Lowertown Sewer (Sewer2)", "Sewer2"},
    {"Subway", "Subway"},
    {"Imperial Museum of Natural History", "Museum"},
    {"Pier No. 4 Warehouse", "Warehouse"},
    {"Aircraft Carrier", "Carrier"},
    {"Statue of Concord", "Concord"},
    {"Cruiser", "Cruiser"},
}};

// Both ends belong to the range, so a single map has `first` equal to `last`.
struct MapRange {
    uint16_t first;
    uint16_t last;
    uint8_t location;
};

// Every map number not covered here belongs to no location.
constexpr MapRange kMapRanges[] = {
    {1, 25, 1},     {359, 359, 1},  {367, 368, 1},  {372, 373, 1},  {377, 378, 1},  {431, 431, 1},
    {26, 34, 2},    {334, 334, 2},  {348, 348, 2},  {41, 56, 3},    {98, 124, 3},   {336, 338, 3},
    {356, 357, 3},  {369, 370, 3},  {376, 376, 3},  {57, 89, 4},    {358, 358, 4},  {374, 375, 4},
    {90, 97, 5},    {125, 160, 6},  {319, 332, 6},  {339, 339, 6},  {380, 381, 6},  {161, 165, 7},
    {166, 181, 8},  {433, 433, 8},  {182, 190, 9},  {191, 259, 10}, {340, 346, 10}, {364, 364, 10},
    {371, 371, 10}, {379, 379, 10}, {260, 270, 11}, {333, 333, 11}, {271, 271, 12}, {272, 273, 13},
    {432, 432, 13}, {274, 287, 14}, {349, 349, 14}, {425, 430, 14},
};

} // namespace

// The ranges do not overlap, so their order does not affect the result. Map 100 lies in 98 to 124
// and gives 3, the precinct, while map 35 lies in none and gives 0.
uint8_t map_location_id(uint16_t map)
{
    for (const MapRange &r : kMapRanges) {
        if (map >= r.first && map <= r.last) return r.location;
    }
    return 0;
}

// Takes the ids that map_location_id returns, counted from 1. Anything outside 1 to
// kLocationCount, 0 included, gives an empty view.
std::string_view location_full_name(int index)
{
    return (index >= 1 && index <= kLocationCount)
               ? kLocations[static_cast<size_t>(index - 1)].first
               : std::string_view{};
}

// Follows the same rule for ids. location_title_name passes it 0 for a map without a location and
// counts on getting an empty view back.
std::string_view location_short_name(int index)
{
    return (index >= 1 && index <= kLocationCount)
               ? kLocations[static_cast<size_t>(index - 1)].second
               : std::string_view{};
}

} // namespace tables

// Gives a text for every map number. Negative numbers must be dealt with first, because the cast
// to uint16_t would turn -1 into 65535.
std::string_view location_label(int16_t map)
{
    if (map < 0) return "Clear Data (EX Round)";
    if (uint8_t loc = tables::map_location_id(static_cast<uint16_t>(map)))
        return tables::location_full_name(loc);
    // None of these numbers occurs in kMapRanges, so the lookup above does not hide them. Map 400
    // gets this label, while map 350 is in neither place and gets the last one.
    if ((map >= 288 && map <= 318) || (map >= 382 && map <= 424) || (map >= 434 && map <= 437))
        return "Halbrook Building (EX Post-Game)";
    return "Cutscene / Special Map";
}

// `clear` overrides the map number. Unlike location_label, this returns an empty view for a map
// without a location, such as 300, so the caller has to be ready for an empty name.
std::string_view location_title_name(int16_t map, bool clear)
{
    if (clear || map < 0) return "Clear Data";
    return tables::location_short_name(tables::map_location_id(static_cast<uint16_t>(map)));
}

} // namespace editor
