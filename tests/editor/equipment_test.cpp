// Equipment records: lossless bytes, effects, templates and JSON.
#include <gtest/gtest.h>

#include "editor/core/definitions.h"
#include "editor/core/disc.h"
#include "editor/core/equipment.h"
#include "editor/core/strict_json.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

using namespace editor;
using namespace editor_test;

// Turns 32-byte equipment records into EquipmentRecord and back, then checks the other ways a
// record gets its content: mod slots, item templates and JSON. The byte and JSON tests fill a
// record from a computed pattern, send it through both directions and compare the result with the
// input. The template tests install either no game data or the tool's data through a guard object
// held to the end of the test, because the same call answers differently in the two cases.
TEST(Equipment, ParseWriteIsLossless)
{
    std::array<uint8_t, 32> bytes;
    // The odd step of 37 makes the 32 bytes distinct and none of them zero, so a swapped or
    // unwritten byte shows against the zeroed output. Bytes 14 and 15 become 0xC5 and 0xE8, which
    // read as -5947 and so test the sign too.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(0xC3 ^ (i * 37));
    EquipmentRecord rec = EquipmentRecord::parse(7, bytes);
    EXPECT_EQ(rec.index, 7u);
    EXPECT_EQ(rec.ammo, bytes[10] | (bytes[11] << 8));
    EXPECT_EQ(rec.bonus_stats[0], static_cast<int16_t>(bytes[14] | (bytes[15] << 8)));
    std::array<uint8_t, 32> out{};
    rec.write(out);
    EXPECT_EQ(out, bytes);
}

TEST(Equipment, SetModAt)
{
    VQ_REQUIRE_NO_PACK();
    struct Case {
        const char *name;
        // Either mark is enough for armor: kind 9 with item 68, or item 150 with kind 1.
        uint8_t kind;
        uint8_t item;
        size_t slot;
        uint8_t code;
        // The low five bits hold the code and the top three a group. Weapon code 1 gets group 1,
        // so 1 + 32 = 0x21; armor code 8 gets group 5, so 8 + 160 = 0xA8; code 25 gets group 0 and
        // stays 0x19.
        uint8_t expected;
    } cases[] = {
        {"weapon rate of fire", 1, 68, 0, 1, 0x21},
        {"armor item capacity", 9, 150, 2, 8, 0xA8},
        {"armor economy effect", 9, 150, 0, 17, 0x11},
        {"weapon unknown code", 1, 68, 0, 25, 0x19},
        {"kind 9 with a weapon id is armor", 9, 68, 0, 8, 0xA8},
        {"armor id with kind 1 is armor", 1, 150, 0, 8, 0xA8},
        {"weapon group 4", 1, 68, 10, 16, 0x90},
        {"high bits are dropped", 1, 68, 0, 0xE1, 0x21},
    };
    for (const Case &c : cases) {
        EquipmentRecord rec;
        rec.kind = c.kind;
        rec.item_id = c.item;
        rec.set_mod_at(c.slot, c.code);
        EXPECT_EQ(rec.tail_data[c.slot], c.expected) << c.name;
    }
    EquipmentRecord rec;
    // Slot 10 is the last one, so a write to slot 11 that was clamped instead of ignored would
    // overwrite this value.
    rec.tail_data[10] = 0x33;
    EquipmentRecord before = rec;
    rec.set_mod_at(11, 1);
    EXPECT_EQ(rec, before);
}

TEST(Equipment, TemplatesWithoutDiscOrPack)
{
    VQ_REQUIRE_NO_PACK();
    GameDataGuard noDisc(nullptr);
    EquipmentRecord m84f = EquipmentRecord::from_item_template(5, 68);
    EXPECT_EQ(m84f.index, 5u);
    EXPECT_EQ(m84f.item_id, 68);
    EXPECT_EQ(m84f.tail_capacity, 4);
    EXPECT_EQ(m84f.tail_count, 1);
    EXPECT_EQ(m84f.tail_data[0], 0x21);
    EquipmentRecord smg = EquipmentRecord::from_item_template(0, 103);
    EXPECT_EQ(smg.tail_capacity, 10);
    EXPECT_EQ(smg.tail_count, 10);
    // An id without a template gives a blank record that still carries the requested index.
    for (uint8_t id : {0, 200}) {
        EquipmentRecord none = EquipmentRecord::from_item_template(3, id);
        EquipmentRecord zero;
        zero.index = 3;
        EXPECT_EQ(none, zero) << int(id);
    }

    struct Case {
        uint8_t id;
        uint8_t icon;
        uint8_t kind;
    } cases[] = {{6, 12, 0}, {0, 1, 0}, {149, 18, 9}, {147, 1, 1}, {63, 7, 8}, {221, 17, 0}};
    for (const Case &c : cases) {
        auto [icon, kind] = EquipmentRecord::icon_and_kind_for(c.id);
        EXPECT_EQ(icon, c.icon) << int(c.id);
        EXPECT_EQ(kind, c.kind) << int(c.id);
    }
}

TEST(Equipment, TemplatesFromDisc)
{
    VQ_REQUIRE_NO_PACK();
    GameDataGuard data(ToolGameData());
    EquipmentRecord rec = EquipmentRecord::from_item_template(2, 68);
    EXPECT_EQ(rec.tail_capacity, 10); // the disc's 12 is lowered
    EXPECT_EQ(rec.base_stats, (std::array<uint8_t, 3>{68, 69, 70}));
    EXPECT_EQ(rec.icon_id, 0x50 + 68 % 16);
    auto [icon, kind] = EquipmentRecord::icon_and_kind_for(150);
    EXPECT_EQ(icon, 0x50 + 150 % 16);
    EXPECT_EQ(kind, 9);
}

TEST(Equipment, JsonRoundTripAndRefusals)
{
    std::array<uint8_t, 32> bytes;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 11 + 200);
    EquipmentRecord rec = EquipmentRecord::parse(9, bytes);
    nlohmann::ordered_json j = equipment_to_json(rec);
    ASSERT_EQ(j.size(), 13u);
    EXPECT_EQ(j.begin().key(), "index");
    Result<EquipmentRecord> back = equipment_from_json(j);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, rec);

    // The array form has no keys, so values are matched by position. This works because
    // ordered_json iterates in insertion order.
    nlohmann::ordered_json asArray = nlohmann::ordered_json::array();
    for (auto &v : j)
        asArray.push_back(v);
    ASSERT_TRUE(equipment_from_json(asArray).ok());

    nlohmann::ordered_json extra = j;
    extra["comment"] = "dropped";
    EXPECT_TRUE(equipment_from_json(extra).ok());

    // The numeric cases sit outside the field widths: 70000 exceeds the unsigned 16-bit limit of
    // 65535, and 40000 the signed one of 32767.
    struct Case {
        const char *name;
        std::function<void(nlohmann::ordered_json &)> change;
        const char *needle;
    } cases[] = {
        {"12 keys", [](auto &v) { v.erase("tail_data"); }, "missing field `tail_data`"},
        {"short tail", [](auto &v) { v["tail_data"].erase(0); }, "an array of length 11"},
        {"ammo too wide", [](auto &v) { v["ammo"] = 70000; }, "ammo"},
        {"negative unsigned", [](auto &v) { v["flags"] = -1; }, "flags"},
        {"bonus too wide", [](auto &v) { v["bonus_stats"][0] = 40000; }, "bonus_stats"},
    };
    for (const Case &c : cases) {
        nlohmann::ordered_json v = j;
        c.change(v);
        Result<EquipmentRecord> r = equipment_from_json(v);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_NE(r.error().message().find(c.needle), std::string::npos)
            << c.name << ": " << r.error().message();
    }

    // A repeated key is refused while parsing, so no choice between 1 and 2 is made silently.
    Result<nlohmann::ordered_json> dup = parse_json_strict("{\"index\":1,\"index\":2}");
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error().message(), "duplicate field `index`");
}
