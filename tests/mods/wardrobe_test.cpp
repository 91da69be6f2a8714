// The wardrobe on the real host: its profile file vq_wardrobe.ini, the
// costume registry and its built-in costumes, when a change of costume needs
// a room reload, buying with Junk and the panel rows.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/gameplay/saves/save.h"
#include "game/runtime/game_state.h"
#include "mods/builtin/economy/economy_extras.h"
#include "mods/builtin/wardrobe/wardrobe_core.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/services/vq_service.h"
#include "platform/lumo_replace.h"
#include "support/field_game.h"
#include "support/wallet_reset.h"

#include <vq/mod_save_format.h>

namespace
{

namespace fs = std::filesystem;

constexpr const char *kPage = "VI Zevovudadiri/Collection/Wardrobe/";
constexpr const char *kDebug = "VI Zevovudadiri/Debug/Collection/";

// A file that cannot be opened reads as an empty string, so callers need no separate check for a
// missing one. Binary mode keeps the bytes exact for the comparisons.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test the real profile path and global game state, and puts back afterwards what the
// tests change: the profile text, the costume count, the rules switch, the bank fields and the
// purchase records. A test that touches further global state has to restore it itself or extend
// SetUp and TearDown together.
class Wardrobe : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        ResetWallet();
        saved_profile_ = slurp(path());
        saved_costumes_ = vq_costume_count();
        saved_rules_ = g_vq_costume_rules;
        saved_bank_ = g_GameState.requested_entity_bank;
        saved_loaded_ = g_GameState.entity_bank_loaded;
        saved_day_flags_ = g_GameState.story_day_flags;
        // Copies the raw transaction records. The same array size is used for the way back in
        // TearDown, so it must not exceed the storage behind the pointer.
        memcpy(saved_purchases_, vq_profile_transactions_data(), sizeof saved_purchases_);
        vq_ward_wear_reset();
    }
    void TearDown() override
    {
        memcpy(vq_profile_transactions_data(), saved_purchases_, sizeof saved_purchases_);
        // A test that stopped at a failed ASSERT may have left a write step set to fail. It is
        // cleared before the profile is loaded again below.
        lumo_replace_fail_at(0);
        // Drops the costumes a test registered, which sit behind the ones counted in SetUp.
        vq_costume_truncate(saved_costumes_);
        for (const char *name : {"vq_collection.ini", "vq_collection.dat"})
            fs::remove(dir_path(name));
        // remove_all rather than remove, since a test may have left a folder at this path.
        fs::remove_all(path());
        std::ofstream(path(), std::ios::binary) << saved_profile_;
        // Runs after the old text is back on disk, so that the profile in memory matches the file
        // when the next test starts.
        vq_ward_profile_load();
        vq_ward_wear_reset();
        g_vq_ward_group_choice = g_vq_ward_costume_choice = 0;
        g_vq_costume_rules = saved_rules_;
        g_GameState.requested_entity_bank = saved_bank_;
        g_GameState.entity_bank_loaded = saved_loaded_;
        g_GameState.story_day_flags = saved_day_flags_;
        ResetWallet();
        FieldGame::TearDown();
    }
    static std::string path() { return dir_path("vq_wardrobe.ini"); }
    static void write(const char *name, const std::string &text)
    {
        std::ofstream(dir_path(name), std::ios::binary) << text;
    }
    // Lists the keys in the profile's own order, so comparing with a vector checks the order as
    // well as the content.
    static std::vector<std::string> owned()
    {
        std::vector<std::string> v;
        for (int i = 0; i < vq_ward_profile_owned_count(); i++)
            v.push_back(vq_ward_profile_owned_key(i));
        return v;
    }
    // Looks for names that begin with the profile's name and a further dot. The profile itself has
    // no such dot at the end and does not count as a temporary.
    static bool temp_left()
    {
        for (const auto &e : fs::directory_iterator(dir().path("")))
            if (e.path().filename().string().rfind("vq_wardrobe.ini.", 0) == 0) return true;
        return false;
    }
    // The story chose bank `story`; the game has `loaded` in memory.
    static void model_load(int story, int loaded)
    {
        // The fields are set before the dispatch because the handler works from them. It may
        // replace the requested bank with the worn costume's, so callers must read that field
        // afterwards and not assume it still holds story.
        g_GameState.requested_entity_bank = uint8_t(story);
        g_GameState.entity_bank_loaded = uint8_t(loaded);
        g_GameState.loader_states[LOADER_ENTITY_TEXTURE] = 0;
        vq_hook_dispatch(VQ_HOOK_PLAYER_BANK, nullptr);
    }
    static const VqCostume *builtin(const char *key) { return vq_costume_find(key); }

  private:
    std::string saved_profile_;
    int saved_costumes_ = 0, saved_rules_ = 1;
    uint8_t saved_bank_ = 0, saved_loaded_ = 0, saved_day_flags_ = 0;
    uint8_t saved_purchases_[1408] = {};
};

/* ---- the profile file ---- */

TEST_F(Wardrobe, ProfileRoundTripKeepsOrderWornAndImport)
{
    vq_ward_profile_clear();
    vq_ward_profile_own("vq1/qel");
    vq_ward_profile_own("good/hero");
    // Owning a key a second time adds nothing and does not move it: vq1/qel stays first in the
    // file and in the list read back.
    vq_ward_profile_own("vq1/qel");
    vq_ward_profile_set_worn("good/hero");
    ASSERT_EQ(vq_ward_profile_save(), 1);
    // The whole text is compared, so a change to the comment lines or the order of the sections
    // has to be made here too.
    EXPECT_EQ(slurp(path()), "format 1\n"
                             "# Vantor Qel Wardrobe: costumes kept across every game.\n"
                             "# imported <where these first came from>; costume <key> = owned; "
                             "worn <key>\n"
                             "imported none\n"
                             "worn good/hero\n"
                             "costume vq1/qel\n"
                             "costume good/hero\n");
    // Emptying the memory first makes sure that the values checked below came from the file.
    vq_ward_profile_clear();
    vq_ward_profile_load();
    EXPECT_EQ(owned(), (std::vector<std::string>{"vq1/qel", "good/hero"}));
    EXPECT_STREQ(vq_ward_profile_worn(), "good/hero");
    EXPECT_STREQ(vq_ward_profile_imported(), "none");
    EXPECT_EQ(vq_ward_profile_dirty(), 0);
    EXPECT_FALSE(temp_left());
}

TEST_F(Wardrobe, ProfileReadingRules)
{
    // Both lines carry the same 70 characters. Cut to 63 they become the same key, so the second
    // is a duplicate and one entry remains.
    const std::string key70(70, 'k');
    // In the second text, tabs and runs of blanks separate words and a third word is dropped, so
    // the indented line gives the key c. None of the texts has an imported line, which reads as
    // none.
    struct Case {
        const char *what;
        std::string text;
        std::vector<std::string> owned;
        const char *worn;
    } cases[] = {
        {"a key past 63 characters is cut, its copy adds nothing",
         "costume " + key70 + "\ncostume " + key70 + "\n",
         {std::string(63, 'k')},
         ""},
        {"comments, one-word lines and unknown words are skipped",
         "# costume a\ncostume\nhat b\n\tcostume   c  extra\nworn c\n",
         {"c"},
         "c"},
        {"the rest of a line over 255 characters never becomes a line",
         "# " + std::string(300, 'x') + "costume evil\ncostume kept\n",
         {"kept"},
         ""},
    };
    for (const Case &c : cases) {
        write("vq_wardrobe.ini", c.text);
        vq_ward_profile_load();
        EXPECT_EQ(owned(), c.owned) << c.what;
        EXPECT_STREQ(vq_ward_profile_worn(), c.worn) << c.what;
        EXPECT_STREQ(vq_ward_profile_imported(), "none") << c.what;
    }
}

TEST_F(Wardrobe, NewerFormatIsReadOnly)
{
    const std::string text = "format 2\ncostume vq1/qel\n";
    write("vq_wardrobe.ini", text);
    vq_ward_profile_load();
    EXPECT_EQ(vq_ward_profile_read_only(), 1);
    EXPECT_NE(log().find("vq_wardrobe.ini is from a newer Wardrobe: read only, never rewritten"),
              std::string::npos);
    // Owning still works in memory when the profile is read only. The prepare and the save are
    // what refuse, so that nothing reaches the disk.
    vq_ward_profile_own("vq1/tam");
    EXPECT_EQ(vq_ward_profile_prepare_owned("vq1/mira"), 0);
    EXPECT_EQ(vq_ward_profile_save(), 0);
    // Goes past the 60 frames after which a failed save is tried again, to show that no later
    // retry rewrites the newer file either.
    for (int i = 0; i < 70; i++)
        vq_ward_profile_tick();
    EXPECT_EQ(slurp(path()), text);
    EXPECT_EQ(vq_ward_profile_owned("vq1/tam"), 1); // for this run only
}

TEST_F(Wardrobe, FolderAtThePathBlocksWritesAndRetriesAfter60Frames)
{
    fs::remove(path());
    // A folder in the file's place makes the save fail for a real reason, without the injected
    // failures used in the next test.
    fs::create_directory(path());
    vq_ward_profile_own("vq1/qel");
    EXPECT_EQ(vq_ward_profile_save(), 0);
    // The failed save starts a countdown of 60, and each tick below takes one off. Reaching 0 does
    // not write yet: the tick after that makes the next attempt.
    EXPECT_EQ(vq_ward_profile_retry(), 60);
    for (int i = 0; i < 60; i++)
        vq_ward_profile_tick();
    EXPECT_EQ(vq_ward_profile_retry(), 0);
    EXPECT_TRUE(fs::is_directory(path()));
    // The profile stays marked as changed, which is what lets the later tick write the costume
    // after all.
    EXPECT_EQ(vq_ward_profile_dirty(), 1);
    fs::remove(path());
    vq_ward_profile_tick(); // the retry writes once the way is clear
    EXPECT_NE(slurp(path()).find("costume vq1/qel\n"), std::string::npos);
    EXPECT_EQ(vq_ward_profile_dirty(), 0);
}

TEST_F(Wardrobe, AFailedWriteStepLeavesTheOldFileAndNoTemporary)
{
    // One round for each step of replacing the file, from opening the temporary to renaming it
    // over the old one.
    for (int step : {LUMO_REPLACE_OPEN, LUMO_REPLACE_WRITE, LUMO_REPLACE_SYNC, LUMO_REPLACE_CLOSE,
                     LUMO_REPLACE_RENAME}) {
        // Each round starts from a good save that holds just vq1/old, so before is the same known
        // text whichever step failed last.
        vq_ward_profile_clear();
        vq_ward_profile_own("vq1/old");
        ASSERT_EQ(vq_ward_profile_save(), 1);
        const std::string before = slurp(path());
        vq_ward_profile_own("vq1/new");
        lumo_replace_fail_at(step);
        EXPECT_EQ(vq_ward_profile_save(), 0) << step;
        // Switched off before the next round, whose first save has to succeed.
        lumo_replace_fail_at(0);
        EXPECT_EQ(slurp(path()), before) << step;
        EXPECT_FALSE(temp_left()) << step;
        // The memory still holds vq1/new while the file does not, so the profile must go on
        // counting as unsaved.
        EXPECT_EQ(vq_ward_profile_dirty(), 1) << step;
    }
}

TEST_F(Wardrobe, PrepareThenAChangeMakesTheCommitFail)
{
    // The prepare writes the new profile to a temporary file and leaves the real one alone. The
    // commit then puts it in place.
    ASSERT_EQ(vq_ward_profile_prepare_owned("vq1/qel"), 1);
    EXPECT_TRUE(temp_left());
    EXPECT_EQ(vq_ward_profile_prepare_owned("vq1/tam"), 0); // one at a time
    // Setting the worn key after the prepare makes the prepared text out of date. The commit must
    // refuse it and remove the temporary, or it would write back an older state of the profile.
    vq_ward_profile_set_worn("");
    EXPECT_EQ(vq_ward_profile_commit_owned(), 0);
    EXPECT_FALSE(temp_left());
    EXPECT_EQ(vq_ward_profile_owned("vq1/qel"), 0);
    EXPECT_EQ(slurp(path()).find("vq1/qel"), std::string::npos);
}

// A legacy collection file of 160 bytes with costume bits and a worn row.
std::string legacy(uint64_t mask, uint8_t worn)
{
    // The four letters and version 1 open the file, and the bytes not named here are zero. The
    // costume bits take bytes 8 to 15, low byte first, and the worn row is byte 16.
    uint8_t b[160] = {'V', 'Q', 'C', 'L', 1};
    for (int i = 0; i < 8; i++)
        b[8 + i] = uint8_t(mask >> (8 * i));
    b[16] = worn;
    // The hash covers the first 152 bytes and is stored right behind them, so the fields must be
    // filled in before this line.
    const uint32_t h = vq::modsave::LegacyHash(vq::modsave::kCatalogCheck, b, 152);
    for (int i = 0; i < 4; i++)
        b[152 + i] = uint8_t(h >> (8 * i));
    return std::string(reinterpret_cast<const char *>(b), sizeof b);
}

TEST_F(Wardrobe, NewProfileImportsOnceFromTheCollection)
{
    // Bit 1 is the evening dress and bit 5 mirelle. Bit 50 lies past the last known key, 42, and
    // is dropped, which leaves two costumes. Worn row 2 is the T-shirt, which comes over as worn
    // although its own bit is not set.
    const std::string good = legacy(1ull << 1 | 1ull << 5 | 1ull << 50, 2);
    std::string changed = good, foreign = good, v2 = good;
    // Byte 40 holds no field read here but is covered by the hash, so the change shows up through
    // the hash alone.
    changed[40] ^= 1;
    foreign[0] = 'X';
    v2[4] = 2;
    // A null ini or an empty dat means that the file is not written, and a null line means that
    // the log is not checked. In the second case both files exist and the ini wins: one costume
    // comes from it and none from the legacy file.
    struct Case {
        const char *what, *ini;
        std::string dat;
        const char *imported;
        std::vector<std::string> owned;
        const char *worn, *line;
    } cases[] = {
        {"nothing to import", nullptr, "", "none", {}, "", "imported none (0 costumes)"},
        {"the ini's costume lines",
         "imported x\ncostume vq1/qel\nworn vq1/qel\n",
         good,
         "vq_collection.ini",
         {"vq1/qel"},
         "vq1/qel",
         "imported vq_collection.ini (1 costumes, one worn)"},
        {"an ini without costume lines falls through to the legacy file",
         "creature a 1 2 0\n",
         good,
         "vq_collection.dat",
         {"vq1/evening_dress", "vq1/mirelle"},
         "vq1/t_shirt",
         "imported vq_collection.dat (2 costumes, one worn)"},
        {"short", nullptr, good.substr(0, 159), "none", {}, "", nullptr},
        {"foreign", nullptr, foreign, "none", {}, "", nullptr},
        {"version 2", nullptr, v2, "none", {}, "", nullptr},
        {"one byte changed", nullptr, changed, "none", {}, "", nullptr},
    };
    for (const Case &c : cases) {
        // The import runs only when there is no profile, so the one written by the case before has
        // to go, together with both sources.
        fs::remove(path());
        fs::remove(dir_path("vq_collection.ini"));
        fs::remove(dir_path("vq_collection.dat"));
        if (c.ini != nullptr) write("vq_collection.ini", c.ini);
        if (!c.dat.empty()) write("vq_collection.dat", c.dat);
        vq_ward_profile_load();
        EXPECT_STREQ(vq_ward_profile_imported(), c.imported) << c.what;
        EXPECT_EQ(owned(), c.owned) << c.what;
        EXPECT_STREQ(vq_ward_profile_worn(), c.worn) << c.what;
        if (c.line != nullptr) {
            EXPECT_NE(log().find(std::string("new vq_wardrobe.ini: ") + c.line), std::string::npos)
                << c.what;
        }
        const std::string file = slurp(path());
        // The result is written at once, even when it is none. The next load then finds a profile
        // and does not import again.
        EXPECT_NE(file.find(std::string("imported ") + c.imported + "\n"), std::string::npos)
            << c.what << file;
    }
}

/* ---- the registry ---- */

void apply_nothing(int) {}

TEST_F(Wardrobe, AddRefusals)
{
    // The profile reads at most 63 characters of a key, so a costume with 64 could not be found
    // again under the key that was saved.
    const std::string long_key(64, 'a');
    // The blank and the line break are refused because the profile is made of lines and words. The
    // key with "format 2" in it would put a line of its own into the file, and the next load would
    // take the profile for a newer format and make it read only.
    struct Case {
        const char *what;
        VqCostume c;
    } cases[] = {
        {"no key", {nullptr, "L", nullptr, 0, 10, nullptr, nullptr, nullptr}},
        {"empty key", {"", "L", nullptr, 0, 10, nullptr, nullptr, nullptr}},
        {"no label", {"t/a", nullptr, nullptr, 0, 10, nullptr, nullptr, nullptr}},
        {"taken key", {"vq1/qel", "L", nullptr, 0, 10, nullptr, nullptr, nullptr}},
        {"bank 11", {"t/b", "L", nullptr, 0, 11, nullptr, nullptr, nullptr}},
        {"bank 14", {"t/c", "L", nullptr, 0, 14, nullptr, nullptr, nullptr}},
        {"skin without apply or key", {"t/d", "L", nullptr, 0, -1, nullptr, nullptr, ""}},
        {"a blank in the key", {"t/e f", "L", nullptr, 0, 10, nullptr, nullptr, nullptr}},
        {"a line break in the key",
         {"t/g\nformat 2", "L", nullptr, 0, 10, nullptr, nullptr, nullptr}},
        {"a key of 64 characters",
         {long_key.c_str(), "L", nullptr, 0, 10, nullptr, nullptr, nullptr}},
    };
    const int before = vq_costume_count();
    for (const Case &c : cases)
        EXPECT_EQ(vq_costume_add(&c.c), -1) << c.what;
    EXPECT_EQ(vq_costume_count(), before);
    // A costume without a key is logged as a question mark, since there is no name to print.
    EXPECT_NE(log().find("wardrobe: costume ? refused"), std::string::npos);
    EXPECT_NE(log().find("wardrobe: costume t/b refused"), std::string::npos);

    // Static because the accepted costumes stay registered until TearDown, after the test body and
    // its locals are gone. Bank -1 means no bank, and such a costume needs either an apply
    // function or a skin key.
    static const VqCostume ok[] = {
        {"t/bank", "L", nullptr, 0, 12, nullptr, nullptr, nullptr},
        {"t/apply", "L", nullptr, 0, -1, nullptr, apply_nothing, nullptr},
        {"t/skin.v2", "L", nullptr, 0, -1, nullptr, nullptr, "@t/skin"},
    };
    for (const VqCostume &c : ok) {
        const int index = vq_costume_count();
        EXPECT_EQ(vq_costume_add(&c), index) << c.key;
    }
    EXPECT_EQ(vq_costume_count(), before + 3);
    // The same key with another label: the second add is refused, and the label of the first one
    // stays.
    static const VqCostume again = {"t/bank", "Other", nullptr, 0, 10, nullptr, nullptr, nullptr};
    EXPECT_EQ(vq_costume_add(&again), -1);
    EXPECT_STREQ(vq_costume_find("t/bank")->label, "L");
}

// Skin keys name a folder under "vq_skins", or "@" and a pack character's
// key; folder names may hold dots but never start with one.
TEST_F(Wardrobe, SkinKeysFollowTheFolderNameRule)
{
    static const struct {
        const char *what;
        VqCostume c;
        bool accepted;
    } kCases[] = {
        {"a pack folder with a dot",
         {"k/a", "L", nullptr, 0, -1, nullptr, nullptr, "@k/jane.doe"},
         true},
        {"a skins folder with dots",
         {"k/b", "L", nullptr, 0, -1, nullptr, nullptr, "v1.2..x"},
         true},
        {"a bank costume's rooms folder with a dot",
         {"k/c", "L", nullptr, 0, 12, nullptr, nullptr, "rooms.v2"},
         true},
        {"a folder starting with a dot",
         {"k/d", "L", nullptr, 0, -1, nullptr, nullptr, "@k/.hidden"},
         false},
        {"a dot alone", {"k/e", "L", nullptr, 0, -1, nullptr, nullptr, "."}, false},
        {"two dots", {"k/f", "L", nullptr, 0, -1, nullptr, nullptr, "@k/.."}, false},
        {"two dots inside", {"k/g", "L", nullptr, 0, -1, nullptr, nullptr, "a/../b"}, false},
        {"a back slash", {"k/h", "L", nullptr, 0, -1, nullptr, nullptr, "@k\\x"}, false},
        {"a leading slash", {"k/i", "L", nullptr, 0, -1, nullptr, nullptr, "/etc"}, false},
        {"a doubled slash", {"k/j", "L", nullptr, 0, -1, nullptr, nullptr, "@k//x"}, false},
        {"a dollar", {"k/k", "L", nullptr, 0, -1, nullptr, nullptr, "@k/a$b"}, false},
        {"a colon", {"k/l", "L", nullptr, 0, -1, nullptr, nullptr, "c:x"}, false},
    };
    const int before = vq_costume_count();
    int added = 0;
    for (const auto &c : kCases) {
        // Searching from this offset keeps refusals logged by earlier cases out of the check.
        const size_t logged = log().size();
        const int index = vq_costume_add(&c.c);
        const std::string line =
            "vq_wardrobe: wardrobe: costume " + std::string(c.c.key) + " refused\n";
        if (c.accepted) {
            // Accepted costumes get consecutive indexes, so the expected one moves on only after
            // an add that should succeed. Refused ones leave no gap.
            EXPECT_EQ(index, before + added++) << c.what;
            EXPECT_EQ(log().find(line, logged), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(index, -1) << c.what;
            EXPECT_NE(log().find(line, logged), std::string::npos) << c.what << ": " << log();
        }
    }
    EXPECT_EQ(vq_costume_count(), before + added);
}

TEST_F(Wardrobe, The257thCostumeIsRefused)
{
    // Static for the same reason as the costumes above, as the registry still refers to them when
    // the test body returns. The clearing below matters when the test runs more than once in one
    // process.
    static std::vector<std::string> keys;
    static std::vector<VqCostume> fill;
    keys.clear();
    fill.clear();
    const int room = VQ_COSTUME_MAX - vq_costume_count();
    // Runs to room inclusive, to make one costume more than fits. With 40 registered and a maximum
    // of 256, room is 216 and 217 are made.
    for (int i = 0; i <= room; i++)
        keys.push_back("fill/" + std::to_string(i));
    // Starts only when keys is complete. Growing that vector could move its strings and leave the
    // key pointers taken here dangling.
    for (const std::string &k : keys)
        fill.push_back({k.c_str(), "F", nullptr, 0, 10, nullptr, nullptr, nullptr});
    for (int i = 0; i < room; i++)
        EXPECT_GE(vq_costume_add(&fill[size_t(i)]), 0) << i;
    EXPECT_EQ(vq_costume_add(&fill.back()), -1);
    EXPECT_EQ(vq_costume_count(), VQ_COSTUME_MAX);
}

TEST_F(Wardrobe, FortyBuiltInCostumes)
{
    int n = 0, outfits = 0;
    for (int i = 0; i < vq_costume_count(); i++) {
        const VqCostume *c = vq_costume_at(i);
        // Other packs may have registered costumes too, and the count below is for this one.
        if (strncmp(c->key, "vq1/", 4) != 0) continue;
        n++;
        // Adds 1 for a costume with a bank of its own. The others have bank -1 and are worn
        // through a skin.
        outfits += c->bank >= 0;
    }
    EXPECT_EQ(n, 40);
    EXPECT_EQ(outfits, 2);
    // A null group marks an index that has a key but no registered costume. Indexes 1 to 42 less
    // the two of those give the 40 counted above.
    struct Row {
        unsigned i;
        const char *key, *group;
        int price, bank;
        const char *skin;
    } rows[] = {
        {1, "vq1/evening_dress", "Ezu's outfits", 50, 10, "outfit_evening"},
        {2, "vq1/t_shirt", "Ezu's outfits", 50, 13, "outfit_tshirt"},
        {3, "vq1/long_dress", nullptr, 0, 0, nullptr},
        {4, "vq1/transformed", nullptr, 0, 0, nullptr},
        {5, "vq1/mirelle", "Main cast", 400, -1, "mirelle"},
        {9, "vq1/mira", "Main cast", 250, -1, "mira"},
        {10, "vq1/brant", "Supporting cast", 100, -1, "brant"},
        {13, "vq1/date", "Extras", 25, -1, "date"},
        {28, "vq1/vosch", "Main cast", 250, -1, "vosch"},
        {37, "vq1/police_light", "Extras", 25, -1, "police_light"},
        {42, "vq1/charred", "Extras", 25, -1, "charred"},
    };
    // These indexes are also the bit and row numbers of the legacy collection file, as the import
    // test shows for 1, 2 and 5. Moving a key would import the wrong costume for an old player.
    for (const Row &r : rows) {
        ASSERT_STREQ(vq_pack_vq1_costume_key(r.i), r.key) << r.i;
        const VqCostume *c = vq_costume_find(r.key);
        if (r.group == nullptr) {
            EXPECT_EQ(c, nullptr) << r.key; // banks 11 and 14 stay the story's
            continue;
        }
        ASSERT_NE(c, nullptr) << r.key;
        EXPECT_STREQ(c->group, r.group) << r.key;
        EXPECT_EQ(c->price, r.price) << r.key;
        EXPECT_EQ(c->bank, r.bank) << r.key;
        EXPECT_STREQ(c->skin_key, r.skin) << r.key;
    }
    EXPECT_EQ(vq_pack_vq1_costume_key(0), nullptr);
    EXPECT_EQ(vq_pack_vq1_costume_key(43), nullptr);
}

/* ---- wearing ---- */

TEST_F(Wardrobe, ReloadNeed)
{
    static const VqCostume self = {"t/self", "Self",  nullptr,       0,
                                   -1,       nullptr, apply_nothing, nullptr};
    ASSERT_GE(vq_costume_add(&self), 0);
    const VqCostume *evening = builtin("vq1/evening_dress");
    const VqCostume *tshirt = builtin("vq1/t_shirt");
    // A bank costume needs a reload only if its bank is not the loaded one. Own clothes compare
    // the story's bank with the loaded one, 12 with 10 for instance, and reload when no story bank
    // has been seen. The costume with an apply function needs a reload although the banks agree.
    struct Case {
        const char *what;
        const VqCostume *c;
        int story, loaded; /* story -1: no model load seen */
        int need;
    } cases[] = {
        {"bank 10 over bank 10", evening, 12, 10, 0},
        {"bank 13 over bank 10", tshirt, 10, 10, 1},
        {"a costume that changes the look itself", &self, 12, 12, 1},
        {"own clothes, the story's bank in", nullptr, 12, 12, 0},
        {"own clothes over another bank", nullptr, 12, 10, 1},
        {"own clothes before any model load", nullptr, -1, 12, 1},
    };
    for (const Case &c : cases) {
        vq_ward_wear_reset();
        // With nothing worn, the handler run by model_load leaves the story's bank as it is, so
        // the case decides both numbers.
        vq_ward_profile_set_worn("");
        if (c.story >= 0) model_load(c.story, c.loaded);
        // Set again here for the case without a model load, which would otherwise keep the loaded
        // bank of the case before.
        g_GameState.entity_bank_loaded = uint8_t(c.loaded);
        EXPECT_EQ(vq_wardrobe_reload_need(c.c), c.need) << c.what;
    }
}

TEST_F(Wardrobe, PlayerBankHandlerPutsTheWornBankOn)
{
    vq_ward_profile_set_worn("vq1/t_shirt");
    // Owned as well as worn, so the result does not depend on whether the costume rules are on.
    vq_ward_profile_own("vq1/t_shirt");
    g_GameState.flags = 0;
    g_GameState.story_day_flags = 0;
    model_load(12, 12);
    // The story asked for 12 and the worn costume replaces it with 13. Both flag fields were
    // zeroed above, so the bits checked next were set by this load.
    EXPECT_EQ(g_GameState.requested_entity_bank, 13);
    EXPECT_NE(g_GameState.flags & 0x200000u, 0u);
    EXPECT_EQ(g_GameState.story_day_flags & 1, 1);
    EXPECT_EQ(vq_wardrobe_story_bank(), 12);
    // The story's bank 11 stays the game's.
    model_load(11, 11);
    EXPECT_EQ(g_GameState.requested_entity_bank, 11);
    // Still 12: a load the wardrobe leaves to the game does not replace the story bank it
    // remembered.
    EXPECT_EQ(vq_wardrobe_story_bank(), 12);
}

TEST_F(Wardrobe, RulesOnHideAnUnownedWornCostume)
{
    g_vq_costume_rules = 1;
    vq_ward_profile_set_worn("vq1/evening_dress");
    model_load(12, 12);
    // The key stays in the profile and only stops counting as worn. Turning the rules off below
    // brings the costume back without choosing it again.
    EXPECT_EQ(vq_wardrobe_worn(), nullptr);
    g_vq_costume_rules = 0;
    model_load(12, 12);
    EXPECT_EQ(vq_wardrobe_worn(), builtin("vq1/evening_dress"));
    // The rules tick: the first run only records, a change is announced.
    mark_play();
    // Records the rules as off. Without this first run, the switch to on would have nothing to be
    // compared with and would not be announced.
    vq_reload_tick();
    g_vq_costume_rules = 1;
    vq_reload_tick();
    EXPECT_STREQ(vq_ward_last_said(),
                 "Ezu: evening dress isn't unlocked: Ezu changes back at the next room");
    EXPECT_NE(play_since().find("rules=1 worn=vq1/evening_dress eligible=0"), std::string::npos);
}

/* ---- buying ---- */

TEST_F(Wardrobe, DirectPurchaseFailures)
{
    const VqCostume *c = builtin("vq1/evening_dress"); // 50 Junk
    // A fail_step of 0 lets each write succeed. In the last case the price leaves 119950, and the
    // refund ends at the cap of 99999 instead of the 120000 from before, so the message differs
    // from the full refund above it.
    struct Case {
        const char *what;
        uint32_t junk;
        int fail_step;
        int ok;
        const char *reason;
        uint32_t junk_after;
    } cases[] = {
        {"bought", 80, 0, 1, "", 30},
        {"the prepare fails: nothing spent", 80, LUMO_REPLACE_OPEN, 0,
         "Cannot save costume ownership; no Junk spent", 80},
        {"too little Junk: nothing prepared stays", 10, 0, 0, "Need 50 Junk (have 10)", 10},
        {"the commit fails: the Junk comes back", 80, LUMO_REPLACE_RENAME, 0,
         "Cannot save costume; Junk returned", 80},
        {"the commit fails over the wallet's cap: the refund falls short", 120000,
         LUMO_REPLACE_RENAME, 0, "Cannot save costume; wallet refund failed", 99999},
    };
    for (const Case &k : cases) {
        vq_ward_profile_clear();
        // Saves an empty profile, so that the comparison at the end shows a failed purchase left
        // the file exactly as it was.
        ASSERT_EQ(vq_ward_profile_save(), 1);
        const std::string before = slurp(path());
        vq_loot_record()->balance = k.junk;
        // The open is the prepare's first step, the rename the commit.
        lumo_replace_fail_at(k.fail_step);
        // Starts out empty because a successful purchase is expected to leave no message.
        char reason[96] = "";
        const int ok = vq_ward_buy_direct(c, reason, sizeof reason);
        lumo_replace_fail_at(0);
        EXPECT_EQ(ok, k.ok) << k.what;
        EXPECT_STREQ(reason, k.reason) << k.what;
        EXPECT_EQ(vq_loot_record()->balance, k.junk_after) << k.what;
        // Owned exactly when the purchase succeeded: after a failed commit the costume must not
        // stay unlocked in memory either.
        EXPECT_EQ(vq_ward_profile_owned(c->key), k.ok) << k.what;
        EXPECT_FALSE(temp_left()) << k.what;
        if (!k.ok) {
            EXPECT_EQ(slurp(path()), before) << k.what;
        }
    }
}

TEST_F(Wardrobe, PurchaseRefusalsSpendNothing)
{
    // With the rules off, vq_buy reports success without a purchase, and none of the refusals
    // below would be reached.
    g_vq_costume_rules = 1;
    const VqCostume *c = builtin("vq1/t_shirt");
    vq_loot_record()->balance = 1000;
    struct Case {
        const char *what;
        int economy, game;
        const char *reason;
    } cases[] = {
        {"no game", 1, 0, "Load a game first (Junk comes from it)"},
        {"the Junk economy off", 0, 1, "Turn on Junk economy to buy"},
        // This process runs the host without the program's native binding:
        // the profile purchases refuse, as they do in a battle.
        {"the profile purchases refuse", 1, 1, "Cannot buy costume now; no Junk spent"},
    };
    for (const Case &k : cases) {
        g_vq_loot_enabled = k.economy;
        // Zero in this byte is how the case says that no game is loaded. Both settings are put
        // back at the end of each round, so the next case differs only in its own.
        if (!k.game) g_SaveRuntimeState[38] = 0;
        char reason[96] = "";
        EXPECT_EQ(vq_buy(c, reason, sizeof reason), 0) << k.what;
        EXPECT_STREQ(reason, k.reason) << k.what;
        EXPECT_EQ(vq_loot_record()->balance, 1000u) << k.what;
        EXPECT_EQ(vq_ward_profile_owned(c->key), 0) << k.what;
        g_vq_loot_enabled = 1;
        g_SaveRuntimeState[38] = 150;
    }
    // Free, owned or with the rules off a costume needs no purchase.
    char reason[96] = "";
    // A result of 1 here means that the costume may be worn, not that it was paid for. The balance
    // checked at the end is still the full 1000.
    g_vq_costume_rules = 0;
    EXPECT_EQ(vq_buy(c, reason, sizeof reason), 1);
    g_vq_costume_rules = 1;
    vq_ward_profile_own(c->key);
    EXPECT_EQ(vq_buy(c, reason, sizeof reason), 1);
    EXPECT_EQ(vq_loot_record()->balance, 1000u);
}

TEST_F(Wardrobe, TheItemMenuEntryShowsOnceSomethingMayBeWorn)
{
    // Asks the menu afresh on each call, since which entries are visible changes with the profile
    // and the rules.
    auto shown = [] {
        for (int i = 0; i < vq_main_menu_visible_count(); i++)
            if (strcmp(vq_main_menu_visible(i)->label, "Wardrobe") == 0) return true;
        return false;
    };
    g_vq_costume_rules = 1;
    vq_ward_profile_clear();
    EXPECT_FALSE(shown()); // the own clothes alone give no list
    vq_ward_profile_own("vq1/t_shirt");
    EXPECT_TRUE(shown());
    // Takes the unlock away again, so that the rules being off is the one thing left that can show
    // the entry.
    vq_ward_profile_clear();
    g_vq_costume_rules = 0;
    EXPECT_TRUE(shown());
}

/* ---- the panel ---- */

TEST_F(Wardrobe, PanelBuyWearAndTestingRows)
{
    g_vq_costume_rules = 1;
    ASSERT_NE(row((std::string(kPage) + "Group").c_str()), nullptr);
    EXPECT_EQ(row_text((std::string(kPage) + "Group").c_str()), "Ezu's outfits");
    // The numbers in brackets are the place in the chosen group and the size of that group, here
    // the first of the two outfits.
    EXPECT_EQ(row_text((std::string(kPage) + "Costume").c_str()),
              "Ezu: evening dress  50 Junk  (1/2)");
    vq_loot_record()->balance = 1000;
    // Unlocked beforehand, so the button goes straight to wearing. A real purchase would be
    // refused in this process, as the test of the refusals shows.
    vq_ward_profile_own("vq1/evening_dress");
    vq_menu_row_accept(row((std::string(kPage) + "Buy / wear").c_str()));
    EXPECT_EQ(vq_wardrobe_worn(), builtin("vq1/evening_dress"));
    EXPECT_EQ(row_text((std::string(kPage) + "Costume").c_str()),
              "Ezu: evening dress  [worn]  (1/2)");
    vq_menu_row_accept(row((std::string(kPage) + "Buy / wear").c_str()));
    EXPECT_STREQ(vq_ward_last_said(), "Already wearing it");
    vq_menu_row_accept(row((std::string(kPage) + "Wear Ezu's own").c_str()));
    EXPECT_EQ(vq_wardrobe_worn(), nullptr);
    vq_menu_row_accept(row((std::string(kPage) + "Wear Ezu's own").c_str()));
    EXPECT_STREQ(vq_ward_last_said(), "Already wearing Ezu's own clothes");

    vq_ward_profile_clear();
    vq_ward_profile_own("gone/pack"); // a pack not installed now keeps its unlock
    vq_menu_row_accept(row((std::string(kDebug) + "Unlock all costumes").c_str()));
    EXPECT_EQ(vq_ward_profile_owned("vq1/mirelle"), 1);
    // Locking goes through the registered costumes, so a key whose pack is not installed stays
    // owned both in memory and in the file.
    vq_menu_row_accept(row((std::string(kDebug) + "Lock all costumes").c_str()));
    EXPECT_EQ(vq_ward_profile_owned("vq1/mirelle"), 0);
    EXPECT_EQ(owned(), std::vector<std::string>{"gone/pack"});
    EXPECT_NE(slurp(path()).find("costume gone/pack\n"), std::string::npos);
    // Reset, unlike Lock all, empties the whole profile, including the key of the pack that is not
    // installed.
    vq_menu_row_accept(row((std::string(kDebug) + "Reset wardrobe").c_str()));
    EXPECT_TRUE(owned().empty());
    EXPECT_STREQ(vq_ward_last_said(), "Wardrobe reset");
}

} // namespace
