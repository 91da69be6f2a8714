// Orvo music banks and effects: start, stop, park, snapshot, pause; effect
// voices chosen from 23 down, taken over from the oldest when none is free.
#include "game/sound/orvo_banks.h"

#include "game/sound/orvo_opcodes.h"
#include "game/sound/orvo_setup.h"
#include "game/sound/orvo_voice.h"

#include <cstring>
#include <vq/bytes_le.h>

// Starts, stops, pauses and resumes music and sound effects that share 24 voices. Music plays from
// a primary and a secondary bank, each with its own tracks and track masks, while effects take
// single voices or neighbouring pairs from the top down and are tracked by voice masks. Most
// functions answer a driver message by changing track records and masks, then raise bits in
// g_OrvoVoiceUpdateFlags to have the result applied; pausing also writes to the voices directly.
// Functions that move g_OrvoCurrentBankPointer to the secondary bank set it back to the primary,
// because others rely on finding it there.
uint32_t g_SpuActiveVoiceMask;
uint32_t g_SpuStoppedVoiceMask;
uint32_t g_OrvoSfxAllocatedVoiceMask;
uint32_t g_OrvoVoiceMaskScratch;
uint32_t g_SpuPendingKeyOffMask;
OrvoEffectRequest g_OrvoNestedSource;
OrvoBankState g_OrvoTrackStateBackup;
OrvoTrack g_OrvoVoiceStateBackup[ORVO_TRACKS_PER_BANK];
uint32_t g_OrvoSelectedBankId;
const uint8_t g_OrvoEndBytes[4] = {0xA0, 0xA0, 0xA0, 0xA0};

// Clearing the masks is enough to forget the effects: Spu_ManageVoices and PausableEffects look at
// a track record only while its voice is in g_SpuActiveVoiceMask.
void Orvo_ResetEffectMasks(void)
{
    g_SpuActiveVoiceMask = g_SpuStoppedVoiceMask = 0;
    g_OrvoSfxAllocatedVoiceMask = g_OrvoVoiceMaskScratch = 0;
    g_SpuPendingKeyOffMask = 0;
}

static const uint8_t *Pointer(uint64_t address)
{
    return reinterpret_cast<const uint8_t *>(address);
}

// Points a track at the end bytes so it releases and ends within three steps.
static void EndSoon(OrvoTrack *track)
{
    track->duration = 3;
    track->gate = 1;
    track->pos = g_OrvoEndBytes;
    track->release_rate = 5;
    // Assigned, not or-ed, so updates still pending from the old notes are dropped and only the
    // two release bits remain.
    track->update = ORVO_UPD_RELEASE_RATE | ORVO_UPD_RELEASE_MODE;
}

// --- Music ---

void Orvo_StepSequencerVoice(const uint8_t *sequence)
{
    // Works on whichever bank is current, so the caller selects it first. The sequence starts with
    // three 24-bit masks (tracks present, priority, fixed), and from byte 16 on holds one 16-bit
    // jump offset for each track present.
    OrvoBankState *bank = g_OrvoCurrentBankPointer;
    OrvoTrack *tracks = Orvo_BankTracks(bank);
    bank->sequence = sequence;
    const OrvoBankState *secondary = g_OrvoSecondaryBank;
    // Voices of active effects and of the secondary bank's active tracks go on sounding; the rest
    // are keyed off. If kept is 0xF00000, the key-off mask gains 0x0FFFFF.
    const uint32_t kept = g_SpuActiveVoiceMask |
                          Orvo_ForEachVoiceMasked(Orvo_BankTracks(secondary), secondary->active);
    g_SpuPendingKeyOffMask |= 0xFFFFFF & ~kept;
    bank->key_off = 0;
    const uint32_t mask = vq::ReadU32(sequence) & 0xFFFFFF;
    // Music started during a music pause is parked in paused with nothing active, and
    // Seq_RestorePendingTracks sets it going.
    if (g_OrvoSeqPendingFlags & ORVO_PAUSED_MUSIC) {
        bank->active = 0;
        bank->paused |= mask;
    } else {
        bank->paused = 0;
        // Or-ed, so a track of the previous sequence that the new one lacks stays active long
        // enough to run through the ending EndSoon gives it.
        bank->active |= mask;
    }
    bank->priority = vq::ReadU32(sequence + 4) & 0xFFFFFF;
    bank->fixed = vq::ReadU32(sequence + 8) & 0xFFFFFF;
    bank->flags =
        (bank->flags & ~ORVO_BANK_ALT_HALF) | (g_OrvoVoiceKeyOnState & ORVO_BANK_ALT_HALF);
    const uint8_t *offset = sequence + 16;
    // The sequence buffer holding the block: the 16 header bytes before it.
    const uint8_t *block =
        reinterpret_cast<const uint8_t *>(uintptr_t(sequence) - ORVO_MUSIC_HEADER_BYTES);
    for (int i = 0; i < ORVO_TRACKS_PER_BANK; i++) {
        OrvoTrack *track = &tracks[i];
        if (!(mask & (1u << i))) {
            EndSoon(track);
            continue;
        }
        std::memset(track, 0, sizeof *track);
        track->pos = Orvo_JumpTarget(offset);
        track->stream_begin = block;
        track->stream_end =
            reinterpret_cast<const uint8_t *>(uintptr_t(block) + ORVO_MUSIC_BLOCK_BYTES);
        // Offsets are stored only for tracks in the mask. With mask 0x5, track 0 reads its offset
        // at byte 16 and track 2 at byte 18.
        offset += 2;
        track->drum_table = sequence;
        track->duration = 4;
        track->gate = 2;
        // The track holds no voice yet; the memset would have left it claiming voice 0.
        track->voice = ORVO_NO_VOICE;
        track->expression = 127 << 8;
        track->volume = 0x3FFFu << 16;
        track->effect_volume = 0x4000;
        track->pan = 128 << 8;
        Orvo_SetNotePitch(track, 0);
    }
    bank->tempo = 0xFFFF0000u;
    bank->accumulator = 1;
    bank->tempo_counter = 0;
    bank->reverb_depth = 0;
    bank->reverb_depth_step = 0;
    bank->branch_value = 0;
    bank->reverb_depth_counter = 0;
    bank->step_counter = bank->beat_counter = bank->measure_counter = 0;
    bank->key_on = 0;
    bank->sounding = 0xFFFFFF;
    bank->claimed = bank->noise_mask = bank->reverb_mask = bank->fm_mask = 0;
    g_OrvoVoiceUpdateFlags = ORVO_DRIVER_MASKS;
}

// Ends the tracks of the current bank if it matches: id 0 matches a bank with any active track,
// another id must equal the bank's sequence id. The match is tested on g_OrvoCurrentBankPointer
// but the ending is applied to the tracks passed in, so both must belong to the same bank.
void Orvo_InitVoices(int32_t id, OrvoTrack *tracks)
{
    OrvoBankState *bank = g_OrvoCurrentBankPointer;
    const bool match = id == 0 ? bank->active != 0 : uint32_t(id) == bank->sequence_id;
    if (!match) return;
    bank->key_off = 0xFFFFFF;
    for (int i = 0; i < ORVO_TRACKS_PER_BANK; i++)
        EndSoon(&tracks[i]);
}

// The snapshot restore that a start of g_OrvoSelectedBankId would run is not
// wired: nothing sets that id, so every start begins afresh.
static void StartInPrimary(const OrvoMessage *message)
{
    g_OrvoCurrentBankPointer = g_OrvoPrimaryBank;
    Orvo_StepSequencerVoice(Pointer(message->p0));
    // Set after the start and cut to 16 bits, so a later stop by id has to use a value that fits
    // in 16 bits.
    g_OrvoPrimaryBank->sequence_id = uint16_t(message->p2);
}

void Seq_SelectPlaybackBank(const OrvoMessage *message)
{
    StartInPrimary(message);
}

void Seq_SelectPlaybackBankWithCountdown(const OrvoMessage *message)
{
    StartInPrimary(message);
    // The start itself counts as one: p3 = 3 leaves 2. Zero stays 0 instead of wrapping round.
    g_OrvoSeqLoopCounter = message->p3 ? message->p3 - 1 : 0;
}

void Seq_RestoreSecondaryStateAndSelect(const OrvoMessage *message)
{
    // The copy has to come before the start, which overwrites the primary tracks. Once in the
    // secondary bank, the old music is spared by the key-off in Orvo_StepSequencerVoice and plays
    // on beside the new. If the secondary bank is already playing, nothing is copied and the new
    // sequence simply replaces the primary one.
    if (g_OrvoPrimaryBank->active && !g_OrvoSecondaryBank->active) {
        *g_OrvoSecondaryBank = *g_OrvoPrimaryBank;
        std::memcpy(Orvo_BankTracks(g_OrvoSecondaryBank), Orvo_BankTracks(g_OrvoPrimaryBank),
                    sizeof(OrvoTrack) * ORVO_TRACKS_PER_BANK);
    }
    StartInPrimary(message);
}

void Orvo_InitPrimarySecondaryVoicesWithMode(const OrvoMessage *message)
{
    const int32_t id = int32_t(uint32_t(message->p0));
    // Relies on the current bank being the primary on entry. Id 0 ends the primary music only;
    // Orvo_InitPrimarySecondaryVoices is the call that ends both banks.
    Orvo_InitVoices(id, Orvo_BankTracks(g_OrvoPrimaryBank));
    if (id != 0) {
        g_OrvoCurrentBankPointer = g_OrvoSecondaryBank;
        Orvo_InitVoices(id, Orvo_BankTracks(g_OrvoSecondaryBank));
        g_OrvoCurrentBankPointer = g_OrvoPrimaryBank;
    }
}

void Orvo_InitPrimarySecondaryVoices(const OrvoMessage *)
{
    Orvo_InitVoices(0, Orvo_BankTracks(g_OrvoPrimaryBank));
    g_OrvoCurrentBankPointer = g_OrvoSecondaryBank;
    Orvo_InitVoices(0, Orvo_BankTracks(g_OrvoSecondaryBank));
    g_OrvoCurrentBankPointer = g_OrvoPrimaryBank;
}

// Copies the primary bank and its tracks into the backup records; with no active track the earlier
// backup stays. For a bank in the alternate half, instrument numbers above 79 are lowered by 48 in
// the copy, so 100 is saved as 52 while the playing track keeps 100.
void Seq_RestorePrimaryState(const OrvoMessage *)
{
    const OrvoBankState *primary = g_OrvoPrimaryBank;
    if (!primary->active) return;
    g_OrvoTrackStateBackup = *primary;
    std::memcpy(g_OrvoVoiceStateBackup, Orvo_BankTracks(primary), sizeof g_OrvoVoiceStateBackup);
    if (primary->flags & ORVO_BANK_ALT_HALF)
        for (OrvoTrack &track : g_OrvoVoiceStateBackup)
            if (track.instrument > 79) track.instrument = uint16_t(track.instrument - 48);
}

void Orvo_SetBranchValue(const OrvoMessage *message)
{
    g_OrvoPrimaryBank->branch_value = uint16_t(message->p0);
}

// --- Effects ---

static uint32_t VoiceBit(uint32_t voice)
{
    return 1u << voice;
}

// The first free voice (one stream) or lower voice of a free pair; 0 when none.
static uint32_t ChooseVoice(bool pair)
{
    // For a pair, v is the upper voice and v - 1 the lower. With only voice 23 taken, a single
    // stream gets 22; a pair fails at 23, finds 22 and 21 free and returns 21.
    const uint32_t active = g_SpuActiveVoiceMask;
    for (uint32_t v = 23; v >= ORVO_FIRST_EFFECT_VOICE + (pair ? 1u : 0u); v--) {
        const uint32_t need = pair ? VoiceBit(v) | VoiceBit(v - 1) : VoiceBit(v);
        if (!(active & need)) return pair ? v - 1 : v;
    }
    return 0;
}

void Seq_StartNestedTrack(OrvoTrack *track, const OrvoEffectRequest *request, uint32_t bit,
                          const uint8_t *stream)
{
    track->effect_id = request->effect_id;
    track->voice_flags = request->voice_flags;
    track->pan = uint16_t(request->pan << 8);
    track->pan_counter = 0;
    // The level goes into the high byte: volume 127 becomes 0x7F00, and a pan of 128 becomes
    // 0x8000. Volume is held to 7 bits first.
    track->effect_volume = uint16_t((request->volume & 0x7F) << 8);
    track->expression = 0x6E00;
    track->volume = 0x3200u << 16;
    track->gate = 1;
    track->duration = 2;
    // Read as signed this is -2, below the 0 from which Spu_ManageVoices searches for the oldest
    // effect, so one just started is not taken over at once.
    track->age = 0xFFFFFFFEu;
    track->pos = stream;
    track->stream_begin = request->stream_begin;
    track->stream_end = request->stream_end;
    track->transpose = track->detune = 0;
    track->portamento = track->legato = 0;
    track->bend = 0;
    track->pitch_slide = 0;
    track->pitch_slide_counter = 0;
    track->forced_length = 0;
    track->volume_counter = track->effect_volume_counter = 0;
    track->loop_index = track->last_length = 0;
    track->flags = 0;
    track->pan_offset = 0;
    track->pan_lfo_depth = 0;
    track->trem_depth = track->trem_depth_counter = 0;
    track->vib_depth = 0;
    track->noise_timer = track->fm_timer = 0;
    Orvo_SetNotePitch(track, 0);
    // Whatever the voice played before is keyed off and its bits are cleared from the other masks
    // before the new effect claims it.
    g_SpuPendingKeyOffMask |= bit;
    g_OrvoVoiceMaskScratch &= ~bit;
    g_OrvoSfxAllocatedVoiceMask &= ~bit;
    g_OrvoTrack34Mask &= ~bit;
    g_OrvoTrack38Mask &= ~bit;
    g_OrvoTrack3CMask &= ~bit;
    g_SpuActiveVoiceMask |= bit;
    // An effect started while effects are paused is parked at once, unless it is marked
    // unpausable. Bits are added to the stopped mask, so voices parked earlier stay in it.
    if (g_OrvoSeqPendingFlags & ORVO_PAUSED_EFFECTS) {
        for (uint32_t v = ORVO_FIRST_EFFECT_VOICE; v < 24; v++) {
            if (!(g_SpuActiveVoiceMask & VoiceBit(v))) continue;
            if (Orvo_EffectTrack(v)->voice_flags & ORVO_EFFECT_UNPAUSABLE) continue;
            g_SpuActiveVoiceMask &= ~VoiceBit(v);
            g_SpuStoppedVoiceMask |= VoiceBit(v);
        }
    }
}

void Seq_StartNestedStreams(const OrvoEffectRequest *request, const uint8_t *stream_a,
                            const uint8_t *stream_b)
{
    if (!stream_a && !stream_b) return;
    // Done before a voice is chosen, so that voices freed by this stop can serve the new effect.
    if (request->voice_flags) Spu_ManageVoices(0, request->voice_flags);
    const bool pair = stream_a && stream_b;
    uint32_t voice;
    // Each pass stops the oldest unflagged effects and searches again; a pair may need several
    // passes before two neighbouring voices are free. When a pass frees nothing, because the
    // remaining effects are flagged, too new or deferring their stop, the request is dropped,
    // which also keeps the loop from running forever.
    while ((voice = ChooseVoice(pair)) == 0) {
        const uint32_t before = g_SpuActiveVoiceMask;
        Spu_ManageVoices(0, ORVO_EFFECT_TAKE_OVER);
        if (g_SpuActiveVoiceMask == before) return;
    }
    uint32_t started = 0;
    if (pair) {
        Seq_StartNestedTrack(Orvo_EffectTrack(voice), request, VoiceBit(voice), stream_a);
        Seq_StartNestedTrack(Orvo_EffectTrack(voice + 1), request, VoiceBit(voice + 1), stream_b);
        // Set after the start, which clears the track's flags.
        Orvo_EffectTrack(voice + 1)->flags |= ORVO_TRACK_PAIR_UPPER;
        started = VoiceBit(voice) | VoiceBit(voice + 1);
    } else {
        Seq_StartNestedTrack(Orvo_EffectTrack(voice), request, VoiceBit(voice),
                             stream_a ? stream_a : stream_b);
        started = VoiceBit(voice);
    }
    OrvoTrack *primary = Orvo_BankTracks(g_OrvoPrimaryBank);
    // A primary music track that was sounding on a voice now taken must let go of it, or it would
    // go on steering the effect's voice.
    for (int i = 0; i < ORVO_TRACKS_PER_BANK; i++) {
        if (primary[i].voice < 24 && (started & VoiceBit(primary[i].voice))) {
            primary[i].voice = ORVO_NO_VOICE;
            g_OrvoPrimaryBank->sounding &= ~(1u << i);
        }
    }
    g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_NOISE_CLOCK | ORVO_DRIVER_MASKS;
}

// Releases the voice in the masks and clears the track's identity, but queues no key-off;
// StopEffect does that itself.
void SeqOp_DeactivateVoice(OrvoTrack *track, uint32_t bit)
{
    g_SpuActiveVoiceMask &= ~bit;
    g_OrvoTrack34Mask &= ~bit;
    g_OrvoTrack38Mask &= ~bit;
    g_OrvoTrack3CMask &= ~bit;
    g_OrvoVoiceMaskScratch &= ~bit;
    track->effect_id = 0;
    track->voice_flags = 0;
}

// With allow_defer, a track that defers its stop is only marked as asked to stop; it stays active
// and keeps its voice. Otherwise the voice is keyed off and released at once.
static void StopEffect(OrvoTrack *track, uint32_t bit, bool allow_defer)
{
    if (allow_defer && (track->flags & ORVO_TRACK_STOP_DEFERRED)) {
        track->flags |= ORVO_TRACK_STOP_REQUESTED;
        return;
    }
    g_SpuPendingKeyOffMask |= bit;
    SeqOp_DeactivateVoice(track, bit);
    track->flags = 0;
}

// Picks effects in one of three ways, tried in this order: any of the low 28 flag bits selects
// effects sharing a flag, the take-over bit selects the oldest effects without flags, and
// otherwise the effect id decides. Id 0xFFFF does nothing, whatever the flags. In a take-over with
// ages 40, 40 and 12 both effects aged 40 go, so the two halves of a pair started together are
// stopped together.
void Spu_ManageVoices(uint32_t id, uint32_t flags)
{
    if (id == 0xFFFF) return;
    uint32_t selected = 0;
    int32_t oldest = 0;
    if (!(flags & 0x0FFFFFFF) && (flags & ORVO_EFFECT_TAKE_OVER)) {
        for (uint32_t v = ORVO_FIRST_EFFECT_VOICE; v < 24; v++) {
            const OrvoTrack *track = Orvo_EffectTrack(v);
            if ((g_SpuActiveVoiceMask & VoiceBit(v)) && track->voice_flags == 0 &&
                int32_t(track->age) > oldest)
                oldest = int32_t(track->age);
        }
    }
    for (uint32_t v = ORVO_FIRST_EFFECT_VOICE; v < 24; v++) {
        if (!(g_SpuActiveVoiceMask & VoiceBit(v))) continue;
        const OrvoTrack *track = Orvo_EffectTrack(v);
        bool pick;
        if (flags & 0x0FFFFFFF)
            pick = (track->voice_flags & flags) != 0;
        else if (flags & ORVO_EFFECT_TAKE_OVER)
            pick = track->voice_flags == 0 && int32_t(track->age) == oldest;
        else
            pick = track->effect_id == id;
        if (pick) selected |= VoiceBit(v);
    }
    for (uint32_t v = ORVO_FIRST_EFFECT_VOICE; v < 24; v++)
        if (selected & VoiceBit(v)) StopEffect(Orvo_EffectTrack(v), VoiceBit(v), true);
    g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_NOISE_CLOCK | ORVO_DRIVER_MASKS;
}

void Spu_ManageVoicesCmd(const OrvoMessage *message)
{
    Spu_ManageVoices(uint32_t(message->p0), message->p1);
}

// Active effect voices that pauses and 0xF1 may touch.
static uint32_t PausableEffects(void)
{
    uint32_t mask = 0;
    for (uint32_t v = ORVO_FIRST_EFFECT_VOICE; v < 24; v++)
        if ((g_SpuActiveVoiceMask & VoiceBit(v)) &&
            !(Orvo_EffectTrack(v)->voice_flags & ORVO_EFFECT_UNPAUSABLE))
            mask |= VoiceBit(v);
    return mask;
}

// Unlike Spu_ManageVoices this does not let a track defer its stop; unpausable effects play on.
void Spu_StopActiveVoices(const OrvoMessage *)
{
    const uint32_t mask = PausableEffects();
    for (uint32_t v = ORVO_FIRST_EFFECT_VOICE; v < 24; v++)
        if (mask & VoiceBit(v)) StopEffect(Orvo_EffectTrack(v), VoiceBit(v), false);
    g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_NOISE_CLOCK | ORVO_DRIVER_MASKS;
}

static void StartEffect(const OrvoEffectRequest &request, const uint8_t *offsets,
                        const uint8_t *base)
{
    // Each offset counts from base, and 0xFFFF means that the stream is absent. With one of them
    // absent the effect takes a single voice, with both absent nothing starts.
    const uint16_t a = vq::ReadU16(offsets), b = vq::ReadU16(offsets + 2);
    Seq_StartNestedStreams(&request, a == 0xFFFF ? nullptr : base + a,
                           b == 0xFFFF ? nullptr : base + b);
}

void Seq_StartRelativeNestedStream(const OrvoMessage *message)
{
    const uint8_t *offsets = Pointer(message->p0); // entry + 4
    const OrvoEffectRequest request = {0,           message->handle, message->p1, message->p2,
                                       message->p3, nullptr,         nullptr};
    // The streams follow the two offsets directly, so offset 0 is the first byte after them.
    StartEffect(request, offsets, offsets + 4);
}

static void StartIndexed(uint32_t index, const OrvoEffectRequest &request)
{
    if (!g_OrvoSampleOffsetTable || !g_OrvoSampleDataBase) return;
    // Only the low 10 bits choose the 4-byte table entry, while the effect id keeps the full
    // index: 0x405 reads entry 5 at byte 20 but is stopped by id 0x405.
    StartEffect(request, g_OrvoSampleOffsetTable + (index & 0x3FF) * 4, g_OrvoSampleDataBase);
}

void Seq_StartIndexedNestedStream(const OrvoMessage *message)
{
    const uint32_t index = uint32_t(message->p0);
    StartIndexed(index, {0, index, message->p1, message->p2, message->p3, nullptr, nullptr});
}

void Seq_StartIndexedNestedStreamWithDefaults(const OrvoMessage *message)
{
    const uint32_t index = uint32_t(message->p0);
    StartIndexed(index, {0, index, ORVO_EFFECT_UNPAUSABLE, 128, 127, nullptr, nullptr});
}

void Seq_StartDefaultNestedStream(const OrvoMessage *message)
{
    // The second stream's address arrives in two halves, p1 low and p2 high: 0x2000 and 1 give
    // 0x100002000. The widening must come before the shift, which would be undefined on a 32-bit
    // value.
    const uint64_t second = uint64_t(message->p1) | uint64_t(message->p2) << 32;
    const OrvoEffectRequest request = {0,       0x400,  ORVO_EFFECT_RAW_STREAM, 128, 127,
                                       nullptr, nullptr};
    Seq_StartNestedStreams(&request, Pointer(message->p0), Pointer(second));
}

// --- Pause and resume ---

static void SilenceVoices(uint32_t mask)
{
    for (uint32_t v = 0; v < 24; v++) {
        if (!(mask & VoiceBit(v))) continue;
        // The voices are muted and their pitch stopped instead of being keyed off, and the slowest
        // envelope rates hold their level nearly still, so the notes can carry on after the pause.
        OrvoSpuVoice_SetVolume(v, 0, 0);
        OrvoSpuVoice_SetPitch(v, 0);
        OrvoSpuVoice_SetAdsrAttack(v, 127, ORVO_MODE_LINEAR_INCREASE);
        OrvoSpuVoice_SetAdsrSustainRate(v, 127, ORVO_MODE_LINEAR_DECREASE);
    }
}

static void RaiseResumeFlags(OrvoTrack *tracks, uint32_t mask)
{
    // SilenceVoices overwrote the voices' settings while the track records kept theirs; the raised
    // bits cause them to be written again.
    for (int i = 0; i < 24; i++)
        if (mask & (1u << i)) tracks[i].update |= 0x2B13;
}

void Seq_DeactivatePendingTracks(const OrvoMessage *)
{
    OrvoBankState *primary = g_OrvoPrimaryBank;
    // A second pause finds active already 0 and skips this, so the saved mask is not lost. The
    // pause flag is raised even with no music playing, so that a sequence started meanwhile is
    // parked too.
    if (primary->active) {
        SilenceVoices(0xFFFFFF & ~g_SpuActiveVoiceMask);
        primary->paused = primary->active;
        primary->active = 0;
    }
    g_OrvoSeqPendingFlags |= ORVO_PAUSED_MUSIC;
}

void Seq_RestorePendingTracks(const OrvoMessage *)
{
    OrvoBankState *primary = g_OrvoPrimaryBank;
    if (primary->paused) {
        RaiseResumeFlags(Orvo_BankTracks(primary), primary->paused);
        primary->active = primary->paused;
        primary->paused = 0;
        g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_MASKS;
    }
    g_OrvoSeqPendingFlags &= ~ORVO_PAUSED_MUSIC;
}

void Spu_VoiceStopAll(const OrvoMessage *)
{
    g_SpuStoppedVoiceMask = PausableEffects();
    // Taking the voices out of the active mask parks the effects without ending them: their tracks
    // keep id, flags and stream position for Spu_RestoreStoppedVoices.
    g_SpuActiveVoiceMask &= ~g_SpuStoppedVoiceMask;
    SilenceVoices(g_SpuStoppedVoiceMask);
    g_OrvoSeqPendingFlags |= ORVO_PAUSED_EFFECTS;
}

void Spu_RestoreStoppedVoices(const OrvoMessage *)
{
    if (g_SpuStoppedVoiceMask) {
        // The same update bits as for resumed music, raised before the voices return to the active
        // mask.
        for (uint32_t v = ORVO_FIRST_EFFECT_VOICE; v < 24; v++)
            if (g_SpuStoppedVoiceMask & VoiceBit(v)) Orvo_EffectTrack(v)->update |= 0x2B13;
        g_SpuActiveVoiceMask |= g_SpuStoppedVoiceMask;
        g_SpuStoppedVoiceMask = 0;
        g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_MASKS;
    }
    g_OrvoSeqPendingFlags &= ~ORVO_PAUSED_EFFECTS;
}
