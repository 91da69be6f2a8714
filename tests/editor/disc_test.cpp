// The disc reader over synthetic ISO, CUE/BIN and CHD images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "editor/core/disc.h"
#include "scoped_env.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

using namespace editor;
using namespace editor_test;

namespace
{

// Has a script build small disc images and packs, reads them through the disc code and checks the
// data or the exact error text. Quote puts paths in single quotes for the shell commands, so a
// path must not contain a single quote itself. ExpectToolData knows the values the script writes,
// and ErrorOf turns a load into a string to compare. load_disc also installs what it reads for the
// whole process, whereas the tests that call from_disc_image or from_resident_pack use the
// returned data only.
std::string Quote(const fs::path &p)
{
    return "'" + p.string() + "'";
}

// Records are indexed by ID minus 1, so entry 67 carries ID 68, and levels by level minus 1, so
// entry 98 is level 99. The checked numbers follow simple rules: growth is ten times the index
// (127 gives 1270), and HP is 100 plus 5 per level (100 + 98 * 5 = 590).
void ExpectToolData(const disc::GameData &d)
{
    ASSERT_EQ(d.item_records.size(), 255u);
    EXPECT_EQ(d.item_records[67][4], 68);
    EXPECT_EQ(d.item_records[67][1], 12);
    EXPECT_EQ(d.stat_growth[0][5], 50);
    EXPECT_EQ(d.stat_growth[6][127], 1270);
    EXPECT_EQ(d.level_max_hp[0], 100);
    EXPECT_EQ(d.level_max_hp[98], 590);
    EXPECT_EQ(d.level_bag_slots[98], 42);
}

// Gives the full error text, with the path prefix and any inner cause, or "loaded" on success. A
// success also replaces the installed game data.
std::string ErrorOf(const fs::path &image)
{
    Result<disc::GameDataRef> r = disc::load_disc(image);
    return r ? std::string("loaded") : r.error().full();
}

} // namespace

TEST(Disc, SameDataFromIsoAndRawImages)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    RunTool("fixtures/editor_disc.py", Quote(dir));
    std::vector<disc::GameData> all;
    // The same content in five forms: plain ISO, two raw images through their cue sheets, and the
    // same two opened directly, with no sheet to describe the sector layout.
    for (const char *name :
         {"game.iso", "game-mode1.cue", "game-mode2.cue", "game-mode1.bin", "game-mode2.bin"}) {
        Result<disc::GameData> d = disc::GameData::from_disc_image(dir / name);
        ASSERT_TRUE(d.ok()) << name << ": " << d.error().full();
        // A fatal failure inside the helper returns only from the helper, so this loop carries on
        // with the next image.
        ExpectToolData(*d);
        EXPECT_EQ(d->source_path, dir / name);
        all.push_back(*d);
    }
    // source_path is left out of the comparison because it differs for each image.
    for (const disc::GameData &d : all) {
        EXPECT_EQ(d.item_records, all[0].item_records);
        EXPECT_EQ(d.stat_growth, all[0].stat_growth);
        EXPECT_EQ(d.level_max_hp, all[0].level_max_hp);
    }

    GameDataGuard kept;
    Result<disc::GameDataRef> loaded = disc::load_disc(dir / "game.iso");
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(disc::game_data(), *loaded);
    // A failed load keeps the installed data.
    EXPECT_NE(ErrorOf(dir / "missing.iso"), "loaded");
    EXPECT_EQ(disc::game_data(), *loaded);
}

TEST(Disc, ChdIsRefused)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    RunTool("fixtures/editor_disc.py", Quote(dir));
    std::string cmd = "chdman createcd -i " + Quote(dir / "game-mode1.cue") + " -o " +
                      Quote(dir / "game.chd") + " > /dev/null 2>&1";
    // A nonzero status also covers a machine without chdman, so the test is skipped there and does
    // not fail.
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "chdman cannot build a CHD here";
    std::string error = ErrorOf(dir / "game.chd");
    std::string prefix = "cannot read game data from " + (dir / "game.chd").string() + ": ";
    // Two errors are accepted because the reader sees the CHD as a plain file, whose size depends
    // on chdman: a short one ends before sector 16, a longer one has no descriptor there. rfind
    // with position 0 tests for a prefix, which leaves the inner cause open.
    EXPECT_TRUE(error == prefix + "not a CD-ROM image (no ISO 9660 volume descriptor)" ||
                error.rfind(prefix + "disc image ends before sector 16", 0) == 0)
        << error;
}

// The script arguments change one property of the archive per case. The pair 87 and 86 marks the
// smallest accepted size, and the name cases show that letter case is ignored but an added suffix
// is not.
TEST(Disc, ArchiveRefusals)
{
    struct Case {
        const char *name;
        std::string args;
        const char *inner; // null: loads
    } cases[] = {
        {"87 sectors", "--archive-sectors 87", nullptr},
        {"86 sectors", "--archive-sectors 86", "VQ.IMG is smaller than expected"},
        {"lower case with version", "--name vq.img", nullptr},
        {"in a subfolder", "--subdir", "VQ.IMG is not on this disc (is it Vantor Qel?)"},
        {"longer name", "--name VQ.IMG.BAK", "VQ.IMG is not on this disc (is it Vantor Qel?)"},
        {"wrong item id", "--bad-id 120",
         "this does not look like the Vantor Qel (USA) disc (item table check failed)"},
    };
    for (const Case &c : cases) {
        // A new directory per case, so a game.iso left by an earlier case can't be read by
        // mistake.
        vqtest::TempDir tmp("editor");
        const fs::path dir = tmp.path();
        RunTool("fixtures/editor_disc.py", Quote(dir) + " " + c.args);
        Result<disc::GameData> d = disc::GameData::from_disc_image(dir / "game.iso");
        if (!c.inner) {
            EXPECT_TRUE(d.ok()) << c.name << ": " << d.error().full();
        } else {
            ASSERT_FALSE(d.ok()) << c.name;
            EXPECT_EQ(d.error().message(), c.inner) << c.name;
        }
    }
}

TEST(Disc, ImageRefusals)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    // Sector 16 of a 2048-byte layout covers bytes 32768 to 34815, so a complete one needs 34816
    // bytes. This file is one byte short.
    WriteFile(dir / "short.iso", std::vector<uint8_t>(34815, 0));
    EXPECT_EQ(ErrorOf(dir / "short.iso"),
              "cannot read game data from " + (dir / "short.iso").string() +
                  ": disc image ends before sector 16: unexpected end of file");
    // Long enough for sector 16 at 2048 bytes per sector, but shorter than 16 * 2352 = 37632,
    // where that sector would start in a raw image. The zeros hold no descriptor, so the error is
    // about content and not length.
    WriteFile(dir / "blank.iso", std::vector<uint8_t>(37000, 0));
    EXPECT_EQ(ErrorOf(dir / "blank.iso"),
              "cannot read game data from " + (dir / "blank.iso").string() +
                  ": not a CD-ROM image (no ISO 9660 volume descriptor)");
    std::string missing = ErrorOf(dir / "none.bin");
    EXPECT_EQ(missing.rfind("cannot read game data from " + (dir / "none.bin").string() +
                                ": cannot open ",
                            0),
              0u)
        << missing;
}

TEST(Disc, CueSheets)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    RunTool("fixtures/editor_disc.py", Quote(dir));
    // The sheets below name game.bin without a directory, and the working directory is not
    // changed, so the name has to be resolved next to the sheet.
    fs::rename(dir / "game-mode2.bin", dir / "game.bin");
    struct Case {
        const char *name;
        const char *sheet;
        bool loads;
    } cases[] = {
        {"REM then quoted FILE", "REM made here\nFILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n",
         true},
        {"lower-case keyword", "file \"game.bin\" binary\r\n", true},
        {"unquoted name", "FILE game.bin BINARY\n", true},
        {"empty name then a second FILE", "FILE \"\" BINARY\nFILE \"game.bin\" BINARY\n", true},
        {"capitalised keyword", "File \"game.bin\" BINARY\n", false},
    };
    // Keywords work in all upper or all lower case but not as "File", and an empty name is passed
    // over in favour of the next FILE line. The sheet's own .CUE extension is upper case to show
    // that this is accepted too.
    for (const Case &c : cases) {
        {
            std::ofstream out(dir / "sheet.CUE");
            out << c.sheet;
        }
        Result<disc::GameData> d = disc::GameData::from_disc_image(dir / "sheet.CUE");
        if (c.loads) {
            EXPECT_TRUE(d.ok()) << c.name << ": " << d.error().full();
        } else {
            ASSERT_FALSE(d.ok()) << c.name;
            EXPECT_EQ(d.error().message(), (dir / "sheet.CUE").string() + " has no FILE line")
                << c.name;
        }
    }
}

TEST(Disc, ResidentPackRefusals)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    RunTool("fixtures/editor_disc.py", Quote(dir) + " --pack-only");
    std::vector<uint8_t> pack = ReadFile(dir / "pack.bin");
    // The unchanged pack must load first; only then can each refusal below be put down to its
    // change.
    ASSERT_TRUE(disc::GameData::from_resident_pack("p", pack).ok());

    // Directory entries are little-endian 32-bit offsets. Setting byte 19 to 0x80 sets the sign
    // bit of the entry at 0x10, and bytes 20 and 21 are the low half of the entry at 0x14, giving
    // 0x7800 or 0x7200. The last two cases keep the layout valid and break the contents, such as
    // the start of growth table 6 at 0x2100 + 6 * 512 = 0x2D00.
    struct Case {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> change;
        const char *message;
    } cases[] = {
        {"too short", [](auto &p) { p.resize(47); }, "resident pack is too short"},
        {"negative entry", [](auto &p) { p[19] = 0x80; },
         "resident pack directory entry 0x10 is out of range"},
        {"entry at the end",
         [](auto &p) {
             p[20] = 0x00;
             p[21] = 0x78;
         },
         "resident pack directory entry 0x14 is out of range"},
        {"tables past the end",
         [](auto &p) {
             p[20] = 0x00;
             p[21] = 0x72;
         },
         "resident pack tables run past its end"},
        {"bag slots zero", [](auto &p) { p[0x3000 + 7] = 0; },
         "this does not look like the Vantor Qel (USA) disc (item table check failed)"},
        {"growth table 6 starts nonzero", [](auto &p) { p[0x2100 + 6 * 512] = 1; },
         "this does not look like the Vantor Qel (USA) disc (item table check failed)"},
    };
    for (const Case &c : cases) {
        // Every change works on its own copy, so the cases don't add up.
        std::vector<uint8_t> p = pack;
        c.change(p);
        Result<disc::GameData> d = disc::GameData::from_resident_pack("p", p);
        ASSERT_FALSE(d.ok()) << c.name;
        EXPECT_EQ(d.error().message(), c.message) << c.name;
    }
}

TEST(Disc, ConfiguredImages)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "work");
    vqtest::EnvGuard env;
    env.Set("VQ_CONFIG_HOME", (dir / "home").string());
    {
        std::ofstream settings(dir / "home" / "vantor-qel.toml");
        // Only disc1, disc2 and disc should count here: the first disc1 is in another section,
        // plain.iso has no quotes, disk3 is a different key and disc4 never closes its quote.
        settings
            << "[video]\ndisc1 = \"ignored.cue\"\n[discs]\ndisc1 = \"C:\\\\games\\\\one.cue\"\n"
               "disc2 = 'two.bin'\ndiscX = plain.iso\ndisk3 = \"other.iso\"\ndisc = "
               "\"short-key.iso\"\n"
               "disc4 = \"open\n";
    }
    {
        std::ofstream work(dir / "work" / "vantor-qel.toml");
        // Windows line ends and trailing spaces must not matter. disc9 repeats two.bin, which has
        // to appear once in the result.
        work << "[discs]\r\n  disc9 = 'two.bin'  \r\ndisc10 = \"tab\\there.iso\"\r\n";
    }
    vqtest::CwdGuard cwd(dir / "work");
    std::vector<fs::path> images = disc::configured_disc_images();
    // Paths from the config home come before those from the working directory. Escapes are decoded
    // in double quotes, so the doubled backslashes become single ones and \t becomes a real tab.
    std::vector<fs::path> expected = {"C:\\games\\one.cue", "two.bin", "short-key.iso",
                                      "tab\there.iso"};
    EXPECT_EQ(images, expected);
    // None of the listed images exists, so the result is null.
    EXPECT_EQ(disc::load_configured_disc(), nullptr);
}
