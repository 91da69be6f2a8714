// Orvo sequence interpreter: the track record every driver module shares,
// the byte-stream reader that runs opcodes up to the next event, the
// look-ahead that shapes note lengths, and pitch from instruments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lumo/lumo_log.h"
#include <vq/bytes_le.h>

enum {
    ORVO_TRACKS_PER_BANK = 24,
    ORVO_EFFECT_TRACKS = 12,
    ORVO_FIRST_EFFECT_VOICE = 12,
    ORVO_TRACK_COUNT = 2 * ORVO_TRACKS_PER_BANK + ORVO_EFFECT_TRACKS, // 60
    ORVO_NO_VOICE = 24,
    ORVO_NOTE_LENGTHS = 11,
    // Opcodes one reader call may run before it must meet an event: a stream
    // that jumps to itself would otherwise hold the tick (and the kernel lock).
    ORVO_OPCODES_PER_EVENT = 1024,
    // A music block is read in place from its sequence buffer; its tracks
    // never read outside those bytes.
    ORVO_MUSIC_BLOCK_BYTES = 5120,
    ORVO_MUSIC_HEADER_BYTES = 16,
};

// Track flags.
enum : uint32_t {
    ORVO_TRACK_VIBRATO = 0x1,
    ORVO_TRACK_TREMOLO = 0x2,
    ORVO_TRACK_PAN_LFO = 0x4,
    ORVO_TRACK_DRUM = 0x8,
    ORVO_TRACK_PITCH_LINK = 0x10,
    ORVO_TRACK_VOLUME_LINK = 0x20,
    ORVO_TRACK_RELEASE_OVERRIDE = 0x200,
    ORVO_TRACK_CLAIMED = 0x800,
    ORVO_TRACK_KEY_SPLIT = 0x1000,
    ORVO_TRACK_PAIR_UPPER = 0x10000,
    ORVO_TRACK_STOP_DEFERRED = 0x100000,
    ORVO_TRACK_STOP_REQUESTED = 0x200000,
};

// Update flags: the voice registers a track still has to write.
enum : uint32_t {
    ORVO_UPD_VOL_L = 0x1,
    ORVO_UPD_VOL_R = 0x2,
    ORVO_UPD_VOLUME = 0x3,
    ORVO_UPD_PITCH = 0x10,
    ORVO_UPD_START = 0x80,
    ORVO_UPD_ATTACK_MODE = 0x100,
    ORVO_UPD_SUSTAIN_MODE = 0x200,
    ORVO_UPD_RELEASE_MODE = 0x400,
    ORVO_UPD_ATTACK_RATE = 0x800,
    ORVO_UPD_DECAY_RATE = 0x1000,
    ORVO_UPD_SUSTAIN_RATE = 0x2000,
    ORVO_UPD_RELEASE_RATE = 0x4000,
    ORVO_UPD_SUSTAIN_LEVEL = 0x8000,
    ORVO_UPD_LOOP = 0x10000,
    ORVO_UPD_ALL = 0x1FF93,
};

/// One sequencer track: 24 per music bank and one per effect voice 12-23.
/// Guarded by the kernel lock (the tick); the game thread never touches it.
struct OrvoTrack {
    const uint8_t *pos;            // next byte of the stream
    const uint8_t *loop_return[4]; // loop stack of 0xC8-0xCA
    const uint8_t *drum_table;
    const uint8_t *key_split_table;
    const int16_t *vib_wave_pos;
    const int16_t *trem_wave_pos;
    const int16_t *pan_wave_pos;
    uint32_t effect_id;
    uint32_t voice_flags;
    uint32_t base_pitch;
    int32_t pitch_slide; // 16.16
    uint32_t flags;
    uint32_t pitch_offset; // 8.8: effect pitch scale byte
    int32_t pitch_offset_step;
    uint32_t volume; // 16.16
    int32_t volume_step;
    int32_t pitch_slide_step;
    uint32_t age;
    uint16_t is_effect;
    int16_t duration;
    int16_t gate;
    uint16_t instrument;
    uint16_t claimed_slot;
    uint16_t claimed_level; // 8.8
    uint16_t claimed_level_counter;
    uint16_t loop_count[4];
    uint16_t drum_volume;
    uint16_t expression; // 8.8
    uint16_t expression_counter;
    uint16_t pitch_offset_counter;
    uint16_t volume_counter;
    uint16_t effect_volume_counter;
    uint16_t pan; // 8.8
    uint16_t pan_counter;
    uint16_t pitch_slide_counter;
    uint16_t octave;
    uint16_t bend_length;
    uint16_t prev_note;
    uint16_t portamento;
    uint16_t legato;
    uint16_t vib_delay, vib_delay_counter, vib_rate, vib_rate_counter, vib_wave;
    uint16_t vib_depth_pitch;
    int16_t vib_depth;
    uint16_t vib_depth_counter;
    int16_t vib_depth_step;
    uint16_t trem_delay, trem_delay_counter, trem_rate, trem_rate_counter, trem_wave;
    uint16_t trem_depth;
    uint16_t trem_depth_counter;
    int16_t trem_depth_step;
    uint16_t pan_lfo_rate, pan_lfo_rate_counter, pan_lfo_wave;
    uint16_t pan_lfo_depth;
    uint16_t pan_lfo_depth_counter;
    int16_t pan_lfo_depth_step;
    uint16_t noise_timer;
    uint16_t fm_timer;
    uint16_t loop_index;
    uint16_t last_length;
    uint16_t forced_length;
    int16_t expression_step;
    int16_t claimed_level_step;
    uint16_t effect_volume; // 8.8
    int16_t effect_volume_step;
    int16_t pan_step;
    int16_t transpose;
    int16_t detune;
    uint16_t note;
    int16_t bend;
    uint16_t prev_transpose;
    int16_t vib_offset;
    int16_t trem_offset;
    int16_t pan_offset;
    uint32_t voice;
    uint32_t update;
    uint32_t start_addr, loop_addr;
    uint32_t attack_mode, sustain_mode, release_mode;
    uint16_t final_pitch;
    uint16_t attack_rate, decay_rate, sustain_level, sustain_rate, release_rate;
    uint16_t out_left, out_right;
    // The bytes the stream may be read from, [stream_begin, stream_end): the
    // music block of a music track and of the effects it starts; null for an
    // effect started by a command, whose entry the game vouches for.
    const uint8_t *stream_begin, *stream_end;
};

/// Note lengths in steps by length index (event byte % 11).
extern const uint16_t g_OrvoNoteLengthTable[ORVO_NOTE_LENGTHS];

/// The target of a signed 16-bit relative offset stored at `at`: the address after it plus the
/// offset.
static inline const uint8_t *Orvo_JumpTarget(const uint8_t *at)
{
    return at + 2 + int16_t(vq::ReadU16(at));
}

/// Reads the track's bytes up to and including its next event. `bit` is the
/// track's mask bit (music: 1 << track number, effects: 1 << voice). Tick only.
void Orvo_StepSampleLoader(OrvoTrack *track, uint32_t bit);
/// The next event byte after the current one (0-153), or 0xA0 for the end.
uint8_t Orvo_LookupSampleBankByte(OrvoTrack *track);
/// Key-split choice of instrument for `note` (flag 0x1000); false when the
/// table runs out of the track's block (the track is then stopped).
bool Orvo_SetNotePitchBounded(OrvoTrack *track, int note);
/// Loads instrument `instrument` (addresses and envelope) into the track.
void Orvo_SetNotePitch(OrvoTrack *track, uint32_t instrument);
/// Loads an instrument's envelope rates, levels and modes (release too when asked).
void Orvo_LoadEnvelope(OrvoTrack *track, uint32_t instrument, bool with_release);
/// The pitch register value of note number k (0-255) with the track's instrument and detune.
uint16_t Orvo_NotePitch(const OrvoTrack *track, int k);
/// Vibrato depth in pitch units from the depth byte and the base pitch.
void Orvo_RecomputeVibratoDepth(OrvoTrack *track);
/// `instrument` plus 48 when it is above 31 on a music track of a bank using the alternate half.
uint32_t Orvo_BankInstrument(const OrvoTrack *track, uint32_t instrument);
/// True when the track may read `bytes` bytes at `at`: inside its block (for a
/// track without one: anywhere but null), or inside the end bytes.
bool Orvo_TrackCanRead(const OrvoTrack *track, const uint8_t *at, size_t bytes);
/// Stops a track whose data is broken, as its end opcode would, and keys its
/// voice off: one log line naming the track and `format`. The track reads
/// only its end bytes from then on. Tick only.
void Orvo_AbortTrack(OrvoTrack *track, const char *format, ...) LUMO_PRINTF(2, 3);
