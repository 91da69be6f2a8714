// The slot-script machine: the word decoder, slot starts into the data
// area, the passes, the stock class operations and the owner handshake.
#include "fx_bench.h"

#include "game/effects/fx_script.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstring>
#include <vector>

namespace fxtest
{
namespace
{

// Counts shared by the handlers below, which are plain functions and so have no fixture to write
// to. SetUp assigns a fresh Calls, so a limit lowered by one test does not carry into the next.
struct Calls {
    int init = 0, draw = 0, update = 0;
    int die_at_update = 1000; // the update call that marks the slot dying
};
Calls s_calls;

void Init(PmInstance *, FieldFxScriptSlot *, void *)
{
    ++s_calls.init;
}
void Draw(PmInstance *, FieldFxScriptSlot *, void *)
{
    ++s_calls.draw;
}
void Update(PmInstance *, FieldFxScriptSlot *slot, void *)
{
    // The count runs over all slots together, not per slot. With a limit of 3, the third update
    // call marks its slot, and so does every later one.
    if (++s_calls.update >= s_calls.die_at_update) slot->state = FXSLOT_DYING;
}
// Types 0 (16 bytes) and 1 (60 bytes); type 2 names the end mark.
const FieldFxSlotHandler kInits[] = {Init, Init, FieldFx_ListEnd()};
const FieldFxSlotHandler kDraws[] = {Draw, Draw, FieldFx_ListEnd()};
const FieldFxSlotHandler kUpdates[] = {Update, Update, FieldFx_ListEnd()};
const uint16_t kSizes[] = {16, 60};

// The one table every planted instance reads. It only points at the words, so whoever fills it
// must keep them alive.
FieldFxScriptTable s_table;

// Stores the address of s_table rather than a copy, which lets a test change the table after
// planting.
int Create(PmInstance *p)
{
    *FieldFx_GetSlot(p) = int64_t(intptr_t(&s_table));
    return 0;
}
int DrawOp(PmInstance *p)
{
    return FieldFx_Register(p, kDraws);
}
int UpdateOp(PmInstance *p)
{
    return FieldFx_ScriptClassUpdate(p, kUpdates, kInits, kSizes);
}
const PmClass kClass = {nullptr, Create,   FieldFx_ScriptClassCommand,
                        DrawOp,  UpdateOp, FieldFx_ScriptClassStop,
                        nullptr};

class SlotScript : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        s_calls = Calls{};
        MakePlayer(&player_, 10);
        g_PmCmdHandlerArray[30] = &kClass;
        // Types 30 and 36 share one class, so any difference between them in the handshake test
        // comes from the instance's type and not from its operations.
        g_PmCmdHandlerArray[36] = &kClass;
    }
    // A planted instance of type `type` owned by `owner` (the player by
    // default) running `words`.
    PmInstance *Plant(const std::vector<uint32_t> &words, int type = 30,
                      FieldActor *owner = nullptr)
    {
        words_ = words;
        // The table points into words_, the fixture's own copy, because the caller's list is
        // usually a temporary. Another Plant rewrites both, so an earlier instance should be
        // stopped first.
        s_table = {words_.data(), int32_t(words_.size())};
        const int slot = Scene_LoadRoomAssets(type, owner ? owner : &player_.actor);
        EXPECT_GE(slot, 0);
        slot_ = slot;
        return Pm_Slot(slot);
    }
    // Runs a single script pass directly, without the draw and update operations. It returns -1
    // once the script has ended and no slot is live.
    int Call(PmInstance *p) { return FieldFx_RunScript(p, kInits, kSizes); }
    FieldFxScriptState &State(PmInstance *p) { return FieldFx_ScriptOf(p)->script; }
    FakeActor player_;
    std::vector<uint32_t> words_;
    int slot_ = -1;
};

TEST_F(SlotScript, DecoderCoversEveryWordForm)
{
    struct Case {
        const char *name;
        uint32_t word;
        int32_t reg3_before;
        int expected_pc;    // after one call of {word, word 1, word 2, end}
        int32_t reg3_after; // register 3 afterwards
        // Variables are 64 bits wide, so storing register value -5 also checks that the sign is
        // extended.
        int64_t var4_after; // variable 4 afterwards
        uint16_t wait_after;
        int live_after;
    };
    const uint32_t kEnd = FXSCRIPT_END;
    // In the register words, bits 20-31 pick the operation, bits 16-19 the register and the low
    // half a signed value: 0x0013FFFE sets register 3 to -2. In the jumps, the top digit picks the
    // condition, the next the register, bits 16-23 a signed offset and the low half the value
    // compared. 0x23020005 jumps when register 3 differs from 5, to 0 + 1 + 2 = word 3.
    const Case cases[] = {
        {"end", kEnd, 0, 0, 0, 0, 0, 0},
        {"no operation", FXSCRIPT_NOP, 0, 3, 0, 0, 0, 0},
        {"start type 1", 0x00010001, 0, 3, 0, 0, 0, 1},
        {"start ignores bits 8-15", 0x0001FF00, 0, 3, 0, 0, 0, 1},
        {"wait 3 ends the call", 0x00020003, 0, 1, 0, 0, 3, 0},
        {"set register", 0x0013FFFE, 9, 3, -2, 0, 0, 0},
        {"add to register", 0x00230005, 10, 3, 15, 0, 0, 0},
        {"subtract from register", 0x00330005, 10, 3, 5, 0, 0, 0},
        {"load variable 2's low word", 0x00430002, 0, 3, 7, 0, 0, 0},
        {"store register in variable 4", 0x00530004, -5, 3, -5, -5, 0, 0},
        {"load index past 10 reads 10", 0x0043FFFF, 0, 3, 11, 0, 0, 0},
        {"store index past 10 writes 10", 0x00530200, -6, 3, -6, 0, 0, 0},
        {"jump +2 skips two words", 0x30020000, 0, 3, 0, 0, 0, 0},
        {"jump when different, taken", 0x23020005, 4, 3, 4, 0, 0, 0},
        {"jump when different, not taken", 0x23020005, 5, 3, 5, 0, 0, 0},
        {"jump when equal, taken", 0x13020005, 5, 3, 5, 0, 0, 0},
        {"other words do nothing", 0x40000000, 0, 3, 0, 0, 0, 0},
        {"bits 20-31 = 6 do nothing", 0x00630001, 0, 3, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Words 1 and 2 mark variable 5 so a taken jump shows.
        PmInstance *p = Plant({c.word, 0x00150001, 0x00550005, kEnd});
        FieldFxScriptState &st = State(p);
        st.registers[3] = c.reg3_before;
        // A bit above the low 32 is set on purpose: the load must give 7, which shows that the
        // upper half is dropped.
        st.variables[2] = 0x100000007ll;
        st.variables[10] = 11;
        Call(p);
        const bool jumped = c.word == 0x30020000 || (c.word == 0x23020005 && c.reg3_before != 5) ||
                            (c.word == 0x13020005 && c.reg3_before == 5);
        const bool ran_rest = c.word != kEnd && c.word != 0x00020003 && !jumped;
        // A jump to word 3 and a plain run through words 1 and 2 both finish at pc 3, so the pc
        // alone cannot tell them apart. Variable 5 does: it becomes 1 only if words 1 and 2 ran.
        EXPECT_EQ(st.pc, c.expected_pc);
        EXPECT_EQ(st.registers[3], c.reg3_after);
        EXPECT_EQ(st.variables[4], c.var4_after);
        EXPECT_EQ(st.variables[5], ran_rest ? 1 : 0);
        EXPECT_EQ(st.wait, c.wait_after);
        EXPECT_EQ(st.live, c.live_after);
        // Only the wait leaves the call before an end word is reached; the other cases all arrive
        // at one, by running on or by jumping.
        EXPECT_EQ(st.end, c.word == 0x00020003 ? 0 : 1);
        if (c.word == 0x00530200) {
            EXPECT_EQ(st.variables[10], -6);
        }
        Pm_Stop(slot_, nullptr, 1);
    }
}

TEST_F(SlotScript, KillAllFreesEverySlotAtOnce)
{
    PmInstance *p = Plant({0x00010000, 0x00010001, FXSCRIPT_KILL_ALL, FXSCRIPT_END});
    EXPECT_EQ(Call(p), -1) << "ended with nothing live";
    EXPECT_EQ(State(p).live, 0);
    // Two init calls prove that both slots had really started, so the free slots below are the
    // work of the kill word.
    EXPECT_EQ(s_calls.init, 2);
    for (const FieldFxScriptSlot &s : FieldFx_ScriptOf(p)->slots)
        EXPECT_EQ(s.state, FXSLOT_FREE);
}

TEST_F(SlotScript, RegisterLoopCountsToThreeInOneCall)
{
    // Word 0 clears register 10 and word 1 adds 1. Word 2 jumps while the register differs from 3;
    // its offset 0xFE is -2, so it goes to 2 + 1 - 2 = word 1. The third time round the test fails
    // and the end word at 3 is read.
    PmInstance *p = Plant({0x001A0000, 0x002A0001, 0x2AFE0003, FXSCRIPT_END});
    EXPECT_EQ(Call(p), -1);
    EXPECT_EQ(State(p).registers[10], 3);
    EXPECT_EQ(State(p).end, 1);
    EXPECT_EQ(State(p).pc, 3);
}

TEST_F(SlotScript, WaitThreeRunsTheNextWordOnTheFourthCallAfterIt)
{
    PmInstance *p = Plant({0x00020003, 0x00110007, FXSCRIPT_END});
    std::vector<int32_t> seen;
    for (int call = 1; call <= 5; ++call) {
        Call(p);
        seen.push_back(State(p).registers[1]);
    }
    // Call 1 runs the wait word, calls 2, 3 and 4 use up the count of 3, and call 5 reaches the
    // word that sets register 1 to 7.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 0, 0, 0, 7}));
}

TEST_F(SlotScript, SixtyFifthStartSetsRegister14)
{
    std::vector<uint32_t> words(65, 0x00010000);
    words.push_back(FXSCRIPT_END);
    PmInstance *p = Plant(words);
    // Shrinking and then adding one word stays within the vector's capacity, so the pointer held
    // in s_table remains valid. Only the count needs refreshing.
    words_.resize(64);
    words_.push_back(FXSCRIPT_END);
    s_table.count = int32_t(words_.size());
    Call(p);
    ASSERT_EQ(State(p).live, 64);
    EXPECT_EQ(State(p).registers[14], 0);
    std::vector<uint8_t> before(sizeof FieldFx_ScriptOf(p)->slots);
    std::memcpy(before.data(), FieldFx_ScriptOf(p)->slots, before.size());
    // The 65th start is made directly, so the slot bytes can be compared around it. A refusal must
    // show in register 14 alone, without touching a slot or calling init.
    EXPECT_EQ(FieldFx_StartSlot(p, 0, kSizes, kInits), nullptr);
    EXPECT_EQ(State(p).registers[14], 1);
    EXPECT_EQ(std::memcmp(before.data(), FieldFx_ScriptOf(p)->slots, before.size()), 0);
    EXPECT_EQ(s_calls.init, 64);
}

TEST_F(SlotScript, DataAreaRestartsOnlyOverEndedSlots)
{
    struct Case {
        const char *name;
        int16_t data_used;
        bool live_at_start; // a live 16-byte slot at offset 0
        bool started;
        int16_t expected_offset, expected_used;
    };
    // Type 1 needs 60 bytes. From 1000 it ends at 1060; from 2000 it would end at 2060, which does
    // not fit, so it starts over at 0. In the last case the live slot holds bytes 0-15, which the
    // new range 0-59 would overlap, so data_used stays at 2000.
    const Case cases[] = {
        {"fits behind", 1000, false, true, 1000, 1060},
        {"2000 + 60 restarts at 0", 2000, false, true, 0, 60},
        {"restart over a live slot is refused", 2000, true, false, 0, 2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PmInstance *p = Plant({FXSCRIPT_END});
        FieldFxScriptInstance *s = FieldFx_ScriptOf(p);
        if (c.live_at_start) {
            // Slot 5 is used so that slot 0 stays free: the refusal then comes from the data area
            // and not from a lack of slots.
            s->slots[5] = {0, FXSLOT_LIVE, 3, 0};
            s->script.live = 1;
        }
        s->script.data_used = c.data_used;
        void *data = FieldFx_StartSlot(p, 1, kSizes, kInits);
        EXPECT_EQ(data != nullptr, c.started);
        if (c.started) {
            EXPECT_EQ(data, s->data + c.expected_offset);
            EXPECT_EQ(s->slots[0].offset, c.expected_offset);
        }
        EXPECT_EQ(s->script.data_used, c.expected_used);
        // One slot is live either way: the newly started one, or the planted one that blocked the
        // start.
        EXPECT_EQ(s->script.live, c.live_at_start ? 1 : 1);
        Pm_Stop(slot_, nullptr, 1);
    }
}

TEST_F(SlotScript, ArgumentsThroughTheCommandOperation)
{
    PmInstance *p = Plant({FXSCRIPT_END});
    EXPECT_EQ(Pm_SendCmd(slot_, 0, 3, 1234, 0, 0), 0);
    EXPECT_EQ(State(p).variables[3], 1234);
    std::vector<uint8_t> before(sizeof State(p));
    std::memcpy(before.data(), &State(p), before.size());
    // Index 9 is refused even though variables run up to 10, so the argument range is narrower
    // than the variable array.
    EXPECT_EQ(FieldFx_Spawn6(p, 0, 9, 55), -1);
    EXPECT_EQ(FieldFx_Spawn6(p, 0, -1, 55), -1);
    EXPECT_EQ(FieldFx_Spawn6(nullptr, 0, 1, 55), -1);
    EXPECT_EQ(std::memcmp(before.data(), &State(p), before.size()), 0);
    EXPECT_EQ(Pm_SendCmd(slot_, 0, 9, 55, 0, 0), 0) << "the class still answers 0";
}

TEST_F(SlotScript, ProgramCounterOutsideTheTableReadsTheEndWord)
{
    struct Case {
        const char *name;
        int16_t pc;
    };
    // The two words contain no end word, so the valid pcs are 0 and 1 and the end can only come
    // from the bounds check. 2 is the first pc outside.
    const Case cases[] = {{"past the end", 2}, {"far past", 30000}, {"negative", -5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PmInstance *p = Plant({0x00110001, 0x00120002});
        State(p).pc = c.pc;
        EXPECT_EQ(Call(p), -1);
        EXPECT_EQ(State(p).pc, c.pc) << "the end word keeps the pc";
        EXPECT_EQ(State(p).end, 1);
        Pm_Stop(slot_, nullptr, 1);
    }
    // A jump out of the table ends the script there.
    PmInstance *p = Plant({0x307F0000, 0x00110001});
    EXPECT_EQ(Call(p), -1);
    // The offset 0x7F is 127, counted from the following word: 0 + 1 + 127 = 128.
    EXPECT_EQ(State(p).pc, 128);
    EXPECT_EQ(State(p).registers[1], 0);
}

TEST_F(SlotScript, DyingSlotStopsTheInstanceInTheUpdateThatFreesIt)
{
    // Frame 1 starts the slot and reaches the end word; its updates run in
    // frames 2, 3 and 4; the third marks it dying and frees it.
    s_calls.die_at_update = 3;
    PmInstance *p = Plant({0x00010000, FXSCRIPT_END});
    int stopped = 0;
    for (int frame = 1; frame <= 8 && !stopped; ++frame) {
        RunFrames(1);
        if (p->state == PM_STOP_REQUESTED) stopped = frame;
    }
    EXPECT_EQ(stopped, 4);
    EXPECT_EQ(s_calls.update, 3);
    EXPECT_EQ(s_calls.draw, 3) << "drawn in frames 2, 3 and 4, before each update";
}

TEST_F(SlotScript, OwnerHandshake)
{
    struct Case {
        const char *name;
        int type;
        int32_t hp;
        uint8_t trigger;
        uint32_t flags; // timers and selector
        uint8_t selected_status;
        uint8_t expected_trigger;
        bool expected_stop;
        bool started;
    };
    // Selector 7 is 0x00E00000 and selector 5 is 0x00A00000; the remaining low bits are the
    // timers. A stop needs timers set and the selected status at 0, so status 3 keeps the instance
    // running.
    const Case cases[] = {
        {"fired trigger becomes running", 30, 5, 1, 0, 0, 2, false, true},
        {"type 36 leaves it", 36, 5, 1, 0, 0, 1, false, true},
        {"dead owner starts nothing", 30, 0, 1, 0, 0, 1, false, false},
        {"timers with selector 7 idle stop", 30, 5, 2, 0x00E00800, 0, 2, true, true},
        {"timers with selector 7 busy go on", 30, 5, 2, 0x00E00800, 3, 2, false, true},
        {"timers with selector 5 idle stop", 30, 5, 2, 0x00A00002, 0, 2, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeActor enemy;
        MakeEnemy(&enemy, c.hp, c.trigger);
        PmInstance *p = Plant({0x00010000, FXSCRIPT_END}, c.type, &enemy.actor);
        EXPECT_EQ(enemy.enemy.flags, c.hp > 0 ? 1u << 24 : 0u) << "planting holds a live owner";
        Call(p);
        EXPECT_EQ(State(p).live, c.started ? 1 : 0);
        // Replaces the hold bit set by planting, so that the update sees only the timers and
        // selector of this case.
        enemy.enemy.flags = c.flags;
        const int k = (c.flags >> 21) & 7;
        enemy.enemy.attacks[0].state = c.trigger;
        // The selector picks a status byte 16 bytes further on per step, counted from the first
        // attack's state: selector 7 lands 112 bytes past it.
        if (k) (&enemy.enemy.attacks[0].state)[16 * k] = c.selected_status;
        const int r = FieldFx_UpdateSlots(p, kUpdates);
        EXPECT_EQ(enemy.enemy.attacks[0].state, c.expected_trigger);
        EXPECT_EQ(r == -1, c.expected_stop);
        EXPECT_EQ(p->arg_b, c.started ? 1 : 0);
        Pm_Stop(slot_, nullptr, 1);
    }
}

TEST_F(SlotScript, EndMarkEntriesReportAndStillAge)
{
    PmInstance *p = Plant({0x00010002, FXSCRIPT_END});
    Call(p);
    // The slot counts as live even though its type has no init handler, so the draw and update
    // passes still visit it and each print their own error.
    ASSERT_EQ(State(p).live, 1);
    EXPECT_EQ(s_calls.init, 0) << "no init for the end mark";
    testing::internal::CaptureStdout();
    FieldFx_Register(p, kDraws);
    FieldFx_UpdateSlots(p, kUpdates);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error : service thread not found\nerror : update thread not found\n");
    EXPECT_EQ(FieldFx_ScriptOf(p)->slots[0].age, 1);
    EXPECT_EQ(FieldFx_StartSlot(p, 7, kSizes, kInits), nullptr)
        << "a type past the end mark is refused";
}

TEST_F(SlotScript, Accessors)
{
    PmInstance *p = Plant({0x00010000, FXSCRIPT_END});
    Call(p);
    // Halted refers to the script having reached its end word; the slot started by word 0 has not
    // been stopped.
    EXPECT_EQ(FieldFx_IsLastSlotHalted(), 1);
    *FieldFx_RegPtr(15) = 4;
    EXPECT_EQ(State(p).registers[15], 4);
    // Registers run from 0 to 15 and variables from 0 to 10, so 16 and 11 are the first indices to
    // give null.
    EXPECT_EQ(FieldFx_RegPtr(16), nullptr);
    EXPECT_EQ(FieldFx_VarPtr(11), nullptr);
    int x = 0;
    FieldFx_SetScriptContext(&x);
    EXPECT_EQ(FieldFx_GetScriptContext(), &x);
    // Setting the context to an unrelated pointer does not redirect the accessors: they still
    // reach the instance whose script ran last.
    EXPECT_EQ(FieldFx_VarPtr(10), &State(p).variables[10]);
}

} // namespace
} // namespace fxtest
