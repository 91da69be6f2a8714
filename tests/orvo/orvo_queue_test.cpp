// Sound command queue: room, waiting, two-message commands, handles, music
// start checks and the argument masks of the command functions.
#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_setup.h"
#include "game/sound/orvo_tick.h"
#include "lumo/libspu.h"
#include "platform/sdl3_audio.h"
#include "support/orvo_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{

// Fills the sound message queue through the command functions and checks what was queued and what
// one tick makes of it. A command only places messages in g_OrvoMessageQueue; its effect on the
// banks shows after Orvo_Tick has drained the queue, so the checks come in the order command,
// queue contents, tick, bank state. The tests share the driver's globals, so they begin with
// OrvoTest_Reset, except the last one, which starts the audio layer and the sound hardware
// instead.
std::vector<uint8_t> MusicBlock(int id)
{
    return OrvoFixture("music", std::to_string(id) + " 4 0 0 0=A1000A");
}

TEST(OrvoQueue, SixteenFitAndTheSeventeenthGivesUpWhenNoTickRuns)
{
    OrvoTest_Reset();
    // The values 1 to 16 mark the order: slot 15 must hold 16, and after the tick branch_value
    // must be 16, the value of the command handled last.
    for (uint32_t i = 0; i < 16; i++)
        ASSERT_EQ(Orvo_Cmd_92(i + 1), 0) << "command " << i;
    EXPECT_EQ(g_OrvoMessageQueueCount, 16u);
    EXPECT_EQ(Orvo_Cmd_92(99), -1) << "no tick drains the queue: a bounded wait, then failure";
    EXPECT_EQ(g_OrvoMessageQueueCount, 16u) << "nothing was written past the queue";
    EXPECT_EQ(g_OrvoMessageQueue[15].p0, 16u);
    // The failed call has to leave the lock at 0 too, just as a successful one does.
    EXPECT_EQ(g_OrvoMessageQueueLock, 0u);
    Orvo_Tick();
    EXPECT_EQ(g_OrvoMessageQueueCount, 0u);
    EXPECT_EQ(g_OrvoPrimaryBank->branch_value, 16) << "all sixteen handled in order";
    EXPECT_EQ(Orvo_Cmd_92(17), 0);
    EXPECT_EQ(g_OrvoMessageQueueCount, 1u);
}

TEST(OrvoQueue, FifteenQueuedRefuseATwoMessageCommandButTakeASingleOne)
{
    OrvoTest_Reset();
    for (uint32_t i = 0; i < 15; i++)
        ASSERT_EQ(Orvo_Cmd_92(i), 0);
    // With 15 queued one slot is left. The pair is refused as a whole: a count of 16 here would
    // mean that the music half had been queued without the effects half.
    EXPECT_EQ(Orvo_Cmd_99_9B_9D(0), -1) << "a pause needs two free slots";
    EXPECT_EQ(g_OrvoMessageQueueCount, 15u);
    EXPECT_EQ(Orvo_Cmd_92(7), 0) << "a single command still fits";
    // This tick empties the queue, so that the pause pair lands in slots 0 and 1.
    Orvo_Tick();
    ASSERT_EQ(Orvo_Cmd_99_9B_9D(0), 0);
    ASSERT_EQ(g_OrvoMessageQueueCount, 2u);
    EXPECT_EQ(g_OrvoMessageQueue[0].command_id, 0x9Bu) << "pause music first";
    EXPECT_EQ(g_OrvoMessageQueue[1].command_id, 0x9Du) << "then pause effects";
    Orvo_Tick();
    // The two pause messages together give 3, and the two resume messages below bring the value
    // back to 0.
    EXPECT_EQ(g_OrvoSeqPendingFlags, 3u);
    ASSERT_EQ(Orvo_Cmd_98_9A_9C(0), 0);
    EXPECT_EQ(g_OrvoMessageQueue[0].command_id, 0x9Au);
    EXPECT_EQ(g_OrvoMessageQueue[1].command_id, 0x9Cu);
    Orvo_Tick();
    EXPECT_EQ(g_OrvoSeqPendingFlags, 0u);
}

TEST(OrvoQueue, EffectHandlesAreConsecutiveAndWrapAfter0x5FF)
{
    OrvoTest_Reset();
    std::vector<uint8_t> entry = OrvoFixture("effect", "0A -");
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(g_OrvoCmd24Sequence, 0x400u) << "first handle at start";
    EXPECT_EQ(Orvo_Cmd_24(entry.data(), 0, 128, 127), 0x400);
    EXPECT_EQ(Orvo_Cmd_24(entry.data(), 0, 128, 127), 0x401);
    // Jumping to the last handle saves hundreds of calls. The range 0x400 to 0x5FF holds 512
    // values, so the call after 0x5FF must return 0x400.
    g_OrvoCmd24Sequence = 0x5FF;
    // These arguments are too wide on purpose: 0x1000001 keeps 24 bits and becomes 1, 0x180 keeps
    // 8 bits and becomes 0x80, 0xFF keeps 7 bits and becomes 0x7F.
    EXPECT_EQ(Orvo_Cmd_24(entry.data(), 0x1000001, 0x180, 0xFF), 0x5FF);
    EXPECT_EQ(Orvo_Cmd_24(entry.data(), 0, 128, 127), 0x400) << "handles cycle through 512 values";
    const OrvoMessage &m = g_OrvoMessageQueue[2];
    EXPECT_EQ(m.handle, 0x5FFu);
    // The message carries an address four bytes inside the caller's entry, not a copy of the data,
    // so the entry has to stay alive until the message has been handled.
    EXPECT_EQ(m.p0, uint64_t(reinterpret_cast<uintptr_t>(entry.data() + 4)));
    EXPECT_EQ(m.p1, 0x000001u);
    EXPECT_EQ(m.p2, 0x80u);
    EXPECT_EQ(m.p3, 0x7Fu);

    std::vector<uint8_t> bad = entry;
    bad[0] = 'X';
    // A valid handle is non-zero as well, so the result alone does not show a refusal. The count,
    // still 4 after four good calls, and the sequence, still 0x401, do.
    EXPECT_NE(Orvo_Cmd_24(bad.data(), 0, 128, 127), 0);
    EXPECT_EQ(g_OrvoMessageQueueCount, 4u) << "a bad magic queues nothing";
    EXPECT_EQ(g_OrvoCmd24Sequence, 0x401u) << "and takes no handle";
}

TEST(OrvoQueue, MusicStartRefusesBadMagicAndTheIdAlreadyPlaying)
{
    OrvoTest_Reset();
    std::vector<uint8_t> block = MusicBlock(7);
    ASSERT_FALSE(block.empty());
    // A start that is queued returns the music's id, one that is dropped returns 0, and a bad
    // block gives -1.
    EXPECT_EQ(Orvo_Cmd_10(block.data()), 7);
    ASSERT_EQ(g_OrvoMessageQueueCount, 1u);
    // The message points 16 bytes into the block, so the block must outlive the tick that handles
    // it.
    EXPECT_EQ(g_OrvoMessageQueue[0].p0, uint64_t(reinterpret_cast<uintptr_t>(block.data() + 16)));
    EXPECT_EQ(g_OrvoMessageQueue[0].p2, 7u);
    // The tick has to run first: it puts id 7 into the primary bank, which makes the second start
    // a repeat.
    Orvo_Tick();
    EXPECT_EQ(g_OrvoPrimaryBank->sequence_id, 7);
    EXPECT_EQ(g_OrvoPrimaryBank->active, 1u);
    EXPECT_EQ(Orvo_Cmd_10(block.data()), 0) << "the same music again is dropped";
    EXPECT_EQ(g_OrvoMessageQueueCount, 0u);
    // A different id makes sure that the refusal comes from the damaged magic and not from the
    // check for music already playing.
    std::vector<uint8_t> bad = MusicBlock(8);
    bad[3] = 0;
    EXPECT_EQ(Orvo_Cmd_10(bad.data()), -1);
    EXPECT_EQ(g_OrvoMessageQueueCount, 0u);
}

TEST(OrvoQueue, CommandFunctionsQueueTheirIdsAndMaskedArguments)
{
    // One call with the message it must queue. The handle is not compared.
    struct Case {
        const char *name;
        std::function<int()> call;
        uint32_t id;
        uint64_t p0;
        uint32_t p1, p2, p3;
    };
    // The arguments are wider than their fields where a mask is to be shown. In the effect volume
    // slide 0x12345 becomes 0x2345, 0x1FFFFFF becomes 0xFFFFFF, 0x1FF becomes 0xFF and 0xFF
    // becomes 0x7F. Stopping music -1 gives 0xFFFFFFFF in the 64-bit p0, without sign extension.
    // An output mode other than 1 or 2, here 7, selects 0x80. The music commands carry their slot
    // in p3.
    const Case cases[] = {
        {"stop music", [] { return Orvo_Cmd_11(-1); }, 0x11, 0xFFFFFFFFu, 0, 0, 0},
        {"stop effects", [] { return Orvo_Cmd_21(0x12401, 0x3000000); }, 0x21, 0x2401, 0x000000, 0,
         0},
        {"snapshot", [] { return Orvo_Cmd_40(); }, 0x40, 0, 0, 0, 0},
        {"mono", [] { return Orvo_Cmd_80_81_82(1); }, 0x81, 0, 0, 0, 0},
        {"inverted", [] { return Orvo_Cmd_80_81_82(2); }, 0x82, 0, 0, 0, 0},
        {"stereo", [] { return Orvo_Cmd_80_81_82(7); }, 0x80, 0, 0, 0, 0},
        {"zero volume", [] { return Orvo_Cmd_90(0x7000001); }, 0x90, 0x000001, 0, 0, 0},
        {"pause music only", [] { return Orvo_Cmd_99_9B_9D(1); }, 0x9B, 0, 0, 0, 0},
        {"resume effects only", [] { return Orvo_Cmd_98_9A_9C(2); }, 0x9C, 0, 0, 0, 0},
        {"effect volume slide", [] { return Orvo_Cmd_A1(0x12345, 0x1FFFFFF, 0x1FF, 0xFF); }, 0xA1,
         0x2345, 0xFFFFFF, 0xFF, 0x7F},
        {"effect pan", [] { return Orvo_Cmd_A2(5, 0, 0x1C0); }, 0xA2, 5, 0, 0xC0, 0},
        {"effect pitch slide", [] { return Orvo_Cmd_A5(5, 1, 0x104, 0x1F0); }, 0xA5, 5, 1, 4, 0xF0},
        {"all volume slide", [] { return Orvo_Cmd_A9(0x108, 0x80); }, 0xA9, 8, 0, 0, 0},
        {"all pan slide", [] { return Orvo_Cmd_AB(3, 0x1FF); }, 0xAB, 3, 0xFF, 0, 0},
        {"music volume", [] { return Orvo_Cmd_C0_WithSlot(9, 0xFF); }, 0xC0, 0x7F, 0, 0, 9},
        {"music fade", [] { return Orvo_Cmd_C2_WithSlot(0, 300, 0x80, 0x7F); }, 0xC2, 300, 0, 0x7F,
         0},
        {"tempo slide", [] { return Orvo_Cmd_D1(8, 0x180); }, 0xD1, 8, 0x80, 0, 0},
        {"pitch scale", [] { return Orvo_Cmd_D6(2, 0x1C0, 0x40); }, 0xD6, 2, 0xC0, 0x40, 0},
        {"stop all music", [] { return Orvo_Cmd_F0(); }, 0xF0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // A fresh queue for each row keeps its message in slot 0. No tick runs, so the commands
        // themselves never take effect here.
        OrvoTest_Reset();
        EXPECT_EQ(c.call(), 0) << c.name;
        ASSERT_EQ(g_OrvoMessageQueueCount, 1u) << c.name;
        const OrvoMessage &m = g_OrvoMessageQueue[0];
        EXPECT_EQ(m.command_id, c.id) << c.name;
        EXPECT_EQ(m.p0, c.p0) << c.name;
        EXPECT_EQ(m.p1, c.p1) << c.name;
        EXPECT_EQ(m.p2, c.p2) << c.name;
        EXPECT_EQ(m.p3, c.p3) << c.name;
    }
    OrvoTest_Reset();
    // This command stands outside the table because it queues two messages, while the loop insists
    // on one.
    ASSERT_EQ(Orvo_Cmd_DA(4, 0x10, 0x20), 0);
    ASSERT_EQ(g_OrvoMessageQueueCount, 2u) << "tempo and pitch scale together";
    EXPECT_EQ(g_OrvoMessageQueue[0].command_id, 0xD2u);
    EXPECT_EQ(g_OrvoMessageQueue[1].command_id, 0xD6u);
    EXPECT_EQ(g_OrvoMessageQueue[1].p2, 0x20u);
}

TEST(OrvoQueue, AnIdWithoutHandlerIsConsumed)
{
    OrvoTest_Reset();
    // The staged command is filled by hand to bring in an id that has no handler of its own.
    g_OrvoCmd = {0x50, 1, 2, 3, 4, 0};
    EXPECT_EQ(Orvo_EnqueueStagedCommand(), 0);
    EXPECT_EQ(Orvo_MessageHandlers[0x50], &Orvo_MessageNoop);
    Orvo_Tick();
    EXPECT_EQ(g_OrvoMessageQueueCount, 0u);
}

TEST(OrvoQueue, InAudioClockModeAFullQueueWaitsForTheTickItself)
{
    setenv("LUMO_AUDIO_CLOCK", "video", 1);
    ASSERT_EQ(Lumo_AudioInit(), 0);
    SpuInit();
    Spu_InitHardware();
    for (uint32_t i = 0; i < 16; i++)
        ASSERT_EQ(Orvo_Cmd_92(i + 1), 0);
    EXPECT_EQ(g_OrvoMessageQueueCount, 16u) << "no audio produced yet, so no tick";
    // The same full queue gives -1 in the first test, where nothing runs a tick during the wait.
    EXPECT_EQ(Orvo_Cmd_92(17), 0) << "the wait produces audio until a tick drains the queue";
    // The tick took the first sixteen and the seventeenth was queued afterwards. It is still
    // waiting, so branch_value below is 16 and not 17.
    EXPECT_EQ(g_OrvoMessageQueueCount, 1u);
    EXPECT_EQ(g_OrvoPrimaryBank->branch_value, 16);
    Spu_Shutdown();
    Lumo_AudioDestroy();
}

} // namespace
