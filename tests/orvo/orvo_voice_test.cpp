// Voice output (volume, pan, modes) and voice allocation, checked through the
// values the driver computes and the registers it writes.
#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_output.h"
#include "game/sound/orvo_tick.h"
#include "game/sound/orvo_voice.h"
#include "lumo/lumo_spu.h"
#include "support/orvo_support.h"

#include <gtest/gtest.h>

namespace
{

// Works out volumes, pan and voice allocation by hand and compares them with the driver's track
// fields and sound registers. The output tests set up a track with MusicTrack, run the output
// function and read out_left and out_right or the tremolo offset. The allocation tests first set
// the envelope registers with AllVoicesSoundingExcept, then request notes with NewNotes, run
// Orvo_ProcessVoiceQueue and read the registers back through this helper. A voice has 16 bytes of
// registers and spu_RXX is indexed in 16-bit units, hence the halving of byte offsets.
uint16_t Reg(uint32_t voice, uint32_t offset)
{
    return spu_RXX[(voice * 16 + offset) / 2];
}

// Gives a track a centred pan and the volume of the worked example. Other fields, such as tremolo,
// keep their values, and update is assigned rather than added to, so further update bits must be
// set after this call.
OrvoTrack *MusicTrack(int i, int bank = 0)
{
    OrvoTrack *t = &Orvo_BankTracks(&g_OrvoSequencerState[bank])[i];
    t->volume = 0x3F80u << 16;
    t->expression = 127 << 8;
    t->pan = 128 << 8;
    t->update = ORVO_UPD_VOLUME;
    return t;
}

TEST(OrvoOutput, WorkedExampleAndPanTable)
{
    OrvoTest_Reset();
    OrvoTrack *t = MusicTrack(0);
    Orvo_SetVoiceKeyOff(t, 1);
    // The steps are 0x3F80 x 127 >> 7 = 16129, then 16129 x 127 >> 7 = 16002, then the centre gain
    // 17418 from the pan table, which gives 8505.
    EXPECT_EQ(t->out_left, 8505) << "v 16129, g 16002, 16002 x 17418 >> 15";
    EXPECT_EQ(t->out_right, 8505);

    // The gain peaks between the ends, with 24576 at 64, and is zero from 191 on. 127 and 128
    // share a value, so a centred track is equally loud on both sides.
    const struct {
        int pan;
        int16_t gain;
    } table[] = {{0, 0},       {6, 219}, {64, 24576}, {127, 17418},
                 {128, 17418}, {191, 0}, {192, 0},    {255, 0}};
    for (const auto &c : table)
        EXPECT_EQ(g_OrvoPanVolumeTable[size_t(c.pan)], c.gain) << "pan " << c.pan;
}

TEST(OrvoOutput, MonoAndInvertedModes)
{
    OrvoTest_Reset();
    g_OrvoPlaybackMode = ORVO_OUTPUT_MONO;
    // Three pans that differ in stereo must all give the centre value in mono.
    for (int pan : {64, 100, 191}) {
        OrvoTrack *t = MusicTrack(0);
        t->pan = uint16_t(pan << 8);
        Orvo_SetVoiceKeyOff(t, 1);
        EXPECT_EQ(t->out_left, 8505) << "mono, pan " << pan;
        EXPECT_EQ(t->out_right, 8505) << "mono, pan " << pan;
    }
    g_OrvoPlaybackMode = ORVO_OUTPUT_INVERTED;
    OrvoTrack *one = MusicTrack(1);
    // The second argument is the track's bit, 1 << 1 for track 1. The inverted side alternates
    // with it: right for track 1, left for track 2.
    Orvo_SetVoiceKeyOff(one, 2);
    EXPECT_EQ(one->out_left, 8505) << "track 1 keeps its left side";
    EXPECT_EQ(one->out_right, uint16_t(~8505)) << "and inverts its right side";
    OrvoTrack *two = MusicTrack(2);
    Orvo_SetVoiceKeyOff(two, 4);
    EXPECT_EQ(two->out_left, uint16_t(~8505)) << "track 2 inverts its left side";
    EXPECT_EQ(two->out_right, 8505);

    g_OrvoPlaybackMode = ORVO_OUTPUT_STEREO;
    OrvoTrack *left = MusicTrack(3);
    left->pan = 64 << 8;
    Orvo_SetVoiceKeyOff(left, 8);
    // 16002 x 24576 >> 15 is 12001, all of it on the left.
    EXPECT_EQ(left->out_left, 16002 * 24576 >> 15);
    EXPECT_EQ(left->out_right, 0);
}

TEST(OrvoOutput, TremoloOfALoudTrackPastThirtyOneBits)
{
    // t = (((v x depth byte x 512) >> 16) x s) >> 15 with v = (volume high
    // half x expression byte) >> 7, kept in the signed 16-bit offset; the
    // product passes 2^31 from v x depth 4194304 on.
    const struct {
        // In the first row v is 16129: 16129 x 512 >> 16 = 126, and 126 x 32767 >> 15 = 125. In
        // the fuzz row v is 45308: 4530800 x 512 >> 16 = 35396, and half of that is 17698. In the
        // last row 260088 does not fit into 16 bits; 260088 - 4 x 65536 = -2056 is what stays.
        const char *name;
        uint32_t volume, expression, depth;
        int16_t sample, offset;
    } cases[] = {
        {"the worked example's track, shallow", 0x3F80, 127, 1, 32767, 125},
        {"the worked example's track, half depth", 0x3F80, 127, 64, -32768, -8064},
        {"the fuzz find's v x depth 4530800", 45308, 128, 100, 16384, 17698},
        {"the same, negative sample", 45308, 128, 100, -16384, -17698},
        {"loudest track, deepest tremolo (low 16 bits of 260088)", 0xFFFF, 255, 255, 32767, -2056},
    };
    for (const auto &c : cases) {
        // The per-tick output, and the depth slide that lands on the same depth.
        for (bool slide : {false, true}) {
            OrvoTest_Reset();
            const int16_t wave[4] = {c.sample, 1, 1, 1};
            OrvoTrack *t = MusicTrack(0);
            t->volume = c.volume << 16;
            t->expression = uint16_t(c.expression << 8);
            t->flags |= ORVO_TRACK_TREMOLO;
            t->trem_wave_pos = wave;
            if (slide) {
                // The slide starts one below the row's depth. A counter of 1 and a step of 0x100
                // bring it to that depth within this one call, so both paths must end with the
                // same offset.
                t->trem_depth = uint16_t((c.depth - 1) << 8);
                t->trem_depth_counter = 1;
                t->trem_depth_step = 0x100;
                t->trem_rate_counter = 5;
                Spu_UpdateVoiceRegisters(t, 1);
            } else {
                t->trem_depth = uint16_t(c.depth << 8);
                t->trem_rate = t->trem_rate_counter = 1;
                Orvo_SetVoiceKeyOff(t, 1);
            }
            EXPECT_EQ(t->trem_offset, c.offset) << c.name << (slide ? ", slide" : ", output");
        }
    }
}

TEST(OrvoOutput, ALoudTrackKeepsTheLow16BitsOfItsSides)
{
    // Volume high half 0xFFFF, expression 255: v 130558, g 129538, and g x
    // 24576 passes 2^31; each side keeps the low 16 bits of g x T >> 15.
    const struct {
        // The number in a name is the side before it is cut to 16 bits: 97153 - 65536 = 31617 and
        // 68856 - 65536 = 3320. The complement of 3320 is 65535 - 3320 = 62215.
        const char *name;
        int mode, pan;
        uint32_t bit;
        uint16_t left, right;
    } cases[] = {
        {"stereo, full left: 97153", ORVO_OUTPUT_STEREO, 64, 1, 31617, 0},
        {"stereo, centre: 68856", ORVO_OUTPUT_STEREO, 128, 1, 3320, 3320},
        {"mono: 68856 both", ORVO_OUTPUT_MONO, 64, 1, 3320, 3320},
        {"inverted, track 1: right complemented", ORVO_OUTPUT_INVERTED, 128, 2, 3320, 62215},
    };
    for (const auto &c : cases) {
        OrvoTest_Reset();
        g_OrvoPlaybackMode = c.mode;
        OrvoTrack *t = MusicTrack(0);
        t->volume = 0xFFFFu << 16;
        t->expression = 255 << 8;
        t->pan = uint16_t(c.pan << 8);
        // The bit decides which side is inverted, not the track's place in the bank: track 0
        // passed with bit 2 behaves as track 1.
        Orvo_SetVoiceKeyOff(t, c.bit);
        EXPECT_EQ(t->out_left, c.left) << c.name;
        EXPECT_EQ(t->out_right, c.right) << c.name;
    }
    g_OrvoPlaybackMode = ORVO_OUTPUT_STEREO;
}

// Music tracks with new notes in bank `bank`: active, sounding, key-on requested.
void NewNotes(int bank, uint32_t tracks, uint32_t priority = 0, uint32_t fixed = 0)
{
    OrvoBankState *b = &g_OrvoSequencerState[bank];
    // The masks are added to the bank, so several calls can build up one situation.
    b->active |= tracks;
    b->sounding |= tracks;
    b->key_on |= tracks;
    b->priority |= priority;
    b->fixed |= fixed;
    for (int i = 0; i < 24; i++) {
        if (!(tracks & (1u << i))) continue;
        OrvoTrack *t = MusicTrack(i, bank);
        // The pitch tells the tracks apart once it is in a voice's register: track 4 of bank 0
        // gives 0x500 and track 0 of bank 1 gives 0x1900.
        t->base_pitch = uint32_t(0x100 * (bank * 24 + i + 1));
        t->update |= ORVO_UPD_PITCH;
    }
}

void AllVoicesSoundingExcept(uint32_t free_voices)
{
    // The halfword at offset 12 is the voice's envelope level. A level of 0 marks a voice as free
    // to take, and 0x100 stands for one still sounding.
    for (uint32_t v = 0; v < 24; v++)
        spu_RXX[(v * 16 + 12) / 2] = (free_voices & (1u << v)) ? 0 : 0x100;
}

TEST(OrvoVoices, AllocationOrderThroughTheRegisters)
{
    OrvoTest_Reset();
    AllVoicesSoundingExcept(0x3);
    NewNotes(0, 0x30); // tracks 4 and 5
    Orvo_ProcessVoiceQueue();
    EXPECT_EQ(Reg(0, 4), 0x500) << "track 4 takes voice 0";
    EXPECT_EQ(Reg(1, 4), 0x600) << "track 5 takes voice 1";
    EXPECT_EQ(spu_RXX[0x188 / 2], 0x3) << "both keyed on";

    OrvoTest_Reset();
    AllVoicesSoundingExcept(0x3);
    // The mask 0x20 is track 5, so the order of the case above must turn round.
    NewNotes(0, 0x30, 0x20);
    Orvo_ProcessVoiceQueue();
    EXPECT_EQ(Reg(0, 4), 0x600) << "the priority track goes first";
    EXPECT_EQ(Reg(1, 4), 0x500);

    OrvoTest_Reset();
    AllVoicesSoundingExcept(0x3);
    NewNotes(0, 0x1);
    NewNotes(1, 0x1);
    Orvo_ProcessVoiceQueue();
    EXPECT_EQ(Reg(0, 4), 0x1900) << "the secondary bank before the primary";
    EXPECT_EQ(Reg(1, 4), 0x100);

    OrvoTest_Reset();
    AllVoicesSoundingExcept(0);
    NewNotes(0, 0x1);
    Orvo_ProcessVoiceQueue();
    // Voices run from 0 to 23, so 24 means that the track has none.
    EXPECT_EQ(Orvo_BankTracks(g_OrvoPrimaryBank)[0].voice, 24u) << "no voice free";
    EXPECT_EQ(spu_RXX[0x188 / 2], 0) << "no key-on";
    for (uint32_t v = 0; v < 24; v++)
        EXPECT_EQ(Reg(v, 4), 0) << "no register write, voice " << v;
}

TEST(OrvoVoices, FixedVoiceTrackWaitsForTheEffectOnItsVoice)
{
    OrvoTest_Reset();
    AllVoicesSoundingExcept(0xFFFFFF);
    g_SpuActiveVoiceMask = 1u << 14; // an effect plays on voice 14
    // Track 14 is marked as fixed, so the other free voices are no help to it while the effect
    // holds voice 14.
    NewNotes(0, 1u << 14, 0, 1u << 14);
    Orvo_ProcessVoiceQueue();
    EXPECT_EQ(Reg(14, 4), 0) << "the fixed-voice track is left out";
    EXPECT_EQ(spu_RXX[0x188 / 2] & (1u << 14), 0u);

    g_SpuActiveVoiceMask = 0;
    // The note is requested afresh, with its pitch update and its key-on bit, before the second
    // pass.
    Orvo_BankTracks(g_OrvoPrimaryBank)[14].update |= ORVO_UPD_PITCH;
    g_OrvoPrimaryBank->key_on |= 1u << 14;
    Orvo_ProcessVoiceQueue();
    EXPECT_EQ(Reg(14, 4), 0xF00) << "once the effect ends the track takes its own voice";
    EXPECT_EQ(spu_RXX[0x188 / 2], 1u << 14);
}

TEST(OrvoVoices, RegisterGroupsAndEnvelopeBits)
{
    OrvoTest_Reset();
    OrvoTrack t = {};
    t.decay_rate = 0xA;
    t.sustain_level = 0x5;
    t.attack_rate = 0x7F;
    t.update = ORVO_UPD_DECAY_RATE;
    // The attack byte in the register is 0x12 while the track says 0x7F. As the attack is not
    // flagged for update, 0x12 must survive and only the low byte may become 0xA5.
    spu_RXX[(3 * 16 + 8) / 2] = 0x1200;
    Orvo_WriteVoiceParam(3, &t);
    EXPECT_EQ(Reg(3, 8), 0x12A5)
        << "decay alone rewrites decay and sustain level, keeps the attack byte";
    EXPECT_EQ(t.update, 0u);

    t.attack_mode = 4;
    t.sustain_rate = 0x7F;
    t.sustain_mode = 6;
    t.release_rate = 0x1F;
    t.release_mode = 4;
    t.start_addr = 0x8000;
    t.loop_addr = 0x8010;
    t.update = ORVO_UPD_ALL;
    Orvo_WriteVoiceParam(3, &t);
    EXPECT_EQ(Reg(3, 8), 0xFFA5) << "exponential attack, rate 127";
    // Sustain mode 6 gives 0xC000, rate 0x7F << 6 gives 0x1FC0, exponential release gives 0x20 and
    // its rate 0x1F, together 0xDFFF.
    EXPECT_EQ(Reg(3, 10), 0xDFFF)
        << "sustain bits 14-15 = 3, rate in 6-12, exponential release, rate 31";
    // Address registers count in units of 8 bytes: 0x8000 / 8 = 0x1000 and 0x8010 / 8 = 0x1002.
    EXPECT_EQ(Reg(3, 6), 0x1000);
    EXPECT_EQ(Reg(3, 14), 0x1002);
}

TEST(OrvoVoices, ADecayedVoiceReturnsToThePool)
{
    OrvoTest_Reset();
    AllVoicesSoundingExcept(0);
    OrvoTrack *old = &Orvo_BankTracks(g_OrvoPrimaryBank)[2];
    // Track 2 still claims voice 5 although its envelope is about to read 0. All other voices are
    // sounding, so the new note can succeed only if that claim is released in the same pass.
    old->voice = 5;
    g_OrvoPrimaryBank->active |= 0x4;
    spu_RXX[(5 * 16 + 12) / 2] = 0; // its envelope ran out
    NewNotes(0, 0x1);
    Orvo_ProcessVoiceQueue();
    EXPECT_EQ(old->voice, 24u) << "taken back from its track";
    EXPECT_EQ(Orvo_BankTracks(g_OrvoPrimaryBank)[0].voice, 5u) << "and given to the new note";
}

} // namespace
