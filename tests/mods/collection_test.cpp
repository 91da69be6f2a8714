// The bestiary on the real host: the profile file's reader and writer (round
// trip, read-only format, tiers and looked-at bits, the wardrobe's import,
// a folder in the way, failures at each step of the replace road, the legacy
// file), the registry's refusals, unlocks with their toasts and events, kill
// counting through the battle hooks, bosses, Scan, purchases and the
// built-in pack's keys.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <vq/bytes_le.h>
#include <vq/mod_save_format.h>

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/runtime/scene_token.h"
#include "mods/builtin/collection/collection.h"
#include "mods/builtin/vq_profile_file.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/services/vq_service.h"
#include "support/field_game.h"
#include "support/wallet_reset.h"

namespace
{

namespace ms = vq::modsave;

const VqBestiaryApi *Api()
{
    return static_cast<const VqBestiaryApi *>(vq_service_get("bestiary", 1));
}

// Test creatures, registered once for the process (the registry only grows).
VqCreature s_blob = {"test/blob", "Blob", "Test", 0, 0, 10, 1, 1, 2, nullptr, nullptr, 8, 20};
// The fourth field 1 makes this a boss, which is credited after the battle instead of by the kill
// count. Its tiers cost 30 and 40 Junk, the blob's 8 and 20.
VqCreature s_boss = {"test/boss", "Big Boss", "Test", 1, 0, 60000, 9, 4, 0, "Gem", nullptr, 30, 40};

// Safe to call from each SetUp(): the first call adds the creature, later ones find it, and a
// second add of the same key would give -1.
int Index(VqCreature *c)
{
    const int i = Api()->find(c->key);
    return i >= 0 ? i : Api()->add(c);
}

// Filled by OnUnlock(), a plain function that cannot reach the fixture, and emptied by SetUp().
// Entry i here belongs to entry i of s_reasons.
std::vector<VqUnlockEvent> s_events;
std::vector<std::string> s_reasons;

int OnUnlock(void *payload, void *)
{
    const VqUnlockEvent *e = static_cast<const VqUnlockEvent *>(payload);
    s_events.push_back(*e);
    // Takes a copy of the text, so tests can read the reason after the dispatch is over.
    s_reasons.emplace_back(e->reason);
    return 0;
}

// Gives each test an empty profile, wallet and set of files, and offers enemies whose hit points
// tests change between battle frames. TearDown() has to undo every global touched here, since the
// battle slots, the actor list and the scene token are shared with other tests.
class Bestiary : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        // The listener is added once and stays for the process. Adding it in each SetUp() would
        // record an event several times, and the tests that count events would fail.
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            vq_hook_add(vq_event_id("bestiary.unlock"), OnUnlock, nullptr, 0, "vq_collection");
        }
        saved_ = new VqProfile(g_vq_profile);
        g_vq_profile.count = 0;
        // A costume left as worn would add a "worn" line to the files compared below.
        g_vq_profile.worn[0] = '\0';
        g_vq_profile.read_only = g_vq_profile.dirty = g_vq_profile.retry = 0;
        saved_token_ = g_SceneDispatchToken;
        blob_ = Index(&s_blob);
        boss_ = Index(&s_boss);
        ASSERT_GE(blob_, 0);
        ASSERT_GE(boss_, 0);
        s_events.clear();
        s_reasons.clear();
        ResetWallet();
        // A test that stopped early may have left files behind, and vq_profile_load() would read
        // them.
        remove_files();
    }
    void TearDown() override
    {
        remove_files();
        // unlink() does not remove a folder, and one test puts a folder at this path. With nothing
        // there the call just fails.
        rmdir(dir_path("vq_collection.ini").c_str());
        g_vq_profile = *saved_;
        delete saved_;
        g_SceneDispatchToken = saved_token_;
        g_vq_col_direct_buy = 0;
        memset(g_BattleEnemySlots, 0, sizeof g_BattleEnemySlots);
        memset(g_vq_kill_track, 0, sizeof g_vq_kill_track);
        // The list may still point into actors_, which goes away with the fixture.
        g_FieldActorListHead = saved_actors_;
        in_battle(false);
        ResetWallet();
        FieldGame::TearDown();
    }
    static void remove_files()
    {
        for (const char *f : {"vq_collection.ini", "vq_collection.dat", "vq_wardrobe.ini"})
            unlink(dir_path(f).c_str());
    }
    static std::string read(const char *name)
    {
        // A file that does not exist gives an empty string, so a test comparing contents also
        // notices a missing file. Binary mode keeps the bytes as they are.
        std::ifstream in(dir_path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write(const char *name, const std::string &text)
    {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the caller loads it.
        std::ofstream(dir_path(name), std::ios::binary) << text;
    }
    static bool temp_left()
    {
        // Built like the temporary name of the writer, the path followed by ".tmp." and the
        // process id, to see whether a finished or failed save left it behind.
        const std::string temp =
            dir_path("vq_collection.ini") + ".tmp." + std::to_string((unsigned long)getpid());
        return access(temp.c_str(), F_OK) == 0;
    }
    static void room(int r)
    {
        // Packs the three decimal digits of the room separately, at bits 17, 12 and 7. Room 431
        // becomes 4 << 17 | 3 << 12 | 1 << 7, which is 0x83080.
        g_SceneDispatchToken =
            uint32_t(r / 100) << 17 | uint32_t(r / 10 % 10) << 12 | uint32_t(r % 10) << 7;
    }
    // An enemy actor of type `type` in combat slot `slot`.
    void enemy(int slot, uint8_t type, uint8_t sub, int32_t hp, int32_t max_hp, uint8_t serial)
    {
        // The slot must be below 7, the size of actors_. A second call for the same slot replaces
        // its enemy.
        EnemyCombatSlot &s = g_BattleEnemySlots[slot];
        s.in_use = 1;
        s.record.hp = hp;
        s.record.max_hp = max_hp;
        // The serial tells enemies apart that use the same slot one after the other; the kill
        // tracking starts over when it changes.
        s.record.instance = serial;
        actors_[slot] = FieldActor{};
        actors_[slot].combat_record = &s.record;
        actors_[slot].type = type;
        actors_[slot].sub = sub;
        link_actors();
    }
    void link_actors()
    {
        // Saves the game's list at the first call only. At a later one the head already points
        // into actors_, and saving that would lose the real list.
        if (!saved_linked_) {
            saved_actors_ = g_FieldActorListHead;
            saved_linked_ = true;
        }
        // Builds the list anew from the actors that have a record. Each is put in front, so slots
        // 0 and 1 give the order 1, 0, and calling it again cannot link an actor twice.
        FieldActor *head = nullptr;
        for (FieldActor &a : actors_)
            if (a.combat_record) {
                a.next = head;
                head = &a;
            }
        g_FieldActorListHead = head;
    }
    // A kill shows as a change between two updates, so tests call this once with the enemy alive
    // and once after its hit points are gone.
    static void battle_frame() { vq_hook_dispatch(VQ_HOOK_BATTLE_UPDATE, nullptr); }
    static unsigned kills(int i)
    {
        // Stays 0 for a creature without an entry, so "no entry" and "no kills" read alike.
        unsigned k = 0;
        vq_profile_creature(vq_creature(i)->key, &k);
        return k;
    }
    static unsigned tiers(int i) { return vq_profile_creature(vq_creature(i)->key, nullptr); }

    int blob_ = -1, boss_ = -1;
    FieldActor actors_[7] = {};

  private:
    VqProfile *saved_ = nullptr;
    uint32_t saved_token_ = 0;
    FieldActor *saved_actors_ = nullptr;
    bool saved_linked_ = false;
};

/* ---- the profile file ---- */

TEST_F(Bestiary, ProfileRoundTripKeepsEveryEntry)
{
    vq_profile_set_creature("vq1/rat", 7, 20);
    vq_profile_set_creature_seen("vq1/rat", 3);
    vq_profile_set_creature("vq1/qel", 1, 0);
    snprintf(g_vq_profile.worn, sizeof g_vq_profile.worn, "vq1/suit");
    // Kind 1 is a costume. It is appended by hand to check that the bestiary's writer carries such
    // entries along.
    g_vq_profile.entries[g_vq_profile.count++] = {1, "vq1/suit", 0, 0, 0};
    ASSERT_TRUE(vq_profile_save_checked());
    const std::string text = read("vq_collection.ini");
    // The whole text is compared, header included: the worn costume comes first, then the
    // creatures and the costume in the order of their entries.
    EXPECT_EQ(text, "format 1\n"
                    "# Vantor Qel Collection: Bestiary unlocks kept across every game.\n"
                    "# creature <key> <bits: 1 met, 2 weaknesses, 4 loot> <kills> <bits looked "
                    "at>\n"
                    "worn vq1/suit\n"
                    "creature vq1/rat 7 20 3\n"
                    "creature vq1/qel 1 0 0\n"
                    "costume vq1/suit\n");
    // Loading must replace the entries in memory. If it added to them, the second save would write
    // them twice and differ from the first.
    vq_profile_load();
    ASSERT_TRUE(vq_profile_save_checked());
    EXPECT_EQ(read("vq_collection.ini"), text);
    EXPECT_FALSE(temp_left());
}

TEST_F(Bestiary, ProfileLinesLoadAsWritten)
{
    // Longer than the 63 characters an entry keeps, to show that the key is cut and not refused.
    const std::string long_key(70, 'k');
    // The first row, 9 300, keeps 9 & 7 = 1 as tiers and stops the kills at 255; without a fourth
    // number its tiers count as looked at. In "3 3 4" the looked-at bit lies outside the tiers, 4
    // & 3 = 0. The last row's comment fills exactly 255 characters, so a reader working in pieces
    // would meet "creature g" at the start of the next piece.
    struct Case {
        const char *name;
        std::string line;
        const char *key;
        int tiers, kills, seen; // -1: no entry
    } cases[] = {
        {"tiers masked, kills saturated, seen = tiers", "creature a 9 300", "a", 1, 255, 1},
        {"looked-at kept", "creature b 7 3 5", "b", 7, 3, 5},
        {"looked-at outside tiers", "creature c 3 3 4", "c", 3, 3, 0},
        {"no kills: skipped", "creature d 3", "d", -1, 0, 0},
        {"comment", "# creature e 1 1 1", "e", -1, 0, 0},
        {"line over 255 characters keeps its start", "creature f 2 4 0 " + std::string(300, 'x'),
         "f", 2, 4, 0},
        {"the rest of a long line is no line of its own",
         "#" + std::string(254, 'x') + "creature g 7 1 7", "g", -1, 0, 0},
    };
    // All lines go into one file, so a long line that upset the reader would also spoil the lines
    // after it.
    std::string file = "format 1\n";
    for (const Case &c : cases)
        file += c.line + "\n";
    file += "costume " + long_key + "\n";
    write("vq_collection.ini", file);
    vq_profile_load();
    for (const Case &c : cases) {
        unsigned k = 0;
        const unsigned t = vq_profile_creature(c.key, &k);
        // A missing entry reports no tiers, which is all there is to check for a skipped line.
        if (c.tiers < 0) {
            EXPECT_EQ(t, 0u) << c.name;
            continue;
        }
        EXPECT_EQ(int(t), c.tiers) << c.name;
        EXPECT_EQ(int(k), c.kills) << c.name;
        EXPECT_EQ(int(vq_profile_creature_seen(c.key)), c.seen) << c.name;
    }
    const VqProfileEntry &last = g_vq_profile.entries[g_vq_profile.count - 1];
    EXPECT_EQ(last.kind, 1);
    // 63 characters and the terminator fill the key's 64 bytes.
    EXPECT_EQ(std::string(last.key), long_key.substr(0, 63));
    // Masking and cutting while loading does not count as a change to be written back.
    EXPECT_EQ(g_vq_profile.dirty, 0);
}

TEST_F(Bestiary, FormatTwoIsReadOnly)
{
    const std::string file = "format 2\ncreature vq1/rat 3 5 3\n";
    write("vq_collection.ini", file);
    vq_profile_load();
    EXPECT_EQ(vq_profile_creature("vq1/rat", nullptr), 3u);
    // The setter still changes the profile in memory; saving is what the unknown format blocks, so
    // the file keeps its exact bytes.
    vq_profile_set_creature("vq1/rat", 7, 6);
    EXPECT_FALSE(vq_profile_save());
    EXPECT_EQ(read("vq_collection.ini"), file);
    // Refused here although key and tier are valid, since a read-only profile could not keep the
    // result.
    EXPECT_EQ(vq_transaction_admit("vq1/rat", 4), 0);
    EXPECT_EQ(vq_transaction_promote("vq1/rat", 4), 0);
}

TEST_F(Bestiary, WardrobeImportLeavesCostumesOut)
{
    // The wardrobe's file says it has taken over the entries of vq_collection.ini. From then on
    // the costume and the worn line are left out when saving, while creatures are written as
    // before.
    write("vq_wardrobe.ini", "format 1\nimported vq_collection.ini\n");
    snprintf(g_vq_profile.worn, sizeof g_vq_profile.worn, "vq1/suit");
    g_vq_profile.entries[g_vq_profile.count++] = {1, "vq1/suit", 0, 0, 0};
    vq_profile_set_creature("vq1/rat", 1, 1);
    ASSERT_TRUE(vq_profile_save_checked());
    const std::string text = read("vq_collection.ini");
    EXPECT_EQ(text.find("worn"), std::string::npos) << text;
    EXPECT_EQ(text.find("costume"), std::string::npos) << text;
    EXPECT_NE(text.find("creature vq1/rat 1 1 0\n"), std::string::npos) << text;
}

TEST_F(Bestiary, FolderAtThePathFailsAndIsRetriedAfter60Frames)
{
    ASSERT_EQ(mkdir(dir_path("vq_collection.ini").c_str(), 0755), 0);
    vq_profile_set_creature("vq1/rat", 1, 1);
    // The profile is dirty, so this tick tries to write, fails on the folder, keeps the profile
    // dirty and sets the wait.
    vq_profile_tick();
    EXPECT_EQ(g_vq_profile.retry, 60);
    EXPECT_EQ(g_vq_profile.dirty, 1);
    struct stat st;
    // The folder must still be there: a failed save may neither remove nor replace it.
    ASSERT_EQ(stat(dir_path("vq_collection.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(rmdir(dir_path("vq_collection.ini").c_str()), 0);
    // The path is free again, so nothing but the wait holds the write back. These 60 ticks count
    // it down, and the one after them writes.
    for (int i = 0; i < 60; i++)
        vq_profile_tick();
    EXPECT_FALSE(vq_profile_is_file(dir_path("vq_collection.ini").c_str()));
    vq_profile_tick();
    EXPECT_TRUE(vq_profile_is_file(dir_path("vq_collection.ini").c_str()));
    EXPECT_EQ(g_vq_profile.dirty, 0);
}

TEST_F(Bestiary, FailureAtEachWriteStepKeepsTheOldFile)
{
    const std::string old = "format 1\ncreature vq1/rat 1 1 1\n";
    // The steps follow the order of a replacement: open the temporary file, write, sync, close,
    // rename. Up to the rename the old file is untouched, so a failure at any of them has to leave
    // it whole.
    for (int step : {LUMO_REPLACE_OPEN, LUMO_REPLACE_WRITE, LUMO_REPLACE_SYNC, LUMO_REPLACE_CLOSE,
                     LUMO_REPLACE_RENAME}) {
        write("vq_collection.ini", old);
        vq_profile_set_creature("vq1/rat", 7, 9);
        lumo_replace_fail_at(step);
        EXPECT_FALSE(vq_profile_save_checked()) << "step " << step;
        // Switches the failure off again before the checks, so it cannot reach a later save.
        lumo_replace_fail_at(0);
        EXPECT_EQ(read("vq_collection.ini"), old) << "step " << step;
        EXPECT_FALSE(temp_left()) << "step " << step;
        // Staying dirty is what makes a later tick try again.
        EXPECT_EQ(g_vq_profile.dirty, 1);
    }
}

// Builds a whole legacy file in memory with the given bytes for two creatures. A byte holds the
// tiers in its low three bits and the kills above them.
std::string LegacyFile(uint8_t rat, uint8_t qel)
{
    // Starts from zeros, so the creatures not named below read as not met.
    std::string b(ms::kCollectionFileSize, '\0');
    uint8_t *p = reinterpret_cast<uint8_t *>(b.data());
    memcpy(p, "VQCL", 4);
    vq::WriteU32(p + 4, 1);
    // The offsets 1 and 3 are the registry indexes of the rat and of qel in the built-in pack.
    p[ms::kCollectionFileCreaturesAt + 1] = rat;
    p[ms::kCollectionFileCreaturesAt + 3] = qel;
    // h = h * 33 + byte from the seed, written out again here.
    uint32_t h = 0x5643514Eu;
    for (size_t i = 0; i < ms::kCollectionFileCheckAt; i++)
        h = h * 33u + p[i];
    vq::WriteU32(p + ms::kCollectionFileCheckAt, h);
    return b;
}

TEST_F(Bestiary, LegacyFileImportsOnceIntoTheIni)
{
    // 3 | 6 << 3 is 3 + 48 = 51: met and weaknesses, with six kills.
    write("vq_collection.dat", LegacyFile(3 | 6 << 3, 1));
    vq_profile_load();
    unsigned k = 0;
    EXPECT_EQ(vq_profile_creature("vq1/rat", &k), 3u);
    EXPECT_EQ(k, 6u);
    EXPECT_EQ(vq_profile_creature("vq1/qel", nullptr), 1u);
    EXPECT_NE(log().find("imported the recomp's vq_collection.dat"), std::string::npos);
    // The import writes the ini at once. Its last number is 0, so imported tiers show as new.
    EXPECT_NE(read("vq_collection.ini").find("creature vq1/rat 3 6 0\n"), std::string::npos);
    // The second start reads the ini, not the legacy file.
    write("vq_collection.ini", "format 1\ncreature vq1/rat 1 1 1\n");
    vq_profile_load();
    // Had the legacy file been imported again, the rat would have 3 here and qel 1.
    EXPECT_EQ(vq_profile_creature("vq1/rat", nullptr), 1u);
    EXPECT_EQ(vq_profile_creature("vq1/qel", nullptr), 0u);
}

TEST_F(Bestiary, DamagedLegacyFilesImportNothing)
{
    const std::string good = LegacyFile(3, 1);
    std::string foreign = good, v2 = good, changed = good;
    // Starting from a good file, one copy gets another first letter, one another version and one a
    // single flipped bit; the loop adds a file cut short. None of them may add an entry or create
    // the ini.
    foreign[0] = 'X';
    v2[4] = 2;
    changed[100] ^= 1;
    for (const std::string &f : {good.substr(0, 159), foreign, v2, changed}) {
        write("vq_collection.dat", f);
        vq_profile_load();
        EXPECT_EQ(g_vq_profile.count, 0);
        EXPECT_FALSE(vq_profile_is_file(dir_path("vq_collection.ini").c_str()));
    }
}

TEST_F(Bestiary, PromoteAddsTiersKeepsLookedAtAndWrites)
{
    vq_profile_set_creature("vq1/rat", 3, 4);
    vq_profile_set_creature_seen("vq1/rat", 3);
    // Promoting combines bits, 3 | 4 = 7. The new tier is not looked at, and the kills stay at 4.
    EXPECT_EQ(vq_transaction_promote("vq1/rat", 4), 1);
    EXPECT_EQ(vq_profile_creature("vq1/rat", nullptr), 7u);
    EXPECT_EQ(vq_profile_creature_seen("vq1/rat"), 3u);
    // No save is called here; the promotion itself has written the file.
    EXPECT_NE(read("vq_collection.ini").find("creature vq1/rat 7 4 3\n"), std::string::npos);
    // A key is one word of a text line. A space would shift the numbers after it, and a line break
    // could start a line of its own such as "format 2".
    for (const char *bad : {"", "a b", "a\nformat 2", "a$b"})
        EXPECT_EQ(vq_transaction_admit(bad, 2), 0) << bad;
    // One character more than an entry can hold, which would be cut to a different key.
    EXPECT_EQ(vq_transaction_admit(std::string(64, 'a').c_str(), 2), 0);
    // 8 lies outside the three tier bits.
    EXPECT_EQ(vq_transaction_admit("vq1/rat", 8), 0);
}

/* ---- the registry ---- */

TEST_F(Bestiary, AddMapAndModelRefusals)
{
    const std::string long_key(64, 'a');
    VqCreature bad[] = {
        {nullptr, "x", nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0},
        {"", "x", nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0},
        {"test/blob", "Other blob", nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0},
        {"test/no_name", nullptr, nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0},
        {"test/a b", "x", nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0},
        {"test/a\nformat 2", "x", nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0},
        {long_key.c_str(), "x", nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0},
    };
    const int before = vq_creature_count();
    EXPECT_EQ(Api()->add(nullptr), -1);
    for (const VqCreature &c : bad)
        EXPECT_EQ(Api()->add(&c), -1) << (c.key ? c.key : "NULL");
    // Refused creatures leave no gap: the count, and with it the next index, is unchanged.
    EXPECT_EQ(vq_creature_count(), before);
    // The refused entry with the same key must not have renamed the first one.
    EXPECT_STREQ(Api()->info(blob_)->name, "Blob");
    // A creature without a key is logged as "?".
    EXPECT_NE(log().find("vq_collection: bestiary: creature ? refused"), std::string::npos);
    EXPECT_NE(log().find("vq_collection: bestiary: creature test/blob refused"), std::string::npos);

    EXPECT_EQ(Api()->map(uint32_t(-1), 1, blob_), 0);
    EXPECT_EQ(Api()->map(9, 1, -1), 0);
    // The count itself is one past the last valid index.
    EXPECT_EQ(Api()->map(9, 1, vq_creature_count()), 0);
    // The same room and type is mapped twice, and the later creature replaces the earlier.
    EXPECT_EQ(Api()->map(9, 77, boss_), 1);
    EXPECT_EQ(Api()->map(9, 77, blob_), 1);
    EXPECT_EQ(vq_lookup_creature(9, 77, nullptr), blob_);

    // The nines show whether a failing model() call writes to its result.
    VqModelRequest out = {9, 9, 9, nullptr, nullptr, nullptr};
    const VqModelRequest room = {VQ_MODEL_ROOM, 1, 431, nullptr, nullptr, nullptr};
    // Three requests with one thing wrong: an unknown source, a custom model without a loader and
    // a player model with an empty name.
    const VqModelRequest kind4 = {4, 1, 431, nullptr, nullptr, nullptr};
    const VqModelRequest no_loader = {VQ_MODEL_CUSTOM, 0, 0, nullptr, nullptr, nullptr};
    const VqModelRequest no_name = {VQ_MODEL_PLAYER, 0, 10, "", nullptr, nullptr};
    EXPECT_EQ(Api()->set_model(blob_, 8, &room), 0);
    EXPECT_EQ(Api()->set_model(blob_, 0, nullptr), 0);
    EXPECT_EQ(Api()->set_model(-1, 0, &room), 0);
    for (const VqModelRequest *r : {&kind4, &no_loader, &no_name})
        EXPECT_EQ(Api()->set_model(blob_, 1, r), 0);
    // No model was stored at 7, so the call fails and leaves the nines in place.
    EXPECT_EQ(Api()->model(blob_, 7, &out), 0);
    EXPECT_EQ(out.source, 9);
    EXPECT_EQ(Api()->set_model(blob_, 0, &room), 1);
    EXPECT_EQ(Api()->model(blob_, 0, &out), 1);
    EXPECT_EQ(out.room, 431);
}

TEST_F(Bestiary, UnlockStoresMetToastsAndEmits)
{
    Api()->unlock(boss_, 4);
    // Loot was asked for, but an unlocked creature also counts as met: 4 | 1 = 5. The event
    // carries both new bits, while the toast names the loot.
    EXPECT_EQ(tiers(boss_), 5u);
    EXPECT_NE(log().find("toast: Bestiary: Big Boss - loot\n"), std::string::npos);
    ASSERT_EQ(s_events.size(), 1u);
    EXPECT_EQ(s_events[0].creature, boss_);
    EXPECT_EQ(s_events[0].bits, 5);
    EXPECT_EQ(s_reasons[0], "mod");
    EXPECT_NE(play_since().find("bestiary creature=test/boss bits=0x05 why=mod"),
              std::string::npos);
    // Nothing new: no toast, no event.
    Api()->unlock(boss_, 4);
    EXPECT_EQ(s_events.size(), 1u);

    // With no bits asked for, the meeting alone is stored.
    Api()->unlock(blob_, 0);
    EXPECT_EQ(tiers(blob_), 1u);
    EXPECT_NE(log().find("toast: Bestiary: Blob - new entry\n"), std::string::npos);
}

/* ---- kills, bosses and Scan ---- */

TEST_F(Bestiary, KillsCountAndUnlockByCount)
{
    room(431);
    Api()->map(431, 1, blob_);
    in_battle(true);
    // The kills cross each threshold by one: the first meets the creature, the 5th teaches its
    // weaknesses and the 15th its loot. From 14 with only the meeting known, both missing tiers
    // come at once. At 255 the count stops.
    struct Case {
        unsigned before;
        unsigned tiers_after, kills_after;
    } cases[] = {{0, 1, 1}, {4, 3, 5}, {14, 7, 15}, {255, 7, 255}};
    uint8_t serial = 1;
    for (const Case &c : cases) {
        vq_profile_set_creature("test/blob", c.before ? 1 : 0, c.before);
        // The rounds share slot 0, so what was tracked in the last one is cleared.
        memset(g_vq_kill_track, 0, sizeof g_vq_kill_track);
        enemy(0, 1, 0, 12, 30, serial++);
        battle_frame();
        // The enemy was seen with 12 hit points in the update before; falling to 0 from there is
        // what counts as a kill.
        g_BattleEnemySlots[0].record.hp = 0;
        battle_frame();
        EXPECT_EQ(tiers(blob_), c.tiers_after) << c.before;
        EXPECT_EQ(kills(blob_), c.kills_after) << c.before;
    }
    // Room 0 counts nothing; a reused slot (new serial) restarts tracking.
    vq_profile_set_creature("test/blob", 1, 1);
    room(0);
    enemy(0, 1, 0, 12, 30, serial++);
    battle_frame();
    g_BattleEnemySlots[0].record.hp = 0;
    battle_frame();
    room(431);
    enemy(0, 1, 0, 12, 30, serial++);
    battle_frame();
    // This serial has not been seen alive, so its 0 hit points are no fall and no kill.
    g_BattleEnemySlots[0].record.instance = serial++;
    g_BattleEnemySlots[0].record.hp = 0;
    battle_frame();
    EXPECT_EQ(kills(blob_), 1u);
}

TEST_F(Bestiary, BossIsCreditedOnceAfterAWonBattle)
{
    room(432);
    Api()->map(432, 2, boss_);
    // The same battle is played twice, with the player at 50 hit points for a win and at 0 for a
    // loss.
    for (int player_hp : {50, 0}) {
        vq_profile_set_creature("test/boss", 1, 20);
        CombatRecord core{};
        core.hp = int16_t(player_hp);
        g_PlayerEntity->combat_record = &core;
        in_battle(true);
        // Two actors map to the same boss, yet the win below adds one kill, not two.
        enemy(0, 2, 0, 1200000, 1200000, 7);
        enemy(1, 2, 0, 1200000, 1200000, 8);
        battle_frame();
        // The boss loses hit points but does not reach 0. Its actors simply leave their slots
        // afterwards, so the fall to 0 that counts for other enemies is missing here.
        g_BattleEnemySlots[0].record.hp = 900000;
        g_BattleEnemySlots[1].record.hp = 900000;
        battle_frame();
        EXPECT_EQ(kills(boss_), 20u);
        g_BattleEnemySlots[0].in_use = g_BattleEnemySlots[1].in_use = 0;
        battle_frame();
        in_battle(false);
        // The credit comes with the first field tick after the battle, once it is known whether
        // the player is still standing.
        vq_field_tick();
        EXPECT_EQ(kills(boss_), player_hp > 0 ? 21u : 20u) << player_hp;
        // One defeat teaches a boss's weaknesses, 1 | 2 = 3. Its loot stays unknown, although 21
        // kills would be enough for an ordinary creature.
        EXPECT_EQ(tiers(boss_), player_hp > 0 ? 3u : 1u) << player_hp;
        // core ends with this round, so the player must not keep pointing at it.
        g_PlayerEntity->combat_record = nullptr;
    }
}

TEST_F(Bestiary, ScanTeachesWeaknesses)
{
    room(433);
    Api()->map(433, 3, blob_);
    enemy(0, 3, 0, 10, 10, 1);
    // Laid out as the hook's listener reads it: the spell's type, a zero word, then the target.
    // Type 7 is Scan.
    struct Spell {
        uint32_t type, zero;
        FieldActor *target;
    } scan = {7, 0, &actors_[0]}, other = {6, 0, &actors_[0]}, on_player = {7, 0, g_PlayerEntity};
    // Another spell on the enemy and Scan on the player: each has one condition right, and neither
    // teaches anything.
    vq_hook_dispatch(VQ_HOOK_SPELL_EFFECT, &other);
    vq_hook_dispatch(VQ_HOOK_SPELL_EFFECT, &on_player);
    EXPECT_EQ(tiers(blob_), 0u);
    vq_hook_dispatch(VQ_HOOK_SPELL_EFFECT, &scan);
    // Scan adds the meeting along with the weaknesses, 1 | 2 = 3, without counting a kill.
    EXPECT_EQ(tiers(blob_), 3u);
    EXPECT_EQ(kills(blob_), 0u);
    ASSERT_FALSE(s_reasons.empty());
    EXPECT_EQ(s_reasons.back(), "scan");
}

/* ---- purchases ---- */

TEST_F(Bestiary, DirectPurchasesChargeEachTier)
{
    g_vq_col_direct_buy = 1;
    const VqJunkApi *j = static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(vq_bestiary_buy(blob_), 0);
    EXPECT_STREQ(vq_col_last_said(), "Meet it first");
    vq_profile_set_creature("test/blob", 1, 0);
    // Five is below the blob's first price of 8. With 30 more there are 35: the weaknesses leave
    // 27, and the loot for 20 leaves 7.
    j->give_junk(5);
    EXPECT_EQ(vq_bestiary_buy(blob_), 0);
    EXPECT_STREQ(vq_col_last_said(), "Need 8 Junk (have 5)");
    EXPECT_EQ(tiers(blob_), 1u);
    j->give_junk(30);
    EXPECT_EQ(vq_bestiary_buy(blob_), 1);
    EXPECT_EQ(j->junk(), 27u);
    EXPECT_EQ(tiers(blob_), 3u);
    // What was paid for is stored as already looked at, hence the last 7 in the file line below.
    EXPECT_EQ(vq_bestiary_new(blob_), 0);
    EXPECT_EQ(s_reasons.back(), "junk");
    EXPECT_EQ(vq_bestiary_buy(blob_), 1);
    EXPECT_EQ(j->junk(), 7u);
    EXPECT_EQ(tiers(blob_), 7u);
    EXPECT_NE(read("vq_collection.ini").find("creature test/blob 7 0 7\n"), std::string::npos);
    EXPECT_EQ(vq_bestiary_buy(blob_), 0);
    EXPECT_STREQ(vq_col_last_said(), "Already complete");
}

TEST_F(Bestiary, HostPurchasesRefusedWithoutASaveSpendNothing)
{
    const VqJunkApi *j = static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
    vq_profile_set_creature("test/blob", 1, 0);
    // More than the price of 8, so the refusal cannot be about the amount. Direct buying is off in
    // this test.
    j->give_junk(50);
    // A new game without a companion file: the host cannot stage it.
    EXPECT_EQ(vq_bestiary_buy(blob_), 0);
    EXPECT_STREQ(vq_col_last_said(), "Cannot buy information now; no Junk spent");
    EXPECT_EQ(j->junk(), 50u);
    EXPECT_EQ(tiers(blob_), 1u);
}

/* ---- the built-in pack ---- */

TEST_F(Bestiary, BuiltInPackKeysAndTables)
{
    EXPECT_STREQ(vq_pack_vq1_creature_key(0), "vq1/actress");
    EXPECT_STREQ(vq_pack_vq1_creature_key(3), "vq1/qel");
    EXPECT_STREQ(vq_pack_vq1_creature_key(46), "vq1/ex_qel");
    EXPECT_STREQ(vq_pack_vq1_creature_key(74), "vq1/ex_dogman");
    // The pack's keys end at index 74, and the next index gives null.
    EXPECT_EQ(vq_pack_vq1_creature_key(75), nullptr);
    // The registry indexes equal the pack's own, which holds only while the pack is registered
    // before the test creatures.
    EXPECT_EQ(Api()->find("vq1/rat"), 1);
    EXPECT_EQ(Api()->find("vq1/ex_rat"), 45);
    EXPECT_STREQ(Api()->info(6)->name, "Green Snake");
    EXPECT_EQ(Api()->info(35)->hp, 2400);

    // Every room of the keys in order; the written keys are there.
    const VqPackEnemyKey *keys = vq_pack_vq1_enemy_keys();
    int rooms = 0;
    for (int i = 0; i < VQ1_ENEMY_KEYS; i++) {
        if (i > 0) {
            // Keys of one room must stand together; the count of rooms below relies on it too.
            ASSERT_LE(keys[i - 1].room, keys[i].room);
        }
        // Adds one at the start of each run of equal rooms.
        rooms += i == 0 || keys[i].room != keys[i - 1].room;
    }
    EXPECT_EQ(rooms, 171);
    // Room 14's enemy type 2 is left to the resolver, which tells the rat
    // from the parrot by the actor's model slot.
    EXPECT_EQ(vq_lookup_creature(14, 2, nullptr), -1);
    // Both are type 2 and differ in the sub value, 6 and 7. enemy() also links the actors, through
    // which the record leads to that value.
    enemy(0, 2, 6, 5, 5, 1);
    enemy(1, 2, 7, 5, 5, 2);
    EXPECT_EQ(vq_lookup_creature(14, 2, &g_BattleEnemySlots[0].record), 1);
    EXPECT_EQ(vq_lookup_creature(14, 2, &g_BattleEnemySlots[1].record), 2);
    VqModelRequest m{};
    ASSERT_EQ(Api()->model(3, 2, &m), 1);
    EXPECT_EQ(m.room, 432);
    EXPECT_EQ(Api()->model(3, 3, &m), 0);
}

TEST_F(Bestiary, MenuEntryAppearsWithTheFirstMeeting)
{
    EXPECT_EQ(vq_row_shown(), 0);
    // One credited kill makes the creature met, and that brings the row up.
    vq_credit_kill(blob_);
    EXPECT_EQ(vq_row_shown(), 1);
}

/* ---- the panel rows ---- */

TEST_F(Bestiary, PanelRowsBrowseTestAndReset)
{
    VqSettingsRow *show = row("VI Zevovudadiri/Collection/Bestiary/Show");
    ASSERT_NE(show, nullptr);
    vq_menu_row_step(show, 1); // "Met": nothing is met yet
    EXPECT_EQ(row_text("VI Zevovudadiri/Collection/Bestiary/Creature"), "None");
    EXPECT_EQ(row_text("VI Zevovudadiri/Collection/Bestiary/Info"), "-");
    EXPECT_EQ(row_text("VI Zevovudadiri/Collection/Bestiary/Drop"), "-");
    vq_profile_set_creature("vq1/rat", 1, 2);
    // Counts within the filter: the first of one creature met, not its place in the registry.
    EXPECT_EQ(row_text("VI Zevovudadiri/Collection/Bestiary/Creature"), "Rat  (1/1)");
    // The hint gives the full five kills, not what is left after the two already made.
    EXPECT_EQ(row_text("VI Zevovudadiri/Collection/Bestiary/Elements"), "Scan, 5 kills or 2 Junk");
    // Goes back to the former filter, so the steps below see all creatures.
    vq_menu_row_step(show, -1);

    // "Junk" set to 500 from 800 spends 300.
    const VqJunkApi *j = static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
    j->give_junk(800);
    VqSettingsRow *junk = row("VI Zevovudadiri/Debug/Collection/Junk");
    ASSERT_NE(junk, nullptr);
    // One step is 100, so three steps down go from 800 to 500.
    for (int i = 0; i < 3; i++)
        vq_menu_row_step(junk, -1);
    EXPECT_EQ(j->junk(), 500u);

    // The test creature starts at the first registered one (the actress).
    vq_profile_set_creature("vq1/actress", 7, 0);
    vq_menu_row_accept(row("VI Zevovudadiri/Debug/Collection/Unlock next tier"));
    EXPECT_STREQ(vq_col_last_said(), "Already complete");
    vq_menu_row_accept(row("VI Zevovudadiri/Debug/Collection/Mark creature NEW"));
    // Marking as new clears the looked-at bits, so all seven of the known tier bits count as new
    // again.
    EXPECT_EQ(vq_bestiary_new(0), 7);
    vq_menu_row_accept(row("VI Zevovudadiri/Debug/Collection/Clear all NEW"));
    EXPECT_EQ(vq_bestiary_new(0), 0);

    // A costume is added to show that the reset takes out creatures and leaves other kinds of
    // entry.
    g_vq_profile.entries[g_vq_profile.count++] = {1, "vq1/suit", 0, 0, 0};
    vq_menu_row_accept(row("VI Zevovudadiri/Debug/Collection/Reset collection"));
    EXPECT_STREQ(vq_col_last_said(), "Collection reset");
    const std::string text = read("vq_collection.ini");
    EXPECT_NE(text.find("costume vq1/suit\n"), std::string::npos) << text;
    // The line break belongs to the search: the file's header has the word "creature" after a "#",
    // which would match without it.
    EXPECT_EQ(text.find("\ncreature "), std::string::npos) << text;
}

} // namespace
