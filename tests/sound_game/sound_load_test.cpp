// Sound data loading: the stepped entry reader, the music loader and its
// slots, the battle sound data and the battle sound switch, against a
// recording drive and sound chip.
#include "game/runtime/loading/archive.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_load.h"
#include "game/sound/sound_music.h"
#include "support/sound_io.h"
#include "support/sound_pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Archive at sector 100, directory base 10: entries 0-4 two sectors each
// (entry n at 110 + 2n), entry 5 seventy sectors (120-189), entries from 6
// two sectors each (entry n at 190 + 2(n - 6)).
void LayDirectory()
{
    uint8_t *d = g_SceneSectorDirectory;
    std::memset(d, 0, sizeof g_SceneSectorDirectory);
    d[0] = 10;
    for (int n = 0; n <= 250; ++n) {
        // The jump from 10 to 80 after entry 5 gives that entry its seventy sectors. Entry 9 gets
        // 80 + 6 = 86, which is sector 100 + 10 + 86 = 196.
        const int offset = n <= 5 ? 2 * n : 80 + 2 * (n - 6);
        // Offsets are stored low byte first: entry 250 has 568 = 0x238, written as 0x38, 0x02. An
        // entry ends where the next one starts, so the last entry used needs a following offset as
        // well.
        d[4 + 2 * n] = uint8_t(offset);
        d[5 + 2 * n] = uint8_t(offset >> 8);
    }
    g_GameState.archive_lba = 100;
}

// Each test starts with both music slots empty, no load under way and the directory laid out
// above. The tests then compare the log of sector reads and uploads as text, so the order of the
// operations is checked along with their sizes.
class SoundLoad : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // This has to come first, because the music buffers below are taken from the work areas.
        Boot_SetWorkAreas();
        GameState &g = g_GameState;
        g.flags = 0;
        std::memset(g.sound_loader_states, 0, sizeof g.sound_loader_states);
        // 0xFF marks a slot without music; a lookup compares the wanted id with these keys.
        g.music_key_1 = g.music_key_2 = 0xFF;
        g.music_id_1 = g.music_id_2 = -1;
        g.music_slot_banks[0] = g.music_slot_banks[1] = 0xFF;
        g.music_buffers[0] = g.work_areas.music_area;
        g.music_buffers[1] = g.work_areas.music_area + WORK_MUSIC_BUFFER;
        g.battle_sound_bank = 0;
        g.loader_states[LOADER_SOUND_KEY_A] = g.loader_states[LOADER_SOUND_KEY_B] = 0;
        g.scene_sound_key = -1;
        LayDirectory();
        UsePack();
        Orvo_ResetMessageQueue();
        // Throws away what was logged so far, so that a test's first comparison sees only its own
        // reads.
        sndtest::Take();
    }
    void TearDown() override
    {
        // `pack_` is destroyed with the fixture, so the globals must stop pointing into it here.
        g_GameState.work_areas.room_pack = saved_pack_;
        g_RoomPackBytes = saved_bytes_;
        Orvo_ResetMessageQueue();
    }
    // Must be called again after `pack_` has grown, since its bytes may have moved and the size
    // has changed.
    void UsePack()
    {
        g_GameState.work_areas.room_pack = pack_.bytes.data();
        g_RoomPackBytes = uint32_t(pack_.bytes.size());
    }
    // Calls `step` until it returns something other than 1: that result and
    // the number of calls.
    template <typename F> static int RunToEnd(F step, int *calls)
    {
        int rc = 1;
        // The count includes the call that ends the load. The limit of 100 turns a loader that
        // never finishes into a result of 1, which fails the caller's check instead of hanging the
        // test.
        for (*calls = 0; rc == 1 && *calls < 100; ++*calls)
            rc = step();
        return rc;
    }
    sndtest::Pack pack_;
    uint8_t *saved_pack_ = g_GameState.work_areas.room_pack;
    uint32_t saved_bytes_ = g_RoomPackBytes;
};

TEST_F(SoundLoad, BadArgumentsFailAtOnceAndResetTheStep)
{
    // Far smaller than a sector, which is enough because each of these calls must be refused
    // before anything is read.
    uint8_t buffer[16];
    const struct Case {
        const char *name;
        int type, entry;
        void *buffer;
        int chunk;
    } cases[] = {
        {"entry 250", 1, 250, buffer, 33}, {"type 4", 4, 1, buffer, 33},
        {"type -1", -1, 1, buffer, 33},    {"no buffer", 1, 1, nullptr, 33},
        {"chunk 0", 1, 1, buffer, 0},
    };
    for (const Case &c : cases) {
        // Pretends that a load was under way. A refused call must put the step back to 0, or the
        // next load would resume in the middle.
        g_GameState.sound_loader_states[SOUND_STEP_STREAM] = 8;
        EXPECT_EQ(CdRom_ReadAssetSectors(c.type, c.entry, 0, c.buffer, c.chunk, 0), -1) << c.name;
        EXPECT_EQ(g_GameState.sound_loader_states[SOUND_STEP_STREAM], 0) << c.name;
        EXPECT_EQ(sndtest::Take(), "") << c.name;
    }
}

TEST_F(SoundLoad, SeventySectorsAreReadAs33_33And4EachUploadedFirst)
{
    // One full chunk: 33 sectors of 2048 bytes are 67584 bytes, the size that the log shows for
    // full uploads.
    std::vector<uint8_t> buffer(33 * 2048);
    // 70 sectors split into 33 + 33 + 4, and the last upload is only 4 * 2048 = 8192 bytes. All
    // chunks share one buffer, so each must be uploaded before the next read overwrites it.
    // Stepped, the load takes seven calls, two for each of the three chunks and one more; with
    // flag 1 a single call does it all.
    const struct Case {
        const char *name;
        int type, slot, flags;
        int calls;
        const char *log;
    } cases[] = {
        {"sample block, one step per call", 1, 0, 0, 7,
         "read 120+33 block read 153+33 block read 186+4 block"},
        {"slot A bank 2, whole load", 3, 2, 1, 1,
         "read 120+33 slotA2 67584 read 153+33 slotA2 67584 read 186+4 slotA2 8192"},
        {"music bank", 0, 0, 0, 7,
         "read 120+33 music 67584 read 153+33 music 67584 read 186+4 music 8192"},
    };
    for (const Case &c : cases) {
        int calls = 0;
        const int rc = RunToEnd(
            [&] { return CdRom_ReadAssetSectors(c.type, 5, c.slot, buffer.data(), 33, c.flags); },
            &calls);
        EXPECT_EQ(rc, 0) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(sndtest::Take(), c.log) << c.name;
    }
}

TEST_F(SoundLoad, ABrokenEntryOrARefusedUploadFailsAndStartsOver)
{
    std::vector<uint8_t> buffer(33 * 2048);
    // Entry 3 ends before it starts.
    g_SceneSectorDirectory[4 + 2 * 4] = 1;
    EXPECT_EQ(CdRom_ReadAssetSectors(1, 3, 0, buffer.data(), 33, 1), -1);
    EXPECT_EQ(sndtest::Take(), "");
    sndtest::FailNextUpload();
    EXPECT_EQ(CdRom_ReadAssetSectors(1, 5, 0, buffer.data(), 33, 1), -1);
    // The log ends after the first chunk: a refused upload stops the load before sector 153 is
    // read.
    EXPECT_EQ(sndtest::Take(), "read 120+33 block");
    EXPECT_EQ(g_GameState.sound_loader_states[SOUND_STEP_STREAM], 0);
    EXPECT_EQ(CdRom_ReadAssetSectors(1, 2, 0, buffer.data(), 33, 1), 0)
        << "the next load starts anew";
    EXPECT_EQ(sndtest::Take(), "read 114+2 block");
}

// The room pack's list 12 with music 5 (bank 0xFFFF), 6 (bank 2, 16 bytes at
// `seq`), 7 (leaves the pack) and 8 (longer than a sequence buffer).
class MusicLoad : public SoundLoad
{
  protected:
    // The pack is filled before the base SetUp runs, because that one publishes the address and
    // size of the finished pack.
    void SetUp() override
    {
        const size_t list = pack_.List(12, 4, 12);
        seq_ = pack_.Add(std::vector<uint8_t>(16, 0x5A));
        // These bytes keep record 8 inside the pack, so only its length, one byte over the buffer,
        // can rule it out. Record 7 starts inside them, but its 64 bytes run past their end.
        pack_.Add(std::vector<uint8_t>(WORK_MUSIC_BUFFER + 8, 0x11));
        const struct {
            uint32_t bytes, at;
            uint16_t bank, id;
        } records[] = {{16, uint32_t(seq_), 0xFFFF, 5},
                       {16, uint32_t(seq_), 2, 6},
                       {64, uint32_t(seq_) + WORK_MUSIC_BUFFER, 2, 7},
                       {WORK_MUSIC_BUFFER + 1, uint32_t(seq_), 2, 8}};
        for (size_t i = 0; i < 4; ++i) {
            const size_t r = list + 12 * i;
            pack_.Put32(r, records[i].bytes);
            pack_.Put32(r + 4, records[i].at);
            pack_.Put16(r + 8, records[i].bank);
            pack_.Put16(r + 10, records[i].id);
        }
        SoundLoad::SetUp();
        // Has to follow the base SetUp, which sets this pointer. The 0xEE pattern shows later
        // which bytes a load has written.
        std::memset(g_GameState.music_buffers[1], 0xEE, WORK_MUSIC_BUFFER);
    }
    size_t seq_ = 0;
};

TEST_F(MusicLoad, FoundMusicLoadsItsBankAndCopiesItsSequence)
{
    // 9 is not a value the call is expected to give, so a result that was never written would
    // show.
    int slot = 9;
    EXPECT_EQ(CdRom_SeekToTrack(6, 1, 1, &slot, 1), 0);
    EXPECT_EQ(slot, 1);
    // The record's bank 2 is an archive entry number: entry 2 lies at 110 + 4 = 114, and its two
    // sectors make 4096 bytes.
    EXPECT_EQ(sndtest::Take(), "read 114+2 music 4096");
    EXPECT_EQ(g_GameState.music_key_2, 6);
    EXPECT_EQ(g_GameState.music_slot_banks[1], 2);
    EXPECT_EQ(g_GameState.music_buffers[1][0], 0x5A);
    EXPECT_EQ(g_GameState.music_buffers[1][15], 0x5A);
    EXPECT_EQ(g_GameState.music_buffers[1][16], 0xEE) << "only the record's bytes";
}

TEST_F(MusicLoad, ASequenceOutsideThePackOrTooLongCopiesNothing)
{
    for (int id : {7, 8}) {
        int slot = 9;
        // The call still returns 0 here; only the -1 in `slot` tells the caller that no music was
        // placed.
        EXPECT_EQ(CdRom_SeekToTrack(id, 1, 1, &slot, 1), 0) << id;
        EXPECT_EQ(slot, -1) << id;
        EXPECT_EQ(g_GameState.music_key_2, 0xFF) << id << ": not registered";
        EXPECT_EQ(g_GameState.music_buffers[1][0], 0xEE) << id;
        EXPECT_EQ(g_GameState.music_buffers[1][WORK_MUSIC_BUFFER - 1], 0xEE) << id;
    }
}

TEST_F(MusicLoad, ResidentMusicAnswersWithItsSlotOrInUse)
{
    // Flag 0x40 marks slot 0 as in use and 0x80 slot 1. The third case sets slot 0's flag while
    // the music is in slot 1, to show that the other slot's flag doesn't count. An answer of -2
    // means resident but in use, -1 not resident.
    const struct Case {
        const char *name;
        int id;
        uint8_t key0, key1;
        uint32_t flags;
        int slot;
    } cases[] = {
        {"slot 0, not in use", 6, 6, 0xFF, 0, 0},
        {"slot 0, in use", 6, 6, 0xFF, 0x40, -2},
        {"slot 1, not in use", 6, 0xFF, 6, 0x40, 1},
        {"slot 1, in use", 6, 0xFF, 6, 0x80, -2},
        {"bank 0xFFFF falls back to slot 1", 5, 0xFF, 5, 0, 1},
        {"bank 0xFFFF and no slot", 5, 0xFF, 0xFF, 0, -1},
        {"not in the pack nor a slot", 40, 0xFF, 0xFF, 0, -1},
    };
    for (const Case &c : cases) {
        g_GameState.music_key_1 = c.key0;
        g_GameState.music_key_2 = c.key1;
        g_GameState.music_slot_banks[0] = g_GameState.music_slot_banks[1] = 3;
        g_GameState.flags = c.flags;
        int slot = 9;
        EXPECT_EQ(CdRom_SeekToTrack(c.id, 1, 0, &slot, 0), 0) << c.name;
        EXPECT_EQ(slot, c.slot) << c.name;
        EXPECT_EQ(sndtest::Take(), "") << c.name << ": nothing read";
        EXPECT_EQ(g_OrvoMessageQueueCount, 0u) << c.name << ": nothing stopped";
    }
}

TEST_F(MusicLoad, ReleaseForgetsTheSlotsHoldingTheMusic)
{
    g_GameState.music_key_1 = 6;
    g_GameState.music_key_2 = 6;
    g_GameState.music_slot_banks[0] = g_GameState.music_slot_banks[1] = 3;
    g_GameState.flags = 0xC0;
    int slot = 9;
    // With 0 as its second argument the call releases the music. Both slots hold it, and `slot`
    // reports the one handled last.
    EXPECT_EQ(CdRom_SeekToTrack(6, 0, 0, &slot, 0), 0);
    EXPECT_EQ(slot, 1) << "slot 0, then slot 1";
    EXPECT_EQ(g_GameState.music_key_1, 0xFF);
    EXPECT_EQ(g_GameState.music_slot_banks[1], 0xFF);
    EXPECT_EQ(g_GameState.flags & 0xC0, 0u);
}

TEST_F(MusicLoad, SlotRegistryAnswersBySignedKey)
{
    // The stored value -3 is negative on purpose here: the lookup by key must return it as it is,
    // distinct from the -1 for an unknown key.
    CdRom_RegisterAudioSlot(1, 0x85, -3, 90);
    EXPECT_EQ(g_GameState.flags & 0x80, 0x80u);
    EXPECT_EQ(g_GameState.audio_slot_volume[1], 90);
    EXPECT_EQ(CdRom_FindAudioSlotIndex(0x85), 1);
    // 0x85 is 133, and 133 - 256 = -123, so both forms must find the same slot.
    EXPECT_EQ(CdRom_FindAudioSlotIndex(-123), 1) << "0x85 as a signed byte";
    EXPECT_EQ(CdRom_GetAudioSlotByKey(0x85), -3);
    EXPECT_EQ(CdRom_GetAudioSlotByKey(12), -1);
    Orvo_ResetPositionalState();
    EXPECT_EQ(CdRom_FindAudioSlotIndex(0x85), -1);
    // The mask covers the in-use flags 0x40 and 0x80 of both slots and the two bits below them.
    EXPECT_EQ(g_GameState.flags & 0xF0, 0u);
    EXPECT_EQ(g_GameState.music_slot_banks[1], 0xFF);
    ASSERT_EQ(g_OrvoMessageQueueCount, 1u);
    EXPECT_EQ(g_OrvoMessageQueue[0].command_id & 0xFF, 0xF0u);
}

// The room's sound-bank list (list 9): entry 9 for slot A 2 with the battle
// flag, entry 7 without it, entry 1 with it (a common block: skipped).
TEST_F(SoundLoad, BattleDataLoadsCommonThenWeaponThenFlaggedBanks)
{
    // A record of this list takes 8 bytes: the flags at 3, the entry at 4 and the slot at 6.
    const size_t list = pack_.List(9, 3, 8);
    const struct {
        uint8_t flags;
        uint16_t entry, slot;
    } banks[] = {{0x10, 9, 2}, {0x00, 7, 1}, {0x10, 1, 0}};
    for (size_t i = 0; i < 3; ++i) {
        pack_.bytes[list + 8 * i + 3] = banks[i].flags;
        pack_.Put16(list + 8 * i + 4, banks[i].entry);
        pack_.Put16(list + 8 * i + 6, banks[i].slot);
    }
    // The list was added after SetUp had published the pack, so its address and size have to be
    // set again.
    UsePack();
    // Entry 1 is the common block at sector 112, so weapon entry 1 must not read it a second time,
    // and neither must the flagged list record that names it. Weapon entry 4 adds a read at 110 +
    // 8 = 118. Entry 7 is never read because it lacks the battle flag.
    const struct Case {
        const char *name;
        uint8_t weapon;
        const char *log;
    } cases[] = {
        {"weapon entry 1: only the common block", 1, "read 112+2 block read 196+2 slotA2 4096"},
        {"no weapon block", 0, "read 112+2 block read 196+2 slotA2 4096"},
        {"weapon entry 4", 4, "read 112+2 block read 118+2 block read 196+2 slotA2 4096"},
    };
    for (const Case &c : cases) {
        // Nothing resets the loader between cases, so a finished load must leave it ready to start
        // from the common block again.
        g_GameState.battle_sound_bank = c.weapon;
        int calls = 0;
        EXPECT_EQ(RunToEnd(CdRom_FindNextDataSector, &calls), 0) << c.name;
        EXPECT_EQ(sndtest::Take(), c.log) << c.name;
    }
}

// Loaders that go on past a failed read say so in one line and carry on.
size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count as well.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(MusicLoad, AFailedBankReadIsLoggedOnceAndTheMusicStillLoads)
{
    sndtest::FailNextUpload();
    testing::internal::CaptureStderr();
    int slot = 9;
    const int rc = CdRom_SeekToTrack(6, 1, 1, &slot, 1);
    // The capture ends before the checks, so their own failure messages reach the real stderr.
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(slot, 1) << "the sequence is placed all the same";
    EXPECT_EQ(g_GameState.music_buffers[1][0], 0x5A);
    EXPECT_EQ(Count(printed, "music 6: sample bank entry 2 did not load; going on without it"), 1u)
        << printed;
    // The shorter text would also match a line about another entry, so this rules out a second
    // failure message of any kind.
    EXPECT_EQ(Count(printed, "did not load"), 1u) << printed;
}

TEST_F(SoundLoad, AFailedBattleBlockReadIsLoggedOnceAndTheLoadGoesOn)
{
    // Weapon entry 4 ends before it starts.
    g_SceneSectorDirectory[4 + 2 * 5] = 1;
    g_GameState.battle_sound_bank = 4;
    testing::internal::CaptureStderr();
    int calls = 0;
    const int rc = RunToEnd(CdRom_FindNextDataSector, &calls);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(sndtest::Take(), "read 112+2 block") << "the common block, then on";
    EXPECT_EQ(
        Count(printed, "battle sound data: archive entry 4 did not load; going on without it"), 1u)
        << printed;
    EXPECT_EQ(Count(printed, "did not load"), 1u) << printed;
}

TEST_F(SoundLoad, AfterABattleTheSlotBBanksReloadUnlessTheFirstIsEmpty)
{
    // The keys are archive entry numbers: 4 lies at sector 118 and 6 at 190. A first key of 0 ends
    // the reload at once, so the second bank isn't read even though its key is set.
    const struct Case {
        const char *name;
        uint8_t a, b;
        const char *log;
    } cases[] = {
        {"both banks", 4, 6, "read 118+2 slotB0 read 190+2 slotB1"},
        {"an empty first bank skips both", 0, 6, ""},
        {"an empty second bank", 4, 0, "read 118+2 slotB0"},
    };
    for (const Case &c : cases) {
        g_GameState.loader_states[LOADER_SOUND_KEY_A] = c.a;
        g_GameState.loader_states[LOADER_SOUND_KEY_B] = c.b;
        int calls = 0;
        EXPECT_EQ(RunToEnd([] { return CdRom_StepReadState(0); }, &calls), 0) << c.name;
        EXPECT_EQ(sndtest::Take(), c.log) << c.name;
        Orvo_ResetMessageQueue();
    }
}

TEST(SoundFade, FramesLeftOfAMusicFade)
{
    // The result is 60 minus the frames passed, held between 0 and 8: 55 frames ago leaves 5, 70
    // gives 0 instead of -10, and a fade that has just begun gives 8 instead of 60.
    const struct Case {
        const char *name;
        uint32_t ago;
        int32_t left;
    } cases[] = {
        {"52 frames ago", 52, 8}, {"70 frames ago", 70, 0}, {"just started: cut to 8", 0, 8},
        {"60 frames ago", 60, 0}, {"55 frames ago", 55, 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CdRom_FadeFramesLeft(1000, 1000 + c.ago), c.left) << c.name;
    // The sum wraps round to 0x24, but the unsigned difference of the two counters is still 52,
    // which leaves 8.
    EXPECT_EQ(CdRom_FadeFramesLeft(0xFFFFFFF0u, 0xFFFFFFF0u + 52), 8) << "across the wrap";
}

} // namespace
