// The companion road in a temporary card folder: generations, the link
// record, load admission, and what a failure or crash at each step leaves.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include <vq/bytes_le.h>

#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/game_state.h"
#include "mods/host/saves/vq_extension.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/saves/vq_save.h"
#include "platform/lumo_replace.h"
#include "replace_steps.h"
#include "support/modsave_support.h"

static const char *kCard = "bu00:BASLUS-00001A";

static uint8_t s_notes[100];
static const VqExtensionSection s_section = {"test/notes", 1,       1,       100,
                                             s_notes,      nullptr, nullptr, nullptr};

struct Road {
    SaveDir d;
    std::string card, ext;
    explicit Road(bool enable = true)
    {
        map_cards(d);
        card = d.path("cards/BASLUS-00001A");
        ext = d.path("cards/.vq-ext/BASLUS-00001A.");
        start_with_test_mod(d, [] { ASSERT_EQ(vq_extension_register(&s_section), 0); });
        vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
        if (enable) {
            EXPECT_EQ(vq_extension_enable(&s_section), 0);
        }
    }
    std::string gen(unsigned g) const
    {
        char name[16];
        snprintf(name, sizeof name, "%08x.vqx", g);
        return ext + name;
    }
};

VQ_PROCESS_TEST(Road, GenerationsAreLinkedAndTheOneBeforeThePreviousIsDeleted)
{
    Road r;
    memset(s_notes, 0x11, sizeof s_notes);
    ASSERT_EQ(save_game(kCard), 0);
    EXPECT_EQ(disk_state(r.card), 1);
    ASSERT_EQ(save_game(kCard), 0);
    EXPECT_EQ(disk_state(r.card), 2);
    EXPECT_TRUE(file_exists(r.gen(1)));
    ASSERT_EQ(save_game(kCard), 0);
    EXPECT_EQ(disk_state(r.card), 3);
    EXPECT_FALSE(file_exists(r.gen(1)));
    EXPECT_TRUE(file_exists(r.gen(2)));
    Bytes third = read_file(r.gen(3));
    EXPECT_EQ(vq::ReadU32(&third[84]), 2u); // previous generation of the same save

    // A save into another slot starts without a previous generation and
    // deletes nothing of the first slot.
    ASSERT_EQ(save_game("bu00:BASLUS-00001B"), 0);
    Bytes other = read_file(r.d.path("cards/.vq-ext/BASLUS-00001B.00000004.vqx"));
    ASSERT_EQ(other.size(), 96u + 64 + 100);
    EXPECT_EQ(vq::ReadU32(&other[84]), 0u);
    EXPECT_TRUE(file_exists(r.gen(2)) && file_exists(r.gen(3)));

    // Loading restores the section from the linked companion.
    memset(s_notes, 0, sizeof s_notes);
    ASSERT_EQ(load_game(kCard), 0);
    EXPECT_EQ(s_notes[50], 0x11);
}

VQ_PROCESS_TEST(Road, AStaleGenerationIsSkippedNeverOverwritten)
{
    Road r;
    ASSERT_EQ(save_game(kCard), 0);
    const Bytes stale = {'s', 't', 'a', 'l', 'e'};
    write_file(r.gen(2), stale);
    ASSERT_EQ(save_game(kCard), 0);
    EXPECT_EQ(disk_state(r.card), 3);
    EXPECT_EQ(read_file(r.gen(2)), stale);
}

VQ_PROCESS_TEST(Road, LoadRefusedForAMissingOrChangedCompanion)
{
    Road r;
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(save_game(kCard), 0);
    ASSERT_EQ(disk_state(r.card), 5);
    ASSERT_EQ(load_game(kCard), 0);

    // One changed data byte of the section.
    Bytes five = read_file(r.gen(5));
    Bytes changed = five;
    changed[96 + 64 + 10] ^= 1;
    write_file(r.gen(5), changed);
    // A refused admission restores nothing.
    g_SaveRuntimeState[0x300] ^= 0xFF;
    g_ScriptVariableBank[7] ^= 0xFF;
    const Bytes state(g_SaveRuntimeState, g_SaveRuntimeState + sizeof g_SaveRuntimeState);
    const uint32_t variable = g_ScriptVariableBank[7];
    EXPECT_EQ(load_game(kCard), -1);
    EXPECT_EQ(Bytes(g_SaveRuntimeState, g_SaveRuntimeState + sizeof g_SaveRuntimeState), state);
    EXPECT_EQ(g_ScriptVariableBank[7], variable);

    // The link names generation 5 while the folder holds only 4.
    ASSERT_EQ(remove(r.gen(5).c_str()), 0);
    ASSERT_TRUE(file_exists(r.gen(4)));
    EXPECT_EQ(load_game(kCard), -1);
    write_file(r.gen(5), five);
    EXPECT_EQ(load_game(kCard), 0);
}

VQ_PROCESS_TEST(Road, NoSectionsMeansNoFileAndNoLink)
{
    Road r(false);
    ASSERT_EQ(save_game(kCard), 0);
    EXPECT_EQ(disk_state(r.card), 0);
    EXPECT_FALSE(file_exists(r.d.path("cards/.vq-ext")));
    Bytes card = read_file(r.card);
    EXPECT_EQ(vq_save_peek(card.data(), "vq_host.extlink", nullptr, nullptr, 0, nullptr), 0);
}

// Each step of a second save, interrupted there: the card on disk always
// links a companion that is on disk, the old one until the card is renamed.
VQ_PROCESS_TEST(Road, ACrashAtAnyStepLeavesTheOldOrTheNewSave)
{
    Road r;
    memset(s_notes, 1, sizeof s_notes);
    ASSERT_EQ(save_game(kCard), 0);
    Bytes old_card = read_file(r.card);

    memset(s_notes, 2, sizeof s_notes);
    ASSERT_EQ(Save_BuildCardFile(kCard), 0); // companion 2 staged and linked into place
    EXPECT_TRUE(file_exists(r.gen(2)));
    EXPECT_EQ(disk_state(r.card), 1);
    char temp[4096];
    ASSERT_EQ(MemCard_WriteTemp(kCard, temp), 0);
    EXPECT_EQ(disk_state(r.card), 1);
    EXPECT_EQ(read_file(r.card), old_card);
    ASSERT_EQ(vq_mod_save_publish(temp, r.card.c_str()), 1); // synced and renamed
    EXPECT_EQ(disk_state(r.card), 2);
    EXPECT_TRUE(file_exists(r.gen(1)));
    vq_mod_save_committed(r.card.c_str());
    EXPECT_EQ(disk_state(r.card), 2);
    EXPECT_FALSE(file_exists(temp));
}

static int block_path(const std::string &path)
{
    return mkdir(path.c_str(), 0700);
}

// Failures at each step: the previous card file and its companion stay, the
// staged generation is removed, and the next save goes on.
VQ_PROCESS_TEST(Road, AFailureAtAnyStepKeepsThePreviousSave)
{
    Road r;
    ASSERT_EQ(save_game(kCard), 0);
    const Bytes old_card = read_file(r.card);
    const Bytes old_comp = read_file(r.gen(1));
    auto unchanged = [&](const char *step) {
        EXPECT_EQ(read_file(r.card), old_card) << step;
        EXPECT_EQ(read_file(r.gen(1)), old_comp) << step;
        EXPECT_EQ(disk_state(r.card), 1) << step;
        EXPECT_FALSE(file_exists(r.gen(2))) << step;
    };

    // Staging: the temporary companion cannot be created.
    std::string blocked = r.gen(2) + ".tmp." + std::to_string(getpid());
    ASSERT_EQ(block_path(blocked), 0);
    EXPECT_LT(Save_BuildCardFile(kCard), 0);
    unchanged("stage");
    EXPECT_NE(mods_log(r.d).find("toast: Cannot save mod extension data; previous save kept"),
              std::string::npos);
    rmdir(blocked.c_str());

    // Writing the temporary card file fails.
    char temp[4096];
    ASSERT_EQ(Save_BuildCardFile(kCard), 0);
    ASSERT_EQ(MemCard_WriteTemp(kCard, temp), 0);
    EXPECT_EQ(MemCard_PublishTemp(temp, kCard, 0), -1);
    unchanged("write");
    EXPECT_FALSE(file_exists(temp));

    // Publishing is refused: the staged companion follows another card.
    ASSERT_EQ(Save_BuildCardFile(kCard), 0);
    ASSERT_EQ(MemCard_WriteTemp(kCard, temp), 0);
    EXPECT_EQ(MemCard_PublishTemp(temp, "bu00:BASLUS-00001C", 1), -1);
    unchanged("publish");

    // The card operation is aborted.
    ASSERT_EQ(Save_BuildCardFile(kCard), 0);
    MemCard_AbortActiveOperation(&g_MemCardPortStates[0]);
    unchanged("abort");

    ASSERT_EQ(save_game(kCard), 0);
    EXPECT_EQ(disk_state(r.card), 2);
}

// Names in the card folder that look like temporary files.
static std::string temporaries(const Road &r)
{
    std::string names;
    for (const auto &entry : std::filesystem::directory_iterator(r.d.path("cards"))) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp") != std::string::npos) names += name + " ";
    }
    return names;
}

// Whatever a crash or another writer left in the card folder under a
// temporary name stays as it is, and every save takes a name of its own.
VQ_PROCESS_TEST(Road, LeftoverTemporaryFilesNeitherBlockNorVanish)
{
    Road r;
    ASSERT_EQ(save_game(kCard), 0);
    const Bytes left = {'l', 'e', 'f', 't'};
    const std::string hidden = r.d.path("cards/.BASLUS-00001A.tmp");
    const std::string plain = r.card + ".tmp";
    write_file(hidden, left);
    write_file(plain, left);
    ASSERT_EQ(save_game(kCard), 0);
    EXPECT_EQ(disk_state(r.card), 2);
    EXPECT_EQ(read_file(hidden), left);
    EXPECT_EQ(read_file(plain), left);

    // A leftover that cannot be removed at all (a folder with a file in it).
    ASSERT_EQ(remove(hidden.c_str()), 0);
    ASSERT_EQ(block_path(hidden), 0);
    write_file(hidden + "/inside", left);
    char temp[4096];
    ASSERT_EQ(Save_BuildCardFile(kCard), 0);
    ASSERT_EQ(MemCard_WriteTemp(kCard, temp), 0);
    EXPECT_EQ(std::string(temp).rfind(r.d.path("cards/.vq-save-0-"), 0), 0u) << temp;
    EXPECT_EQ(MemCard_PublishTemp(temp, kCard, 1), 0);
    EXPECT_EQ(disk_state(r.card), 3);
    EXPECT_EQ(read_file(hidden + "/inside"), left);
    EXPECT_EQ(temporaries(r), ".BASLUS-00001A.tmp BASLUS-00001A.tmp ");
}

VQ_PROCESS_TEST(Road, AFailedTemporaryWriteLeavesNothingBehind)
{
    Road r;
    ASSERT_EQ(save_game(kCard), 0);
    const Bytes old_card = read_file(r.card);
    // The staged companion: the build is refused and no generation appears.
    for (const vqtest::ReplaceStep &s : vqtest::kReplaceSteps) {
        if (s.step == LUMO_REPLACE_RENAME) continue; // a temporary file is never renamed here
        lumo_replace_fail_at(s.step);
        EXPECT_LT(Save_BuildCardFile(kCard), 0) << s.name;
        EXPECT_FALSE(file_exists(r.gen(2))) << s.name;
        EXPECT_FALSE(file_exists(r.gen(2) + ".tmp." + std::to_string(getpid()))) << s.name;
        EXPECT_EQ(disk_state(r.card), 1) << s.name;
    }
    // The temporary card file: the card in place stays as it was.
    char temp[4096];
    for (const vqtest::ReplaceStep &s : vqtest::kReplaceSteps) {
        if (s.step == LUMO_REPLACE_RENAME) continue; // a temporary file is never renamed here
        lumo_replace_fail_at(0);
        ASSERT_EQ(Save_BuildCardFile(kCard), 0) << s.name;
        lumo_replace_fail_at(s.step);
        EXPECT_EQ(MemCard_WriteTemp(kCard, temp), -1) << s.name;
        EXPECT_FALSE(file_exists(temp)) << s.name;
        MemCard_AbortActiveOperation(&g_MemCardPortStates[0]);
        EXPECT_EQ(read_file(r.card), old_card) << s.name;
    }
    lumo_replace_fail_at(0);
    ASSERT_EQ(save_game(kCard), 0);
    EXPECT_EQ(disk_state(r.card), 2);
}

// The card manager's write, one kilobyte a frame: when the mod host cannot
// rename the synced file over the save, the staged companion goes with it.
VQ_PROCESS_TEST(Road, AFailedPublishOfTheCardManagerCancelsTheStaging)
{
    Road r;
    const std::string name = "VEDEZO-049130000000A";
    const std::string card = r.d.path("cards/" + name);
    const std::string staged = r.d.path("cards/.vq-ext/" + name + ".00000001.vqx");
    std::filesystem::create_directories(card + "/inside"); // the rename over it fails
    MenuWidget_InitPool();
    MemCard_InitManager();
    MemCard_InitState();
    MemCardPortState &p = g_MemCardPortStates[0];
    for (int i = 0; i < 60 && p.state != MEMCARD_LISTED; ++i)
        MemCard_UpdateSavePolling();
    ASSERT_EQ(p.state, MEMCARD_LISTED);
    memset(s_notes, 7, sizeof s_notes);
    Save_StartWriteSlot(0, 0);
    ASSERT_EQ(p.operation, MEMCARD_OP_WRITE);
    EXPECT_TRUE(file_exists(staged));
    for (int i = 0; i < 60 && (p.state != MEMCARD_KNOWN || MemCard_IsOperationPending()); ++i)
        MemCard_UpdateSavePolling();
    EXPECT_EQ(p.state, MEMCARD_KNOWN);
    EXPECT_FALSE(file_exists(staged)) << "staging cancelled";
    EXPECT_TRUE(std::filesystem::is_directory(card));
    for (const auto &entry : std::filesystem::directory_iterator(r.d.path("cards")))
        EXPECT_NE(entry.path().filename().string().rfind(".vq-save-", 0), 0u) << entry.path();

    // With the way clear the same write goes through and commits the companion.
    std::filesystem::remove_all(card);
    MemCard_InitState();
    for (int i = 0; i < 60 && p.state != MEMCARD_LISTED; ++i)
        MemCard_UpdateSavePolling();
    Save_StartWriteSlot(0, 0);
    for (int i = 0; i < 60 && (p.state != MEMCARD_KNOWN || MemCard_IsOperationPending()); ++i)
        MemCard_UpdateSavePolling();
    EXPECT_EQ(read_file(card).size(), 8192u);
    EXPECT_GT(disk_state(card), 0) << "linked to a companion on disk";
    MemCard_InitState();
    MenuWidget_InitPool();
}
