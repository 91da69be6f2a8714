// Script opcode 234 (sound commands) against the driver's command queue,
// read back before any tick drains it.
#include "game/runtime/actors/actors.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "game/runtime/scripts/script_game_ops.h"
#include "game/runtime/scripts/script_interp.h"
#include "game/runtime/scripts/script_ops.h"
#include "game/runtime/scripts/script_threads.h"
#include "game/sound/anim_sound_triggers.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_load.h"
#include "host/disc/disc_image.h"
#include "support/fixtures.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// The sub-command number comes first in words and its operands follow. The command gets pointers
// rather than values, so what it stores through ptrs shows up in words, as the 352 test relies on.
struct Instruction {
    uint32_t words[6];
    uint32_t *ptrs[6];
    // Takes at most six values. Operands left out of the list stay 0, so {217} passes five zero
    // operands.
    explicit Instruction(std::initializer_list<uint32_t> w) : words{}
    {
        int i = 0;
        for (uint32_t v : w)
            words[i++] = v;
        // All six pointers are set, whatever the list's length, because Run always tells the
        // command that it has six.
        for (int k = 0; k < 6; ++k)
            ptrs[k] = &words[k];
    }
    // In these tests 1 means the instruction is done and 0 means it has to run again on the next
    // frame.
    int32_t Run() { return Orvo_ProcessCommand(ptrs, 6); }
};

// Copies the messages waiting at this moment, so a later reset or send doesn't change the returned
// list.
std::vector<OrvoMessage> Queued()
{
    return {g_OrvoMessageQueue, g_OrvoMessageQueue + g_OrvoMessageQueueCount};
}

class SoundOps : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Orvo_ResetMessageQueue();
        GameState &g = g_GameState;
        // With 255 in both keys, none of the music numbers used in these tests matches a slot
        // until a test registers it.
        g.music_key_1 = g.music_key_2 = 255;
        g.music_id_1 = g.music_id_2 = -1;
        g.audio_slot_volume[0] = g.audio_slot_volume[1] = 127;
        g_DeferredOrvoCommandCount = 0;
        g_DeferredOrvoSoundSet = 0;
        actor_ = FieldActor{};
        // Type 5 and sub 2 come back in the trigger test: commands 406 and 407 don't carry them as
        // operands but take them from the current actor.
        actor_.type = 5;
        actor_.sub = 2;
        g_CurrentEntity = &actor_;
    }
    void TearDown() override
    {
        Orvo_ResetMessageQueue();
        // actor_ is a member of the fixture, so the global pointer must not outlive it.
        g_CurrentEntity = nullptr;
    }
    FieldActor actor_{};
};

// Only durations are doubled. In 303 the 40 is a time and arrives as 80, while the target 100
// passes unchanged. In 302 the 40 is the volume itself and stays 40, and 208 passes its 200 as it
// is. In 305 the duration is the first operand, so the doubled value lands in p0.
TEST_F(SoundOps, DurationsGoToTheDriverDoubled)
{
    struct Case {
        const char *name;
        Instruction ins;
        uint32_t command;
        uint64_t p0;
        uint32_t p1, p2, p3;
    };
    const Case cases[] = {
        {"303 effect volume slide", Instruction{303, 7, 3, 40, 100}, 0xA1, 7, 3, 80, 100},
        {"307 effect pan slide", Instruction{307, 7, 3, 40, 64}, 0xA3, 7, 3, 80, 64},
        {"311 pitch slide", Instruction{311, 9, 1, 10, 5}, 0xA5, 9, 1, 20, 5},
        {"305 all effects volume", Instruction{305, 40, 90}, 0xA9, 80, 90, 0, 0},
        {"302 effect volume at once", Instruction{302, 7, 3, 40}, 0xA0, 7, 3, 40, 0},
        {"208 tempo scale", Instruction{208, 200}, 0xD0, 200, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty queue, so the size check below counts this case's
        // messages alone.
        Orvo_ResetMessageQueue();
        Instruction ins = c.ins;
        EXPECT_EQ(ins.Run(), 1) << c.name;
        const auto q = Queued();
        // Stops the test if nothing was queued, since the checks below read q[0].
        ASSERT_EQ(q.size(), 1u) << c.name;
        EXPECT_EQ(q[0].command_id, c.command) << c.name;
        EXPECT_EQ(q[0].p0, c.p0) << c.name;
        EXPECT_EQ(q[0].p1, c.p1) << c.name;
        EXPECT_EQ(q[0].p2, c.p2) << c.name;
        EXPECT_EQ(q[0].p3, c.p3) << c.name;
    }
}

// Command 205 looks for its music number in the slot keys. While neither slot has key 12, it still
// returns 1 but sends nothing and leaves the stored volume at 127. Once slot 1 has the key, the
// volume 90 goes both to the driver and into that slot's entry.
TEST_F(SoundOps, MusicVolumeNeedsRegisteredMusic)
{
    Instruction unregistered{205, 12, 90};
    EXPECT_EQ(unregistered.Run(), 1);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(g_GameState.audio_slot_volume[0], 127);

    g_GameState.music_key_2 = 12;
    // The id differs from the key on purpose: p3 must carry 0x41, the slot's id, and not the 12
    // that the script named.
    g_GameState.music_id_2 = 0x41;
    Instruction registered{205, 12, 90};
    EXPECT_EQ(registered.Run(), 1);
    const auto q = Queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].command_id, 0xC0u);
    EXPECT_EQ(q[0].p0, 90u);
    EXPECT_EQ(q[0].p3, 0x41u) << "the slot's handle";
    EXPECT_EQ(g_GameState.audio_slot_volume[1], 90);
    g_GameState.audio_slot_volume[1] = 127;
}

TEST_F(SoundOps, TheSeventeenthAnimationTriggerIsIgnored)
{
    // Actions 0 to 16 are offered to a table that takes 16, so entry 15 must still hold action 15
    // and action 16 must be gone.
    for (int i = 0; i < 17; ++i) {
        Instruction add{407, uint32_t(i), 3, 100, 200};
        EXPECT_EQ(add.Run(), 1);
    }
    EXPECT_EQ(g_DeferredOrvoCommandCount, 16);
    const AnimSoundTrigger &last = g_DeferredOrvoCommands[15];
    EXPECT_EQ(last.type, 5);
    EXPECT_EQ(last.sub, 2);
    EXPECT_EQ(last.action, 15) << "the seventeenth did not overwrite it";
    EXPECT_EQ(last.sound[0], 100);
    EXPECT_EQ(last.sound[1], 200);
    Instruction one_sound{406, 1, 2, 55};
    // Setting the count back to 0 makes the next trigger land in entry 0. That entry's second
    // sound was 200, so reading 55 there proves that 406 wrote it.
    g_DeferredOrvoCommandCount = 0;
    EXPECT_EQ(one_sound.Run(), 1);
    EXPECT_EQ(g_DeferredOrvoCommands[0].sound[1], 55) << "406 uses one sound for both sets";
}

TEST_F(SoundOps, PlacedSoundAtAMissingActorLeavesTheResult)
{
    FieldActor *saved_head = g_FieldActorListHead;
    // With an empty actor list the search for the target can't succeed, whatever actors earlier
    // tests left behind.
    g_FieldActorListHead = nullptr;
    // The last operand is where the result would go. 0xABCD is a marker: finding it intact shows
    // that the command wrote nothing back, although it returned 1 and lets the script go on.
    Instruction at_missing{352, 4, 9, 9, 0, 0xABCD};
    EXPECT_EQ(at_missing.Run(), 1);
    EXPECT_EQ(at_missing.words[5], 0xABCDu);
    EXPECT_TRUE(Queued().empty());
    g_FieldActorListHead = saved_head;
}

TEST_F(SoundOps, ResetClearsBothMusicSlotsAndStopsTheMusic)
{
    g_GameState.music_key_1 = 3;
    // Sets all four bits first, so that the check after the reset can tell cleared bits from bits
    // that were never set.
    g_GameState.flags |= 0xF0;
    Instruction reset{217};
    EXPECT_EQ(reset.Run(), 1);
    EXPECT_EQ(g_GameState.music_key_1, 255);
    EXPECT_EQ(g_GameState.flags & 0xF0, 0u);
    const auto q = Queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].command_id, 0xF0u);
    g_GameState.music_id_1 = g_GameState.music_id_2 = -1;
}

// Music start (200) through the music loader: music already resident in a
// slot that is not in use starts at once; music whose sample bank is still
// streaming retries the same instruction, and only the completed load starts
// the music, once.
class MusicStart : public SoundOps
{
  protected:
    void SetUp() override
    {
        SoundOps::SetUp();
        // The pool is one zeroed node owned by the fixture, which is why TearDown sets the pointer
        // back to null.
        g_ScriptNodePool = &node_;
        // The room pack in the loading test names bank entry 7, so a recorded 9 in both slots
        // can't pass for a bank that is already loaded.
        g_GameState.music_slot_banks[0] = g_GameState.music_slot_banks[1] = 9;
        g_GameState.sound_loader_states[SOUND_STEP_MUSIC] = 0;
        g_GameState.sound_loader_states[SOUND_STEP_STREAM] = 0;
    }
    // Undoes what the music tests leave in the global state, including the 0x8000 movie flag,
    // before the base class empties the queue.
    void TearDown() override
    {
        g_ScriptNodePool = nullptr;
        g_MovieMusicSlots = 0;
        g_GameState.flags = 0;
        g_GameState.music_key_1 = g_GameState.music_key_2 = 255;
        g_GameState.music_id_1 = g_GameState.music_id_2 = -1;
        g_GameState.music_slot_banks[0] = g_GameState.music_slot_banks[1] = 0xFF;
        SoundOps::TearDown();
    }
    // One frame of the instruction: 0 (retried) or 1, and whether the
    // cursor went back over the whole instruction (8 + 4 x 6 bytes).
    int32_t Frame(Instruction &ins, bool *rewound)
    {
        // code_ only supplies addresses, as the operands come from ins. The cursor starts 32 bytes
        // in, just past the instruction, so a retry has to bring it back exactly to code_.
        g_ScriptCursorValue = code_ + 32;
        const int32_t r = ins.Run();
        *rewound = g_ScriptCursorValue == code_;
        return r;
    }
    // Every start sends the music volume (0xC0) after the sequence.
    static int Starts()
    {
        int n = 0;
        for (const OrvoMessage &m : Queued())
            n += (m.command_id & 0xFF) == 0xC0;
        return n;
    }
    ScriptNode node_{};
    uint8_t code_[32] = {};
};

// The boot disc's sound directory gives archive entry 7 one sector: its read
// takes a frame, and the room pack names it as music 33's sample bank.
TEST_F(MusicStart, BusyLoadsRetryWithoutADoubleStart)
{
    const vqtest::TempDir dir;
    const std::string path = vqtest::BuildDisc(dir.path() + "/m", "--format iso --boot");
    ASSERT_FALSE(path.empty());
    DiscImage image{};
    ASSERT_TRUE(vq_disc_open(&image, path.c_str()));
    CdRom_BindImage(&image, nullptr);
    ASSERT_EQ(Asset_OpenVqImage(), 0);
    Boot_SetWorkAreas();
    // The buffer address is worked out from music_area, so this has to come after the work areas
    // are set.
    g_GameState.music_buffers[1] = g_GameState.work_areas.music_area + WORK_MUSIC_BUFFER;
    // A room pack whose list 12 holds music 33: 16 sequence bytes at 64, bank entry 7.
    uint8_t pack[128] = {};
    pack[4] = 16;                           // directory at 16
    // A directory word keeps the record count from bit 22 up and the offset of the first record
    // below it. The word for list 12 sits at 16 + 4 * 12 = 64.
    const uint32_t word = (1u << 22) | 112; // list 12: one record at 112
    std::memcpy(pack + 16 + 4 * 12, &word, 4);
    // Bytes 0 to 3 are the sequence size, 4 to 7 its offset, byte 8 the bank entry, and bytes 10
    // and 11 the music number, low byte first.
    const uint8_t record[12] = {16, 0, 0, 0, 64, 0, 0, 0, 7, 0, 33, 0};
    std::memcpy(pack + 112, record, sizeof record);
    uint8_t *saved_pack = g_GameState.work_areas.room_pack;
    const uint32_t saved_bytes = g_RoomPackBytes;
    g_GameState.work_areas.room_pack = pack;
    g_RoomPackBytes = sizeof pack;
    // Loading into buffer 1 (203) leaves the music that plays alone; keep 1
    // loads a step per frame.
    Instruction ins{203, 33, 100, 1};
    bool rewound = false;
    // The first frame must neither finish nor start the music. The second finishes, and because
    // the queue isn't emptied in between, a count of 1 there rules out an early start as well as a
    // double one.
    EXPECT_EQ(Frame(ins, &rewound), 0) << "the bank's sector is being read";
    EXPECT_TRUE(rewound);
    EXPECT_EQ(Starts(), 0);
    EXPECT_EQ(Frame(ins, &rewound), 1);
    EXPECT_FALSE(rewound);
    EXPECT_EQ(Starts(), 1);
    EXPECT_EQ(g_GameState.music_key_2, 33) << "registered in slot 1";
    // pack and image are locals, so the globals must let go of them before the test returns, and
    // the image is unbound before it is closed.
    g_GameState.work_areas.room_pack = saved_pack;
    g_RoomPackBytes = saved_bytes;
    CdRom_BindImage(nullptr, nullptr);
    vq_disc_close(&image);
}

// During a movie, marked by 0x8000 in the flags, a start sets bit 1 << slot: 0x1 for slot 0 and
// 0x2 for slot 1. Without the flag the mask stays 0.
TEST_F(MusicStart, AMovieRecordsTheSlot)
{
    struct Case {
        const char *name;
        uint32_t game_flags;
        int slot;
        uint8_t expected;
    } cases[] = {
        {"slot 0 in a movie", 0x8000, 0, 0x1},
        {"slot 1 in a movie", 0x8000, 1, 0x2},
        {"outside a movie", 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Cleared for each case, or the bit from the slot 0 case could still be set when slot 1 is
        // checked.
        g_MovieMusicSlots = 0;
        g_GameState.flags = c.game_flags;
        // Music 40 is resident in the slot, not in use: it starts from there.
        g_GameState.music_key_1 = g_GameState.music_key_2 = 255;
        (c.slot ? g_GameState.music_key_2 : g_GameState.music_key_1) = 40;
        Instruction ins{200, 40, 0};
        bool rewound = false;
        EXPECT_EQ(Frame(ins, &rewound), 1) << c.name;
        EXPECT_EQ(g_MovieMusicSlots, c.expected) << c.name;
    }
}

// Sub-command 400 over a room pack whose directory word 12 lists four track
// records: unflagged id 7, flagged id 9 pointing past the pack, then two
// flagged id 7 records (archive index 5 at byte 200, index 6 at byte 220).
TEST_F(SoundOps, RoomTrackIsTheFirstFlaggedRecordOfTheMusic)
{
    std::vector<uint8_t> pack(256, 0);
    // Writes the low byte first, one byte at a time, so the offset needs no alignment and the
    // result doesn't depend on the host's byte order.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            pack[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(4, 16);                        // directory at 16
    put32(16 + 4 * 12, (4u << 22) | 80); // word 12: 4 records at 80
    const struct {
        uint8_t flags, index;
        uint32_t at;
        uint16_t id;
    } records[] = {{0x00, 1, 100, 7}, {0x10, 2, 999, 9}, {0x10, 5, 200, 7}, {0x10, 6, 220, 7}};
    for (size_t i = 0; i < 4; ++i) {
        const size_t r = 80 + 12 * i;
        // The flags are the top byte of the record's first word, and 0x10 is the bit that makes a
        // record count for this command.
        pack[r + 3] = records[i].flags;
        put32(r + 4, records[i].at);
        pack[r + 8] = records[i].index;
        pack[r + 10] = uint8_t(records[i].id);
        pack[r + 11] = uint8_t(records[i].id >> 8);
    }
    struct Case {
        const char *name;
        uint32_t music;
        uint16_t id;
        uint8_t index;
        int data_at; // -1: unchanged
    } cases[] = {
        {"first flagged match", 7, 7, 5, 200},
        {"no record", 8, 0xEEEE, 0xEE, -1},
        {"data past the pack", 9, 0xEEEE, 0xEE, -1},
    };
    GameState &g = g_GameState;
    uint8_t *const saved_pack = g.work_areas.room_pack;
    const uint32_t saved_bytes = g_RoomPackBytes;
    g.work_areas.room_pack = pack.data();
    g_RoomPackBytes = uint32_t(pack.size());
    for (const Case &c : cases) {
        // These markers match no record in the pack, so a field that still holds one was not
        // written.
        g.room_track_id = 0xEEEE;
        g.room_track_index = 0xEE;
        g.room_track_data = nullptr;
        Instruction ins{400, c.music};
        EXPECT_EQ(ins.Run(), 1) << c.name;
        EXPECT_EQ(g.room_track_id, c.id) << c.name;
        EXPECT_EQ(g.room_track_index, c.index) << c.name;
        EXPECT_EQ(g.room_track_data, c.data_at < 0 ? nullptr : pack.data() + c.data_at) << c.name;
    }
    // pack is freed when the test ends, so the global pointer goes back to the saved one first.
    g.work_areas.room_pack = saved_pack;
    g_RoomPackBytes = saved_bytes;
}

} // namespace
