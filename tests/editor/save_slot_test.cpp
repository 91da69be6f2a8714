// The save slot model: reading, lossless writing and the game's field rules.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <vq/bytes_le.h>

#include "editor/core/disc.h"
#include "editor/core/save_slot.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

using namespace editor;
using namespace editor_test;

namespace
{

// The last letter follows the slot, A for slot 0, and the digit before it is 0 for a normal save
// and 1 for clear data. to_bytes() rebuilds both, as FileNameAndClearFlag shows.
const std::string kName = "VEDEZO-049130000000A";

uint16_t U16(const std::vector<uint8_t> &b, size_t at)
{
    return vq::ReadU16(b.data() + at);
}
// The CRC word is left as it was, so a block changed this way carries a matching CRC only after
// to_bytes().
void PutU16(std::vector<uint8_t> &b, size_t at, uint16_t v)
{
    vq::WriteU16(b.data() + at, v);
}

// As with Inspect in the mod tail tests, a failed load is reported and an empty slot returned, so
// the test goes on.
VqSaveSlot Load(const std::vector<uint8_t> &block, const std::string &name = kName, size_t slot = 0)
{
    Result<VqSaveSlot> s = VqSaveSlot::from_bytes(block, name, slot);
    EXPECT_TRUE(s.ok()) << s.error().full();
    return s ? *s : VqSaveSlot{};
}

// A block with armor record 0 in bag position 0, holding HP Max Up, not equipped.
std::vector<uint8_t> SaveWithHpMaxUpArmor(uint16_t growth, uint16_t maxHp)
{
    std::vector<uint8_t> b = BlankSave();
    // The bag entry 256 stands for record 0 of the 32-byte equipment records at 0x01CC.
    PutU16(b, 0x0168, 256);
    // 0xFF means that no armor is equipped; 0 would mean record 0.
    b[0x0142] = 0xFF;
    b[0x01CC + 0] = 18;  // icon class
    b[0x01CC + 4] = 150; // item id
    b[0x01CC + 6] = 9;   // armor
    b[0x01CC + 20] = 1;  // one slot in use
    b[0x01CC + 21] = 11; // HP Max Up
    // The growth value is stats_levels[0], from which the maximum HP is derived when game data is
    // loaded.
    PutU16(b, 0x0148, growth);
    PutU16(b, 0x0126, maxHp);
    // Current HP equals the maximum, so the block starts at full health; tests that need a wounded
    // character overwrite 0x0128.
    PutU16(b, 0x0128, maxHp);
    return b;
}

} // namespace

TEST(SaveSlot, RefusesShortAndForeignBlocks)
{
    Result<VqSaveSlot> shortBlock = VqSaveSlot::from_bytes(std::vector<uint8_t>(8191), kName, 0);
    ASSERT_FALSE(shortBlock.ok());
    EXPECT_EQ(shortBlock.error().message(),
              "Save block is too short: expected 8192 bytes (0x2000), got 8191 bytes");

    std::vector<uint8_t> sd = BlankSave();
    // The header now reads 'S' 'D', which is the 53 44 in the expected message.
    sd[1] = 'D';
    Result<VqSaveSlot> magic = VqSaveSlot::from_bytes(sd, kName, 0);
    ASSERT_FALSE(magic.ok());
    EXPECT_EQ(magic.error().message(),
              "Invalid console save header magic: expected 'SC' (0x53, 0x43), got 53 44");

    std::vector<uint8_t> longer = BlankSave();
    // Bytes after the first 8192 are cut off, not refused.
    longer.resize(9000, 0x77);
    EXPECT_EQ(Load(longer).raw_bytes.size(), 8192u);
}

TEST(SaveSlot, RandomSavesRoundTripByteForByte)
{
    GameDataGuard noDisc(nullptr);
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    // The fixed seed gives the same fifty saves on each run, so a failure can be repeated.
    RunTool("save_fixture.py", "random '" + dir.string() + "' --count 50 --seed 4913");
    std::ifstream manifest(dir / "manifest.txt");
    std::string line;
    int count = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string file, name;
        size_t slot = 0;
        fields >> file >> name >> slot;
        std::vector<uint8_t> block = ReadFile(dir / file);
        // The slot and name must come from the manifest, because to_bytes() rebuilds the file name
        // and would otherwise change it.
        VqSaveSlot s = Load(block, name, slot);
        // The CRCs have to be compared before to_bytes(), which sets the stored one to the
        // calculated one.
        EXPECT_EQ(s.stored_crc, s.calculated_crc) << file;
        EXPECT_EQ(s.to_bytes(), block) << file;
        EXPECT_EQ(s.filename, name) << file;
        ++count;
    }
    // Without this count a missing or empty manifest would skip the loop and let the test pass.
    EXPECT_EQ(count, 50);
}

TEST(SaveSlot, CrcWordIsJudgedWholeAndWrittenWhole)
{
    // One value serves all cases because the CRC does not cover its own word: changing the word at
    // 0x1C8C leaves the calculated CRC as it was.
    const uint16_t crc = Load(BlankSave()).calculated_crc;
    struct Case {
        const char *name;
        uint32_t word;
        bool valid;
    } cases[] = {
        {"the CRC, high half zero", crc, true},
        {"the CRC with a high half", 0x00010000u | crc, false},
        {"high half only", 0xFFFF0000u | crc, false},
        {"another low half", crc ^ 1u, false},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> block = BlankSave();
        vq::WriteU32(block.data() + 0x1C8C, c.word);
        VqSaveSlot s = Load(block);
        // Both checks on the loaded word must come before to_bytes(), which replaces it; the last
        // check in the loop relies on that replacement.
        EXPECT_EQ(s.stored_crc_word(), c.word) << c.name;
        EXPECT_EQ(s.crc_valid(), c.valid) << c.name;
        // Written back, the word holds the CRC and nothing above it, as the game writes it.
        const std::vector<uint8_t> out = s.to_bytes();
        EXPECT_EQ(vq::ReadU32(out.data() + 0x1C8C), crc) << c.name;
        EXPECT_TRUE(s.crc_valid()) << c.name;
    }
}

TEST(SaveSlot, DamagedCrcLoadsAndIsRecomputed)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    RunTool("save_fixture.py", "save '" + (dir / "bad").string() + "' --damage crc --seed 7");
    std::vector<uint8_t> block = ReadFile(dir / "bad");
    VqSaveSlot s = Load(block);
    EXPECT_NE(s.stored_crc, s.calculated_crc);
    // Kept in a local because to_bytes() updates the fields of the slot, and the checks below need
    // the value from before the write.
    uint16_t good = s.calculated_crc;
    std::vector<uint8_t> out = s.to_bytes();
    EXPECT_EQ(s.stored_crc, good);
    EXPECT_EQ(s.calculated_crc, good);
    EXPECT_EQ(U16(out, 0x1C8C), good);
    // The upper half of the CRC word must be written as zero, or crc_valid() would reject the
    // save.
    EXPECT_EQ(U16(out, 0x1C8E), 0);
}

TEST(SaveSlot, FileNameAndClearFlag)
{
    // A clear-data title under a '0' name: the title wins, and the name follows.
    std::vector<uint8_t> block = BlankSave();
    // Shift-JIS full-width letters take two bytes each, so 0x82 0x62 is the C. The title begins at
    // offset 4 of the block.
    const uint8_t clear[] = {0x82, 0x62, 0x82, 0x8C, 0x82, 0x85, 0x82, 0x81, 0x82, 0x92}; // "Clear"
    std::copy(std::begin(clear), std::end(clear), block.begin() + 4);
    VqSaveSlot s = Load(block, kName, 0);
    EXPECT_TRUE(s.is_clear_data);
    // Called for its side effects: writing brings filename and header_title in line with
    // is_clear_data.
    s.to_bytes();
    EXPECT_EQ(s.filename, "VEDEZO-049130000001A");
    EXPECT_EQ(s.header_title, "VQ-01/00:00:00/Clear Data");

    // A name too short to carry the flag and slot letter is replaced by a full one. Slot 20 is
    // held to the last letter, O, the fifteenth.
    VqSaveSlot shortName = Load(BlankSave(), "save.bin", 20);
    EXPECT_FALSE(shortName.is_clear_data);
    shortName.to_bytes();
    EXPECT_EQ(shortName.filename, "VEDEZO-049130000000O");
}

TEST(SaveSlot, TitleRegeneration)
{
    std::vector<uint8_t> block = BlankSave();
    // The 2 at 0x015C becomes DAY2 in the title, and 92 at 0x015E is the map number that gives
    // Oaks.
    PutU16(block, 0x015C, 2);
    PutU16(block, 0x015E, 92);
    VqSaveSlot off = Load(block);
    // With automatic titles off, the 64 title bytes at 4 to 67 stay as loaded even though the play
    // time changed.
    off.auto_update_header_title = false;
    off.play_time_seconds = 3725;
    std::vector<uint8_t> out = off.to_bytes();
    EXPECT_TRUE(std::equal(out.begin() + 4, out.begin() + 68, block.begin() + 4));
    EXPECT_EQ(off.header_title, "");

    struct Case {
        const char *name;
        int16_t map;
        const char *title;
    } cases[] = {
        {"location", 92, "VQ-01/01:02:05/DAY2 Oaks"},
        {"negative map", -1, "VQ-01/01:02:05/DAY2 Clear Data"},
        {"no location", 38, "VQ-01/01:02:05/DAY2"},
    };
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, shown as 01:02:05. The "no location" case
    // must stay last, because the byte checks after the loop read what it left in out.
    for (const Case &c : cases) {
        VqSaveSlot s = Load(block);
        s.play_time_seconds = 3725;
        s.current_map_number = c.map;
        out = s.to_bytes();
        EXPECT_EQ(s.header_title, c.title) << c.name;
        EXPECT_EQ(Load(out).header_title, c.title) << c.name;
    }
    // The title bytes themselves: the trailing space of a title without a location stays.
    EXPECT_EQ(out[4 + 38], 0x81);
    EXPECT_EQ(out[4 + 39], 0x40);
    EXPECT_EQ(out[4 + 40], 0);
}

TEST(SaveSlot, BagSizeFollowsItemCapacity)
{
    // Bag size and the stat at 0x0154 are kept in step whichever one is edited. A bag of 60 is
    // held to 46 and lifts the stat to 950; a bag of 5 is raised to 10 with stat 0.
    struct Case {
        const char *name;
        int bag;  // -1: unchanged
        int stat; // -1: unchanged
        int expectedBag;
        int expectedStat;
    } cases[] = {
        {"bag 60", 60, -1, 46, 950},       {"bag 5", 5, -1, 10, 0},
        {"stat 1000", -1, 1000, 46, 1000}, {"bag 27 matches", 27, -1, 27, 300},
        {"bag 36", 36, -1, 36, 500},       {"stat 125", -1, 125, 21, 125},
    };
    std::vector<uint8_t> block = BlankSave();
    // 300 and 27 already match, so a correction seen in a case comes from its own edit.
    PutU16(block, 0x0154, 300);
    block[0x012C] = 27;
    for (const Case &c : cases) {
        VqSaveSlot s = Load(block);
        if (c.bag >= 0) s.inventory_slot_count = static_cast<uint8_t>(c.bag);
        if (c.stat >= 0) s.stats_levels[6] = static_cast<uint16_t>(c.stat);
        std::vector<uint8_t> out = s.to_bytes();
        EXPECT_EQ(out[0x012C], c.expectedBag) << c.name;
        EXPECT_EQ(U16(out, 0x0154), c.expectedStat) << c.name;
        // The battle copy at 0x1C22 is checked only where the bag size really changed, since an
        // unedited save keeps its old copies.
        if (c.expectedBag != 27) {
            EXPECT_EQ(U16(out, 0x1C22), c.expectedBag) << c.name;
        }
    }
}

TEST(SaveSlot, MaximumHpWithoutGameData)
{
    GameDataGuard noDisc(nullptr);
    // Without tables the rules know two ceilings, 869 and, with HP Max Up, 999. Asking for 900
    // gives 869 and pulls the growth stat up to at least 980. From a stat that high the maximum is
    // pinned to the ceiling, so lowering it to 700 has no effect.
    struct Case {
        const char *name;
        uint16_t growth;
        uint16_t storedMax;
        bool equip;
        int newMax;
        int expectedMax;
        int minGrowth;
    } cases[] = {
        {"raise past the cap", 500, 600, false, 900, 869, 980},
        {"lower with a high stat", 990, 869, false, 700, 869, 990},
        {"lower with HP Max Up", 990, 999, true, 700, 999, 990},
        {"plain edit below the cap", 500, 600, false, 650, 650, 500},
        {"equip HP Max Up at a high stat", 985, 869, true, -1, 999, 985},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> block = SaveWithHpMaxUpArmor(c.growth, c.storedMax);
        // Here the armor is already on in the stored save, so the new maximum is the only edit. In
        // the case without a new maximum, equipping is itself the edit.
        if (c.equip && c.newMax >= 0) block[0x0142] = 0; // already equipped in the stored save
        VqSaveSlot s = Load(block);
        if (c.equip) s.equipped_armor_slot = 0;
        if (c.newMax >= 0) s.max_hp = static_cast<uint16_t>(c.newMax);
        std::vector<uint8_t> out = s.to_bytes();
        EXPECT_EQ(U16(out, 0x0126), c.expectedMax) << c.name;
        // A lower bound is enough, as the rule may raise the growth stat but must not lower it.
        EXPECT_GE(U16(out, 0x0148), c.minGrowth) << c.name;
    }
}

TEST(SaveSlot, MaximumHpWithGameData)
{
    GameDataGuard data(ToolGameData());
    // The tool's tables: HP(v) = 100 + 5 * min(v / 10, 98), times 23/20 with HP Max Up.
    struct Case {
        const char *name;
        int growth; // -1: unchanged (stored 500, max 350)
        int max;    // -1: unchanged
        bool equip;
        int expectedMax;
        int expectedGrowth;
    } cases[] = {
        {"stat edit", 600, -1, false, 400, 600},
        {"stat at the top", 1270, -1, false, 590, 1270},
        {"equip HP Max Up", -1, -1, true, 402, 500},
        {"max edit to a row value", -1, 300, false, 300, 400},
        {"max edit between rows", -1, 302, false, 305, 410},
        {"max edit out of reach", -1, 2000, false, 350, 500},
    };
    for (const Case &c : cases) {
        VqSaveSlot s = Load(SaveWithHpMaxUpArmor(500, 350));
        if (c.growth >= 0) s.stats_levels[0] = static_cast<uint16_t>(c.growth);
        if (c.max >= 0) s.max_hp = static_cast<uint16_t>(c.max);
        if (c.equip) s.equipped_armor_slot = 0;
        std::vector<uint8_t> out = s.to_bytes();
        EXPECT_EQ(U16(out, 0x0126), c.expectedMax) << c.name;
        EXPECT_EQ(U16(out, 0x0148), c.expectedGrowth) << c.name;
        // Only a changed maximum is expected in the battle copy at 0x1C18.
        if (c.expectedMax != 350) {
            EXPECT_EQ(U16(out, 0x1C18), c.expectedMax) << c.name;
        }
    }
}

TEST(SaveSlot, CurrentHpAndBattleCopies)
{
    GameDataGuard noDisc(nullptr);
    std::vector<uint8_t> block = SaveWithHpMaxUpArmor(500, 600);
    PutU16(block, 0x0128, 400);
    block[0x012A] = 10;
    // A marker that no HP value here equals, so it shows whether the battle copy was rewritten.
    PutU16(block, 0x1C08, 0xBEEF);

    VqSaveSlot levelOnly = Load(block);
    levelOnly.level = 11;
    std::vector<uint8_t> out = levelOnly.to_bytes();
    // The battle copy holds the level plus one, so 11 is stored as 12. Editing the level alone
    // also refreshes the HP copies, which replaces the marker with 400.
    EXPECT_EQ(U16(out, 0x1C00), 12);
    EXPECT_EQ(U16(out, 0x1C08), 400);
    EXPECT_EQ(U16(out, 0x1C0A), 400);
    EXPECT_EQ(U16(out, 0x1C18), 600);
    EXPECT_EQ(U16(out, 0x0126), 600);

    VqSaveSlot cut = Load(block);
    cut.max_hp = 300;
    out = cut.to_bytes();
    // Current HP was 400 and is cut to the new maximum of 300.
    EXPECT_EQ(U16(out, 0x0128), 300);

    // Full HP follows a maximum that the rules move; a lower current HP stays.
    std::vector<uint8_t> high = SaveWithHpMaxUpArmor(990, 869);
    VqSaveSlot full = Load(high);
    full.equipped_armor_slot = 0;
    out = full.to_bytes();
    EXPECT_EQ(U16(out, 0x0126), 999);
    EXPECT_EQ(U16(out, 0x0128), 999);
    // The same equip edit, but starting below full HP: 500 must stay although the maximum still
    // rises to 999.
    PutU16(high, 0x0128, 500);
    VqSaveSlot partial = Load(high);
    partial.equipped_armor_slot = 0;
    out = partial.to_bytes();
    EXPECT_EQ(U16(out, 0x0128), 500);

    VqSaveSlot untouched = Load(block);
    out = untouched.to_bytes();
    // With no edit the stale marker must survive, which keeps an untouched save lossless.
    EXPECT_EQ(U16(out, 0x1C08), 0xBEEF);
}

TEST(SaveSlot, ListsAndRecordsKeepWhatTheyDoNotCover)
{
    std::vector<uint8_t> block = BlankSave();
    // Bytes that vary with their offset reveal data written to the wrong place, which a constant
    // fill would hide.
    for (size_t i = 0x0168; i < 0x1344; ++i)
        block[i] = static_cast<uint8_t>(i);
    VqSaveSlot s = Load(block);
    // Shortening the equipment list does not erase anything: records 10 to 127 keep their bytes.
    s.equipment.resize(10);
    s.equipment[9].ammo = 0x1234;
    // The bag has room for 50 16-bit entries, from 0x0168 up to 0x01CC. The ten surplus ones must
    // be dropped, or they would overwrite equipment record 0.
    s.inventory_items.assign(60, 7);
    s.storage.resize(3);
    std::vector<uint8_t> out = s.to_bytes();
    EXPECT_EQ(U16(out, 0x01CC + 32 * 9 + 10), 0x1234);
    EXPECT_TRUE(std::equal(out.begin() + 0x01CC + 32 * 10, out.begin() + 0x11CC,
                           block.begin() + 0x01CC + 32 * 10));
    EXPECT_EQ(U16(out, 0x0168 + 2 * 49), 7);
    EXPECT_EQ(U16(out, 0x01CC), U16(block, 0x01CC)); // record 0 follows the bag, untouched
    // Storage differs from equipment: entries within the shortened list keep their value, and
    // those after it, from 3 to 99, are cleared.
    EXPECT_EQ(U16(out, 0x11D8 + 2 * 2), U16(block, 0x11D8 + 2 * 2));
    EXPECT_EQ(U16(out, 0x11D8 + 2 * 3), 0);
    EXPECT_EQ(U16(out, 0x11D8 + 2 * 99), 0);
}

TEST(SaveSlot, NamesAreRewrittenOnlyWhenEdited)
{
    std::vector<uint8_t> block = BlankSave();
    // 0xFF ends a name, so the 0x33 bytes after it are leftovers. Reading skips the unknown code
    // and gives "Ez"; rewriting the field from that text would lose both, so an unedited name must
    // keep its raw bytes.
    const uint8_t oddName[8] = {0x14, 0x60, 0x49, 0xFF,
                                0x33, 0x33, 0x33, 0x33}; // code 0x60 has no character
    std::copy(std::begin(oddName), std::end(oddName), block.begin() + 0x0100);
    VqSaveSlot same = Load(block);
    EXPECT_EQ(same.save_name, "Ez");
    // The expected block differs from the input in the CRC alone. Nothing was edited, so
    // calculated_crc is the same whether it is read before or after to_bytes().
    EXPECT_EQ(same.to_bytes(), [&] {
        std::vector<uint8_t> b = block;
        PutU16(b, 0x1C8C, same.calculated_crc);
        return b;
    }());

    VqSaveSlot renamed = Load(block);
    renamed.save_name = "Ezu_1";
    renamed.ezu_name = "ABCDEFGHIJKLM";
    std::vector<uint8_t> out = renamed.to_bytes();
    // The underscore has no code and is dropped, which leaves E, z, u and 1. The rest of the field
    // is filled with 0xFF, so the old leftovers are gone.
    const uint8_t expected[8] = {0x14, 0x49, 0x44, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), out.begin() + 0x0100));
    // Thirteen letters are cut to twelve so that the end mark still fits at 0x0110 + 12.
    EXPECT_EQ(out[0x0110 + 12], 0xFF);
    EXPECT_EQ(Load(out).ezu_name, "ABCDEFGHIJKL");
}
