// The editor reads the mods' save data exactly as the game writes it: the
// game side's independent fixture writer produces tails, a save with its
// companion file and quick-save checkpoints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vq/save_file.h>

#include "editor/core/companion.h"
#include "editor/core/mod_save.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

namespace
{

using namespace editor;
using namespace editor_test;

// Runs the modsave_fixtures program into a temporary folder and feeds the files it writes to the
// editor's readers. Googletest builds a new fixture object for each test, so the program runs
// again each time and no test sees files changed by another. Bare tails are first laid into a
// blank save by SaveWithTail and then go to ModData::inspect, while companion data goes through
// companion::load and is checked by its section list.
class GameFixtures : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::string cmd = "'" VQ_BINARY_DIR "/tools/modsave_fixtures' '" + dir.string() + "'";
        // A fatal failure in SetUp makes googletest skip the test body, so the tests don't go on
        // to read files that were not written.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::vector<uint8_t> SaveWithTail(const std::string &name)
    {
        std::vector<uint8_t> save = BlankSave();
        std::vector<uint8_t> tail = ReadFile(dir / name);
        // ASSERT macros work only in functions returning void, so this helper has to use EXPECT.
        EXPECT_EQ(tail.size(), 880u) << name;
        std::copy(tail.begin(), tail.end(), save.begin() + vq::save::kTail);
        return save;
    }
    // Must stay above dir: members are initialised in declaration order, and dir takes its value
    // from tmp. It also keeps the folder in place while the test runs.
    vqtest::TempDir tmp{"editor"};
    const fs::path dir = tmp.path();
};

// 32-bit FNV-1a: xor the byte in, then multiply, with the product wrapping at 32 bits. The tests
// expect a record's id to be this hash of its name. Reading the text as unsigned char keeps bytes
// from 0x80 up from being sign-extended.
uint32_t Fnv(const std::string &s)
{
    uint32_t h = 0x811C9DC5u;
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    return h;
}

TEST_F(GameFixtures, TailsReadAsTheGameWroteThem)
{
    const std::string mismatch = "Container checksum mismatch. Valid individual records are shown "
                                 "for inspection only; original bytes are "
                                 "preserved.";
    auto bad = [&](const std::string &n) {
        // Eight hex digits and the terminating zero.
        char id[9];
        std::snprintf(id, sizeof id, "%08X", Fnv(n));
        return "Invalid checksum, duplicate or excess record " + std::string(id) +
               "; not editable.";
    };
    // Damage costs editing but not the view of what is still valid. With a bad header checksum the
    // good records stay listed, a bad record is left out of the ids and named in a warning, and of
    // two records with one id a single entry remains. Empty and legacy tails count as editable.
    struct Case {
        std::string file, summary;
        std::vector<uint32_t> ids;
        std::vector<std::string> warnings;
        bool editable;
    } cases[] = {
        {"tail_712_record.bin", "VQMC 1 · mod API 1 · writer 1", {Fnv("test.big")}, {}, true},
        {"tail_two_records.bin",
         "VQMC 1 · mod API 1 · writer 1",
         {Fnv("test.alpha"), Fnv("test.beta")},
         {},
         true},
        {"tail_header_crc_bad.bin",
         "VQMC 1 · mod API 1 · writer 1",
         {Fnv("test.alpha"), Fnv("test.beta")},
         {mismatch},
         false},
        {"tail_header_crc_bad_record_bad.bin",
         "VQMC 1 · mod API 1 · writer 1",
         {Fnv("test.alpha")},
         {mismatch, bad("test.beta")},
         false},
        {"tail_duplicate_id.bin",
         "VQMC 1 · mod API 1 · writer 1",
         {Fnv("test.alpha")},
         {bad("test.alpha")},
         false},
        {"tail_zero.bin", "No saved mod data", {}, {}, true},
        {"tail_format2.bin",
         "VQMC 2 · mod API 1 · writer 1",
         {},
         {"Unsupported container version or flags. Preserved unchanged; mod editing is disabled."},
         false},
        {"tail_legacy.bin",
         "Legacy / opaque tail",
         {Fnv("vq_economy.loot"), Fnv("vq_qol.keys")},
         {},
         true},
    };
    for (const Case &k : cases) {
        Result<mod_save::ModData> data = mod_save::ModData::inspect(SaveWithTail(k.file));
        // Inspecting succeeds even for damaged tails; their state is reported through warnings and
        // editable, not as an error.
        ASSERT_TRUE(data.ok()) << k.file << ": " << data.error().full();
        EXPECT_EQ(data->summary, k.summary) << k.file;
        std::vector<uint32_t> ids;
        for (const auto &r : data->records)
            ids.push_back(r.id);
        EXPECT_EQ(ids, k.ids) << k.file;
        EXPECT_EQ(data->warnings, k.warnings) << k.file;
        EXPECT_EQ(data->editable, k.editable) << k.file;
    }
    // The 712-byte record crosses the window: its payload comes back whole.
    Result<mod_save::ModData> big = mod_save::ModData::inspect(SaveWithTail("tail_712_record.bin"));
    ASSERT_TRUE(big.ok());
    ASSERT_EQ(big->records[0].payload.size(), 712u);
    // The step of 7 is odd, so the pattern repeats only after 256 bytes and a payload joined at a
    // slightly wrong place would not match.
    for (size_t i = 0; i < 712; ++i)
        ASSERT_EQ(big->records[0].payload[i], static_cast<uint8_t>(i * 7 + 3)) << i;
}

TEST_F(GameFixtures, CompanionOfTheGamesSaveLoads)
{
    const std::vector<uint8_t> save = ReadFile(dir / "BASLUS-TEST");
    Result<std::optional<Companion>> c = companion::load(save, dir, "BASLUS-TEST");
    ASSERT_TRUE(c.ok()) << c.error().full();
    // Success and presence are separate answers: load can return ok with an empty optional.
    ASSERT_TRUE(c->has_value());
    Result<std::vector<CompanionSection>> sections = (*c)->sections();
    ASSERT_TRUE(sections.ok()) << sections.error().full();
    ASSERT_EQ(sections->size(), 2u);
    EXPECT_EQ((*sections)[0].name, "test/notes");
    EXPECT_EQ((*sections)[0].length, 100u);
    EXPECT_EQ((*sections)[1].name, "test/zeta");
    EXPECT_EQ((*sections)[1].length, 60u);
}

TEST_F(GameFixtures, CheckpointSaveAndCompanionLoad)
{
    const std::vector<uint8_t> cp = ReadFile(dir / "checkpoint_companion.vqc");
    ASSERT_EQ(cp.size(), 11224u);
    // The checkpoint holds 32 bytes in front, the 8192-byte save, then the companion from 32 +
    // 8192 = 8224 to the end, here 11224 - 8224 = 3000 bytes.
    const std::vector<uint8_t> save(cp.begin() + 32, cp.begin() + 32 + 8192);
    const std::vector<uint8_t> comp(cp.begin() + 8224, cp.end());
    // The companion has to be on disk before load is called, because load receives just the save
    // bytes, the folder and the base name.
    WriteFile(dir / "VEDEZO-04913VQQUICKS.00000001.vqx", comp);
    Result<std::optional<Companion>> c = companion::load(save, dir, "VEDEZO-04913VQQUICKS");
    ASSERT_TRUE(c.ok()) << c.error().full();
    ASSERT_TRUE(c->has_value());
    Result<std::vector<CompanionSection>> sections = (*c)->sections();
    ASSERT_TRUE(sections.ok()) << sections.error().full();
    ASSERT_EQ(sections->size(), 1u);
    EXPECT_EQ((*sections)[0].length, 2840u);
    Result<mod_save::ModData> plain =
        mod_save::ModData::inspect(std::vector<uint8_t>(ReadFile(dir / "quicksave_legacy.mcd")));
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->summary, "No saved mod data");
}

} // namespace
