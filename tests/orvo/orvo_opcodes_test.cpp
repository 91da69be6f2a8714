// Sequence opcodes and events against the track fields they set.
#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_output.h"
#include "game/sound/orvo_setup.h"
#include "game/sound/orvo_tick.h"
#include "support/orvo_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

// Instrument i: pitch of semitone s = 0x1000 + 0x100 x s + 0x10 x i.
void SetInstruments()
{
    // Every instrument gets its own start address, attack rate and pitch row, so a check can tell
    // which one a track loaded. Instrument 2, for example, starts at 0x2200 with attack rate 12.
    // The other envelope values are shared, and the opcode cases below use values that differ from
    // them.
    for (uint32_t i = 0; i < 4; i++) {
        OrvoInstrument &ins = g_OrvoInstrumentTable[i];
        ins.start = 0x2000 + 0x100 * i;
        ins.loop = 0x2000 + 0x100 * i;
        ins.attack_rate = uint8_t(10 + i);
        ins.decay_rate = 3;
        ins.sustain_level = 12;
        ins.sustain_rate = 50;
        ins.release_rate = 7;
        ins.attack_mode = 4;
        ins.sustain_mode = 2;
        ins.release_mode = 4;
        for (uint32_t s = 0; s < 12; s++)
            ins.pitch[s] = 0x1000 + 0x100 * s + 0x10 * i;
    }
}

// Lives outside Start because the reader is later handed only the track, so the stream bytes must
// outlive the call that installs them. The next Start overwrites them, which makes a track from an
// earlier Start stale.
std::vector<uint8_t> s_sequence;

// Installs `stream` as track 0 of the primary bank (through a music start)
// and returns the track. The stream is followed by end bytes.
OrvoTrack *Start(std::vector<uint8_t> stream)
{
    OrvoTest_Reset();
    SetInstruments();
    // Four 32-bit words and one 16-bit offset make 18 bytes. Mask 1 enables track 0 alone, and
    // offset 0 counts from behind the offset word, so the stream begins right after this header.
    s_sequence = {1, 0, 0, 0, 0, 0, 0, 0, 0,
                  0, 0, 0, 0, 0, 0, 0, 0, 0}; // mask, priority, fixed, reserved, offset 0
    // The reader looks past an event to choose its gate, so a stream that finishes with an event
    // still needs bytes behind it. These also give the last note a defined successor: an end.
    stream.insert(stream.end(), {0xA0, 0xA0, 0xA0, 0xA0});
    s_sequence.insert(s_sequence.end(), stream.begin(), stream.end());
    // Must come after the last insert, since growing the vector can move its bytes.
    Orvo_StepSequencerVoice(s_sequence.data());
    OrvoTrack *t = &Orvo_BankTracks(g_OrvoPrimaryBank)[0];
    t->duration = 0; // as the tick leaves it when it runs the reader
    return t;
}

// One reader call runs the opcodes up to and including the first event. That is why the streams
// below close with an event, mostly the tie 0x84, which starts no new note over the fields under
// test.
OrvoTrack *RunStream(std::vector<uint8_t> stream)
{
    OrvoTrack *t = Start(std::move(stream));
    Orvo_StepSampleLoader(t, 1);
    return t;
}

// `check` receives the track after that single reader call, and the case name so that a failure
// inside the shared loop can be traced to its row.
struct OpCase {
    const char *name;
    std::vector<uint8_t> stream;
    std::function<void(const OrvoTrack *, const char *)> check;
};

TEST(OrvoOpcodes, EachOpcodeSetsItsTrackFields)
{
    // Read once, before any Start, and used by all the bank cases below, so it relies on the reset
    // keeping the primary bank at the same address.
    const OrvoBankState *bank = g_OrvoPrimaryBank;
    const OpCase cases[] = {
        {"A1 instrument",
         {0xA1, 2, 0x84},
         [](const OrvoTrack *t, const char *n) {
             EXPECT_EQ(t->instrument, 2) << n;
             EXPECT_EQ(t->start_addr, 0x2200u) << n;
             EXPECT_EQ(t->attack_rate, 12) << n;
         }},
        {"A2 length of the next event",
         {0xA2, 10, 0x00},
         [](const OrvoTrack *t, const char *n) {
             // Byte 0x00 alone would last 192 steps; the opcode replaces that with 10. The gate is
             // then 10 - 2 = 8, because no tie follows.
             EXPECT_EQ(t->duration, 10) << n;
             EXPECT_EQ(t->gate, 8) << n << ": the end follows";
             EXPECT_EQ(t->last_length, 10) << n;
         }},
        {"A3 expression",
         {0xA3, 100, 0x84},
         [](const OrvoTrack *t, const char *n) { EXPECT_EQ(t->expression, 0x6400) << n; }},
        {"A4 pitch bend at the tie",
         {0xA4, 0, 3, 0x84},
         [](const OrvoTrack *t, const char *n) {
             // The note moves to its target at once, while the bend is still 0 because no tick has
             // advanced the slide. The count byte 0 stands for 256 steps.
             EXPECT_EQ(t->note, 3) << n;
             EXPECT_EQ(t->pitch_slide_counter, 256) << n;
             EXPECT_EQ(t->bend, 0) << n;
         }},
        {"A5 octave",
         {0xA5, 5, 0x00},
         [](const OrvoTrack *t, const char *n) { EXPECT_EQ(t->note, 60) << n; }},
        {"A6 wraps 15 to 0",
         {0xA5, 15, 0xA6, 0x84},
         [](const OrvoTrack *t, const char *n) { EXPECT_EQ(t->octave, 0) << n; }},
        {"A7 wraps 0 to 15",
         {0xA5, 0, 0xA7, 0x84},
         [](const OrvoTrack *t, const char *n) { EXPECT_EQ(t->octave, 15) << n; }},
        {"A8 volume",
         {0xA8, 0x40, 0x84},
         [](const OrvoTrack *t, const char *n) { EXPECT_EQ(t->volume, 0x20000000u) << n; }},
        {"A9 volume slide",
         {0xA9, 4, 0x7F, 0x84},
         [](const OrvoTrack *t, const char *n) {
             // A volume byte is shifted left by 23, so 0x7F becomes 0x3F800000. The slide starts
             // from 0x3FFF0000, giving a step of -0x7F0000 / 4 = -0x1FC000.
             EXPECT_EQ(t->volume_counter, 4) << n;
             EXPECT_EQ(t->volume_step, (0x3F800000 - 0x3FFF0000) / 4) << n;
         }},
        {"AA pan",
         {0xAA, 0x20, 0x84},
         [](const OrvoTrack *t, const char *n) { EXPECT_EQ(t->pan, 0x6000) << n; }},
        {"AB pan slide",
         {0xAB, 2, 0x20, 0x84},
         [](const OrvoTrack *t, const char *n) {
             // Pan byte 0x20 means 0x6000, as in the AA case. Reaching it from 0x8000 in 2 steps
             // takes -0x2000 / 2 = -0x1000 per step.
             EXPECT_EQ(t->pan_counter, 2) << n;
             EXPECT_EQ(t->pan_step, -0x1000) << n;
         }},
        {"AD-B2 and modes",
         {0xAD, 5, 0xAE, 6, 0xAF, 7, 0xB1, 8, 0xB2, 9, 0xB7, 1, 0xBB, 6, 0xBF, 0, 0x84},
         [](const OrvoTrack *t, const char *n) {
             // Each operand differs both from its neighbours and from the value SetInstruments
             // gives, so neither a swapped field nor an untouched default can pass.
             EXPECT_EQ(t->attack_rate, 5) << n;
             EXPECT_EQ(t->decay_rate, 6) << n;
             EXPECT_EQ(t->sustain_level, 7) << n;
             EXPECT_EQ(t->sustain_rate, 8) << n;
             EXPECT_EQ(t->release_rate, 9) << n;
             EXPECT_EQ(t->attack_mode, 1u) << n;
             EXPECT_EQ(t->sustain_mode, 6u) << n;
             EXPECT_EQ(t->release_mode, 0u) << n;
         }},
        {"B0 decay and sustain level",
         {0xB0, 2, 9, 0x84},
         [](const OrvoTrack *t, const char *n) {
             EXPECT_EQ(t->decay_rate, 2) << n;
             EXPECT_EQ(t->sustain_level, 9) << n;
         }},
        {"B3 envelope back to the instrument",
         {0xAD, 5, 0xB2, 9, 0xB3, 0x84},
         [](const OrvoTrack *t, const char *n) {
             // 10 and 7 are instrument 0's own rates; the 5 and 9 written just before must be
             // gone.
             EXPECT_EQ(t->attack_rate, 10) << n;
             EXPECT_EQ(t->release_rate, 7) << n;
         }},
        {"B4 vibrato restarts at the note",
         {0xA5, 6, 0xB4, 3, 2, 1, 0xB5, 0x40, 0x00},
         [](const OrvoTrack *t, const char *n) {
             // The vibrato fields are checked after a real note rather than a tie, because the
             // note is what reloads the delay and rate counters and the wave position.
             EXPECT_EQ(t->flags & ORVO_TRACK_VIBRATO, ORVO_TRACK_VIBRATO) << n;
             EXPECT_EQ(t->vib_delay_counter, 3) << n;
             EXPECT_EQ(t->vib_rate, 2) << n;
             EXPECT_EQ(t->vib_rate_counter, 1) << n;
             EXPECT_EQ(t->vib_wave_pos, g_OrvoSoundEntryTable[1]) << n;
             // Octave 6 leaves the table pitch unshifted at 0x1000. 0x1000 x 15 >> 8 is 240, and
             // 240 x 0x40 >> 7 gives a depth of 120.
             EXPECT_EQ(t->vib_depth_pitch, ((0x1000 * 15) >> 8) * 0x40 >> 7) << n;
         }},
        {"B8 tremolo, BC pan LFO",
         {0xB8, 0, 5, 9, 0xB9, 0x20, 0xBC, 7, 3, 0xBD, 10, 0x84},
         [](const OrvoTrack *t, const char *n) {
             EXPECT_EQ(t->flags & 0x6u, 0x6u) << n;
             EXPECT_EQ(t->trem_rate, 5) << n;
             // The two depth bytes scale differently: tremolo shifts by 8 (0x20 to 0x2000), the
             // pan LFO by 7 (10 to 1280).
             EXPECT_EQ(t->trem_depth, 0x2000) << n;
             EXPECT_EQ(t->pan_lfo_rate, 7) << n;
             EXPECT_EQ(t->pan_lfo_depth, 1280) << n;
         }},
        {"C0 C1 transpose",
         {0xC0, 2, 0xC1, 0xFF, 0x84},
         [](const OrvoTrack *t, const char *n) { EXPECT_EQ(t->transpose, 1) << n; }},
        {"CE noise for b steps",
         {0xCE, 0, 0x84},
         [](const OrvoTrack *t, const char *n) { EXPECT_EQ(t->noise_timer, 257) << n; }},
        {"D2 FM for b steps",
         {0xD2, 4, 0x84},
         [](const OrvoTrack *t, const char *n) { EXPECT_EQ(t->fm_timer, 5) << n; }},
        {"D4 D6 links",
         {0xD4, 0xD6, 0xD7, 0x84},
         [](const OrvoTrack *t, const char *n) { EXPECT_EQ(t->flags & 0x30u, 0x10u) << n; }},
        {"D8 detune 64 is 1.5 times",
         {0xA5, 6, 0xD8, 64, 0x00},
         [](const OrvoTrack *t, const char *n) { EXPECT_EQ(t->base_pitch, 0x1800u) << n; }},
        {"D8 D9 detune adds",
         {0xD8, 10, 0xD9, 0xFB, 0x84},
         [](const OrvoTrack *t, const char *n) { EXPECT_EQ(t->detune, 5) << n; }},
        {"DA portamento",
         {0xDA, 8, 0x84, 0x84},
         [](const OrvoTrack *t, const char *n) {
             EXPECT_EQ(t->portamento, 8) << n;
             EXPECT_EQ(t->legato & 1, 1) << n;
         }},
        {"DD vibrato depth slide",
         {0xDD, 4, 0x40, 0x84},
         [](const OrvoTrack *t, const char *n) {
             // The target 0x40 is held as 0x4000 and the depth starts at 0, so 4 steps of 0x1000
             // reach it.
             EXPECT_EQ(t->vib_depth_counter, 4) << n;
             EXPECT_EQ(t->vib_depth_step, 0x1000) << n;
         }},
        {"E0 deferred stop",
         {0xE0, 0x84},
         [](const OrvoTrack *t, const char *n) {
             EXPECT_TRUE(t->flags & ORVO_TRACK_STOP_DEFERRED) << n;
         }},
        {"FC 10 release override, FC 11 back",
         {0xFC, 0x10, 20, 0x84},
         [](const OrvoTrack *t, const char *n) {
             EXPECT_TRUE(t->flags & ORVO_TRACK_RELEASE_OVERRIDE) << n;
             EXPECT_EQ(t->release_rate, 20) << n;
         }},
        {"FC 0E effect volume",
         {0xFC, 0x0E, 0x50, 0x84},
         [](const OrvoTrack *t, const char *n) { EXPECT_EQ(t->effect_volume, 0x5000) << n; }},
        {"FC 12 expression slide",
         {0xFC, 0x12, 2, 0x3F, 0x84},
         [](const OrvoTrack *t, const char *n) {
             // Expression is the byte shifted left by 8 and starts at 0x7F00, so the step is
             // -0x4000 / 2 = -0x2000.
             EXPECT_EQ(t->expression_counter, 2) << n;
             EXPECT_EQ(t->expression_step, (0x3F00 - 0x7F00) / 2) << n;
         }},
    };
    // RunStream resets everything first, so the cases do not depend on their order. Each check
    // must run before the next RunStream, which reuses the same track slot.
    for (const OpCase &c : cases) {
        const OrvoTrack *t = RunStream(c.stream);
        c.check(t, c.name);
    }

    // For opcodes whose result lands in the bank instead of the track. The checks capture the
    // local `bank` by reference, so they may only run inside this test.
    struct BankCase {
        const char *name;
        std::vector<uint8_t> stream;
        std::function<void(const char *)> check;
    };
    // In the first case 10 is taken as it is, while 70 is 64 + 6 and adds 6, giving 16.
    const BankCase bank_cases[] = {
        {"AC noise clock adds from 64",
         {0xAC, 10, 0xAC, 70, 0x84},
         [&](const char *n) { EXPECT_EQ(bank->noise_clock, 16) << n; }},
        {"C2 reverb, C4 noise, C6 FM",
         {0xC2, 0xC4, 0xC6, 0x84},
         [&](const char *n) {
             // Bit 0 in each mask belongs to track 0, the only track these streams play.
             EXPECT_EQ(bank->reverb_mask, 1u) << n;
             EXPECT_EQ(bank->noise_mask, 1u) << n;
             EXPECT_EQ(bank->fm_mask, 1u) << n;
         }},
        {"C3 C5 C7 off",
         {0xC2, 0xC4, 0xC6, 0xC3, 0xC5, 0xC7, 0x84},
         [&](const char *n) {
             // The stream switches all three on first, so a zero here proves the clearing and not
             // just the reset state.
             EXPECT_EQ(bank->reverb_mask | bank->noise_mask | bank->fm_mask, 0u) << n;
         }},
        {"FC 00 tempo",
         {0xFC, 0x00, 0x34, 0x12, 0x84},
         [&](const char *n) { EXPECT_EQ(bank->tempo, 0x12340000u) << n; }},
        {"FC 01 tempo slide",
         {0xFC, 0x01, 2, 0xFF, 0x7F, 0x84},
         [&](const char *n) {
             // The operand is little-endian: 0xFF, 0x7F is 0x7FFF, placed in the upper half of the
             // tempo.
             EXPECT_EQ(bank->tempo_counter, 2) << n;
             // The cast keeps the subtraction signed. The step is -0x80000000 / 2 = -0x40000000;
             // in 32-bit unsigned arithmetic it would wrap and come out positive.
             EXPECT_EQ(bank->tempo_step, (0x7FFF0000 - int64_t(0xFFFF0000)) / 2) << n;
         }},
        {"FC 02 reverb depth",
         {0xFC, 0x02, 0x00, 0x20, 0x84},
         [&](const char *n) { EXPECT_EQ(bank->reverb_depth, 0x20000000u) << n; }},
        {"FC 15 measure, FC 16 measure counter",
         {0xFC, 0x15, 4, 3, 0xFC, 0x16, 9, 0, 0x84},
         [&](const char *n) {
             EXPECT_EQ(bank->steps_per_beat, 4) << n;
             EXPECT_EQ(bank->beats_per_measure, 3) << n;
             EXPECT_EQ(bank->measure_counter, 9) << n;
         }},
        {"FC 17 claims the lowest free slot",
         {0xFC, 0x17, 0x40, 0x84},
         [&](const char *n) {
             // `claimed` is a bit mask, so 2 means slot 1, while `claimed_slot` below holds the
             // plain index 1. The reverb bit of track 0 is set by the same opcode, as the stream
             // has no C2.
             EXPECT_EQ(bank->claimed, 2u) << n << ": slot 0 is the track itself";
             EXPECT_EQ(Orvo_BankTracks(bank)[0].claimed_slot, 1) << n;
             EXPECT_EQ(bank->reverb_mask, 1u) << n;
         }},
        {"E5 ends the track yet reading goes on",
         {0xE5, 0x00},
         [&](const char *n) {
             // E5 clears the active bit but does not leave the reader, so the note behind it still
             // sets its key-on bit in the same call. Returning early at E5 would break this.
             EXPECT_EQ(bank->active, 0u) << n;
             EXPECT_EQ(bank->key_on, 1u) << n << ": the note after it was read";
         }},
    };
    for (const BankCase &c : bank_cases) {
        RunStream(c.stream);
        c.check(c.name);
    }
}

// Reads events one at a time; returns the event lengths seen.
std::vector<int> Lengths(OrvoTrack *t, int events)
{
    // Zeroes the duration after each event, as the tick leaves it before the next read, so the
    // track can go straight into another read.
    std::vector<int> lengths;
    for (int i = 0; i < events; i++) {
        Orvo_StepSampleLoader(t, 1);
        lengths.push_back(t->duration);
        t->duration = 0;
    }
    return lengths;
}

TEST(OrvoOpcodes, EventsLengthsGatesAndLoops)
{
    // An event byte is semitone x 11 + length index. Index 0 is 192 steps, 3 is 24, 5 is 6 and 10
    // is 4. Rows 12 and 13 are the tie (0x84 = 12 x 11) and the rest (0x8F = 13 x 11).
    OrvoTrack *t = Start({0x00, 0x0A, 0x84, 0x8F, 0x00, 0x84});
    Orvo_StepSampleLoader(t, 1);
    EXPECT_EQ(t->duration, 192) << "byte 0x00: semitone 0, length 192";
    EXPECT_EQ(t->gate, 190) << "a note follows: gate two short";
    t->duration = 0;
    Orvo_StepSampleLoader(t, 1);
    EXPECT_EQ(t->duration, 4) << "byte 0x0A: length 4";
    EXPECT_EQ(t->gate, 4) << "a tie follows: full gate";
    t->duration = 0;
    EXPECT_EQ(Lengths(t, 2), (std::vector<int>{192, 192})) << "tie 0x84 and rest 0x8F";

    // The count includes the first pass: 3 gives three notes of 24 in all, then the 6 behind the
    // loop.
    t = Start({0xC8, 0x03, 0xC9, 3, 0x05});
    EXPECT_EQ(Lengths(t, 4), (std::vector<int>{24, 24, 24, 6}))
        << "the loop body plays three times";
    t = Start({0xC8, 0x03, 0xC9, 0, 0x05});
    // 256 passes and the note after them: index 255 is the last pass, index 256 the first event
    // outside the loop.
    std::vector<int> many = Lengths(t, 257);
    EXPECT_EQ(many[255], 24);
    EXPECT_EQ(many[256], 6) << "count 0 means 256";

    // The operand is a signed change to each length and does not pile up: 24 + 5 = 29 for both
    // notes. 0xE2 is -30, which takes the last note below 1, hence the clamp.
    t = Start({0x03, 0xDC, 5, 0x03, 0x03, 0xDC, 0xE2, 0x03});
    EXPECT_EQ(Lengths(t, 4), (std::vector<int>{24, 29, 29, 1}))
        << "forced length, then clamped to 1";

    g_OrvoPrimaryBank->branch_value = 0;
    for (int b = 1; b <= 3; b++) {
        // The offset word 1, 0 counts from the byte behind it, so a taken branch skips 0x03 (24
        // steps) and lands on 0x05 (6 steps). It is taken while the branch value is at least the
        // operand.
        t = Start({0xFC, 0x07, uint8_t(b), 1, 0, 0x03, 0x05});
        // Set after Start, whose reset comes first, and before the reader reaches the branch.
        g_OrvoPrimaryBank->branch_value = 2;
        EXPECT_EQ(Lengths(t, 1)[0], b <= 2 ? 6 : 24) << "branch value 2 against " << b;
    }
}

TEST(OrvoOpcodes, LegatoPortamentoAndKeySplit)
{
    OrvoTrack *t = Start({0xCC, 0x03, 0x0E});
    Orvo_StepSampleLoader(t, 1);
    EXPECT_EQ(g_OrvoPrimaryBank->key_on, 1u);
    // Cleared by hand so that the check after the second note shows whether that note set the bit
    // again.
    g_OrvoPrimaryBank->key_on = 0;
    Orvo_StepSampleLoader(t, 1);
    EXPECT_EQ(g_OrvoPrimaryBank->key_on, 0u) << "after legato the next note does not retrigger";
    // Octave 6 is the unshifted one, so octave 0 shifts right by 6: 0x1100 becomes 0x44.
    EXPECT_EQ(t->base_pitch, 0x1100u >> 6) << "only a new pitch (semitone 1, octave 0)";

    // Byte 0x80 is 11 x 11 + 7, so semitone 11 with the table pitch 0x1000 + 0xB00 = 0x1B00.
    t = Start({0xA5, 6, 0xDA, 8, 0x03, 0x80, 0x03});
    Orvo_StepSampleLoader(t, 1);
    t->duration = 0;
    Orvo_StepSampleLoader(t, 1);
    EXPECT_EQ(t->base_pitch, 0x1000u) << "the slide starts from the previous note";
    EXPECT_EQ(t->pitch_slide_counter, 8);
    // The step carries 16 fraction bits: 0xB00 / 8 is 0x160 per step, stored as 0x1600000.
    EXPECT_EQ(t->pitch_slide_step, (0x1B00 - 0x1000) * 65536 / 8) << "to semitone 11 in 8 steps";

    t = Start({0xA5, 6, 0x03, 0xA1, 2, 0x84, 0x84});
    Orvo_StepSampleLoader(t, 1);
    t->duration = 0;
    Orvo_StepSampleLoader(t, 1);
    // The second event is a tie, so no note reloads the pitch. The ratio of the two instruments'
    // semitone 0 entries, 0x1020 to 0x1000, turns 0x1000 into 0x1020.
    EXPECT_EQ(t->base_pitch, 0x1000u * 0x1020 / 0x1000)
        << "0xA1 rescales the pitch to the new instrument";

    // Key split: entries {instrument, lowest, highest, attack, sustain rate, sustain mode, release,
    // 0}.
    t = Start({0xFC, 0x14, 0x0A, 0x00, 0xA5, 3,  0x2C, 0xA5, 5,  0x00, 0x84, 0x84,
               0x84, 0x84, 1,    0,    40,   21, 31,   0,    5,  0,    2,    41,
               59,   22,   32,   0,    6,    0,  3,    60,   80, 23,   33,   0,
               7,    0,    0x80, 81,   127,  24, 34,   0,    8,  0});
    // Octave 3 and byte 0x2C (semitone 4) make note 3 x 12 + 4 = 40. The table offset 0x0A counts
    // from behind its own word and skips the ten stream bytes up to the first entry; 0x80 in an
    // entry's first byte marks the last one.
    Orvo_StepSampleLoader(t, 1);
    EXPECT_EQ(t->instrument, 1) << "note 40 from note 0: the first entry reaching 40";
    t->duration = 0;
    Orvo_StepSampleLoader(t, 1);
    EXPECT_EQ(t->instrument, 3)
        << "note 60 loads the first entry whose highest note is at least 60";
    // 23 comes from the table entry; instrument 3's own attack rate is 13, so the entry has to be
    // applied after the instrument is loaded.
    EXPECT_EQ(t->attack_rate, 23);
}

TEST(OrvoOpcodes, ASelfJumpCannotHoldTheTick)
{
    // FC 06 with offset -4 jumps back onto itself.
    OrvoTrack *t = Start({0xFC, 0x06, 0xFC, 0xFF});
    // The loop contains no event, so only a limit on opcodes per read lets this call return.
    Orvo_StepSampleLoader(t, 1);
    EXPECT_EQ(g_OrvoPrimaryBank->active, 0u) << "the track ends once its opcode budget is spent";

    // The same loop right after a note: the look-ahead gives up too.
    t = Start({0x03, 0xFC, 0x06, 0xFC, 0xFF});
    // Here the loop is met only while looking ahead for the gate. Giving up must leave the current
    // note and its track alone, unlike the case above where the reader itself is stuck.
    Orvo_StepSampleLoader(t, 1);
    EXPECT_EQ(t->duration, 24);
    EXPECT_EQ(g_OrvoPrimaryBank->active, 1u);

    // Running ahead with no measure length never completes a measure.
    t = Start({0xC8, 0x0A, 0xCA});
    // Set after Start so the reset cannot clear it. The stream repeats a 4-step note endlessly and
    // sets no measure length, so neither the track's end nor a finished measure can stop the run;
    // the tick needs its own bound.
    g_OrvoSeqLoopCounter = 1000000;
    Orvo_Tick();
    EXPECT_GT(g_OrvoSeqLoopCounter, 0u) << "the tick returned; running ahead goes on next tick";
    EXPECT_EQ(g_OrvoPrimaryBank->active, 1u);
}

} // namespace
