// Definition packs: refusals, limits and installation.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "editor/core/definitions.h"
#include "editor/core/equipment.h"
#include "support/editor_fixtures.h"
#include "child_process.h"
#include "temp_dir.h"

using namespace editor;

namespace
{

// Builds small JSON packs from string helpers and checks how the definitions code parses, limits
// and installs them. The helpers nest: Template text goes into the extra argument of Item, Item
// and Effect texts are joined by hand or by Repeat, and PackOf wraps the result for Parse or for a
// file on disk. Parsing alone installs nothing, so those tests run in this process. A pack that
// loads is installed for the rest of the process and blocks a second one, so the tests that call
// load run in a child process.
Result<definitions::Pack> Parse(const std::string &text)
{
    return definitions::Pack::parse(
        std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}

// Returns a JSON array of 32 numbers. The head fills indexes 0 to 6, with the id at both 2 and 4,
// and the loop adds 25 more, all zero but index 20, which takes count. Template(1, 4, 68, 1, 4)
// therefore starts 1,4,68,0,68,0,1 and has its other 4 at index 20.
std::string Template(int icon, int capacity, int id, int kind, int count)
{
    std::string t = "[" + std::to_string(icon) + "," + std::to_string(capacity) + "," +
                    std::to_string(id) + ",0," + std::to_string(id) + ",0," + std::to_string(kind);
    for (int i = 7; i < 32; ++i)
        t += "," + std::to_string(i == 20 ? count : 0);
    return t + "]";
}

std::string Item(int id, const std::string &category, const std::string &extra = "",
                 const std::string &name = "\"Custom\"")
{
    return "{\"id\":" + std::to_string(id) + ",\"name\":" + name +
           ",\"description\":\"Made here\",\"category\":\"" + category + "\"" + extra + "}";
}

std::string Effect(int id, bool armor, int group)
{
    return "{\"id\":" + std::to_string(id) +
           ",\"name\":\"Fx\",\"description\":\"Does it\",\"armor\":" + (armor ? "true" : "false") +
           ",\"group\":" + std::to_string(group) + "}";
}

// The items key is written even when the list is empty, while effects is left out when empty, so
// most packs here also show that the key is optional.
std::string PackOf(const std::string &items, const std::string &effects = "")
{
    std::string out = "{\"format_version\":1,\"items\":[" + items + "]";
    if (!effects.empty()) out += ",\"effects\":[" + effects + "]";
    return out + "}";
}

// Joins n generated entries with commas, none before the first. The callback gets indexes from 0,
// so callers add 1 where an ID must not be 0.
std::string Repeat(int n, const std::function<std::string(int)> &make)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? "," : "") + make(i);
    return out;
}

} // namespace

// Each text has to fail with exactly the message beside it. Where a text breaks several rules, the
// message also pins the order of the checks: the 256 items share ID 1, and the 63rd effect repeats
// the first because 31 IDs times two armor values give only 62 pairs, yet both must report the
// count and not the duplicate.
TEST(Definitions, Refusals)
{
    // Ends at the colon so that a Template can be appended; the armor and consumable cases use it
    // too. The 31-byte case cuts the last three characters, ",0]", and closes the array again,
    // which drops exactly one number.
    const std::string handgunExtra = ",\"equipment_template\":";
    // The float case relies on the text Item produces: in {"id":4 the digit is at offset 6, so
    // replace(6, 1, "4.0") changes the ID alone. Changing the key order in Item would break that
    // case.
    struct Case {
        const char *name;
        std::string text;
        const char *message;
    } cases[] = {
        {"version 2", "{\"format_version\":2}", "Unsupported definition pack version"},
        {"capitalised key", "{\"format_version\":1,\"Items\":[]}",
         "Invalid editor definition pack"},
        {"repeated key", "{\"format_version\":1,\"format_version\":1}",
         "Invalid editor definition pack"},
        {"trailing text", "{\"format_version\":1} x", "Invalid editor definition pack"},
        {"missing version", "{\"items\":[]}", "Invalid editor definition pack"},
        {"id out of range", PackOf(Item(256, "Consumable")), "Invalid editor definition pack"},
        {"unknown category", PackOf(Item(40, "Weapon")), "Invalid editor definition pack"},
        {"unknown item key",
         PackOf("{\"id\":40,\"name\":\"a\",\"description\":\"b\",\"category\":\"Tool\",\"x\":1}"),
         "Invalid editor definition pack"},
        {"missing name", PackOf("{\"id\":40,\"description\":\"b\",\"category\":\"Tool\"}"),
         "Invalid editor definition pack"},
        {"float id", PackOf(Item(4, "Tool").replace(6, 1, "4.0")),
         "Invalid editor definition pack"},
        {"256 items", PackOf(Repeat(256, [](int) { return Item(1, "Tool"); })),
         "Too many definitions"},
        {"63 effects", PackOf("", Repeat(63, [](int i) { return Effect(1 + i % 31, i % 2, 0); })),
         "Too many definitions"},
        {"duplicate item", PackOf(Item(40, "Tool") + "," + Item(40, "Tool")),
         "Duplicate/empty item ID 40"},
        {"item id 0", PackOf(Item(0, "Tool")), "Duplicate/empty item ID 0"},
        {"blank name", PackOf(Item(40, "Tool", "", "\"   \"")), "Invalid item text"},
        {"tab in name", PackOf(Item(40, "Tool", "", "\"a\\tb\"")), "Invalid item text"},
        {"U+0085 in name", PackOf(Item(40, "Tool", "", "\"a\\u0085b\"")), "Invalid item text"},
        {"4097-byte name", PackOf(Item(40, "Tool", "", "\"" + std::string(4097, 'n') + "\"")),
         "Invalid item text"},
        {"empty category", PackOf(Item(40, "Empty")), "Custom item cannot have Empty category"},
        {"handgun without template", PackOf(Item(68, "Handgun")),
         "Custom equipment needs a complete 32-byte template"},
        {"31-byte template",
         PackOf(Item(68, "Handgun",
                     handgunExtra +
                         Template(1, 4, 68, 1, 0).substr(0, Template(1, 4, 68, 1, 0).size() - 3) +
                         "]")),
         "Equipment template must contain exactly 32 bytes"},
        {"template id mismatch",
         PackOf(Item(68, "Handgun", handgunExtra + Template(1, 4, 69, 1, 1))),
         "Template ID or equipment class does not match definition"},
        {"kind mismatch", PackOf(Item(68, "Handgun", handgunExtra + Template(1, 4, 68, 2, 1))),
         "Template ID or equipment class does not match definition"},
        {"weapon icon class", PackOf(Item(68, "Handgun", handgunExtra + Template(2, 4, 68, 1, 1))),
         "Invalid weapon icon class"},
        {"armor icon class", PackOf(Item(150, "Armor", handgunExtra + Template(23, 4, 150, 9, 1))),
         "Invalid armor icon class"},
        {"slot counts", PackOf(Item(68, "Handgun", handgunExtra + Template(1, 4, 68, 1, 5))),
         "Invalid equipment slot counts"},
        {"capacity 11", PackOf(Item(68, "Handgun", handgunExtra + Template(1, 11, 68, 1, 0))),
         "Invalid equipment slot counts"},
        {"template on a consumable",
         PackOf(Item(6, "Consumable", handgunExtra + Template(1, 4, 6, 1, 1))),
         "Only equipment can supply a template"},
        {"duplicate effect", PackOf("", Effect(3, true, 0) + "," + Effect(3, true, 1)),
         "Invalid or duplicate effect ID/group"},
        {"effect id 0", PackOf("", Effect(0, false, 0)), "Invalid or duplicate effect ID/group"},
        {"effect id 32", PackOf("", Effect(32, false, 0)), "Invalid or duplicate effect ID/group"},
        {"effect group 8", PackOf("", Effect(5, false, 8)), "Invalid or duplicate effect ID/group"},
    };
    for (const Case &c : cases) {
        Result<definitions::Pack> r = Parse(c.text);
        // The fatal form matters here, since the next line reads the error, which exists only when
        // parsing failed.
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().message(), c.message) << c.name;
    }
}

TEST(Definitions, Accepted)
{
    Result<definitions::Pack> empty = Parse("{\"format_version\":1}");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->items.empty());

    // Fills the effect table to its limit: i / 2 gives IDs 1 to 31, and i % 2 gives each ID once
    // for weapons and once for armor. The same ID is no duplicate when the armor value differs.
    std::string effects = Repeat(62, [](int i) { return Effect(1 + i / 2, i % 2, 0); });
    // A null template counts as none, so the consumable passes although only equipment may have
    // one. The handgun uses 4 of 4 slots, the upper edge of the count check, and the armor uses 0
    // of 2.
    std::string items =
        Item(6, "Consumable", ",\"equipment_template\":null", "\"  Spaced\"") + "," +
        Item(68, "Handgun", ",\"equipment_template\":" + Template(1, 4, 68, 1, 4)) + "," +
        Item(150, "Armor", ",\"equipment_template\":" + Template(17, 2, 150, 9, 0), "\"Gown\"");
    Result<definitions::Pack> pack = Parse(PackOf(items, effects));
    ASSERT_TRUE(pack.ok()) << pack.error().full();
    ASSERT_EQ(pack->items.size(), 3u);
    // Leading spaces are kept as written; only a name made up wholly of blanks is refused.
    EXPECT_EQ(pack->items[0].name, "  Spaced");
    EXPECT_EQ(pack->items[0].const_name, "EDITOR_CUSTOM_ITEM");
    EXPECT_EQ(pack->items[0].icon_id, 12); // the built-in row's class without a template
    EXPECT_EQ(pack->items[1].tail_count, 4);
    EXPECT_EQ(pack->items[2].icon_id, 17);
    // Two and not three, because the null template adds no entry.
    EXPECT_EQ(pack->templates.size(), 2u);
    EXPECT_EQ(pack->effects.size(), 62u);
    EXPECT_EQ(pack->effects[0].const_name, "EDITOR_CUSTOM_EFFECT");
}

TEST(Definitions, SizeLimit)
{
    // The pack that loads stays installed: keep it out of this process.
    vqtest::RunInChildProcess([] {
        vqtest::TempDir tmp("editor");
        const std::filesystem::path dir = tmp.path();
        std::string body = "{\"format_version\":1}";
        {
            // 1048577 is one byte over 1 MiB (1048576). The padding is spaces, which JSON allows
            // after the value, so size is the only thing that can fail. The inner block closes the
            // stream, so all bytes are on disk before load reads them.
            std::ofstream out(dir / "big.json");
            out << body << std::string(1048577 - body.size(), ' ');
        }
        Status big = definitions::load(dir / "big.json");
        ASSERT_FALSE(big.ok());
        EXPECT_EQ(big.error().message(), "Definition pack is larger than 1 MiB");
        // The refused file must leave nothing installed, otherwise the load of the exact-size file
        // below would be turned away as a second pack.
        EXPECT_EQ(definitions::installed(), nullptr);

        {
            std::ofstream out(dir / "exact.json");
            out << body << std::string(1048576 - body.size(), ' ');
        }
        Status exact = definitions::load(dir / "exact.json");
        EXPECT_TRUE(exact.ok()) << exact.error().full();
        EXPECT_NE(definitions::installed(), nullptr);
    });
}

TEST(Definitions, InstalledPackComesFirst)
{
    vqtest::RunInChildProcess([] {
        vqtest::TempDir tmp("editor");
        const std::filesystem::path dir = tmp.path();
        {
            std::ofstream bad(dir / "bad.json");
            bad << "{\"format_version\":2}";
        }
        Status failed = definitions::load(dir / "bad.json");
        ASSERT_FALSE(failed.ok());
        // A failed load does not use up the single installation, so good.json can still be loaded
        // afterwards.
        ASSERT_EQ(definitions::installed(), nullptr);

        {
            std::ofstream good(dir / "good.json");
            good << PackOf(
                Item(68, "Handgun", ",\"equipment_template\":" + Template(1, 4, 68, 1, 0)),
                Effect(25, false, 2) + "," + Effect(3, true, 5));
        }
        ASSERT_TRUE(definitions::load(dir / "good.json").ok());

        EXPECT_EQ(tables::item_metadata(68).name, "Custom");
        // Item 69 is not in the pack, so the lookup falls back to the built-in row.
        EXPECT_EQ(tables::item_metadata(69).name, "M9");
        EXPECT_EQ(tables::item_metadata(24).name, "Smoke Grenade (mod)");

        auto weapon = custom_effects::choices(false);
        ASSERT_EQ(weapon.size(), 22u);
        // Effect 25 comes last of the 22 weapon choices.
        EXPECT_EQ(weapon.back()->code, 25);
        EXPECT_EQ(mod_metadata(3, true).name, "Fx");
        // The group sits in the top three bits of the byte: 5 << 5 is 0xA0.
        EXPECT_EQ(mod_metadata(3, true).group_bits, 0xA0);
        // The pack defines effect 3 for armor only, so the weapon effect with the same ID keeps
        // its built-in name.
        EXPECT_EQ(mod_metadata(3, false).name, "Rate of Fire x5");

        EquipmentRecord rec = EquipmentRecord::from_item_template(0, 69);
        rec.set_mod_at(0, 25);
        // The stored byte joins group and code: 2 << 5 is 0x40, and 0x40 | 25 is 0x59. The record
        // is made from built-in item 69, so pack effects also work on equipment the pack does not
        // define.
        EXPECT_EQ(rec.tail_data[0], 0x59);

        Status again = definitions::load(dir / "good.json");
        ASSERT_FALSE(again.ok());
        EXPECT_EQ(again.error().message(),
                  "Definition pack already loaded; restart to change packs");
        // Installing directly is refused as well, even for an empty pack, with a shorter message
        // than load gives.
        EXPECT_EQ(definitions::install({}).error().message(), "Definition pack already loaded");
    });
}
