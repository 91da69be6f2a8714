// Slot JSON documents, card-image form details and the command line's small
// pieces (slot numbers, item ids, the error report).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "editor/core/container.h"
#include "editor/core/edits.h"
#include "editor/front/commands.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

namespace
{

using namespace editor;
using namespace editor_test;

// The text comes from the serializer itself, so a case fails only for the edit made to it and not
// for a slip in a hand-written document.
std::string Exported()
{
    Result<VqSaveSlot> s = VqSaveSlot::from_bytes(BlankSave(), "VEDEZO-049130000000A", 0);
    return s->serialize();
}

TEST(SlotJson, RefusalsAndAcceptedForms)
{
    const nlohmann::ordered_json base = nlohmann::ordered_json::parse(Exported());
    // The short-array case below names 42 elements for the full struct. An absent companion is
    // left out of the export, not written as null, which gives 41 keys.
    ASSERT_EQ(base.size(), 41u); // no companion
    // Two hex digits for each of the block's 8192 bytes.
    EXPECT_EQ(base["raw_bytes"].get<std::string>().size(), 16384u);
    // Each edit works on its own copy of `base`, so cases do not add up. The lambda takes `auto`
    // because every case passes a different closure type.
    auto with = [&](auto edit) {
        nlohmann::ordered_json j = base;
        edit(j);
        return j.dump();
    };
    std::string lower = base["raw_bytes"].get<std::string>();
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The text in `error` is only a part of the full message. The inputs are shaped to reach one
    // check each: dropping the first digit leaves 16383, an odd count, while "0G" has an even
    // length and so gets as far as the digit check.
    struct Case {
        const char *name;
        std::string text;
        std::string error; // empty: accepted
    } cases[] = {
        {"missing fade_mode", with([](auto &j) { j.erase("fade_mode"); }),
         "missing field `fade_mode`"},
        {"level 256", with([](auto &j) { j["level"] = 256; }), "invalid value for `level`"},
        {"draw_base_y 200", with([](auto &j) { j["draw_base_y"] = 200; }),
         "invalid value for `draw_base_y`"},
        {"stats of 8", with([](auto &j) { j["stats_levels"].push_back(1); }),
         "invalid length for `stats_levels`"},
        {"odd hex",
         with([&](auto &j) { j["raw_bytes"] = base["raw_bytes"].get<std::string>().substr(1); }),
         "hex string length must be even"},
        {"hex G", with([](auto &j) { j["raw_bytes"] = "0G"; }), "invalid digit found in string"},
        {"fraction", with([](auto &j) { j["level"] = 1.5; }), "invalid type for `level`"},
        {"extra keys", with([](auto &j) {
             // nlohmann reads this nested list as the object {"a": [1, 2]}, so an unknown key is
             // tried with a structured value and not just a scalar.
             j["note"] = {{"a", {1, 2}}};
         }),
         ""},
        {"null companion", with([](auto &j) { j["companion"] = nullptr; }), ""},
        {"lower-case hex", with([&](auto &j) { j["raw_bytes"] = lower; }), ""},
        {"trailing text", Exported() + " x", "parse error"},
        {"trailing space", Exported() + " \n\t", ""},
        {"duplicate level", "{\"level\": 1, \"level\": 2}", "duplicate field `level`"},
        {"short array", "[1, 2]", "invalid length 2, expected struct VqSaveSlot with 42 elements"},
    };
    // The duplicate-level text also lacks nearly all the other fields. Expecting the duplicate
    // message there fixes the order: a repeated key is reported ahead of missing ones.
    for (const Case &k : cases) {
        Result<VqSaveSlot> r = VqSaveSlot::deserialize(k.text);
        if (k.error.empty()) {
            EXPECT_TRUE(r.ok()) << k.name << ": " << r.error().full();
        } else {
            // ASSERT leaves the test here, so the error is read below only from a result that
            // holds one.
            ASSERT_FALSE(r.ok()) << k.name;
            EXPECT_NE(r.error().full().find(k.error), std::string::npos)
                << k.name << ": " << r.error().full();
        }
    }
    // Export then import gives the same block.
    Result<VqSaveSlot> back = VqSaveSlot::deserialize(Exported());
    ASSERT_TRUE(back.ok());
    std::vector<uint8_t> block = BlankSave();
    EXPECT_EQ(std::vector<uint8_t>(back->raw_bytes), block);
}

TEST(CardImage, BlankCardAndSizes)
{
    const std::vector<uint8_t> card = card_image::create_blank_console_card();
    // Sixteen blocks of 8192 bytes. The first block is the directory, seen here as 64 frames of
    // 128 bytes, each ending in a checksum byte.
    ASSERT_EQ(card.size(), 131072u);
    EXPECT_EQ(card[0], 'M');
    EXPECT_EQ(card[127], 0x0E); // "M" ^ "C"
    EXPECT_EQ(card[63 * 128 + 127], 0x0E);
    // The last byte of a frame is the XOR of the bytes before it. Frame 0 is checked by value
    // above, the other 63 against the helper.
    for (size_t i = 1; i < 64; ++i)
        EXPECT_EQ(card[128 * i + 127], card_image::frame_xor(card.data() + 128 * i)) << i;
    // Frame 1 is the first directory entry, and 0xA0 marks it as free.
    EXPECT_EQ(card[128], 0xA0);

    vqtest::TempDir tmp("editor");

    const fs::path dir = tmp.path();
    // One byte short of a single slot file, so the length matches none of the accepted sizes.
    WriteFile(dir / "odd.bin", std::vector<uint8_t>(8191));
    Result<MemoryCardContainer> r = MemoryCardContainer::open(dir / "odd.bin");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(),
              "Unsupported save file size (8191 bytes) for " + (dir / "odd.bin").string() +
                  ". Expected 8192 (Lumo slot), 8320 (.mcs), 131072 (.srm/.mcr/.mcd), or "
                  "134976 (.gme).");
    // The size is right for a .gme: 0xF40 (3904) header bytes plus the 131072 of a card. All bytes
    // are zero, so the refusal comes from the missing 'MC' where the card should begin.
    std::vector<uint8_t> gme(134976, 0);
    WriteFile(dir / "bad.gme", gme);
    r = MemoryCardContainer::open(dir / "bad.gme");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "Invalid Console Memory Card header in " +
                                       (dir / "bad.gme").string() +
                                       ": expected 'MC' at offset 0xF40");
}

TEST(CardImage, NamesPlacementAndClone)
{
    std::vector<uint8_t> card = card_image::create_blank_console_card();
    // A position numbers both a directory frame and a data block. Position 3 puts its entry at
    // byte 384 and its save at byte 24576; block 0 is the directory, so saves start at position 1.
    auto put = [&](size_t position, const std::string &name) {
        card_image::write_save_frame(card.data() + 128 * position, name);
        std::vector<uint8_t> save = BlankSave();
        std::copy(save.begin(), save.end(), card.begin() + 8192 * position);
    };
    put(3, "VEDEZO-049130000000A"); // its letter names slot A
    put(5, "");                     // an empty name takes its position
    put(6, "BASLUS-12345OTHER");    // another game's save is not shown
    Result<MemoryCardContainer> c =
        MemoryCardContainer::from_console_card_bytes("card.srm", ContainerKind::CardImage, card, 0);
    ASSERT_TRUE(c.ok());
    // Indices count from 0 while positions count from 1: the nameless save at position 5 becomes
    // index 4, letter E. The save at position 3 goes to index 0 because its name ends in A.
    EXPECT_EQ(c->active_slot_indices(), (std::vector<size_t>{0, 4}));
    EXPECT_EQ(c->slots[4]->filename, "VEDEZO-049130000000E");
    EXPECT_TRUE(c->clone_slot(0, 0).ok());
    // The arguments are source, then target. The message counts slots from 1, so index 3 is
    // reported as slot 4, whereas the range message below gives the indices 0..14.
    Status s = c->clone_slot(3, 1);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "Source slot 4 is empty");
    EXPECT_EQ(c->clone_slot(0, 15).error().message(), "Slot index out of range (0..14)");
    // Slot F would land on the other game's save: the clone is refused, and
    // a save put there anyway is refused by the writer, nothing written.
    EXPECT_FALSE(c->clone_slot(0, 5).ok());
    EXPECT_FALSE(c->slots[5].has_value());
    // Assigning the slot directly goes round the check in clone_slot, so the writer's own check is
    // what gets tested. Index 5 belongs to position 6, the block the other game holds.
    c->slots[5] = c->slots[0];
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    EXPECT_FALSE(c->write_aggregate(dir / "out.srm").ok());
    EXPECT_FALSE(std::filesystem::exists(dir / "out.srm"));
}

TEST(CardImage, ASaveWrittenToItsSlotLeavesItsOldEntryFree)
{
    // Frame 3 holds the save of slot A: it is shown in slot A and written to frame 1.
    std::vector<uint8_t> card = card_image::create_blank_console_card();
    card_image::write_save_frame(card.data() + 128 * 3, "VEDEZO-049130000000A");
    std::vector<uint8_t> save = BlankSave();
    save[0x140] = save[0x142] = 0xFF; // nothing equipped
    std::copy(save.begin(), save.end(), card.begin() + 8192 * 3);
    vqtest::TempDir tmp("editor");
    const fs::path path = fs::path(tmp.path()) / "card.mcr";
    WriteFile(path, card);

    Result<MemoryCardContainer> c = MemoryCardContainer::open(path);
    ASSERT_TRUE(c.ok()) << c.error().full();
    // Saving goes back to the path the container was opened from, so the bytes read next are the
    // rewritten card.
    ASSERT_TRUE(c->save().ok());
    const std::vector<uint8_t> written = ReadFile(path);
    EXPECT_EQ(written[128], 0x51);
    // The name starts at byte 10 of frame 1 (128 + 10 = 138) and is 20 characters long, ending
    // before 158.
    EXPECT_EQ(std::string(written.begin() + 138, written.begin() + 158), "VEDEZO-049130000000A");
    // Frame 3 as a formatted card has it: free, no next block, its XOR.
    std::vector<uint8_t> free(128, 0);
    free[0] = 0xA0;
    free[8] = free[9] = 0xFF;
    // The two 0xFF bytes cancel out in the XOR, which leaves 0xA0.
    free[127] = 0xA0;
    // Comparing the whole frame also proves that the old name is gone. Left behind, it would name
    // slot A a second time.
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 128 * 3, written.begin() + 128 * 4), free);
    Result<MemoryCardContainer> again = MemoryCardContainer::open(path);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->active_slot_indices(), std::vector<size_t>{0}) << "the save is listed once";
}

TEST(CommandLine, ItemIdsSlotsAndErrorReport)
{
    // `id` is an int so that -1 can stand apart from the byte values 0 to 255. Both 256 and 0x100
    // are one past that range.
    struct Case {
        const char *value;
        int id; // -1: refused
        const char *cause;
    } cases[] = {
        {"0x36", 0x36, ""},
        {"0X36", 0x36, ""},
        {"54", 54, ""},
        {" +54 ", 54, ""},
        {"0x", -1, "cannot parse integer from empty string"},
        {"256", -1, "number too large to fit in target type"},
        {"0x100", -1, "number too large to fit in target type"},
        {"-1", -1, "invalid digit found in string"},
    };
    for (const Case &k : cases) {
        Result<uint8_t> r = editor::edits::parse_item_id(k.value);
        if (k.id >= 0) {
            ASSERT_TRUE(r.ok()) << k.value;
            EXPECT_EQ(*r, k.id) << k.value;
        } else {
            ASSERT_FALSE(r.ok()) << k.value;
            // The outer message quotes the input as typed, and the reason sits one level down in
            // its cause.
            EXPECT_EQ(r.error().message(), std::string("Invalid item ID '") + k.value + "'");
            EXPECT_EQ(r.error().cause()->message(), k.cause) << k.value;
        }
    }
    // A leading zero does not mean octal: the result is 10, not 8.
    EXPECT_EQ(cli::parse_decimal("010"), 10u);
    EXPECT_EQ(cli::parse_decimal("0x10"), std::nullopt);
    // The lowest 16-bit signed value, whose magnitude does not fit as a positive one.
    EXPECT_EQ(cli::parse_signed_decimal("-32768"), -32768);

    // Each context call wraps the error, so the last one added is printed first. A lone cause gets
    // no number.
    Error one = Error("inner").context("outer");
    EXPECT_EQ(cli::error_report(one), "Error: outer\n\nCaused by:\n    inner\n");
    // With two or more causes they are numbered from 0, outermost first. A further line of a
    // message is indented by seven spaces to line up with the text after "    1: ".
    Error two = Error("root\nsecond line").context("middle").context("top");
    EXPECT_EQ(cli::error_report(two),
              "Error: top\n\nCaused by:\n    0: middle\n    1: root\n       second line\n");
    EXPECT_EQ(cli::error_report(Error("plain")), "Error: plain\n");
}

} // namespace
