// The save editor's command line as a whole program, on card folders, saves
// and card images written by the fixture builder; outputs compared whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "editor_fixtures.h"
#include "temp_dir.h"

namespace
{

namespace fs = std::filesystem;
// The path is joined from adjacent string literals, so the build has to define VQ_BINARY_DIR as a
// quoted string.
const std::string kEditor = VQ_BINARY_DIR "/vq_save_editor";
// Gives the start of a shell command that runs the fixture script. The trailing space matters,
// because callers append their arguments directly.
std::string Builder()
{
    return editor_test::Python() + " '" VQ_SOURCE_DIR "/tools/save_fixture.py' ";
}

struct Outcome {
    // Stays -1 unless the program exited by itself, so a run ended by a signal matches no expected
    // exit code.
    int rc = -1;
    std::string out, err;
};

// Reads the whole file in binary mode. A file that cannot be opened gives an empty string and no
// error.
std::string Slurp(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<uint8_t> Bytes(const fs::path &p)
{
    const std::string s = Slurp(p);
    return {s.begin(), s.end()};
}

// GoogleTest constructs a new fixture for each test, so each one works in its own temporary folder
// and no save or card carries over to the next.
class EditorCli : public ::testing::Test
{
  protected:
    // A fatal failure here keeps the test body from running, so no command is started with an
    // empty folder name.
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    // Runs the editor through the shell, inside the test's folder, so messages show the short
    // relative names the tests compare. The arguments go in unquoted: a test can pass several
    // words, or a redirection such as ">/dev/full". Both output streams are captured, and a run
    // stopped by the time limit returns 124.
    Outcome Editor(const std::string &args)
    {
        Outcome r;
        const fs::path err = dir / "stderr.txt";
        // A run that never ends (blocked on a read) fails instead of hanging.
        const std::string cmd = "cd '" + dir.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY VQ_CONFIG_HOME='" +
                                (dir / "home").string() + "' timeout 60 '" + kEditor + "' " + args +
                                " 2>'" + err.string() + "'";
        // popen hands back standard output alone, which is why standard error goes to a file that
        // is read after the run.
        FILE *p = popen(cmd.c_str(), "r");
        char buf[4096];
        size_t n;
        // Reading to the end before pclose matters: a program with more output than the pipe holds
        // would otherwise stay blocked while we wait for it.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            r.out.append(buf, n);
        const int status = pclose(p);
        // pclose returns a wait status, not an exit code; the code has to be taken out of it, and
        // only after a normal exit.
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = Slurp(err);
        return r;
    }

    // Runs the fixture builder and fails the test on a non-zero status. ASSERT returns from this
    // helper only, so the calling test goes on after a failed build.
    void Build(const std::string &args)
    {
        ASSERT_EQ(std::system((Builder() + args).c_str()), 0) << args;
    }
    // Returns the raw status of the builder's command, to be compared with 0 by the caller, and
    // drops its standard output. Unlike Build it records no failure itself.
    int Check(const std::string &args)
    {
        return std::system((Builder() + args + " >/dev/null").c_str());
    }

    // Members are initialised in the order they are declared, so the temporary folder has to stand
    // before the path taken from it.
    vqtest::TempDir tmp{"e2e-editor"};
    const fs::path dir = tmp.path();
};

const std::string kRule = std::string(80, '=') + "\n";
const std::string kSep = std::string(80, '-') + "\n";

// The summary expected for a golden save. The slot arrives already padded to two columns (" 1"),
// while titleSlot is printed with two digits: slot 3 gives "VQ-03" in the header title. The
// separator line is left to the caller, because a view of one slot has none.
std::string GoldenSummary(const std::string &slot, char letter, const std::string &crc,
                          int titleSlot)
{
    char title[8];
    std::snprintf(title, sizeof title, "%02d", titleSlot);
    return "Slot " + slot + " (" + letter + ") | File: VEDEZO-049130000000" + letter +
           " | CRC-16: VALID (0x" + crc +
           ")\n"
           "  Header Title : VQ-" +
           title +
           "/01:02:03/DAY2 Oaks\n"
           "  Mod save data: No saved mod data\n"
           "  Ezu Name     : \"Ezu\" (Save Name: \"EZU\")\n"
           "  Level / HP   : Lv  5 | HP 100 / 120 | EXP: 1234 | BP: 56\n"
           "  Story / Map  : Day 2 (Story Day 2) | Map  92 (Oaks) | EX Round: 1\n"
           "  Play Time    : 01:02:03 (3723 s) | Item Capacity: 12 slots | VQ Bonus: 0\n"
           "  Ammo Pools   : 9mm Bullets = 30 | Rockets = 0 | DNA Bullets = 0\n"
           "  Equipped     : Weapon Slot = -1 | Armor Slot = -1\n"
           "  VQ Spells    : [0x00000] None\n";
}

// The CRC-16/GENIBUS of a golden save, computed here for the expected text.
std::string CrcOf(const fs::path &p)
{
    std::vector<uint8_t> b = Bytes(p);
    // The parameters must match the editor's: start at 0xFFFF, polynomial 0x1021, highest bit
    // first, and the result inverted at the end.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < 8192; ++i) {
        // The four bytes at 0x1C8C to 0x1C8F hold the stored CRC word and count as zero, so the
        // result does not depend on what is stored there. Exactly 8192 bytes are read, so the file
        // must be at least that long.
        crc ^= static_cast<uint16_t>((i >= 0x1C8C && i < 0x1C90 ? 0 : b[i]) << 8);
        for (int k = 0; k < 8; ++k)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(crc ^ 0xFFFF));
    return buf;
}

TEST_F(EditorCli, InspectFolderMatchesGoldenText)
{
    Build("golden '" + (dir / "bu00/VEDEZO-049130000000A").string() + "'");
    // The builder counts slots from 0 and the editor from 1: --slot 2 here goes with the file name
    // ending in C, which is listed as slot 3 with the title VQ-03.
    Build("golden --slot 2 '" + (dir / "bu00/VEDEZO-049130000000C").string() + "'");
    const std::string a = CrcOf(dir / "bu00/VEDEZO-049130000000A");
    const std::string c = CrcOf(dir / "bu00/VEDEZO-049130000000C");
    Outcome r = Editor("inspect bu00");
    EXPECT_EQ(r.rc, 0) << r.err;
    // The whole output is compared, so empty slots must leave no trace beyond the "2 / 15" count,
    // and a separator follows every summary, the last one included.
    EXPECT_EQ(r.out, kRule +
                         " Container : bu00\n Format    : Lumo Directory (bu00 / bu10)\n Active    "
                         ": 2 / 15 slots\n" +
                         kRule + GoldenSummary(" 1", 'A', a, 1) + kSep +
                         GoldenSummary(" 3", 'C', c, 3) + kSep);

    // A slot number forces the verbose sections; no separator follows.
    r = Editor("inspect bu00 -s 1");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(
        r.out,
        kRule +
            " Container : bu00\n Format    : Lumo Directory (bu00 / bu10)\n Active    : 2 / 15 "
            "slots\n" +
            kRule + GoldenSummary(" 1", 'A', a, 1) +
            "  Stat Growth Levels (base = Lv*10, max = 1000):\n"
            "    0: HP Growth = 0\n    1: Offense (Attack) = 0\n    2: Defense = 0\n"
            "    3: V.Energy Power = 0\n    4: Status Recovery = 0\n    5: Active Time (ATB) = 0\n"
            "    6: Item Capacity = 0\n"
            "  Ezu's Inventory (up to 12 active slots):\n"
            "  Active Equipment Records (0x100..0x17F):\n");

    // The limits 1 and 15 are tested from just outside, at 0 and 16. Read as octal, 010 would be
    // slot 8 (H); the message must name slot 10 (J).
    struct Case {
        const char *args;
        const char *err;
    } cases[] = {
        {"inspect bu00 --slot 2", "Error: Slot 2 (B) is empty in bu00\n"},
        {"inspect bu00 --slot 0", "Error: Slot number must be between 1 and 15 (got 0)\n"},
        {"inspect bu00 --slot 16", "Error: Slot number must be between 1 and 15 (got 16)\n"},
        {"inspect bu00 --slot 010",
         "Error: Slot 10 (J) is empty in bu00\n"}, // decimal, never octal
    };
    for (const Case &k : cases) {
        r = Editor(k.args);
        EXPECT_EQ(r.rc, 1) << k.args;
        EXPECT_EQ(r.err, k.err) << k.args;
    }
}

TEST_F(EditorCli, ListItemsFilterMatchesGoldenText)
{
    // The filter ignores case, as "LIBERATE" finds "Liberate". Sections without a match still
    // print their headings.
    Outcome r = Editor("list-items --filter LIBERATE");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "=== VANTOR QEL ITEMS (0x00..=0xFF) ===\n"
                     "  0xFF (255) | Vantor Energy Tech | VQ: Liberate             | Vantor Energy "
                     "Tech: Liberate\n"
                     "\n=== WEAPON EFFECT DEFINITIONS ===\n"
                     "\n=== ARMOR EFFECT DEFINITIONS ===\n"
                     "\n=== VANTOR ENERGY SPELLS (Bits 0..19) ===\n"
                     "  Bit 19 (0x80000) | Ultimate         | Liberate           | Liberate "
                     "transformation attack "
                     "(0xFF)\n");
    r = Editor("list-items");
    size_t rows = 0;
    // A row is recognised by a line break, two spaces and "0x", so headings and the "Bit" rows are
    // not counted. The item IDs 0x00 to 0xFF alone give 256 rows, hence the lower bound; effect
    // rows may add to it.
    for (size_t at = r.out.find("\n  0x"); at != std::string::npos;
         at = r.out.find("\n  0x", at + 1))
        ++rows;
    EXPECT_GE(rows, 256u);
}

TEST_F(EditorCli, EditLevelChangesOnlyTheNamedBytes)
{
    const fs::path save = dir / "bu00/VEDEZO-049130000000A";
    Build("golden '" + save.string() + "'");
    const std::vector<uint8_t> before = Bytes(save);
    Outcome r = Editor("edit bu00 --slot 1 --level 50");
    ASSERT_EQ(r.rc, 0) << r.err;
    // rfind with position 0 can match only at the start, so this checks how the output begins and
    // leaves the rest open.
    EXPECT_EQ(r.out.rfind("Successfully updated Slot 1 in bu00:\nSlot  1 (A)", 0), 0u) << r.out;
    const std::vector<uint8_t> after = Bytes(save);
    ASSERT_EQ(after.size(), 8192u);
    EXPECT_EQ(Check("check '" + save.string() + "'"), 0);
    // The level, the battle-state copies it refreshes, and the CRC word.
    const std::set<size_t> allowed = {0x12A,  0x1C00, 0x1C01, 0x1C08, 0x1C09,
                                      0x1C0A, 0x1C0B, 0x1C18, 0x1C19, 0x1C22,
                                      0x1C23, 0x1C8C, 0x1C8D, 0x1C8E, 0x1C8F};
    // Every byte is compared, so a field that is rewritten by accident is reported with its
    // offset. The allowed bytes may change but need not.
    for (size_t i = 0; i < 8192; ++i) {
        if (before[i] != after[i]) {
            EXPECT_TRUE(allowed.count(i)) << "byte 0x" << std::hex << i << " changed";
        }
    }
    // The level is stored less one, so level 50 is the byte 49, while the battle-state copy below
    // holds the plain 50.
    EXPECT_EQ(after[0x12A], 49);
    EXPECT_EQ(after[0x1C00] | after[0x1C01] << 8, 50);
    // These words are little-endian, low byte first. Their values agree with the golden summary:
    // HP 100, maximum 120 and 12 item slots.
    EXPECT_EQ(after[0x1C08] | after[0x1C09] << 8, 100);
    EXPECT_EQ(after[0x1C0A] | after[0x1C0B] << 8, 100);
    EXPECT_EQ(after[0x1C18] | after[0x1C19] << 8, 120);
    EXPECT_EQ(after[0x1C22] | after[0x1C23] << 8, 12);
}

TEST_F(EditorCli, BadInputExitCodesAndFailingEditWritesNothing)
{
    const fs::path save = dir / "bu00/VEDEZO-049130000000A";
    Build("golden '" + save.string() + "'");
    const std::vector<uint8_t> before = Bytes(save);
    // Code 2 goes with a command line the parser turns down: an unknown or repeated option, a
    // level in hexadecimal, a missing argument. Code 1 goes with a run that started and then
    // failed. Two cases pair a valid --level 50 with an edit that fails, so a level written before
    // the failure would show in the file.
    struct Case {
        const char *args;
        int rc;
    } cases[] = {
        {"edit bu00 --slot 16 --level 5", 1},
        {"edit bu00 --level 5 --level 6", 2},
        {"edit bu00 --slots 9", 2},
        {"edit bu00 --slots 47", 2},
        {"edit bu00 --level 0x10", 2},
        {"edit bu00 --sort-bag --sort-bag", 2},
        {"edit bu00 --level 50 --stack-quantity bag:0:5", 1},
        {"edit bu00 --level 50 --add-item 0x100", 1},
        {"--bogus", 2},
        {"inspect", 2},
        {"gui", 1},
        {"", 1},
        {"--definitions missing.json inspect bu00", 1},
    };
    for (const Case &k : cases) {
        Outcome r = Editor(k.args);
        EXPECT_EQ(r.rc, k.rc) << k.args << "\n" << r.err;
        // Compared after each case, so a write is pinned on the command that made it.
        EXPECT_EQ(Bytes(save), before) << k.args;
    }
    // Without a display the window cannot open: the entry point reports it.
    for (const char *args : {"", "gui", "gui bu00"}) {
        Outcome g = Editor(args);
        EXPECT_EQ(g.rc, 1) << args;
        // Only the start of the message is fixed, since the reason after it comes from the
        // system's window layer.
        EXPECT_EQ(g.err.rfind("Error: GUI error: ", 0), 0u) << args << ": " << g.err;
    }
    Outcome r = Editor("edit bu00 --slot 16");
    EXPECT_EQ(r.err, "Error: Slot number must be between 1 and 15 (got 16)\n");
    r = Editor("edit bu00 --add-item 0x100");
    EXPECT_EQ(r.err, "Error: Invalid item ID '0x100'\n\nCaused by:\n    number too large to fit in "
                     "target type\n");
    // Unlike --level, --add-item may be given more than once. Only a parser error is ruled out
    // here; whether the edit itself succeeds is left open.
    EXPECT_EQ(Editor("edit bu00 --add-item 1 --add-item 2 --level 3 --slot 1").rc == 2, false);
    EXPECT_EQ(Editor("--help").rc, 0);
    EXPECT_EQ(Editor("-V").out, "vq1-save-editor 0.1.0\n");
}

// A clamped number's help names what the parser takes and what is stored, so
// it agrees with the range error and with the value written.
TEST_F(EditorCli, ClampedNumbersSayWhatIsStored)
{
    const fs::path save = dir / "bu00/VEDEZO-049130000000A";
    Build("golden '" + save.string() + "'");
    // The help is fetched once and searched for each option's sentence below.
    const std::string help = Editor("edit --help").out;
    struct Case {
        const char *option, *too_large, *range, *help;
    } cases[] = {
        {"--level", "256", "0..255",
         "Set Ezu's display level (1..=99; 0 is stored as 1, 100..=255 as 99)"},
        {"--hp", "65536", "0..65535",
         "Set current HP (1..=999; 0 is stored as 1, 1000..=65535 as 999)"},
        {"--max-hp", "65536", "0..65535",
         "Set maximum HP (1..=999; 0 is stored as 1, 1000..=65535 as 999)."},
        {"--bp", "4294967296", "0..4294967295",
         "Set Bonus Points (BP, 0..=99999; more is stored as 99999)"},
    };
    // Each too_large value is one past what the parser takes, such as 256 for 0..255. It must be
    // refused with code 2, whereas a number inside the range but above the game's maximum is
    // accepted and clamped.
    for (const Case &c : cases) {
        EXPECT_NE(help.find(c.help), std::string::npos) << c.option << "\n" << help;
        const Outcome r = Editor(std::string("edit bu00 ") + c.option + " " + c.too_large);
        EXPECT_EQ(r.rc, 2) << c.option;
        EXPECT_NE(r.err.find(std::string(c.too_large) + " is not in " + c.range), std::string::npos)
            << c.option << ": " << r.err;
    }
    // The level byte holds the display level less one.
    for (const auto &[level, stored] : {std::pair{"0", 0}, {"150", 98}, {"255", 98}}) {
        ASSERT_EQ(Editor(std::string("edit bu00 --level ") + level).rc, 0) << level;
        // 150 and 255 are both clamped to level 99 and stored as 98; 0 becomes level 1 and is
        // stored as 0.
        EXPECT_EQ(Bytes(save)[0x12A], stored) << level;
    }
}

TEST_F(EditorCli, ExportCardThenImportLumoGivesBackEverySave)
{
    Build("folder '" + (dir / "bu00").string() + "' --slots ABD --seed 7");
    Outcome r = Editor("export-card bu00 card.srm");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "Exported 3 Vantor Qel save slot(s) from bu00 to Console memory card image card.srm.\n");
    std::string frames;
    {
        // Check drops standard output, so the builder is run directly here to collect its line for
        // each directory frame. Its exit status reports the checksums.
        FILE *p = popen((Builder() + "frames '" + (dir / "card.srm").string() + "'").c_str(), "r");
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            frames.append(buf, n);
        EXPECT_EQ(pclose(p), 0) << "a frame's XOR is wrong";
    }
    std::string expected;
    for (int i = 1; i <= 15; ++i) {
        // Slots A, B and D are positions 1, 2 and 4. Position 4 gives 'A' + 3, so its name ends in
        // D; position 3 is free and its line ends in a space where the name would be.
        const bool used = i == 1 || i == 2 || i == 4;
        expected += std::to_string(i) +
                    (used ? " 51 8192 FFFF VEDEZO-04913000000" + std::string("0") +
                                static_cast<char>('A' + i - 1)
                          : std::string(" A0 0 FFFF ")) +
                    "\n";
    }
    EXPECT_EQ(frames, expected);

    // The test never creates bu10, so the import has to make the folder as well as the files.
    r = Editor("import-lumo card.srm bu10");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "Imported 3 Vantor Qel save slot(s) from card.srm into Lumo directory bu10:\n"
                     "  -> bu10/VEDEZO-049130000000A\n  -> bu10/VEDEZO-049130000000B\n"
                     "  -> bu10/VEDEZO-049130000000D\n");
    for (const char *letter : {"A", "B", "D"}) {
        const std::string name = std::string("VEDEZO-049130000000") + letter;
        // Comparing with the original folder covers both directions at once: a byte lost in the
        // export or in the import would show here.
        EXPECT_EQ(Bytes(dir / "bu10" / name), Bytes(dir / "bu00" / name)) << name;
    }
    // The open image is never the export's target.
    const std::vector<uint8_t> card = Bytes(dir / "card.srm");
    // Source and target are the same file, so the refusal has to come before anything is written.
    r = Editor("export-card card.srm card.srm");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(Bytes(dir / "card.srm"), card);
}

TEST_F(EditorCli, JsonRoundTripKeepsGmeByteForByte)
{
    // Saves in slots 1 and 4, another game's save in 5 and a chain of blocks from 7 on, which also
    // takes position 8.
    Build("card '" + (dir / "card.gme").string() +
          "' --format gme --slots A,D --foreign 5 --chain 7 --seed 3");
    // The imports go into a copy, so card.gme stays the untouched reference for each comparison.
    fs::copy_file(dir / "card.gme", dir / "copy.gme");
    for (const char *slot : {"1", "4"}) {
        Outcome r = Editor(std::string("export-json card.gme slot.json --slot ") + slot);
        ASSERT_EQ(r.rc, 0) << r.err;
        r = Editor(std::string("import-json slot.json copy.gme --slot ") + slot);
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(r.out, std::string("Imported JSON save into Slot ") + slot + " of copy.gme\n");
        // Putting a slot's own JSON back must change nothing at all, the card's header and the
        // other blocks included. After the loop slot.json holds the save of slot 4, which the
        // imports below use.
        EXPECT_EQ(Bytes(dir / "copy.gme"), Bytes(dir / "card.gme")) << "slot " << slot;
    }
    // Positions holding another game's save or a block of one are never written.
    const std::vector<uint8_t> card = Bytes(dir / "card.gme");
    // 5 is the other game's single save, 7 the start of its chain and 8 a later block of it. The
    // copy has to stay equal to the card after each refusal.
    for (const char *slot : {"5", "7", "8"}) {
        Outcome r = Editor(std::string("import-json slot.json copy.gme --slot ") + slot);
        EXPECT_EQ(r.rc, 1) << slot;
        EXPECT_NE(r.err.find("another game's save"), std::string::npos) << r.err;
        EXPECT_EQ(Bytes(dir / "copy.gme"), card) << slot;
    }
    Outcome r = Editor("import-json slot.json copy.gme --slot 16");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "Error: Slot must be 1..=15\n");
    // A free position takes the save, and the rest stays as it was.
    r = Editor("import-json slot.json copy.gme --slot 2");
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::vector<uint8_t> after = Bytes(dir / "copy.gme");
    // The .gme header comes first, and the memory card's own bytes start at 3904. Frames are 128
    // bytes and blocks 8192, so position 2 owns bytes 4160 to 4287 for its frame and 20288 to
    // 28479 for its block.
    const size_t header = 3904;
    for (size_t i = 0; i < after.size(); ++i) {
        const bool frame2 = i >= header + 256 && i < header + 384;
        const bool block2 = i >= header + 2 * 8192 && i < header + 3 * 8192;
        if (!frame2 && !block2 && after[i] != card[i]) {
            ADD_FAILURE() << "byte " << i << " changed";
            // One changed byte is enough to fail, and stopping here avoids thousands of messages
            // when a whole block differs.
            break;
        }
    }
    EXPECT_EQ(Check("check '" + (dir / "copy.gme").string() + "' --offset " +
                    std::to_string(header + 2 * 8192)),
              0);
}

TEST_F(EditorCli, SingleSavesKeepOneSlotAndNeverTakeTheirJson)
{
    // The builder's slot 3, counted from 0, is the editor's slot 4, which matches the name ending
    // in D.
    Build("golden '" + (dir / "VEDEZO-049130000000D").string() + "' --slot 3");
    Build("card '" + (dir / "one.mcs").string() + "' --format mcs --slots B");
    const std::vector<uint8_t> raw = Bytes(dir / "VEDEZO-049130000000D");
    const std::vector<uint8_t> mcs = Bytes(dir / "one.mcs");
    // The output names the save being read, so writing the JSON would destroy its own source.
    Outcome r = Editor("export-json VEDEZO-049130000000D VEDEZO-049130000000D");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(Bytes(dir / "VEDEZO-049130000000D"), raw);
    ASSERT_EQ(Editor("export-json VEDEZO-049130000000D d.json").rc, 0);
    ASSERT_EQ(Editor("export-json one.mcs b.json").rc, 0);
    // A second slot does not fit; the same slot round-trips.
    EXPECT_EQ(Editor("import-json d.json VEDEZO-049130000000D --slot 1").rc, 1);
    // The .mcs file holds slot B, which is slot 2; asking for 3 must fail rather than move the
    // save.
    EXPECT_EQ(Editor("import-json b.json one.mcs --slot 3").rc, 1);
    EXPECT_EQ(Bytes(dir / "VEDEZO-049130000000D"), raw);
    EXPECT_EQ(Bytes(dir / "one.mcs"), mcs);
    // Without --slot the JSON returns to the slot the file already holds, and the bytes must come
    // out unchanged.
    EXPECT_EQ(Editor("import-json d.json VEDEZO-049130000000D").rc, 0);
    EXPECT_EQ(Editor("import-json b.json one.mcs").rc, 0);
    EXPECT_EQ(Bytes(dir / "VEDEZO-049130000000D"), raw);
    EXPECT_EQ(Bytes(dir / "one.mcs"), mcs);
}

TEST_F(EditorCli, ClearFlagFilesAreNeverLostUnseen)
{
    // The names differ only in the digit before the letter: 0 for a normal save, 1 for clear data.
    // Both stand for the same slot A.
    const fs::path zero = dir / "bu00/VEDEZO-049130000000A",
                   one = dir / "bu00/VEDEZO-049130000001A";
    Build("golden '" + zero.string() + "'");
    // The folder command writes the name with the 0, so the save is built in a folder of its own
    // and then copied under the name with the 1.
    Build("folder '" + (dir / "x").string() + "' --slots A --seed 9");
    fs::copy_file(dir / "x/VEDEZO-049130000000A", one);
    const std::vector<uint8_t> zeroBytes = Bytes(zero);
    // Both files: reported, the clear-data one shown, the other kept.
    Outcome r = Editor("edit bu00 --level 7");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find("Warning: Slot A: both VEDEZO-049130000000A and VEDEZO-049130000001A"),
              std::string::npos)
        << r.err;
    // The edit went to the clear-data file, the one that is shown; the normal one must not have
    // been touched.
    EXPECT_EQ(Bytes(zero), zeroBytes);
    EXPECT_TRUE(fs::exists(one));
    // Switching it to a normal save would overwrite the hidden file: refused.
    const std::vector<uint8_t> oneBytes = Bytes(one);
    r = Editor("edit bu00 --clear-data false");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(Bytes(zero), zeroBytes);
    EXPECT_EQ(Bytes(one), oneBytes);
    // With one file, switching the flag writes the new name and retires the old.
    fs::remove(one);
    // Only the clear-data file is left, so the name with the 0 is free and the switch can go
    // through. It is a rename in effect: the new name appears and the old one must be gone.
    r = Editor("edit bu00 --clear-data true");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_FALSE(fs::exists(zero));
    EXPECT_TRUE(fs::exists(one));
    // An import that the other clear-flag file would hide is refused.
    Build("card '" + (dir / "card.srm").string() + "' --slots A");
    // The card's slot A would arrive under the name with the 0 while the clear-data file still
    // holds the slot, leaving the imported save hidden behind it.
    r = Editor("import-lumo card.srm bu00");
    EXPECT_EQ(r.rc, 1);
    EXPECT_FALSE(fs::exists(zero));
}

TEST_F(EditorCli, OnlyRegularFilesAreReadAndTheRestIsOneLine)
{
    Build("golden '" + (dir / "bu00/VEDEZO-049130000000A").string() + "'");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Repeated folder names bring the path to at least 5000 characters, past the 4096 that Linux
    // accepts for one path. The editor has to answer with its own message, in which the path
    // appears whole.
    std::string deep = "d";
    while (deep.size() < 5000)
        deep += "/folder";
    struct Case {
        std::string args, err;
    } cases[] = {
        {"import-json fifo bu00", "Error: Not a regular file: fifo\n"},
        {"import-json /dev/zero bu00", "Error: Not a regular file: /dev/zero\n"},
        {"inspect fifo", "Error: Not a regular file: fifo\n"},
        {"export-json /dev/zero out.json", "Error: Not a regular file: /dev/zero\n"},
        {"--definitions fifo inspect bu00", "Error: Not a regular file: fifo\n"},
        {"inspect " + deep, "Error: Path is too long: " + deep + "\n"},
    };
    const std::vector<uint8_t> save = Bytes(dir / "bu00/VEDEZO-049130000000A");
    for (const Case &c : cases) {
        // Opening a FIFO that nobody writes to blocks, and /dev/zero never ends, so both must be
        // refused before any reading starts.
        Outcome r = Editor(c.args);
        // The failure text is cut to 40 characters because one of the cases carries the very long
        // path.
        EXPECT_EQ(r.rc, 1) << c.args.substr(0, 40);
        EXPECT_EQ(r.err, c.err) << c.args.substr(0, 40);
    }
    EXPECT_EQ(Bytes(dir / "bu00/VEDEZO-049130000000A"), save);
}

// A card image behind a link is edited where it lives and the link stays; a
// write-protected save is refused and left as it was.
TEST_F(EditorCli, EditsReachLinkedCardsAndSpareReadOnlySaves)
{
    fs::create_directories(dir / "cards");
    Build("card '" + (dir / "cards/card.srm").string() + "' --slots A,D");
    // A relative link target is resolved from the folder the link is in, so this leads to
    // cards/card.srm.
    fs::create_symlink("cards/card.srm", dir / "card.srm");
    Outcome r = Editor("edit card.srm --slot 4 --level 9");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "card.srm"));
    // Block 0 is the card's directory, so slot 4 starts at 4 * 8192 = 32768. Its level byte is at
    // 32768 + 0x12A = 33066 and holds 9 - 1 = 8.
    EXPECT_EQ(Bytes(dir / "cards/card.srm")[4 * 8192 + 0x12A], 8);

    const fs::path save = dir / "bu00/VEDEZO-049130000000A";
    Build("golden '" + save.string() + "'");
    // On POSIX a rename may replace a read-only file when its folder is writable, so the mode bits
    // alone would not protect this save; the editor has to refuse by itself.
    fs::permissions(save, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::vector<uint8_t> before = Bytes(save);
    r = Editor("edit bu00 --level 9");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "Error: Cannot replace bu00/VEDEZO-049130000000A: the file is read-only\n");
    EXPECT_EQ(Bytes(save), before);
    fs::permissions(save, fs::perms::owner_all);
}

// A report that cannot be written (a full disk) fails the run.
TEST_F(EditorCli, UnwrittenReportIsAFailure)
{
    Build("golden '" + (dir / "bu00/VEDEZO-049130000000A").string() + "'");
    for (const char *args : {"inspect bu00", "list-items"}) {
        // The redirection is part of the arguments and replaces the pipe. /dev/full fails each
        // write with "No space left on device", and a short report may reach it only when the
        // buffer is flushed, so the result of that flush counts too.
        const Outcome r = Editor(std::string(args) + " >/dev/full");
        EXPECT_EQ(r.rc, 1) << args;
        EXPECT_EQ(r.err, "Error: Cannot write to standard output\n\nCaused by:\n    No space left "
                         "on device\n")
            << args;
    }
}

TEST_F(EditorCli, CrcWordIsJudgedWholeAsTheGameDoes)
{
    const fs::path save = dir / "bu00/VEDEZO-049130000000A";
    Build("golden '" + save.string() + "'");
    // Taken before the file is altered, though CrcOf skips the whole word and would give the same
    // value afterwards.
    const std::string crc = CrcOf(save);
    std::vector<uint8_t> bytes = Bytes(save);
    // The word is little-endian, so its third byte is bits 16 to 23: 0x01 there turns the stored
    // value into 0x0001 followed by the right CRC. A check of the low half alone would still call
    // it valid.
    bytes[0x1C8E] = 0x01; // the high half the game's check includes
    {
        // The inner scope closes the stream, which writes its buffer out before the editor reads
        // the file.
        std::ofstream f(save, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char *>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    Outcome r = Editor("inspect bu00");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(
        r.out.find("| CRC-16: MISMATCH (stored 0x0001" + crc + " != expected 0x" + crc + ")\n"),
        std::string::npos)
        << r.out;
    // Rewritten, the word holds the CRC alone, as the game writes it.
    ASSERT_EQ(Editor("edit bu00 --level 7").rc, 0);
    bytes = Bytes(save);
    EXPECT_EQ(bytes[0x1C8E], 0);
    EXPECT_EQ(bytes[0x1C8F], 0);
    EXPECT_NE(Editor("inspect bu00").out.find("| CRC-16: VALID (0x"), std::string::npos);
}

} // namespace

// Every file under `root` (links not followed) as its kind and bytes, so that
// a run can be checked to have left every file as it was.
std::map<std::string, std::string> Snapshot(const fs::path &root)
{
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path rel = fs::relative(it->path(), root);
        // The Editor helper itself writes stderr.txt and may fill the home folder on each run, so
        // both are left out; otherwise every comparison would fail.
        if (rel == "stderr.txt" || rel.begin()->string() == "home") continue;
        const fs::file_status st = it->symlink_status();
        if (fs::is_symlink(st))
            out[rel.string()] = "link " + fs::read_symlink(it->path()).string();
        else if (fs::is_regular_file(st))
            out[rel.string()] =
                "file " + std::to_string(fs::hard_link_count(it->path())) + " " + Slurp(it->path());
        else
            out[rel.string()] = "kind " + std::to_string(static_cast<int>(st.type()));
    }
    return out;
}

// Outputs that are no regular file, or that are the card being read under
// another name, are refused at once, naming the file; nothing is written,
// followed or waited on.
TEST_F(EditorCli, BadOutputsAreRefusedAndEveryFileKeepsItsBytes)
{
    const std::string save = "bu00/VEDEZO-049130000000A";
    Build("golden '" + (dir / save).string() + "'");
    Build("card '" + (dir / "card.srm").string() + "' --slots A,D");
    // Made from slot 4 of the card, so this export differs from the one of bu00 that replaces it
    // at the end of the test.
    ASSERT_EQ(Editor("export-json card.srm old.json --slot 4").rc, 0);
    ASSERT_EQ(::mkfifo((dir / "out.fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "outdir");
    fs::create_symlink("out.fifo", dir / "fifo-link");
    fs::create_symlink(save, dir / "save-link");
    // A hard link has no target to look up: it is the same file under a second name. Comparing
    // paths cannot find that out, only the identity of the file can.
    fs::create_hard_link(dir / save, dir / "save-hard");
    fs::create_hard_link(dir / "card.srm", dir / "card-hard");
    // Target card folders whose slot A name is taken by a FIFO, or by links
    // to the card image being read.
    fs::create_directory(dir / "fifo-card");
    ASSERT_EQ(::mkfifo((dir / "fifo-card/VEDEZO-049130000000A").c_str(), 0600), 0);
    fs::create_directory(dir / "link-card");
    // The target is given relative to link-card, so it needs the ".." to reach the card image.
    fs::create_symlink("../card.srm", dir / "link-card/VEDEZO-049130000000A");
    fs::create_directory(dir / "hard-card");
    fs::create_hard_link(dir / "card.srm", dir / "hard-card/VEDEZO-049130000000A");

    const std::string notRegular = "Not a regular file: ";
    const std::string ownJson = ": it is a file of bu00, the card being exported";
    struct Case {
        std::string args, message;
    } cases[] = {
        {"export-json bu00 out.fifo", notRegular + "out.fifo"},
        {"export-json bu00 fifo-link", notRegular + "fifo-link"},
        {"export-json bu00 outdir", notRegular + "outdir"},
        {"export-json bu00 save-link", "Refusing to write JSON to save-link" + ownJson},
        {"export-json bu00 save-hard", "Refusing to write JSON to save-hard" + ownJson},
        {"export-json card.srm card-hard", "Refusing to write JSON to card-hard: it is a file of "
                                           "card.srm, the card being exported"},
        {"export-card bu00 out.fifo", notRegular + "out.fifo"},
        {"export-card bu00 outdir", notRegular + "outdir"},
        {"export-card bu00 save-link", "Refusing to export onto save-link: it is a file of bu00"},
        {"export-card bu00 save-hard", "Refusing to export onto save-hard: it is a file of bu00"},
        {"export-card card.srm card-hard", "Refusing to export onto card-hard"},
        {"import-lumo card.srm fifo-card", notRegular + "fifo-card/VEDEZO-049130000000A"},
        {"import-lumo card.srm link-card",
         "Refusing to export onto link-card/VEDEZO-049130000000A"},
        {"import-lumo card.srm hard-card",
         "Refusing to export onto hard-card/VEDEZO-049130000000A"},
        {"import-json old.json out.fifo", notRegular + "out.fifo"},
        {"edit fifo-card --level 9", "Warning: " + notRegular +
                                         "fifo-card/VEDEZO-049130000000A; it is not shown and is "
                                         "left as it is\nError: No active Vantor Qel save slots"},
    };
    // Taken once, after all the fixtures are in place, and compared after every case. Nothing may
    // be created in this folder between here and the end of the loop.
    const std::map<std::string, std::string> before = Snapshot(dir);
    for (const Case &c : cases) {
        // A run blocked on a FIFO would end by the helper's timeout (status 124).
        const Outcome r = Editor(c.args);
        EXPECT_EQ(r.rc, 1) << c.args << "\n" << r.err;
        // Only part of the message is searched for, so the "Error: " before it and any cause after
        // it stay open.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(Snapshot(dir), before) << c.args;
    }
    // The old export is replaced only by a whole new one, and a link the
    // user made to their own export is followed.
    fs::create_symlink("old.json", dir / "json-link");
    Outcome r = Editor("export-json bu00 json-link");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "json-link"));
    // The text is put together in the form Snapshot uses for a file with one hard link, so the two
    // differ only if the JSON itself was replaced.
    EXPECT_NE(before.at("old.json"), "file 1 " + Slurp(dir / "old.json"));
    EXPECT_NE(Slurp(dir / "old.json").find("\"filename\": \"VEDEZO-049130000000A\""),
              std::string::npos);
    // Had the export replaced the save with a new file, the hard link would still hold the earlier
    // bytes and the two could differ.
    EXPECT_EQ(Bytes(dir / save), Bytes(dir / "save-hard"));
}
