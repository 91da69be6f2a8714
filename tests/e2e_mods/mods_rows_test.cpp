// The stacks and economy mods over three whole runs on the plain field: the
// harness's panel rows fill the bag's stacks and set the Junk, the test save
// carries both (read by the save editor and from the companion file), a
// second run loads the save from the title and reads the same rows, and a
// third run without the stacks mod gets the copies back as bag slots.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vq/bytes_le.h>
#include <vq/mod_save_format.h>

#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "support/mods_run.h"
#include "temp_dir.h"

namespace
{

using nlohmann::json;
namespace ms = vq::modsave;
using namespace modsrun;

constexpr int kSaveAt = 4000;
// The new game's bag holds the base items 1, 6 and 63, plain items that
// stack; a full stack keeps 98 copies beside the slot's own.
const std::vector<int> kStackable = {1, 6, 63};
const std::string kCopies = std::to_string(98 * 3);

// The "vq_stacks/counts" section of the newest companion file under dir.
std::string StackSection(const std::string &dir)
{
    std::string newest;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().extension() == ".vqx" && e.path().string() > newest)
            newest = e.path().string();
    const std::string file = vqtest::ReadFile(newest);
    const auto *f = reinterpret_cast<const uint8_t *>(file.data());
    if (!ms::ExWellFormed(f, file.size())) return "";
    for (unsigned i = 0; i < vq::ReadU16(f + ms::kExCountAt); i++) {
        const uint8_t *e = f + ms::kExHeaderSize + ms::kExEntrySize * i;
        if (std::string(reinterpret_cast<const char *>(e)) == ms::kStackSectionName)
            return file.substr(vq::ReadU32(e + ms::kExEntryOffsetAt),
                               vq::ReadU32(e + ms::kExEntrySizeAt));
    }
    return "";
}

TEST(ModsRows, StacksAndJunkThroughTheRowsASaveAndTwoLoads)
{
    const Folders f = Prepare("mods-rows");
    ASSERT_FALSE(f.disc.empty());
    {
        GameRun run(f, "--test-save-after " + std::to_string(kSaveAt) + " ");
        ASSERT_TRUE(run.Started());
        json line = NewGame(run);
        ASSERT_TRUE(line.is_object()) << run.Err();
        ASSERT_TRUE(line.contains("mod_screen"));
        EXPECT_TRUE(line["mod_screen"].is_null()) << line["mod_screen"];
        const json slots = line["inventory"]["slots"];
        for (int item : kStackable)
            EXPECT_NE(std::find(slots.begin(), slots.end(), item), slots.end()) << item;

        const json fill = run.Send("row VI Zevovudadiri/Debug/Fill bag stacks");
        EXPECT_EQ(fill, json::parse(R"({"event":"row","path":"VI Zevovudadiri/Debug/Fill bag )"
                                    R"(stacks","ok":true,"text":"Run"})"));
        EXPECT_EQ(run.Send("row VI Zevovudadiri/Debug/Loot tuning/Give 1000 Junk")["ok"], true);
        const json set = run.Send("row VI Zevovudadiri/Debug/Loot tuning/Set Junk=1230");
        EXPECT_EQ(set["path"], "VI Zevovudadiri/Debug/Loot tuning/Set Junk");
        EXPECT_EQ(set["ok"], true);
        EXPECT_EQ(set["text"], "1230");
        EXPECT_EQ(run.RowText("VI Zevovudadiri/Inventory", "Stacked copies"), kCopies);
        EXPECT_EQ(run.RowText("VI Zevovudadiri/Economy", "Junk"), "1230");

        // The rows ran no frame: the next control line comes one vblank on.
        const json after = run.Advance(1);
        ASSERT_TRUE(after.is_object());
        EXPECT_EQ(after["vblanks"].get<int>(), line["vblanks"].get<int>() + 1);
        for (json l = after; l.is_object() && l["vblanks"].get<int>() < kSaveAt + 10;)
            l = run.Advance(100);
        EXPECT_EQ(run.Quit(), 0);
        ASSERT_NE(run.Err().find("Test save: wrote"), std::string::npos) << run.Err();
    }
    const std::string log = vqtest::ReadFile(f.d + "/home/vq_mods.log");
    EXPECT_NE(log.find("vq_stacks: service stacks v1"), std::string::npos) << log;
    EXPECT_NE(log.find("vq_economy: service junk v1"), std::string::npos) << log;
    EXPECT_NE(log.find("host: toast: +1000 Junk (total 1000)"), std::string::npos) << log;

    std::string inspect;
    ASSERT_TRUE(InspectSlotA(f, &inspect)) << inspect;
    EXPECT_NE(inspect.find("Saved Junk counter: 1230"), std::string::npos) << inspect;
    EXPECT_NE(inspect.find("vq_economy.loot"), std::string::npos) << inspect;
    const std::string section = StackSection(f.run);
    ASSERT_EQ(section.size(), ms::kStackRecordSize);
    const auto *rec = reinterpret_cast<const uint8_t *>(section.data());
    bool six_full = false;
    int extras = 0;
    for (int i = 0; i < rec[0] + rec[1] + rec[2]; i++) {
        const uint8_t *pair = rec + ms::kStackPairsAt + 2 * i;
        six_full |= i < rec[0] && pair[0] == 6 && pair[1] == 98;
        extras += pair[1];
    }
    EXPECT_TRUE(six_full) << "the bag run holds {6, 98}";
    EXPECT_EQ(std::to_string(extras), kCopies);

    {
        GameRun run(f, "");
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(LoadSlotA(run).is_object()) << run.Err();
        EXPECT_EQ(run.RowText("VI Zevovudadiri/Inventory", "Stacked copies"), kCopies);
        EXPECT_EQ(run.RowText("VI Zevovudadiri/Economy", "Junk"), "1230");
        EXPECT_EQ(run.Quit(), 0);
    }
    const std::string loaded = vqtest::ReadFile(f.d + "/home/vq_mods.log");
    EXPECT_NE(loaded.find("save loaded: Junk 1230, preset Normal, economy on"), std::string::npos)
        << loaded;

    std::ofstream(f.d + "/home/vq_mods.ini")
        << "Manage mods/All mods=1\nManage mods/VI Zevovudadiri: stacked items=0\n";
    {
        GameRun run(f, "");
        ASSERT_TRUE(run.Started());
        const json line = LoadSlotA(run);
        ASSERT_TRUE(line.is_object()) << run.Err();
        const json &inv = line["inventory"];
        const int capacity = inv["capacity"].get<int>();
        ASSERT_GT(capacity, 5);
        for (int s = 0; s < capacity; s++)
            EXPECT_NE(inv["slots"][s], 0) << "bag slot " << s << " of " << inv["slots"];
        EXPECT_EQ(run.Quit(), 0);
    }
}

} // namespace
