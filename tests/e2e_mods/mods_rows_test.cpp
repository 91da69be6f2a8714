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
#include "temp_dir.h"

namespace
{

using nlohmann::json;
namespace ms = vq::modsave;

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";
const std::string kEditor = VQ_BINARY_DIR "/vq_save_editor";
constexpr uint32_t kField = 2819109064u; // room 431's scene
constexpr uint32_t kStart = 0x8, kConfirm = 0x4000;
constexpr int kSaveAt = 4000;
// The new game's bag holds the base items 1, 6 and 63, plain items that
// stack; a full stack keeps 98 copies beside the slot's own.
const std::vector<int> kStackable = {1, 6, 63};
const std::string kCopies = std::to_string(98 * 3);

struct Folders {
    std::string d, disc, run;
};

// A fresh folder with the field disc, mods on, and an empty working folder.
Folders Prepare(const char *name)
{
    Folders f;
    f.d = vqtest::NewTempDir(name);
    f.disc = vqtest::BuildDisc(f.d + "/f", "--boot --format iso --fixture field");
    f.run = f.d + "/run";
    std::filesystem::create_directories(f.d + "/home");
    std::filesystem::create_directories(f.run);
    std::ofstream(f.d + "/home/vq_mods.ini") << "Manage mods/All mods=1\n";
    return f;
}

std::string Command(const Folders &f, const std::string &extra)
{
    return "cd '" + f.run + "' && exec env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + f.d +
           "/home' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy '" + kProgram +
           "' --headless --disc '" + f.disc + "' --pad-at 1:0 --control-at 10 " + extra +
           "--frame-limit 60000";
}

// A headless run answered line by line: advances, panel rows and quit.
class GameRun
{
  public:
    GameRun(const Folders &f, const std::string &extra)
        : run_(Command(f, extra), f.d + "/err.txt"), err_(f.d + "/err.txt")
    {
    }
    bool Started() const { return run_.Started(); }
    // The next line of any event.
    json Next()
    {
        json line;
        return run_.Next(&line) ? line : json();
    }
    // Advances and returns the next control line (null when the run ended).
    json Advance(int vblanks, uint32_t buttons = 0)
    {
        run_.Advance(vblanks, buttons);
        json line = Next();
        return line.is_object() && line["event"] == "control" ? line : json();
    }
    json Send(const std::string &command)
    {
        run_.Send(command);
        return Next();
    }
    // The text of the row labelled `label` on `page`, or "<none>".
    std::string RowText(const std::string &page, const std::string &label)
    {
        const json rows = Send("rows " + page);
        EXPECT_EQ(rows.value("event", ""), "rows") << rows;
        for (const json &r : rows.value("rows", json::array()))
            if (r["label"] == label) return r["text"].get<std::string>();
        return "<none>";
    }
    // Runs until the field shows, then 60 vblanks more; the control line.
    json ToField(json line)
    {
        while (line.is_object() && line["scene"] != kField)
            line = Advance(10);
        return line.is_object() ? Advance(60) : line;
    }
    json LoadFromTitle(const json &line) { return vqtest::LoadSlotAFromTitle(run_, line); }
    int Quit()
    {
        run_.Send("quit");
        return run_.Wait();
    }
    std::string Err() const { return vqtest::ReadFile(err_); }

  private:
    vqtest::ControlledRun run_;
    std::string err_;
};

// From the first control point (vblank 10): Start while the prompt shows,
// then confirm "new game" as the title pass does.
json NewGame(GameRun &run)
{
    run.Next();
    const std::vector<std::pair<int, uint32_t>> presses = {
        {510, 0}, {10, kStart}, {10, 0}, {10, kStart},
        {10, 0},  {10, kStart}, {80, 0}, {10, kConfirm}};
    json line;
    for (const auto &[vblanks, buttons] : presses)
        line = run.Advance(vblanks, buttons);
    return run.ToField(run.Advance(10));
}

// Slot A loaded from the title, then the field.
json LoadSlotA(GameRun &run)
{
    run.Next();
    return run.ToField(run.LoadFromTitle(run.Advance(490)));
}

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

    std::string inspect, err;
    ASSERT_EQ(vqtest::Run("cd '" + f.run + "' && env -u DISPLAY VQ_CONFIG_HOME='" + f.d +
                              "/home' timeout 60 '" + kEditor + "' inspect --verbose bu00",
                          &inspect, &err),
              0)
        << err;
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
