// Orvo sequence interpreter: opcodes up to the next event, event lengths and
// gates from a look-ahead, key-on and key-off requests, and note pitches.
#include "game/sound/orvo_seq.h"

#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_opcodes.h"
#include "game/sound/orvo_output.h"
#include "game/sound/orvo_setup.h"
#include "game/sound/orvo_tick.h"
#include "game/sound/orvo_voice.h"

#include "lumo/lumo_log.h"

#include <cstdarg>
#include <cstdio>
#include <vq/bytes_le.h>

// Orvo_StepSampleLoader runs a track's opcodes until it meets an event byte, then RunEvent sets
// the event's length, gate, pitch and modulation start. The length depends on what follows, so a
// look-ahead walks the stream on a copy of the position first. Nothing is sent to the hardware
// here: the results are update flags on the track and key-on and key-off bits. Music tracks keep
// those bits in the current bank, so g_OrvoCurrentBankPointer must name the track's own bank,
// while effect tracks use global masks. A stream that leaves its block is redirected to the end
// bytes and its track ended.
const uint16_t g_OrvoNoteLengthTable[ORVO_NOTE_LENGTHS] = {192, 96, 48, 24, 12, 6, 3, 32, 16, 8, 4};

// Notes fill 0 to 131 as 12 semitones times 11 lengths: byte / 11 is the semitone and byte % 11
// the length. Ties start at 132 and rests at 143, both multiples of 11, so the same remainder
// gives their length.
enum : uint8_t {
    EVENT_TIE_FIRST = 132,
    EVENT_REST_FIRST = 143,
    EVENT_LOOKAHEAD_LIMIT = 154,
    EVENT_END = 0xA0,
};

static bool IsNote(uint8_t e)
{
    return e < EVENT_TIE_FIRST;
}
static bool IsTie(uint8_t e)
{
    return e >= EVENT_TIE_FIRST && e < EVENT_REST_FIRST;
}

// In a bank with the alternate flag, instrument 40 becomes 88 while 31 stays 31. Effect tracks are
// not shifted.
uint32_t Orvo_BankInstrument(const OrvoTrack *track, uint32_t instrument)
{
    const bool alternate =
        !track->is_effect && (g_OrvoCurrentBankPointer->flags & ORVO_BANK_ALT_HALF);
    return alternate && instrument > 31 ? instrument + 48 : instrument;
}

void Orvo_LoadEnvelope(OrvoTrack *track, uint32_t instrument, bool with_release)
{
    const OrvoInstrument &ins = g_OrvoInstrumentTable[instrument & 0xFF];
    track->attack_rate = ins.attack_rate;
    track->decay_rate = ins.decay_rate;
    track->sustain_level = ins.sustain_level;
    track->sustain_rate = ins.sustain_rate;
    track->attack_mode = ins.attack_mode;
    track->sustain_mode = ins.sustain_mode;
    // Stopping here leaves the release values already on the track in force.
    if (!with_release) return;
    track->release_rate = ins.release_rate;
    track->release_mode = ins.release_mode;
}

void Orvo_SetNotePitch(OrvoTrack *track, uint32_t instrument)
{
    const OrvoInstrument &ins = g_OrvoInstrumentTable[instrument & 0xFF];
    track->instrument = uint16_t(instrument & 0xFF);
    track->start_addr = ins.start;
    track->loop_addr = ins.loop;
    const bool keep_release = (track->flags & ORVO_TRACK_RELEASE_OVERRIDE) != 0;
    Orvo_LoadEnvelope(track, instrument, !keep_release);
    // The smaller mask lacks bits 0x4400; it goes with the case where the release values were not
    // reloaded.
    track->update |= keep_release ? 0x1BB80u : 0x1FF80u;
}

uint16_t Orvo_NotePitch(const OrvoTrack *track, int k)
{
    // Wraps the key to 0-255, so a transposed sum below zero still gives a valid table index.
    k &= 0xFF;
    // The instrument holds one octave of 12 pitches, exact for octave 6, and other octaves are
    // shifts of it. Key 61 is octave 5, semitone 1: entry 1 shifted right once.
    uint32_t p = g_OrvoInstrumentTable[track->instrument & 0xFF].pitch[k % 12];
    if (track->detune != 0) {
        // floor(p x d / 128) in wrapping 32-bit arithmetic.
        const int32_t product = int32_t(p * uint32_t(int32_t(track->detune)));
        // Added before the octave shift, so detune is the same proportion in every octave: 64
        // raises the pitch by half.
        p += uint32_t(product >> 7);
    }
    const int octave = k / 12;
    if (octave < 6)
        p >>= 6 - octave;
    else if (octave > 6)
        p <<= octave - 6;
    return uint16_t(p);
}

void Orvo_RecomputeVibratoDepth(OrvoTrack *track)
{
    const uint16_t depth = uint16_t(track->vib_depth);
    // Bit 15 selects the range: the whole base pitch, or 15/256 of it. With a base pitch of 4096,
    // depth 0x4000 gives 240 * 64 / 128 = 120, and 0xC000 gives 2048. It needs the new base_pitch,
    // so it runs after the pitch is set.
    const uint32_t scale = (depth & 0x8000) ? track->base_pitch : (track->base_pitch * 15) >> 8;
    track->vib_depth_pitch = uint16_t((scale * ((depth >> 8) & 0x7F)) >> 7);
}

// --- Bounds ---

bool Orvo_TrackCanRead(const OrvoTrack *track, const uint8_t *at, size_t bytes)
{
    const uintptr_t p = uintptr_t(at), end_bytes = uintptr_t(g_OrvoEndBytes);
    // The end bytes are readable for every track, so a stopped track can still be read to its end.
    if (p >= end_bytes && p - end_bytes <= sizeof g_OrvoEndBytes &&
        bytes <= sizeof g_OrvoEndBytes - (p - end_bytes))
        return true;
    if (!at) return false;
    // A track without a recorded block accepts any non-null address.
    if (!track->stream_begin) return true;
    const uintptr_t lo = uintptr_t(track->stream_begin), hi = uintptr_t(track->stream_end);
    // Compares with the space left instead of computing p + bytes, which could overflow.
    return p >= lo && p <= hi && bytes <= hi - p;
}

static void EndTrack(OrvoTrack *track, uint32_t bit);

// Moves the track to the end bytes and ends it at once. Callers must then stop using the event or
// opcode in hand, which is why the note functions return false.
void Orvo_AbortTrack(OrvoTrack *track, const char *format, ...)
{
    char why[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(why, sizeof why, format, args);
    va_end(args);
    track->pos = g_OrvoEndBytes;
    const ptrdiff_t index = track - g_OrvoSequencerTracks;
    // A track outside the global array has no voice or bank to derive from its index, so it is
    // just repositioned.
    if (index < 0 || index >= ORVO_TRACK_COUNT) {
        LUMO_LOGW("Orvo: a track stopped: %s", why);
        return;
    }
    if (track->is_effect) {
        // The array holds the two music banks first and the effect tracks after them, so index 2 *
        // ORVO_TRACKS_PER_BANK is the first effect voice.
        const uint32_t voice = uint32_t(index - 2 * ORVO_TRACKS_PER_BANK) + ORVO_FIRST_EFFECT_VOICE;
        LUMO_LOGW("Orvo: effect on voice %u stopped: %s", voice, why);
        EndTrack(track, 1u << voice);
        // EndTrack requests key-off for music tracks alone, so an effect's voice is released here.
        g_SpuPendingKeyOffMask |= 1u << voice;
        return;
    }
    const int bank = int(index / ORVO_TRACKS_PER_BANK), number = int(index % ORVO_TRACKS_PER_BANK);
    LUMO_LOGW("Orvo: %s music track %d stopped: %s", bank ? "parked" : "playing", number, why);
    OrvoBankState *saved = g_OrvoCurrentBankPointer;
    // EndTrack works on the current bank. Without the switch, stopping a parked track would act on
    // the bits of the playing one.
    g_OrvoCurrentBankPointer = &g_OrvoSequencerState[bank];
    EndTrack(track, 1u << number);
    g_OrvoCurrentBankPointer = saved;
}

// Bytes the opcode at `at` (0xA0-0xFF, readable) occupies in the stream,
// opcode included; an escape whose next byte cannot be read counts 2.
static uint32_t OpcodeBytes(const OrvoTrack *track, const uint8_t *at)
{
    if (at[0] != ORVO_OPCODE_ESCAPE) return g_OrvoOpcodeBytes[at[0] - ORVO_OPCODE_FIRST];
    if (!Orvo_TrackCanRead(track, at + 1, 1)) return 2;
    return 1 + (at[1] < ORVO_EXT_OPCODES ? g_OrvoExtOpcodeBytes[at[1]] : 1u);
}

// --- Look-ahead ---

static uint8_t EndOfPhrase(OrvoTrack *track)
{
    // Runs during the look-ahead, before the gate is computed, so a note followed by the end of a
    // phrase is no longer joined to what comes after.
    track->portamento = 0;
    track->legato &= ~1;
    return EVENT_END;
}

// Returns the next event byte, or EVENT_END if none is found. Jumps and loops are followed with a
// local position and loop index, leaving the track's own untouched, but portamento and legato bit
// 0 may be cleared.
uint8_t Orvo_LookupSampleBankByte(OrvoTrack *track)
{
    const uint8_t *p = track->pos;
    uint16_t index = track->loop_index & 3;
    for (int budget = ORVO_OPCODES_PER_EVENT; budget > 0; budget--) {
        // What lies outside the track's block is no event: the reader will
        // stop the track when it gets there.
        if (!Orvo_TrackCanRead(track, p, 1)) return EVENT_END;
        const uint8_t b = p[0];
        if (b >= EVENT_END && !Orvo_TrackCanRead(track, p, OpcodeBytes(track, p))) return EVENT_END;
        if (b < EVENT_LOOKAHEAD_LIMIT) {
            if (b >= EVENT_REST_FIRST) EndOfPhrase(track);
            return b;
        }
        if (b < EVENT_END) return EVENT_END;
        if (b == ORVO_OPCODE_ESCAPE) {
            const uint8_t x = p[1];
            const uint8_t length = x < ORVO_EXT_OPCODES ? g_OrvoExtOpcodeArgLengths[x] : 0;
            if (length) {
                // The table length counts the byte after the escape as well, so a length of 3
                // advances 4 bytes. Zero sends the opcode to the cases below.
                p += 1 + length;
                continue;
            }
            const uint8_t *args = p + 2;
            const uint16_t count = args[0] ? args[0] : 256;
            switch (x) {
            case 0x06:
                p = Orvo_JumpTarget(args);
                continue;
            case 0x07:
                p = g_OrvoCurrentBankPointer->branch_value >= args[0] ? Orvo_JumpTarget(args + 1)
                                                                      : p + 5;
                continue;
            case 0x08:
            case 0x09:
                // The stored counter is not advanced by the look-ahead, hence the + 1: with a
                // count of 2 the jump is taken when the counter is 1. A count byte of 0 means 256.
                if (track->loop_count[index] + 1 == count) {
                    p = Orvo_JumpTarget(args + 1);
                    if (x == 0x09) index = (index - 1) & 3;
                } else {
                    p += 5;
                }
                continue;
            default:
                return x; //! read as an event, as the sequences expect
            }
        }
        switch (b) {
        case 0xC9:
            // On the last pass the walk continues behind the loop, one nesting level out.
            // Otherwise, and always for a count of 0, it goes back to the loop start.
            if (p[1] != 0 && track->loop_count[index] + 1 == p[1]) {
                index = (index - 1) & 3;
                p += 2;
            } else {
                p = track->loop_return[index];
            }
            continue;
        case 0xCA:
            // A requested stop turns this endless loop into the end of the track, as
            // Orvo_StepSampleLoader does when it reads the opcode.
            if (track->flags & ORVO_TRACK_STOP_REQUESTED) return EndOfPhrase(track);
            p = track->loop_return[index];
            continue;
        case 0xCB:
        case 0xCD:
        case 0xD1:
        case 0xDB:
            // These opcodes break the phrase but are not events, so the search goes on after them.
            EndOfPhrase(track);
            p += 1;
            continue;
        default:
            break;
        }
        if (b == EVENT_END || b >= 0xE1) return EndOfPhrase(track);
        p += g_OrvoOpcodeArgLengths[b - ORVO_OPCODE_FIRST];
    }
    // Jumps that keep circling without an event use up the budget and count as the end.
    return EVENT_END;
}

// --- Key split ---

bool Orvo_SetNotePitchBounded(OrvoTrack *track, int note)
{
    const uint8_t *table = track->key_split_table;
    // track->note is still the previous note here, and PlayNote replaces it afterwards. A repeated
    // note keeps its current entry.
    if (!table || note == track->note) return true;
    int last = 0;
    for (;; last++) {
        // Every entry up to the last is checked in full, so the searches below can index the table
        // freely. Bit 7 of the first byte marks the last entry, with a cap of 128.
        if (!Orvo_TrackCanRead(track, table + last * 8, 8)) {
            Orvo_AbortTrack(track, "key-split table runs out of its block");
            return false;
        }
        if (last == 127 || (table[last * 8] & 0x80)) break;
    }
    int chosen = -1, neighbour = -1;
    // Going up, the first entry whose upper bound (byte 2) reaches the note wins, or else the last
    // entry. Going down, it is the highest entry whose lower bound (byte 1) is not above the note;
    // if there is none, nothing changes.
    if (note > track->note) {
        chosen = last;
        for (int i = 0; i < last; i++) {
            if (table[i * 8 + 2] >= note) {
                chosen = i;
                break;
            }
        }
        neighbour = chosen + 1 <= last ? chosen + 1 : -1;
    } else {
        for (int i = last; i >= 0; i--) {
            if (table[i * 8 + 1] <= note) {
                chosen = i;
                break;
            }
        }
        if (chosen < 0) return true;
        neighbour = chosen - 1;
    }
    const uint8_t *entry = table + chosen * 8;
    const uint32_t instrument = Orvo_BankInstrument(track, entry[0] & 0x7F);
    const bool same_as_neighbour =
        neighbour >= 0 && Orvo_BankInstrument(track, table[neighbour * 8] & 0x7F) == instrument;
    if (instrument != track->instrument && !same_as_neighbour) Orvo_SetNotePitch(track, instrument);
    // Must follow Orvo_SetNotePitch, which loads the instrument's own envelope and would overwrite
    // these values. They apply even when the instrument stays the same.
    track->attack_rate = entry[3];
    track->sustain_rate = entry[4];
    track->sustain_mode = entry[5];
    track->release_rate = entry[6];
    track->update |= ORVO_UPD_ATTACK_RATE | ORVO_UPD_SUSTAIN_RATE | ORVO_UPD_SUSTAIN_MODE |
                     ORVO_UPD_RELEASE_RATE;
    return true;
}

// --- Events ---

static void SetLengthAndGate(OrvoTrack *track, uint8_t e)
{
    // Must come first, since the look-ahead can clear the legato bit tested below.
    const uint8_t next = Orvo_LookupSampleBankByte(track);
    int32_t duration, gate;
    // A forced length wins over a duration already set on the track; the note length table is used
    // when neither exists.
    if (track->forced_length || track->duration != 0) {
        if (track->forced_length) {
            duration = gate = track->forced_length;
        } else {
            duration = track->duration;
            gate = track->gate;
        }
        if (next >= EVENT_REST_FIRST || (IsNote(next) && !(track->legato & 1))) gate -= 2;
    } else {
        duration = gate = g_OrvoNoteLengthTable[e % ORVO_NOTE_LENGTHS];
        // The gate ends 2 early unless the next event is a tie or legato is on. Length index 2
        // gives 48 with a gate of 46 before a plain note and 48 before a tie; the shortest length,
        // 3, still leaves 1.
        if (!IsTie(next) && !(track->legato & 1)) gate -= 2;
    }
    track->duration = int16_t(duration);
    track->gate = int16_t(gate);
    track->last_length = uint16_t(duration);
    track->update |= ORVO_UPD_RELEASE_RATE;
}

// Key-on request for a new note (and key-off of the note it cuts).
static void RequestKeyOn(OrvoTrack *track, uint32_t bit)
{
    if (track->is_effect) {
        g_OrvoVoiceMaskScratch |= bit;
    } else {
        OrvoBankState *bank = g_OrvoCurrentBankPointer;
        bank->key_on |= bit;
        if ((bank->sounding & bit) && track->voice < 24) bank->key_off |= bit;
    }
    // Drops a slide still running from the previous note.
    track->pitch_slide_counter = 0;
}

// Call after RequestKeyOn, which reads the sounding bit to learn whether an older note has to be
// cut. Set earlier, the new note would request its own key-off.
static void MarkSounding(OrvoTrack *track, uint32_t bit)
{
    if (track->is_effect)
        g_OrvoSfxAllocatedVoiceMask |= bit;
    else
        g_OrvoCurrentBankPointer->sounding |= bit;
}

// False when the drum entry lies outside the track's block (the track is stopped).
static bool PlayDrum(OrvoTrack *track, uint32_t bit, uint8_t e)
{
    const uint8_t *entry = track->drum_table + (e / 11) * 6;
    // Checked before the key-on request, so an unreadable entry starts no note.
    if (!Orvo_TrackCanRead(track, entry, 6)) {
        Orvo_AbortTrack(track, "drum entry %d outside its block", e / 11);
        return false;
    }
    RequestKeyOn(track, bit);
    const uint32_t instrument = Orvo_BankInstrument(track, entry[0]);
    if (instrument != track->instrument) Orvo_SetNotePitch(track, instrument);
    const int16_t transpose = track->transpose;
    track->transpose = 0;
    track->base_pitch = Orvo_NotePitch(track, entry[1]);
    track->transpose = transpose;
    track->volume = uint32_t(track->drum_volume) * vq::ReadU16(entry + 2) * 4;
    // The pan byte is shifted up by 0x40 and wraps at 16 bits: 0x40 becomes 0x8000 and 0xC0
    // becomes 0.
    track->pan = uint16_t(entry[4] * 256 + 0x4000);
    uint32_t *reverb = Orvo_TrackReverbMask(track);
    *reverb = entry[5] ? *reverb | bit : *reverb & ~bit;
    g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_MASKS;
    MarkSounding(track, bit);
    return true;
}

// False when the track was stopped on the way.
static bool PlayNote(OrvoTrack *track, uint32_t bit, uint8_t e)
{
    const int note = e / 11 + track->octave * 12;
    // Bit 1 means the previous note runs into this one: the voice keeps sounding with its
    // instrument, and just the pitch changes.
    if (!(track->legato & 2)) {
        if (!track->is_effect && (track->flags & ORVO_TRACK_KEY_SPLIT) &&
            !Orvo_SetNotePitchBounded(track, note))
            return false;
        RequestKeyOn(track, bit);
    }
    int pitch_note;
    // Starts at the previous note's pitch and leaves the distance in bend. From note 48 with
    // transpose 0 to note 52 with transpose 2: the pitch key is 48, bend is 6 and note is 46,
    // which AfterNoteOrTie brings to 52.
    if (track->portamento && track->prev_note) {
        pitch_note = track->prev_note + track->prev_transpose;
        track->bend = int16_t(note + track->transpose - pitch_note);
        track->bend_length = track->portamento;
        track->note = uint16_t(track->prev_note - track->transpose + track->prev_transpose);
    } else {
        track->note = uint16_t(note);
        pitch_note = note + track->transpose;
    }
    track->base_pitch = Orvo_NotePitch(track, pitch_note);
    MarkSounding(track, bit);
    return true;
}

// Restarts the waveforms for a new note and needs its base_pitch. Ties skip it, so their
// modulation runs on.
static void AfterNote(OrvoTrack *track)
{
    track->update |= ORVO_UPD_VOLUME | ORVO_UPD_PITCH;
    if (track->flags & ORVO_TRACK_VIBRATO) {
        Orvo_RecomputeVibratoDepth(track);
        track->vib_wave_pos = g_OrvoSoundEntryTable[track->vib_wave & (ORVO_WAVES - 1)];
        track->vib_delay_counter = track->vib_delay;
        track->vib_rate_counter = 1;
    }
    if (track->flags & ORVO_TRACK_TREMOLO) {
        track->trem_wave_pos = g_OrvoSoundEntryTable[track->trem_wave & (ORVO_WAVES - 1)];
        track->trem_delay_counter = track->trem_delay;
        track->trem_rate_counter = 1;
    }
    if (track->flags & ORVO_TRACK_PAN_LFO) {
        track->pan_wave_pos = g_OrvoSoundEntryTable[track->pan_lfo_wave & (ORVO_WAVES - 1)];
        track->pan_lfo_rate_counter = 1;
    }
    track->vib_offset = track->trem_offset = 0;
    // Cleared before AfterNoteOrTie, which measures a slide from the pitch reached so far.
    track->pitch_slide = 0;
}

static void AfterNoteOrTie(OrvoTrack *track)
{
    // Copies legato bit 0 to bit 1 for the next note. The first note under legato therefore still
    // keys on, and the notes joined to it do not.
    track->legato = uint16_t((track->legato & 1) ? track->legato | 2 : track->legato & ~2);
    if (track->bend != 0) {
        track->note = uint16_t(track->note + track->bend);
        const int64_t target = Orvo_NotePitch(track, (track->note + track->transpose) & 0xFF);
        const uint16_t length = track->bend_length;
        // Distance in 16.16 fixed point, counted from the current pitch including any slide, so a
        // bend on a tie continues smoothly. From 1000 to 1100 in 10 steps gives 655360, or 10
        // pitch units per step. A length of 0 means no slide.
        const int64_t distance =
            target * 65536 - (int64_t(track->pitch_slide) + int64_t(track->base_pitch) * 65536);
        track->pitch_slide_step = length ? int32_t(distance / length) : 0;
        track->pitch_slide_counter = length;
        track->bend = 0;
    }
    // Starting point for the portamento of the next note.
    track->prev_note = track->note;
    track->prev_transpose = uint16_t(track->transpose);
}

static void RunEvent(OrvoTrack *track, uint32_t bit, uint8_t e)
{
    SetLengthAndGate(track, e);
    if (e >= EVENT_REST_FIRST) {
        const OrvoBankState *bank = g_OrvoCurrentBankPointer;
        if (!track->is_effect && (bank->sounding & bit) && track->voice < 24)
            g_OrvoCurrentBankPointer->key_off |= bit;
        track->portamento = 0;
        track->vib_offset = track->trem_offset = 0;
        // The note after a rest must key on again, even if the one before the rest was legato.
        track->legato &= ~2;
        return;
    }
    if (IsNote(e)) {
        const bool played =
            (track->flags & ORVO_TRACK_DRUM) ? PlayDrum(track, bit, e) : PlayNote(track, bit, e);
        // The track has already been ended, so modulation and slide setup are skipped.
        if (!played) return;
        AfterNote(track);
    }
    AfterNoteOrTie(track);
}

static void EndTrack(OrvoTrack *track, uint32_t bit)
{
    SeqOp_StopVoice(track, bit);
    OrvoBankState *bank = g_OrvoCurrentBankPointer;
    if (!track->is_effect && (bank->sounding & bit) && track->voice < 24) bank->key_off |= bit;
}

void Orvo_StepSampleLoader(OrvoTrack *track, uint32_t bit)
{
    for (int budget = ORVO_OPCODES_PER_EVENT;; budget--) {
        if (budget <= 0) {
            LUMO_LOGW("Orvo: a track ran %d opcodes without an event; ending it",
                      ORVO_OPCODES_PER_EVENT);
            EndTrack(track, bit);
            return;
        }
        // Shared by all tracks, whereas the local budget limits this one call.
        g_OrvoTickOpcodeBudget--;
        if (!Orvo_TrackCanRead(track, track->pos, 1)) {
            Orvo_AbortTrack(track, "its stream left its block");
            continue; // to the end bytes
        }
        // Moved past the byte before the event runs, so the look-ahead starts at what follows it.
        uint8_t b = *track->pos++;
        if (b < EVENT_END) {
            RunEvent(track, bit, b);
            return;
        }
        if (b == 0xCA && (track->flags & ORVO_TRACK_STOP_REQUESTED)) {
            g_SpuPendingKeyOffMask |= bit;
            b = EVENT_END;
        }
        if (b == EVENT_END) {
            EndTrack(track, bit);
            return;
        }
        // Checks the opcode with all its arguments before any handler reads them; pos - 1 is the
        // opcode itself.
        if (!Orvo_TrackCanRead(track, track->pos - 1, OpcodeBytes(track, track->pos - 1))) {
            Orvo_AbortTrack(track, "opcode 0x%02X runs out of its block", b);
            continue;
        }
        if (b == ORVO_OPCODE_ESCAPE) {
            const uint8_t x = *track->pos++;
            Orvo_RunExtOpcode(track, bit, x);
            continue;
        }
        // The handler is entered with pos at the first argument byte.
        g_OrvoOpcodeHandlers[b](track, bit);
    }
}
