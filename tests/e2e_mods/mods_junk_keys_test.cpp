// The economy and the key-item pocket through whole runs, all mods on but
// battle rewards (so a battle's Junk is exactly its drops): a won fight's
// Junk drops become one reward entry that adds no item, the debug gift
// buys Smoke Grenades with two presses and a frame between them disarms,
// and a script-given key lands in the pocket, answers the script's count
// and is saved in the PKEY section.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "support/mods_run.h"

namespace
{

using nlohmann::json;
using namespace modsrun;

constexpr int kModeVictory = 2, kModeDone = 9, kPickupList = 12;
const char kNoRewards[] = "Manage mods/All mods=1\nManage mods/VI Zevovudadiri: battle rewards=0\n";

int CountOf(const json &line, int item)
{
    const json &slots = line["inventory"]["slots"];
    return int(std::count(slots.begin(), slots.end(), item));
}

int Mode(const json &line)
{
    return line["combat"]["mode"].get<int>();
}

int MenuSelection(const json &line)
{
    return line["menu"].is_null() ? -1 : line["menu"]["selection"].get<int>();
}

// Presses confirm (held one step, released the next) until done holds.
template <class Done> json PressUntil(GameRun &run, json line, Done done, int presses)
{
    for (int i = 0; i < presses && line.is_object() && !done(line); i++) {
        line = run.Advance(2, kConfirm);
        if (line.is_object()) line = run.Advance(2);
    }
    return line;
}

TEST(ModsJunk, AWonFightsJunkIsOneEntryAndBuysSmokeGrenades)
{
    const Folders f = Prepare("mods-junkfight", "junkfight", kNoRewards);
    ASSERT_FALSE(f.disc.empty());
    GameRun run(f, "");
    ASSERT_TRUE(run.Started());
    json line = NewGame(run);
    ASSERT_TRUE(line.is_object()) << run.Err();
    // Shots until the fight is won, then confirms to the pickup list.
    line = PressUntil(
        run, line, [](const json &l) { return Mode(l) == kModeVictory; }, 1500);
    ASSERT_TRUE(line.is_object()) << run.Err();
    ASSERT_EQ(Mode(line), kModeVictory);
    line = PressUntil(
        run, line,
        [](const json &l) { return MenuSelection(l) == kPickupList || Mode(l) == kModeDone; }, 60);
    ASSERT_TRUE(line.is_object());
    ASSERT_EQ(MenuSelection(line), kPickupList);
    const json left = line["battle_rewards"]["remaining"];
    ASSERT_TRUE(left.is_array() && !left.empty()) << line["battle_rewards"];
    EXPECT_EQ(left.back()["item"]["id"], 20) << left;
    const int junk_before = CountOf(line, 20);
    line = PressUntil(
        run, line, [](const json &l) { return Mode(l) == kModeDone; }, 60);
    ASSERT_TRUE(line.is_object());
    line = run.ToField(line);
    ASSERT_TRUE(line.is_object());
    EXPECT_EQ(CountOf(line, 20), junk_before) << "no Junk item reaches the bag";
    EXPECT_EQ(run.RowText("VI Zevovudadiri/Economy", "Junk"), "2");

    const std::string buy = "row VI Zevovudadiri/Combat/Smoke Grenades/Buy Smoke Grenade";
    EXPECT_EQ(run.Send("row VI Zevovudadiri/Debug/Loot tuning/Give 100 Junk")["ok"], true);
    // A frame of play between the presses disarms the first.
    run.Send(buy);
    ASSERT_TRUE(run.Advance(2, 0).is_object()); // a game frame runs every other vblank
    EXPECT_EQ(run.Send(buy)["ok"], true);
    EXPECT_EQ(run.RowText("VI Zevovudadiri/Combat/Smoke Grenades", "Result"),
              "Press Buy again to spend Junk");
    EXPECT_EQ(run.RowText("VI Zevovudadiri/Economy", "Junk"), "102");
    run.Send(buy);
    EXPECT_EQ(run.RowText("VI Zevovudadiri/Economy", "Junk"), "87");
    line = run.Advance(1, 0);
    ASSERT_TRUE(line.is_object());
    EXPECT_EQ(CountOf(line, 24), 1);
    EXPECT_EQ(run.Quit(), 0);

    const std::string play = vqtest::ReadFile(f.d + "/home/vq_play.log");
    // The two drops are paid as the pickup takes their one entry.
    EXPECT_NE(play.find("junk_take n=2\n"), std::string::npos) << play;
    EXPECT_NE(play.find("shop item=0x18 price=15"), std::string::npos) << play;
}

TEST(ModsKeys, AScriptGivenKeyIsPocketedAndSaved)
{
    const Folders f = Prepare("mods-keys", "keys", kNoRewards);
    ASSERT_FALSE(f.disc.empty());
    constexpr int kSaveAt = 3000;
    GameRun run(f, "--test-save-after " + std::to_string(kSaveAt) + " ");
    ASSERT_TRUE(run.Started());
    json line = NewGame(run);
    ASSERT_TRUE(line.is_object()) << run.Err();
    // The received panel closes on confirm; the field comes back.
    line = PressUntil(
        run, line, [](const json &l) { return l["menu"].is_null(); }, 20);
    ASSERT_TRUE(line.is_object());
    line = run.Advance(30);
    ASSERT_TRUE(line.is_object());
    EXPECT_EQ(line["script_variables"][221], 1) << "the script's count sees the pocketed key";
    EXPECT_EQ(CountOf(line, 56), 0);
    EXPECT_EQ(run.RowText("VI Zevovudadiri/Inventory/Key items", "Pocketed keys"), "1");
    while (line.is_object() && line["vblanks"].get<int>() < kSaveAt + 10)
        line = run.Advance(100);
    ASSERT_TRUE(line.is_object());

    EXPECT_EQ(run.Quit(), 0);
    ASSERT_NE(run.Err().find("Test save: wrote"), std::string::npos) << run.Err();

    std::string inspect;
    ASSERT_TRUE(InspectSlotA(f, &inspect)) << inspect;
    EXPECT_NE(inspect.find("Pocketed keys: [38]"), std::string::npos) << inspect;
}

} // namespace
