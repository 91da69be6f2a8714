// The Junk balance and the stack counts as the editor reads and writes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <vq/save_file.h>

#include "editor/core/junk_counter.h"
#include "editor/core/mod_save.h"
#include "editor/core/save_slot.h"
#include "editor/core/stacks.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

using namespace editor;
using namespace editor_test;

namespace
{

// Checks how the Junk balance and the stack counts are found, decoded and written back, starting
// from saves that the fixture builder makes out of JSON layouts. The junk tests work on raw save
// bytes, which junk_counter::write changes in place. The stack tests need a VqSaveSlot, because
// counts can live in the save's tail or in a companion that the test loads and attaches to the
// slot. Refusals are compared by their exact messages.
VqSaveSlot Slot(const std::vector<uint8_t> &save)
{
    Result<VqSaveSlot> s = VqSaveSlot::from_bytes(save, "VEDEZO-049130000000A", 0);
    EXPECT_TRUE(s.ok());
    return *s;
}

// A 204-byte stack payload: counts, then pairs.
std::string StackHex(std::vector<uint8_t> counts, std::vector<std::pair<uint8_t, uint8_t>> pairs)
{
    // Four leading bytes and 100 pairs of two bytes make 204. StackHex({1}, {{6, 2}}) starts 01 00
    // 00 00 06 02: one pair in the bag list, item 6 with two extra copies.
    std::vector<uint8_t> p(204, 0);
    for (size_t i = 0; i < counts.size(); ++i)
        p[i] = counts[i];
    // Counts and pairs are not compared with each other, so a test can build a payload that
    // contradicts itself. More than 100 pairs would run past the vector.
    for (size_t i = 0; i < pairs.size(); ++i) {
        p[4 + 2 * i] = pairs[i].first;
        p[5 + 2 * i] = pairs[i].second;
    }
    return HexText(p);
}

} // namespace

TEST(Junk, ZeroTailGetsAVersion4Block)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    std::vector<uint8_t> save = BlankSave();
    // A zero tail is a successful read without a balance, not an error.
    EXPECT_FALSE(junk_counter::read(save)->has_value());
    ASSERT_TRUE(junk_counter::write(save, 500).ok());
    // The first star unwraps the Result, the second the optional inside it.
    EXPECT_EQ(**junk_counter::read(save), 500u);
    // The same block as the fixture builder writes from the layout.
    std::vector<uint8_t> expected = BuildModSave(
        dir,
        R"({"container": false, "blocks": [{"kind": "VQLT", "offset": 0, "balance": 500, "data": [0, 65536]}]})");
    // Comparing the complete save also shows that the write touched nothing outside the block.
    EXPECT_EQ(save, expected);
}

TEST(Junk, ReadsAndWritesEachForm)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    struct Case {
        const char *name;
        std::string layout;
        // Empty together with an empty error means a readable save that has no balance yet.
        // Balances in hex are little-endian: e8030000 is 0x3E8 = 1000, and a0860100 is 0x186A0 =
        // 100000, one above the limit.
        std::optional<uint32_t> before;
        std::string error; // of both read and write, when set
    } cases[] = {
        {"container without record", R"({"container": true})", std::nullopt, ""},
        {"container record",
         R"({"container": true, "records": [{"name": "vq_economy.loot", "hex": "e8030000)" +
             std::string(64, '0') + R"("}]})",
         1000, ""},
        {"legacy v1",
         R"({"container": false, "blocks": [{"kind": "VQLT", "version": 1, "offset": 0, "balance": 7}]})",
         7, ""},
        {"legacy v2",
         R"({"container": false, "blocks": [{"kind": "VQLT", "version": 2, "offset": 0, "balance": 9,
            "data": [12345]}]})",
         9, ""},
        {"legacy v2 broken",
         R"({"container": false, "blocks": [{"kind": "VQLT", "version": 2, "offset": 0,
            "balance": 9, "break": 1}]})",
         std::nullopt, "Junk block checksum mismatch; preserved unchanged"},
        {"legacy v5",
         R"({"container": false, "blocks": [{"kind": "VQLT", "version": 5, "offset": 0, "balance": 9}]})",
         std::nullopt, "Unsupported VQLT version 5; preserved unchanged"},
        {"balance too high",
         R"({"container": true, "records": [{"name": "vq_economy.loot", "hex": "a0860100)" +
             std::string(64, '0') + R"("}]})",
         std::nullopt, "Invalid Junk balance"},
        {"record of another size",
         R"({"container": true, "records": [{"name": "vq_economy.loot", "hex": "00"}]})",
         std::nullopt, "Unsupported Junk record schema/size; preserved unchanged"},
        {"foreign bytes",
         R"({"container": false, "blocks": [{"kind": "raw", "offset": 4, "hex": "01"}]})",
         std::nullopt, "Unrecognized data occupies the Junk block; preserved unchanged"},
    };
    // One call builds the saves for the whole table, and they are matched to the cases by index.
    const std::vector<std::vector<uint8_t>> saves = BuildModSaves(dir, cases);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        std::vector<uint8_t> save = saves[i];
        const std::vector<uint8_t> before = save;
        // Has to come before the write, which changes the same bytes.
        auto read = junk_counter::read(save);
        Status w = junk_counter::write(save, 99999);
        if (!c.error.empty()) {
            if (!read.ok()) {
                EXPECT_EQ(read.error().message(), c.error) << c.name;
            }
            ASSERT_FALSE(w.ok()) << c.name;
            EXPECT_EQ(w.error().message(), c.error) << c.name;
            // A refused write must leave the save untouched, as the messages promise with
            // "preserved unchanged".
            EXPECT_EQ(save, before) << c.name;
            continue;
        }
        ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().full();
        EXPECT_EQ(*read, c.before) << c.name;
        ASSERT_TRUE(w.ok()) << c.name << ": " << w.error().full();
        // 99999 is the highest balance accepted.
        EXPECT_EQ(**junk_counter::read(save), 99999u) << c.name;
        // A container that is still editable after the write shows that the change did not break
        // its checksums.
        EXPECT_TRUE(mod_save::ModData::inspect(save)->editable) << c.name;
    }
    std::vector<uint8_t> save = BuildModSave(dir, R"({"container": true})");
    // Writing 0 still creates the record; a zero balance is not the same as none.
    ASSERT_TRUE(junk_counter::write(save, 0).ok());
    // Held in a variable because find returns a pointer to a record inside it, which must not
    // outlive the data.
    mod_save::ModData data = *mod_save::ModData::inspect(save);
    const mod_save::Record *rec = data.find("vq_economy.loot");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->version, 1);
    ASSERT_EQ(rec->payload.size(), 36u);
    EXPECT_EQ(rec->payload[30], 1) << "Normal difficulty";
    EXPECT_EQ(junk_counter::write(save, 100000).error().message(),
              "Junk must be between 0 and 99,999");
}

TEST(Stacks, DecodeRules)
{
    // Reads two digits per byte, so the text must have an even length, as HexText's output does
    // here.
    auto bytes = [](const std::string &hex) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < hex.size(); i += 2)
            out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    };
    // A hundred pairs fill the payload, while the counts 60 + 30 + 11 = 101 claim one more. The
    // pairs are also duplicates, but the expected message shows that the counts are checked first.
    std::vector<std::pair<uint8_t, uint8_t>> many(100, {6, 1});
    // A pair holds an item and its extra copies. Since the list position holds one copy itself, 98
    // is the highest extra and 99 is refused. An item may appear once in a list, but the same item
    // in two lists is allowed.
    struct Case {
        const char *name;
        std::string hex;
        std::string error;
    } cases[] = {
        {"101 pairs", StackHex({60, 30, 11}, many), "Unsupported or malformed stack counts"},
        {"byte 3", StackHex({0, 0, 0, 1}, {}), "Unsupported or malformed stack counts"},
        {"twice in the bag", StackHex({2}, {{6, 1}, {6, 2}}), "Invalid or duplicate stack pair"},
        {"99 extra", StackHex({1}, {{6, 99}}), "Invalid or duplicate stack pair"},
        {"item 0", StackHex({1}, {{0, 1}}), "Invalid or duplicate stack pair"},
        {"bag and storage", StackHex({1, 1}, {{6, 3}, {6, 98}}), ""},
    };
    for (const Case &c : cases) {
        Result<stacks::Tables> t = stacks::decode(bytes(c.hex));
        if (c.error.empty()) {
            ASSERT_TRUE(t.ok()) << c.name;
            // The counts {1, 1} share out the pairs in order: the first belongs to the bag, the
            // second to storage.
            EXPECT_EQ((*t)[0][6], 3);
            EXPECT_EQ((*t)[1][6], 98);
        } else {
            ASSERT_FALSE(t.ok()) << c.name;
            EXPECT_EQ(t.error().message(), c.error) << c.name;
        }
    }
}

TEST(Stacks, WhereTheCountsComeFrom)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    // Holds item 7 with 4 extra copies, while the section below has item 6 with 2, so the result
    // tells which source was used.
    const std::string tailRecord =
        R"({"name": "vq_stacks.counts", "hex": ")" + StackHex({1}, {{7, 4}}) + R"("})";
    // Each linked case has a companion folder of its own: one builder run
    // writes them all.
    int folders = 0;
    // Builds a layout whose companion sits in the next numbered folder. Braced initialisers are
    // evaluated from left to right, so the folder numbers follow the order of the cases.
    auto linked = [&](const std::string &section, const std::string &records) {
        const std::string ext = (dir / (".vq-ext" + std::to_string(folders++))).string();
        return R"({"container": true, "records": [)" + records + R"(], "companion": {"folder": ")" +
               ext +
               R"(", "base": "VEDEZO-049130000000A", "generation": 1, "sections": [{"name": "vq_stacks/counts", "hex": ")" +
               section + R"("}]}})";
    };
    struct Case {
        const char *name;
        std::string layout;
        // True as soon as a record or a section exists, even if its counts are empty. A section
        // with counts replaces the record entirely, so item 7 reads 0 there; the two are not
        // merged.
        bool present;
        uint8_t bag6, bag7;
    } cases[] = {
        {"nothing", R"({"container": true})", false, 0, 0},
        {"tail record", R"({"container": true, "records": [)" + tailRecord + "]}", true, 0, 4},
        {"section wins", linked(StackHex({1}, {{6, 2}}), tailRecord), true, 2, 0},
        {"empty section lets the record answer", linked(StackHex({}, {}), tailRecord), true, 0, 4},
        {"empty section alone", linked(StackHex({}, {}), ""), true, 0, 0},
    };
    const std::vector<std::vector<uint8_t>> saves = BuildModSaves(dir, cases);
    // Counts up only for linked cases, in table order, and so arrives at the same folder numbers
    // that linked gave out.
    int folder = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const std::vector<uint8_t> &save = saves[i];
        VqSaveSlot slot = Slot(save);
        // The link record in the tail shows which saves were built with a companion. It is
        // attached before stacks::read, which otherwise could not see the section.
        if (mod_save::ModData::inspect(save)->find("vq_host.extlink"))
            slot.companion = **companion::load(save, dir / (".vq-ext" + std::to_string(folder++)),
                                               "VEDEZO-049130000000A");
        Result<stacks::Counts> counts = stacks::read(slot);
        ASSERT_TRUE(counts.ok()) << c.name << ": " << counts.error().full();
        EXPECT_EQ(counts->present, c.present) << c.name;
        EXPECT_EQ(counts->tables[0][6], c.bag6) << c.name;
        EXPECT_EQ(counts->tables[0][7], c.bag7) << c.name;
    }
}

TEST(Stacks, WriteGoesToTheSectionAndKeepsTheTailRecordInStep)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    std::vector<uint8_t> save = BuildModSave(
        dir,
        R"({"container": true, "records": [{"name": "vq_stacks.counts", "hex": ")" +
            StackHex({}, {}) + R"("}], "companion": {"folder": ")" + (dir / ".vq-ext").string() +
            R"(", "base": "VEDEZO-049130000000A", "generation": 1, "sections": [{"name": "vq_stacks/counts", "size": 204}]}})");
    VqSaveSlot slot = Slot(save);
    slot.companion = **companion::load(save, dir / ".vq-ext", "VEDEZO-049130000000A");
    // Zeroed first, so only the two cells set below are written as pairs.
    stacks::Tables t{};
    t[2][200] = 5;
    t[0][6] = 1;
    ASSERT_TRUE(stacks::write(slot, t).ok());
    auto section = slot.companion->section("vq_stacks/counts");
    ASSERT_TRUE(section.ok() && section->has_value());
    // The pairs are written list by list, not in the order they were set: one for the bag, none
    // for storage, one for list 2, then 6, 1 and 200, 5.
    EXPECT_EQ(std::vector<uint8_t>((*section)->data.begin(), (*section)->data.begin() + 8),
              (std::vector<uint8_t>{1, 0, 1, 0, 6, 1, 200, 5}));
    mod_save::ModData data = *mod_save::ModData::inspect(slot.raw_bytes);
    const mod_save::Record *rec = data.find("vq_stacks.counts");
    ASSERT_TRUE(rec);
    // The tail record gets the same bytes as the section, so a reader of either one finds the same
    // counts.
    EXPECT_EQ(rec->payload, (*section)->data);

    // 99 extra copies and the item itself would be 100, one over the limit.
    t[0][6] = 99;
    EXPECT_EQ(stacks::write(slot, t).error().message(), "Too many stacks or copies");
    VqSaveSlot legacy = Slot(BlankSave());
    // Even empty tables are refused here, because a blank save has no container to hold a record.
    EXPECT_EQ(stacks::write(legacy, stacks::Tables{}).error().message(),
              "A legacy save requires an explicit legacy block");
}

TEST(Stacks, StackableByIdWithoutPackOrDisc)
{
    VQ_REQUIRE_NO_PACK();
    // The ids stand on both sides of the edges: 5 and 6, 25 and 26, 62 and 63, 199 and 200, 235
    // and 236. 256 is the first equipment reference and not an item id, so it does not stack
    // either.
    struct Case {
        int item;
        bool stacks;
    } cases[] = {{0, false},  {5, false},   {6, true},   {25, true},   {26, false},
                 {29, true},  {62, true},   {63, false}, {199, false}, {200, true},
                 {235, true}, {236, false}, {256, false}};
    for (const Case &c : cases)
        EXPECT_EQ(stacks::stackable(c.item), c.stacks) << c.item;
}
