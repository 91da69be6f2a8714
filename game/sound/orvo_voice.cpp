// Orvo voice allocation and register writes into the emulated chip's image.
#include "game/sound/orvo_voice.h"

#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_opcodes.h"
#include "game/sound/orvo_output.h"
#include "game/sound/orvo_setup.h"

#include "lumo/libspu.h"
#include "lumo/lumo_spu.h"
#include "platform/sdl3_audio.h"

// Turns the track state left by the sequencer into chip register writes. Orvo_ProcessVoiceQueue
// opens the tick: it finds free voices, lets the banks' tracks claim them in priority order,
// writes changed registers, then the enable masks, and key-ons last. Orvo_SetVoicePitch closes the
// tick with the key-offs. Tracks and voices are numbered separately, so a track mask must pass
// through Orvo_ForEachVoiceMasked before it can go to the chip. Voices busy with effects are kept
// out of the music's masks.
uint16_t g_OrvoVoiceEnvelopeTable[24];
uint32_t g_OrvoReverbEnableMask, g_OrvoNoiseEnableMask, g_OrvoFmEnableMask;
uint32_t g_OrvoVoiceUpdateFlags;

enum {
    REG_VOL_L = 0,
    REG_VOL_R = 2,
    REG_PITCH = 4,
    REG_START = 6,
    REG_ENV1 = 8,
    REG_ENV2 = 10,
    REG_LOOP = 14
};

// Read-modify-write of one voice register under the audio lock.
static void WriteReg(uint32_t voice, uint32_t reg, uint16_t keep, uint16_t value)
{
    Lumo_AudioLock();
    // Registers are 16 bits wide and each voice has 16 bytes, so voice 2's pitch is word (32 + 4)
    // >> 1 = 18.
    uint16_t &word = spu_RXX[(voice * 16 + reg) >> 1];
    word = uint16_t((word & keep) | value);
    Lumo_AudioUnlock();
}

void OrvoSpuVoice_SetVolume(uint32_t voice, uint16_t left, uint16_t right)
{
    // Bit 15 would switch the volume register to sweep mode, so it is cleared.
    WriteReg(voice, REG_VOL_L, 0, left & 0x7FFF);
    WriteReg(voice, REG_VOL_R, 0, right & 0x7FFF);
}

void OrvoSpuVoice_SetPitch(uint32_t voice, uint16_t pitch)
{
    // 0x1000 is the sample's native 44.1 kHz rate. The mask truncates and does not clamp: 0x4000
    // would become 0.
    WriteReg(voice, REG_PITCH, 0, pitch & 0x3FFF);
}

void OrvoSpuVoice_SetAdsrAttack(uint32_t voice, uint32_t rate, uint32_t mode)
{
    // Bit 2 of the mode becomes the exponential bit 15: mode 5 with rate 0x10 gives 0x9000. The
    // low byte keeps decay and sustain level.
    WriteReg(voice, REG_ENV1, 0x00FF, uint16_t(((mode << 13) & 0x8000) | (rate & 0x7F) << 8));
}

void OrvoSpuVoice_SetAdsrSustainRate(uint32_t voice, uint32_t rate, uint32_t mode)
{
    // Mode 3, linear decrease, sets only the direction bit 14; with rate 0x7F the result is
    // 0x5FC0. The low six bits keep the release setting.
    WriteReg(voice, REG_ENV2, 0x003F, uint16_t(((mode >> 1) & 3) << 14 | (rate & 0x7F) << 6));
}

static void SetRelease(uint32_t voice, uint32_t rate, uint32_t mode)
{
    WriteReg(voice, REG_ENV2, 0xFFC0, uint16_t(((mode >> 2) & 1) << 5 | (rate & 0x1F)));
}

static void SetDecayAndSustainLevel(uint32_t voice, uint32_t decay, uint32_t level)
{
    WriteReg(voice, REG_ENV1, 0xFF00, uint16_t((decay & 0xF) << 4 | (level & 0xF)));
}

void Orvo_WriteVoiceParam(uint32_t voice, OrvoTrack *track)
{
    const uint32_t f = track->update;
    if (f & ORVO_UPD_PITCH) OrvoSpuVoice_SetPitch(voice, track->final_pitch);
    if (f & ORVO_UPD_VOLUME) OrvoSpuVoice_SetVolume(voice, track->out_left, track->out_right);
    // The chip addresses sound RAM in 8-byte units: 0x1010 is written as 0x202.
    if (f & ORVO_UPD_START) WriteReg(voice, REG_START, 0, uint16_t(track->start_addr >> 3));
    if (f & ORVO_UPD_LOOP) WriteReg(voice, REG_LOOP, 0, uint16_t(track->loop_addr >> 3));
    // Rate and mode share one register field, so a change to either rewrites both.
    if (f & (ORVO_UPD_SUSTAIN_RATE | ORVO_UPD_SUSTAIN_MODE))
        OrvoSpuVoice_SetAdsrSustainRate(voice, track->sustain_rate, track->sustain_mode);
    if (f & (ORVO_UPD_ATTACK_RATE | ORVO_UPD_ATTACK_MODE))
        OrvoSpuVoice_SetAdsrAttack(voice, track->attack_rate, track->attack_mode);
    if (f & (ORVO_UPD_RELEASE_RATE | ORVO_UPD_RELEASE_MODE))
        SetRelease(voice, track->release_rate, track->release_mode);
    if (f & (ORVO_UPD_DECAY_RATE | ORVO_UPD_SUSTAIN_LEVEL))
        SetDecayAndSustainLevel(voice, track->decay_rate, track->sustain_level);
    track->update = 0;
}

// Detaching a finished voice keeps the old track from writing registers or raising a key-off on it
// once another note owns it.
void Orvo_RemoveVoice(OrvoTrack *tracks, uint32_t voice)
{
    for (int i = 0; i < ORVO_TRACKS_PER_BANK; i++)
        if (tracks[i].voice == voice) tracks[i].voice = ORVO_NO_VOICE;
}

// If track 3 holds voice 7, mask 0x08 yields 0x80. Tracks without a voice add nothing.
uint32_t Orvo_ForEachVoiceMasked(const OrvoTrack *tracks, uint32_t mask)
{
    uint32_t voices = 0;
    for (int i = 0; i < ORVO_TRACKS_PER_BANK; i++)
        if ((mask & (1u << i)) && tracks[i].voice < 24) voices |= 1u << tracks[i].voice;
    return voices;
}

void Orvo_StepVoiceNote(OrvoTrack *tracks, uint32_t mask, uint32_t fixed_set, uint32_t *key_on)
{
    OrvoBankState *bank = g_OrvoCurrentBankPointer;
    for (uint32_t i = 0; i < ORVO_TRACKS_PER_BANK; i++) {
        const uint32_t bit = 1u << i;
        if (!(mask & bit)) continue;
        OrvoTrack *track = &tracks[i];
        Orvo_SetVoiceKeyOff(track, bit);
        // A pending key-on is skipped too when no update flag is set, so a new note has to raise
        // at least one.
        if (!track->update) continue;
        if (bank->key_on & bit) {
            uint32_t voice = ORVO_NO_VOICE;
            // Fixed tracks play on the voice of their own number, which RefreshVoiceTable has
            // already reserved. Other tracks take the lowest free voice.
            if (fixed_set & bit) {
                voice = i;
            } else {
                for (uint32_t v = 0; v < 24; v++) {
                    if (g_OrvoVoiceEnvelopeTable[v] != 0) continue;
                    // Marking the voice at once keeps later tracks in this tick from taking it as
                    // well. The enable masks follow the track-to-voice mapping, so they need
                    // rebuilding.
                    g_OrvoVoiceEnvelopeTable[v] = 0x7FFF;
                    g_OrvoVoiceUpdateFlags |= ORVO_DRIVER_MASKS;
                    voice = v;
                    break;
                }
            }
            track->voice = voice;
            if (voice < 24) {
                *key_on |= 1u << voice;
                // The voice still holds its previous owner's settings, so every register has to be
                // written.
                track->update |= ORVO_UPD_ALL;
            }
        }
        if (g_OrvoVoicePortamentoResetMask & bit) track->out_left = track->out_right = 0;
        if (track->voice < 24) Orvo_WriteVoiceParam(track->voice, track);
    }
}

static uint32_t BusyEffectVoices(void)
{
    return g_SpuActiveVoiceMask | g_SpuStoppedVoiceMask;
}

static void RefreshVoiceTable(uint32_t busy)
{
    const OrvoBankState *primary = g_OrvoPrimaryBank, *secondary = g_OrvoSecondaryBank;
    const uint32_t reserved =
        busy | (primary->fixed & primary->active) | (secondary->fixed & secondary->active);
    for (uint32_t v = 0; v < 24; v++) {
        if (reserved & (1u << v)) {
            g_OrvoVoiceEnvelopeTable[v] = 0x7FFF;
            continue;
        }
        int16_t level = 0;
        SpuGetVoiceEnvelope(int32_t(v), &level);
        g_OrvoVoiceEnvelopeTable[v] = uint16_t(level);
        // A silent envelope means the voice can be given away, so both banks must let go of it
        // first.
        if (level == 0) {
            Orvo_RemoveVoice(Orvo_BankTracks(primary), v);
            Orvo_RemoveVoice(Orvo_BankTracks(secondary), v);
        }
    }
}

// The enable mask of one kind: voices of active tracks in each bank's track
// mask of that kind, without busy effect voices, plus the effect mask.
static uint32_t EnableMask(uint32_t OrvoBankState::*kind, uint32_t effects)
{
    uint32_t mask = 0;
    for (const OrvoBankState *bank : {g_OrvoSecondaryBank, g_OrvoPrimaryBank})
        mask |= Orvo_ForEachVoiceMasked(Orvo_BankTracks(bank), bank->active & (bank->*kind));
    // Music bits are dropped on voices that effects use, so there the effect mask alone decides.
    return (mask & ~BusyEffectVoices()) | effects;
}

// The low register holds voices 0-15 and the high one the rest: voice 20 is bit 4 at offset + 2.
static void WritePair(uint32_t offset, uint32_t mask)
{
    Lumo_SpuWrite(offset, uint16_t(mask & 0xFFFF));
    Lumo_SpuWrite(offset + 2, uint16_t(mask >> 16));
}

void Orvo_SetVoiceAdsr(void)
{
    g_OrvoReverbEnableMask = EnableMask(&OrvoBankState::reverb_mask, g_OrvoTrack38Mask);
}
void Orvo_SetVoiceVolume(void)
{
    g_OrvoNoiseEnableMask = EnableMask(&OrvoBankState::noise_mask, g_OrvoTrack34Mask);
}
void Orvo_SetVoiceStartAddr(void)
{
    g_OrvoFmEnableMask = EnableMask(&OrvoBankState::fm_mask, g_OrvoTrack3CMask);
}

void Orvo_ProcessVoiceQueue(void)
{
    OrvoBankState *primary = g_OrvoPrimaryBank, *secondary = g_OrvoSecondaryBank;
    OrvoTrack *primary_tracks = Orvo_BankTracks(primary),
              *secondary_tracks = Orvo_BankTracks(secondary);
    const uint32_t busy = BusyEffectVoices();
    // Envelopes are read back only when a note is waiting, since nothing else needs a free voice.
    if ((primary->key_on & primary->active) || (secondary->key_on & secondary->active))
        RefreshVoiceTable(busy);

    uint32_t key_on = 0;
    // Effects outrank fixed music voices, and the secondary's fixed voices outrank the primary's.
    // If both banks fix track 5, only the secondary's plays.
    const uint32_t sec_tracks =
        secondary->active & secondary->sounding & ~(secondary->fixed & busy);
    const uint32_t sec_fixed = secondary->fixed & sec_tracks;
    const uint32_t taken = busy | sec_fixed;
    const uint32_t pri_tracks = primary->active & primary->sounding & ~(primary->fixed & taken);
    const uint32_t pri_fixed = primary->fixed & pri_tracks;

    // Free voices go to whoever asks first, so the four passes set the ranking: priority tracks of
    // both banks, then the others, with the secondary first each time. The bank pointer must match
    // the tracks passed, as Orvo_StepVoiceNote reads key_on through it.
    g_OrvoCurrentBankPointer = secondary;
    Orvo_StepVoiceNote(secondary_tracks, sec_tracks & secondary->priority, sec_fixed, &key_on);
    secondary->key_on &= ~secondary->priority;
    g_OrvoCurrentBankPointer = primary;
    Orvo_StepVoiceNote(primary_tracks, pri_tracks & primary->priority, pri_fixed, &key_on);
    primary->key_on &= ~primary->priority;
    g_OrvoCurrentBankPointer = secondary;
    Orvo_StepVoiceNote(secondary_tracks, sec_tracks & ~secondary->priority, sec_fixed, &key_on);
    secondary->key_on = 0;
    g_OrvoCurrentBankPointer = primary;
    Orvo_StepVoiceNote(primary_tracks, pri_tracks & ~primary->priority, pri_fixed, &key_on);
    // Requests that found no voice are dropped here and not retried on the next tick.
    primary->key_on = 0;

    key_on |= g_OrvoVoiceMaskScratch;
    for (uint32_t v = ORVO_FIRST_EFFECT_VOICE; v < 24; v++) {
        const uint32_t bit = 1u << v;
        if (!(g_SpuActiveVoiceMask & g_OrvoSfxAllocatedVoiceMask & bit)) continue;
        OrvoTrack *track = Orvo_EffectTrack(v);
        Orvo_SetVoiceKeyOn(track, bit);
        if (track->update) Orvo_WriteVoiceParam(v, track);
    }
    g_OrvoVoiceMaskScratch = 0;

    if (g_OrvoVoiceUpdateFlags & ORVO_DRIVER_REVERB_DEPTH) {
        const int16_t depth = int16_t(primary->reverb_depth >> 16);
        SpuSetReverbModeDepth(depth, depth);
        g_OrvoVoiceUpdateFlags &= ~ORVO_DRIVER_REVERB_DEPTH;
    }
    if (g_OrvoVoiceUpdateFlags & ORVO_DRIVER_NOISE_CLOCK) {
        // The chip has a single noise clock, so an active effect's setting overrides the music's.
        SpuSetNoiseClock(g_SpuActiveVoiceMask ? g_OrvoTrack5ATransposeValue : primary->noise_clock);
        g_OrvoVoiceUpdateFlags &= ~ORVO_DRIVER_NOISE_CLOCK;
    }
    // This has to follow the allocation above, which decides the voices that the track masks map
    // to.
    if (g_OrvoVoiceUpdateFlags & ORVO_DRIVER_MASKS) {
        Orvo_SetVoiceAdsr();
        Orvo_SetVoiceVolume();
        Orvo_SetVoiceStartAddr();
        WritePair(0x198, g_OrvoReverbEnableMask);
        WritePair(0x194, g_OrvoNoiseEnableMask);
        WritePair(0x190, g_OrvoFmEnableMask);
        g_OrvoVoiceUpdateFlags &= ~ORVO_DRIVER_MASKS;
    }
    // Key-on starts the voice from its current registers, so it must come after all the writes
    // above.
    if (key_on) WritePair(0x188, key_on);
}

void Orvo_SetVoicePitch(void)
{
    OrvoBankState *primary = g_OrvoPrimaryBank, *secondary = g_OrvoSecondaryBank;
    const OrvoTrack *pt = Orvo_BankTracks(primary), *st = Orvo_BankTracks(secondary);
    uint32_t mask = Orvo_ForEachVoiceMasked(st, secondary->key_off & secondary->priority) |
                    Orvo_ForEachVoiceMasked(pt, primary->key_off & primary->priority) |
                    Orvo_ForEachVoiceMasked(st, secondary->key_off & ~secondary->priority) |
                    Orvo_ForEachVoiceMasked(pt, primary->key_off & ~primary->priority);
    // Without this, a music track whose voice was taken by an effect would cut that effect off.
    // The effects' own key-offs are added afterwards so that they survive the filter.
    mask &= ~BusyEffectVoices();
    primary->key_off = secondary->key_off = 0;
    mask |= g_SpuPendingKeyOffMask;
    g_SpuPendingKeyOffMask = 0;
    if (mask) Spu_WriteKeyOff(mask);
}
