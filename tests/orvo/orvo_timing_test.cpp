// The driver's timing and control edge cases through the queue and the tick:
// tempo against the global scale, the slow slides, pauses, parked music and
// the effect controls. Expected values are worked out by hand from the tick
// rules (a step when the accumulator passes 0xFFFF; slides every fourth tick).
#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_setup.h"
#include "game/sound/orvo_tick.h"
#include "support/orvo_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace
{

// Blocks stay alive for the whole test: the driver reads them in place.
std::list<std::vector<uint8_t>> s_blocks;

// Adding to a std::list does not move the blocks already in it, so pointers returned earlier stay
// good. Nothing empties the list, so they also hold from one table row to the next.
const uint8_t *Music(int id, const std::string &tracks = "0=00")
{
    s_blocks.push_back(OrvoFixture("music", std::to_string(id) + " 4 0 0 " + tracks));
    return s_blocks.back().data();
}

// An effect entry of one stream: a note of 192 steps, then the end.
const uint8_t *Effect()
{
    s_blocks.push_back(OrvoFixture("effect", "00A0 -"));
    return s_blocks.back().data();
}

// Command 0x30: indexed effect 0 with the defaults of a menu sound (flag
// 0x2000000, centre, full volume); the index table points at one stream.
void MenuEffect()
{
    // The arrays are static because the two globals go on pointing at them after this function
    // returns, and the command is not handled until a later tick.
    static const uint8_t kStream[] = {0x00, 0xA0};
    static const uint8_t kOffsets[] = {0, 0, 0xFF, 0xFF};
    g_OrvoSampleOffsetTable = kOffsets;
    g_OrvoSampleDataBase = kStream;
    g_OrvoCmd = {0x30, 0, 0, 0, 0, 0};
    Orvo_EnqueueStagedCommand();
}

void Ticks(int n)
{
    for (int i = 0; i < n; i++)
        Orvo_Tick();
}

// Music 5 plays, then music 7 starts and parks it in the secondary bank.
void PlayFiveParkedUnderSeven()
{
    // The tick in between lets music 5 start before music 7 is queued, so there is playing music
    // to park. The second tick carries out the change.
    Orvo_Cmd_10(Music(5));
    Ticks(1);
    Orvo_Cmd_19_Then_C0(Music(7), 127);
    Ticks(1);
}

// Steps a bank takes over `ticks` ticks, counted as completed one-step measures.
int CountSteps(OrvoBankState *bank, int ticks)
{
    // With one step to the beat and one beat to the measure, each step completes a measure, so the
    // growth of measure_counter is the number of steps. The step and beat counters start from 0 so
    // that the first step already counts. The bank's own metre is overwritten.
    bank->steps_per_beat = bank->beats_per_measure = 1;
    bank->step_counter = bank->beat_counter = 0;
    const uint16_t before = bank->measure_counter;
    Ticks(ticks);
    return bank->measure_counter - before;
}

TEST(OrvoTiming, TempoAgainstTheGlobalScale)
{
    // steps = floor((accumulator + ticks x scaled tempo) / 0x10000), accumulator 1 at the start.
    struct Case {
        // For 0xFFFF the sum after 16 ticks is 1 + 16 x 65535 = 1048561, just under 16 x 65536,
        // hence 15 steps. In the 0x7F row the scaled tempo is close to two steps a tick, but a
        // tick takes one at most, so the formula above does not apply there.
        const char *name;
        uint32_t tempo; // high half
        // The byte acts as a signed number, and its two directions have different weights. 0x40
        // adds 64/128 of the tempo, so 0x8000 becomes 0xC000; 0xC0 is -64 and takes off 64/256, so
        // 0x8000 becomes 0x6000.
        uint32_t scale; // the scale byte sent with command 0xD0
        int ticks, steps;
    } cases[] = {
        {"0x8000: a step every second tick", 0x8000, 0, 16, 8},
        {"scale 0x80 halves it: 0x4000 a tick", 0x8000, 0x80, 16, 4},
        {"scale 0x40 raises it by half: 0xC000 a tick", 0x8000, 0x40, 16, 12},
        {"scale 0xC0 lowers it to three quarters: 0x6000 a tick", 0x8000, 0xC0, 16, 6},
        {"0xFFFF falls one step short in sixteen ticks", 0xFFFF, 0, 16, 15},
        {"0xFFFF scaled by 0x7F passes 0xFFFF every tick, one step each", 0xFFFF, 0x7F, 16, 16},
        {"tempo 0 never steps", 0, 0, 16, 0},
    };
    for (const Case &c : cases) {
        OrvoTest_Reset();
        ASSERT_EQ(Orvo_Cmd_D0(c.scale), 0) << c.name;
        ASSERT_EQ(Orvo_Cmd_10(Music(3)), 3) << c.name;
        Ticks(1); // the commands run at the end of this tick
        OrvoBankState *bank = g_OrvoPrimaryBank;
        ASSERT_EQ(bank->active, 1u) << c.name;
        // The tempo is written after the start has been handled and before any counted tick, so
        // all the counted ticks use the row's value.
        bank->tempo = c.tempo << 16;
        EXPECT_EQ(CountSteps(bank, c.ticks), c.steps) << c.name;
    }
}

TEST(OrvoTiming, SlowSlidesAndPauses)
{
    // These pointers name the two banks, not a piece of music: when parked music moves back, it is
    // found under primary.
    const OrvoBankState *primary = g_OrvoPrimaryBank;
    const OrvoBankState *parked = g_OrvoSecondaryBank;
    auto music_volume = [](const OrvoBankState *bank) { return (bank->music_volume >> 16) & 0x7F; };
    // The cast to unsigned comes before the shift so that a negative value gives its byte:
    // -0x400000 is 0xFFC00000 and yields 0xC0.
    auto scale_byte = [](int32_t accum) { return (uint32_t(accum) >> 16) & 0xFF; };
    struct Case {
        const char *name;
        std::function<void(const char *)> run;
    } cases[] = {
        {"0xC2 over 4 from 0 to 127: 95 after 12 ticks, 127 after 16",
         [&](const char *n) {
             Orvo_Cmd_10(Music(3));
             // Slides move on ticks 4, 8, 12 and 16. The step is 0x7F0000 / 4 = 0x1FC000; three of
             // them make 0x5F4000, whose whole part is 95.
             Orvo_Cmd_C2_WithSlot(0, 4, 0, 127);
             Ticks(12);
             EXPECT_EQ(music_volume(primary), 95u) << n << ": three steps of 0x1FC000";
             Ticks(4);
             EXPECT_EQ(music_volume(primary), 127u) << n;
             EXPECT_EQ(primary->music_volume_counter, 0) << n;
         }},
        {"a music volume slide of 8 steps takes 32 ticks",
         [&](const char *n) {
             Orvo_Cmd_10(Music(3));
             // The step is 0x7F0000 / 8 = 0xFE000. After 28 ticks seven steps are done and 0xFE000
             // is left, whose whole part is 15.
             Orvo_Cmd_C1_WithSlot(0, 8, 0);
             Ticks(28);
             EXPECT_EQ(music_volume(primary), 15u) << n << ": one step of 0xFE000 left";
             Ticks(4);
             EXPECT_EQ(music_volume(primary), 0u) << n;
         }},
        {"0xC1 with an id neither bank plays changes nothing",
         [&](const char *n) {
             Orvo_Cmd_10(Music(3));
             Orvo_Cmd_C1_WithSlot(9, 1, 0);
             Ticks(8);
             EXPECT_EQ(music_volume(primary), 127u) << n;
         }},
        {"0xD1 over 8 to 0x80: scale 0xC0 after 16 ticks, 0x80 after 32",
         [&](const char *n) {
             // The target 0x80 is -128, so a step is -0x800000 / 8 = -0x100000. Four steps give
             // -0x400000, read as 0xC0, and eight give -0x800000.
             Orvo_Cmd_D1(8, 0x80);
             Ticks(16);
             EXPECT_EQ(scale_byte(g_OrvoTempoScaleAccum), 0xC0u) << n << ": signed, down from 0";
             Ticks(16);
             EXPECT_EQ(scale_byte(g_OrvoTempoScaleAccum), 0x80u) << n;
             EXPECT_EQ(g_OrvoTempoScaleAccum, -0x800000) << n;
         }},
        {"0xD6 from 0 reaches its target at the next slow step",
         [&](const char *n) {
             // The count of 5 does not stretch this change: nothing moves for three ticks, then
             // the fourth sets the whole 0x40 at once.
             Orvo_Cmd_D6(5, 0, 0x40);
             Ticks(3);
             EXPECT_EQ(g_OrvoGlobalPitchDepth, 0) << n;
             Ticks(1);
             EXPECT_EQ(g_OrvoGlobalPitchDepth, 0x400000) << n;
         }},
        {"0xD2 with 0 steps and a non-zero start stays at the start",
         [&](const char *n) {
             // The 32 ticks cover eight slow steps, enough to show that the target 0x60 is never
             // approached.
             Orvo_Cmd_D2(0, 0x20, 0x60);
             Ticks(32);
             EXPECT_EQ(g_OrvoTempoScaleAccum, 0x200000) << n;
         }},
        {"music started while paused waits for the resume",
         [&](const char *n) {
             Orvo_Cmd_99_9B_9D(1);
             Ticks(1);
             // Tracks 0 and 2 give the mask 0x5. While music is paused the start puts it into
             // paused instead of active, and the resume moves the same mask across.
             Orvo_Cmd_10(Music(3, "0=00 2=00"));
             Ticks(1);
             EXPECT_EQ(primary->active, 0u) << n;
             EXPECT_EQ(primary->paused, 0x5u) << n;
             Orvo_Cmd_98_9A_9C(1);
             Ticks(1);
             EXPECT_EQ(primary->active, 0x5u) << n;
             EXPECT_EQ(primary->paused, 0u) << n;
         }},
        {"stopped music gives way to parked music at the next tick",
         [&](const char *n) {
             PlayFiveParkedUnderSeven();
             EXPECT_EQ(parked->sequence_id, 5) << n;
             EXPECT_EQ(primary->sequence_id, 7) << n;
             Orvo_Cmd_11(7);
             Ticks(8); // the stopped tracks read their end bytes within three steps
             EXPECT_EQ(primary->sequence_id, 5) << n << ": the parked music moved back";
             EXPECT_EQ(parked->sequence_id, 0) << n;
             EXPECT_EQ(parked->active, 0u) << n;
         }},
        {"paused music keeps the parked music parked",
         [&](const char *n) {
             PlayFiveParkedUnderSeven();
             // Unlike stopped music in the row above, paused music still holds the primary bank,
             // so music 5 must not move back.
             Orvo_Cmd_99_9B_9D(1);
             Ticks(8);
             EXPECT_EQ(primary->sequence_id, 7) << n;
             EXPECT_EQ(parked->sequence_id, 5) << n;
             EXPECT_NE(parked->active, 0u) << n;
         }},
        {"stopping id 5 while 7 plays and 5 is parked stops only the parked music",
         [&](const char *n) {
             PlayFiveParkedUnderSeven();
             Orvo_Cmd_11(5);
             Ticks(8);
             EXPECT_EQ(parked->sequence_id, 0) << n;
             EXPECT_EQ(parked->active, 0u) << n;
             EXPECT_EQ(primary->sequence_id, 7) << n;
             EXPECT_NE(primary->active, 0u) << n;
         }},
        {"while the game is paused only the 0x30 effect (flag 0x2000000) steps and ages",
         [&](const char *n) {
             // The order of the starts decides the voices: the first effect gets voice 23 and the
             // second voice 22, which together make the mask 0xC00000.
             MenuEffect();
             const int held = Orvo_Cmd_24(Effect(), 0, 128, 127);
             Ticks(1);
             ASSERT_EQ(g_SpuActiveVoiceMask, 0xC00000u) << n << ": voices 23 and 22";
             ASSERT_EQ(Orvo_EffectTrack(23)->voice_flags, ORVO_EFFECT_UNPAUSABLE) << n;
             ASSERT_EQ(Orvo_EffectTrack(22)->effect_id, uint32_t(held)) << n;
             Orvo_Cmd_99_9B_9D(0); // the game pauses: music and effects
             // Commands run at the end of a tick, so the ages are read after this one, when the
             // pause is already in force.
             Ticks(1);
             const uint32_t kept_age = Orvo_EffectTrack(23)->age;
             const uint32_t held_age = Orvo_EffectTrack(22)->age;
             Ticks(40); // 40 x 0x66A8 passes 0xFFFF sixteen times
             EXPECT_EQ(Orvo_EffectTrack(23)->age - kept_age, 16u) << n;
             EXPECT_EQ(Orvo_EffectTrack(22)->age, held_age) << n;
             EXPECT_EQ(g_SpuStoppedVoiceMask, 0x400000u) << n;
             Orvo_Cmd_98_9A_9C(0);
             Ticks(1);
             EXPECT_EQ(g_SpuActiveVoiceMask, 0xC00000u) << n << ": both play after the resume";
         }},
        {"0xA0 by id changes only the effect with handle 0x401",
         [&](const char *n) {
             // Handle 0x400 lands on voice 23 and 0x401 on voice 22. The volume command is queued
             // behind both starts, so a single tick can handle all three. Volumes are kept in the
             // high byte, hence the shift by 8.
             ASSERT_EQ(Orvo_Cmd_24(Effect(), 0, 128, 100), 0x400) << n;
             ASSERT_EQ(Orvo_Cmd_24(Effect(), 0, 128, 100), 0x401) << n;
             Orvo_Cmd_A0(0x401, 0, 20);
             Ticks(1);
             EXPECT_EQ(Orvo_EffectTrack(23)->effect_volume, 100 << 8) << n;
             EXPECT_EQ(Orvo_EffectTrack(22)->effect_volume, 20 << 8) << n;
         }},
        {"0xA8 leaves an effect started by 0x30 (flag 0x2000000) at its volume",
         [&](const char *n) {
             MenuEffect();
             Orvo_Cmd_24(Effect(), 0, 128, 127);
             // The command names no effect and is meant for all of them, so the unchanged 127 on
             // voice 23 comes from the flag.
             Orvo_Cmd_A8(30);
             Ticks(1);
             EXPECT_EQ(Orvo_EffectTrack(23)->effect_volume, 127 << 8) << n;
             EXPECT_EQ(Orvo_EffectTrack(22)->effect_volume, 30 << 8) << n;
         }},
    };
    for (const Case &c : cases) {
        OrvoTest_Reset();
        // The 0xA0 row names the handles 0x400 and 0x401, so the numbering has to start again
        // whatever the rows before it have used.
        g_OrvoCmd24Sequence = ORVO_HANDLE_FIRST;
        // A failed ASSERT inside a row leaves only that row's function; the loop goes on with the
        // next row.
        c.run(c.name);
    }
    // MenuEffect left these pointing at its own arrays, and later tests should not find that
    // table.
    g_OrvoSampleOffsetTable = g_OrvoSampleDataBase = nullptr;
}

} // namespace
