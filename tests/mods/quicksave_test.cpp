// Quick saves on the real host: the hotkeys' presses, the refusals by scene,
// a checkpoint written and loaded back, a failed write keeping the old one,
// and the older bare card images.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>

#include <vq/bytes_le.h>

#include "game/runtime/scene_token.h"
#include "mods/builtin/quicksave/quicksave.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/gameapi/vq_keys.h"
#include "support/field_game.h"

namespace
{

// Each test sets the scene tokens and a request number in the host's globals, drives the quick
// save code through a hook or a direct call, and reads the outcome from the toasts in the log, the
// play log, the bag and the files in the test directory. Request 1 is a save and 2 a load; a
// handled or refused request goes back to 0, while a waiting one keeps its number. The globals
// outlive a test, so the fixture resets the hotkey state and puts the tokens back around each one.
enum : uint32_t { kRoom2 = 0xA8000148u, kM0000 = 0xA8000048u, kM0431 = 0xA80830C8u };

class QuickSave : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        token_ = g_SceneDispatchToken, cur_ = g_SceneDispatchCur;
        // Equal tokens mean a settled scene, so a request is dealt with in the frame that makes
        // it. The last row of the scene table sets them apart to hold a save back.
        g_SceneDispatchToken = g_SceneDispatchCur = kRoom2;
        reset();
    }
    void TearDown() override
    {
        reset();
        // remove() just returns false for a name that does not exist, so a test may leave behind
        // some of these files or none.
        for (const char *name : {"quicksave_0.vqc", "quicksave_1.mcd", "quicksave_1.vqc"})
            std::filesystem::remove(dir_path(name));
        g_SceneDispatchToken = token_, g_SceneDispatchCur = cur_;
        FieldGame::TearDown();
    }
    static void reset()
    {
        // The hotkey code remembers which keys were down at its last poll, so releasing them must
        // be followed by a poll. The request is cleared after that poll.
        vq_key_release_all();
        vq_quick_keys(); // every key seen up
        g_vq_quick_slot = 0, g_vq_quick_hotkeys = 1, g_vq_quick_request = 0;
    }
    // One frame with the request; the toasts it logged.
    std::string frame(int request)
    {
        // The log only grows; its old length lets the caller see just what this frame added.
        const size_t before = log().size();
        g_vq_quick_request = request;
        vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
        return log().substr(before);
    }

  private:
    uint32_t token_ = 0, cur_ = 0;
};

TEST_F(QuickSave, HotkeysPressOncePerPress)
{
    // 9 is the last slot: F12 steps from it to 0, not to 10.
    g_vq_quick_slot = 9;
    vq_key_hold("F12");
    vq_quick_keys();
    EXPECT_EQ(g_vq_quick_slot, 0);
    EXPECT_NE(log().find("toast: Quick save slot 0"), std::string::npos);
    vq_key_release_all();

    // F10 held over many frames asks once.
    vq_key_hold("F10");
    int asks = 0;
    for (int f = 0; f < 5; f++) {
        vq_quick_keys();
        // Clearing the request after each poll makes a repeat visible: a key that fired on every
        // poll would give 5 here instead of 1.
        asks += g_vq_quick_request == 1;
        g_vq_quick_request = 0;
    }
    EXPECT_EQ(asks, 1);
    vq_key_release_all();
    // This poll sees F10 up. Without it the key would still count as held from the loop above, and
    // the checks below would pass for the wrong reason.
    vq_quick_keys();

    // Off, nothing; switched on while F10 is held, nothing until it is
    // pressed again.
    g_vq_quick_hotkeys = 0;
    vq_key_hold("F10");
    vq_quick_keys();
    EXPECT_EQ(g_vq_quick_request, 0);
    g_vq_quick_hotkeys = 1;
    // The poll made with the hotkeys off still recorded F10 as down, so this one finds no new
    // press.
    vq_quick_keys();
    EXPECT_EQ(g_vq_quick_request, 0);
    vq_key_release_all();
    vq_quick_keys();
    vq_key_hold("F11");
    vq_quick_keys();
    EXPECT_EQ(g_vq_quick_request, 2);
    EXPECT_EQ(vq_key_hold("F9"), -1);
}

TEST_F(QuickSave, RequestsAreRefusedOrWaitByScene)
{
    struct Case {
        const char *name;
        uint32_t token, running;
        int request;
        const char *toast; // NULL: the request waits
    };
    // In M0431I a save is refused, but a load gets past the scene check, which the empty slot's
    // toast proves. In the last row 0xA8000148 is asked for while 0xA80830C8 still runs, so the
    // save waits without a toast.
    const Case cases[] = {
        {"save without a scene", 0, 0, 1, "Quick save: start or load a game first"},
        {"load in M0000I", kM0000, kM0000, 2, "Quick load: after the title screen appears"},
        {"save in M0431I", kM0431, kM0431, 1, "Quick save: start or load a game first"},
        {"save in M8888I", 0xAA108448u, 0xAA108448u, 1, "Quick save: start or load a game first"},
        {"load in M0431I of an empty slot", kM0431, kM0431, 2, "Slot 0 is empty"},
        {"a scene change under way", kRoom2, kM0431, 1, nullptr},
    };
    for (const Case &c : cases) {
        g_SceneDispatchToken = c.token, g_SceneDispatchCur = c.running;
        const std::string logged = frame(c.request);
        if (c.toast == nullptr) {
            EXPECT_EQ(g_vq_quick_request, c.request) << c.name;
            EXPECT_EQ(logged.find("toast:"), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(g_vq_quick_request, 0) << c.name;
            EXPECT_NE(logged.find(std::string("toast: ") + c.toast), std::string::npos)
                << c.name << ": " << logged;
        }
    }
    // On the title's card screen a save is refused.
    g_vq_quick_request = 1;
    int stop = 0;
    vq_hook_dispatch(VQ_HOOK_TITLE_FRAME, &stop);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(g_vq_quick_request, 0);
    EXPECT_NE(log().rfind("toast: Quick save: start or load a game first"), std::string::npos);
}

TEST_F(QuickSave, ACheckpointIsWrittenKeptOnAFailedWriteAndLoaded)
{
    mark_play();
    EXPECT_EQ(row_text("Quick save/This slot"), "Empty");
    std::string logged = frame(1);
    EXPECT_NE(logged.find("toast: Quick saved to slot 0"), std::string::npos) << logged;
    EXPECT_NE(play_since().find("quicksave slot=0 room=2"), std::string::npos) << play_since();
    const Bytes first = read_file(dir_path("quicksave_0.vqc"));
    // This has to be an ASSERT: the memcmp below reads four bytes and must not run on a missing or
    // empty file.
    ASSERT_GT(first.size(), 32u);
    EXPECT_EQ(memcmp(first.data(), "VQCP", 4), 0);
    EXPECT_EQ(row_text("Quick save/This slot"), "Saved");

    // The temporary name is taken: the write fails and the old file stays.
    char tmp[64];
    // The name carries the process id, and the host runs inside the test's process, so both build
    // the same name.
    snprintf(tmp, sizeof tmp, "quicksave_0.vqc.tmp.%lu", (unsigned long)getpid());
    write_file(dir_path(tmp), Bytes{1});
    // Slot 0 was empty when the checkpoint was written. With 63 in it now, a 0 after the load can
    // only have come from the file.
    set_bag(0, 63);
    logged = frame(1);
    // TearDown does not know this name, so it is removed here.
    std::filesystem::remove(dir_path(tmp));
    EXPECT_NE(logged.find("toast: Quick save failed: the previous checkpoint was kept"),
              std::string::npos)
        << logged;
    EXPECT_EQ(read_file(dir_path("quicksave_0.vqc")), first);

    // The earlier checkpoint loads.
    EXPECT_EQ(vq_quick_load(0, 1), 1);
    EXPECT_NE(log().rfind("toast: Quick loaded slot 0"), std::string::npos);
    EXPECT_EQ(bag(0), 0) << "the bag as saved";
    EXPECT_NE(play_since().find("quickload slot=0 token=A8000148"), std::string::npos)
        << play_since();
}

TEST_F(QuickSave, OlderCardImagesAreReadAndCheckedLikeASave)
{
    ASSERT_EQ(save_game("bu00:BASLUS-QUICK"), 0);
    Bytes card = read_file(card_path("BASLUS-QUICK"));
    ASSERT_EQ(card.size(), 8192u);
    g_vq_quick_slot = 1;
    write_file(dir_path("quicksave_1.mcd"), card);
    EXPECT_EQ(row_text("Quick save/This slot"), "Saved, older format");

    Bytes damaged = card;
    // The word is little-endian, so byte 3 holds bits 24 to 31 and this flips bit 24. A check of
    // the low 16 bits alone would miss it.
    damaged[0x1C8C + 3] ^= 0x01; // the CRC word's upper half
    write_file(dir_path("quicksave_1.mcd"), damaged);
    EXPECT_EQ(vq_quick_load(1, 1), 0);
    EXPECT_NE(log().rfind("toast: Slot 1 is damaged"), std::string::npos);

    // The contents are intact and only the length is wrong, 8191 bytes instead of 8192.
    write_file(dir_path("quicksave_1.mcd"), Bytes(card.begin(), card.end() - 1));
    EXPECT_EQ(vq_quick_load(1, 1), 0);
    EXPECT_NE(log().rfind("toast: Slot 1 is damaged"), std::string::npos);

    // Without mod data of its own it loads; a card whose companion lies
    // beside the card, not beside the quick save, is refused.
    write_file(dir_path("quicksave_1.mcd"), card);
    EXPECT_EQ(vq_quick_load(1, 1), 1);
    set_bag(0, 6), set_bag(1, 6);
    vq_hook_dispatch(VQ_HOOK_INVENTORY_REBUILD, nullptr); // a stack: the companion is used
    ASSERT_EQ(save_game("bu00:BASLUS-QLINK"), 0);
    // Guards the setup: with no companion written for this card, the refusal below would prove
    // nothing about mod data.
    ASSERT_FALSE(companion_path(card_path("BASLUS-QLINK")).empty());
    write_file(dir_path("quicksave_1.mcd"), read_file(card_path("BASLUS-QLINK")));
    EXPECT_EQ(vq_quick_load(1, 1), 0);
    EXPECT_NE(log().rfind("toast: Older quick save can't be loaded: its mod data was refused"),
              std::string::npos);
}

TEST_F(QuickSave, APathThatDoesNotFitIsRefused)
{
    // The file name alone needs 16 bytes with its terminator, so the call must return -1 instead
    // of a shortened path.
    char small[8];
    EXPECT_EQ(vq_quick_path(small, sizeof small, 0, 0), -1);
    char path[1024];
    ASSERT_EQ(vq_quick_path(path, sizeof path, 3, 1), 0);
    EXPECT_EQ(std::string(path), dir_path("quicksave_3.mcd"));
}

} // namespace
