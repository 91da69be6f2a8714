// Orvo controls: the command handlers that set or slide volumes, pans, pitch
// offsets and scales, and the slow-slide steps that move them.
#include "game/sound/orvo_controls.h"

#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_output.h"
#include "game/sound/orvo_tick.h"

#include "lumo/libspu.h"

// Turns control messages into sound levels: a handler picks its fields out of p0 to p3, scales
// them to fixed point and either stores the value at once or loads a step counter and a step.
// Orvo_StepEffectSlides and Orvo_StepGlobalSlides later add the steps until the counters reach 0,
// so a zero counter means no slide. Effects are reached through the active voice mask, music
// volume through the primary or secondary bank. The variables below pair up as CD input volume,
// tempo scale (D2D0) and pitch scale (D2CC), whatever their names say.
uint16_t g_OrvoGlobalPitchSlideCounter;
int32_t g_OrvoGlobalPitchSlideStep;
uint16_t g_OrvoGlobalD2D0SlideCounter;
int32_t g_OrvoGlobalD2D0SlideStep;
uint16_t g_OrvoGlobalD2CCSlideCounter;
int32_t g_OrvoGlobalD2CCSlideStep;

void Orvo_ResetControls(void)
{
    // Zero counters alone stop the slides, since the step code tests nothing else. The CD input
    // level itself keeps its value.
    g_OrvoTempoScaleAccum = g_OrvoGlobalPitchDepth = 0;
    g_OrvoGlobalPitchSlideCounter = g_OrvoGlobalD2D0SlideCounter = g_OrvoGlobalD2CCSlideCounter = 0;
    g_OrvoGlobalPitchSlideStep = g_OrvoGlobalD2D0SlideStep = g_OrvoGlobalD2CCSlideStep = 0;
}

// Slides of command tick counts: 0 and 1 both mean one step.
static uint16_t Steps(uint32_t n)
{
    // Never returns 0, so the slide helpers can divide by it, and caps at the 16-bit counter's
    // limit: 70000 becomes 65535 steps.
    return uint16_t(n < 2 ? 1 : n > 0xFFFF ? 0xFFFF : n);
}

// A 32-bit slide: counter and step from the current value to `target`.
static void Slide32(int64_t current, int64_t target, uint32_t n, uint16_t *counter, int32_t *step)
{
    *counter = Steps(n);
    *step = int32_t((target - current) / *counter);
}

// A 16-bit slide: the distance is truncated to 16 bits before the division.
static void Slide16(uint16_t current, uint32_t target, uint32_t n, uint16_t *counter, int16_t *step)
{
    *counter = Steps(n);
    *step = int16_t(int16_t(uint16_t(target - current)) / *counter);
}

// --- Effects ---

enum EffectValue { EFFECT_VOLUME, EFFECT_PAN, EFFECT_PITCH };

// Sets (n < 0) or slides one effect value of one track.
static void ApplyEffectValue(OrvoTrack *track, EffectValue which, uint32_t value, int32_t n)
{
    switch (which) {
    case EFFECT_VOLUME:
        // A negative n stores the value and zeroes the counter; with the counter left running, the
        // next slide step would move away from the new value.
        if (n < 0) {
            track->effect_volume = uint16_t(value);
            track->effect_volume_counter = 0;
            track->update |= ORVO_UPD_VOLUME;
        } else {
            // Raises no update bit: nothing has changed yet, and Orvo_StepEffectSlides raises it
            // once the high byte moves.
            Slide16(track->effect_volume, value, uint32_t(n), &track->effect_volume_counter,
                    &track->effect_volume_step);
        }
        break;
    case EFFECT_PAN:
        if (n < 0) {
            track->pan = uint16_t(value);
            track->pan_counter = 0;
            track->update |= ORVO_UPD_VOLUME;
        } else {
            // The signed 16-bit distance can take the short way round: from 0x2000 to 0xF000 it is
            // -0x3000, so four steps of -0xC00 pass below 0 and wrap to 0xF000.
            Slide16(track->pan, value, uint32_t(n), &track->pan_counter, &track->pan_step);
        }
        break;
    case EFFECT_PITCH:
        if (n < 0) {
            track->pitch_offset = value;
            track->pitch_offset_counter = 0;
            track->update |= ORVO_UPD_PITCH;
        } else {
            int16_t step = 0;
            Slide16(uint16_t(track->pitch_offset), value, uint32_t(n), &track->pitch_offset_counter,
                    &step);
            track->pitch_offset_step = step;
        }
        break;
    }
}

// Selected effects: by shared flag bits when `flags` is non-zero, else by id.
// All effects (`all`): every active effect without the unpausable flag.
static void ForEffects(bool all, uint32_t id, uint32_t flags, EffectValue which, uint32_t value,
                       int32_t n)
{
    for (uint32_t v = ORVO_FIRST_EFFECT_VOICE; v < 24; v++) {
        if (!(g_SpuActiveVoiceMask & (1u << v))) continue;
        OrvoTrack *track = Orvo_EffectTrack(v);
        bool selected;
        // Non-zero flags win over the id, and one shared bit is enough: flags 0x3 match a track
        // with either bit 0 or bit 1. Only the form for all effects spares unpausable tracks.
        if (all)
            selected = !(track->voice_flags & ORVO_EFFECT_UNPAUSABLE);
        else
            selected = flags ? (track->voice_flags & flags) != 0 : track->effect_id == id;
        if (selected) ApplyEffectValue(track, which, value, n);
    }
}

static uint32_t Id(const OrvoMessage *m)
{
    return uint32_t(m->p0);
}

void Spu_SetVoiceVolumeImmediateMasked(const OrvoMessage *m)
{
    // In the selected-effect messages p0 is the id and p1 the flags. The value is masked and moved
    // to the high byte, so volume 0x40 becomes 0x4000.
    ForEffects(false, Id(m), m->p1, EFFECT_VOLUME, (m->p2 & 0x7F) << 8, -1);
}
void Spu_ParameterSlide(const OrvoMessage *m)
{
    // Slides carry the step count in p2 and the target in p3. A count with its top bit set turns
    // negative here and is applied as an immediate set.
    ForEffects(false, Id(m), m->p1, EFFECT_VOLUME, (m->p3 & 0x7F) << 8, int32_t(m->p2));
}
void Spu_SetVoicePanImmediateMasked(const OrvoMessage *m)
{
    ForEffects(false, Id(m), m->p1, EFFECT_PAN, (m->p2 & 0xFF) << 8, -1);
}
void Spu_SlideVoicePanMasked(const OrvoMessage *m)
{
    ForEffects(false, Id(m), m->p1, EFFECT_PAN, (m->p3 & 0xFF) << 8, int32_t(m->p2));
}
void Spu_SetVoicePitchImmediateMasked(const OrvoMessage *m)
{
    ForEffects(false, Id(m), m->p1, EFFECT_PITCH, (m->p2 & 0xFF) << 8, -1);
}
void Spu_SlideVoicePitchMasked(const OrvoMessage *m)
{
    ForEffects(false, Id(m), m->p1, EFFECT_PITCH, (m->p3 & 0xFF) << 8, int32_t(m->p2));
}
void Spu_SetAllVoiceVolumeImmediate(const OrvoMessage *m)
{
    ForEffects(true, 0, 0, EFFECT_VOLUME, (Id(m) & 0x7F) << 8, -1);
}
void Spu_SlideAllVoiceVolume(const OrvoMessage *m)
{
    // For all effects the count is the low byte of p0, 0 to 255, so it can't turn negative, and
    // the target is in p1.
    ForEffects(true, 0, 0, EFFECT_VOLUME, (m->p1 & 0x7F) << 8, int32_t(Id(m) & 0xFF));
}
void Spu_SetAllVoicePanImmediate(const OrvoMessage *m)
{
    ForEffects(true, 0, 0, EFFECT_PAN, (Id(m) & 0xFF) << 8, -1);
}
void Spu_SlideAllVoicePan(const OrvoMessage *m)
{
    ForEffects(true, 0, 0, EFFECT_PAN, (m->p1 & 0xFF) << 8, int32_t(Id(m) & 0xFF));
}
void Spu_SetAllVoicePitchImmediate(const OrvoMessage *m)
{
    ForEffects(true, 0, 0, EFFECT_PITCH, (Id(m) & 0xFF) << 8, -1);
}
void Spu_SlideAllVoicePitch(const OrvoMessage *m)
{
    ForEffects(true, 0, 0, EFFECT_PITCH, (m->p1 & 0xFF) << 8, int32_t(Id(m) & 0xFF));
}

// One slow-slide step of a 16-bit value; true when its high byte changed.
static bool SlideStep16(uint16_t *value, uint16_t *counter, int32_t step)
{
    if (!*counter) return false;
    (*counter)--;
    const uint16_t old = *value;
    *value = uint16_t(*value + step);
    // Only a changed high byte is reported: with step 0x40, 0x4000 to 0x4040 gives false and
    // 0x40C0 to 0x4100 gives true.
    return (old >> 8) != (*value >> 8);
}

void Orvo_StepEffectSlides(void)
{
    for (uint32_t v = ORVO_FIRST_EFFECT_VOICE; v < 24; v++) {
        if (!(g_SpuActiveVoiceMask & (1u << v))) continue;
        OrvoTrack *track = Orvo_EffectTrack(v);
        if (SlideStep16(&track->effect_volume, &track->effect_volume_counter,
                        track->effect_volume_step))
            track->update |= ORVO_UPD_VOLUME;
        if (SlideStep16(&track->pan, &track->pan_counter, track->pan_step))
            track->update |= ORVO_UPD_VOLUME;
        if (track->pitch_offset_counter) {
            track->pitch_offset_counter--;
            const uint32_t old = track->pitch_offset >> 8;
            track->pitch_offset += uint32_t(track->pitch_offset_step);
            if ((track->pitch_offset >> 8) != old) track->update |= ORVO_UPD_PITCH;
        }
    }
}

// --- Music volume ---

static OrvoBankState *ChosenBank(uint32_t id)
{
    // Id 0 means the primary bank, which also wins if both banks have the same sequence id. An id
    // that matches neither makes MusicVolume ignore the message.
    if (id == 0 || id == g_OrvoPrimaryBank->sequence_id) return g_OrvoPrimaryBank;
    if (id == g_OrvoSecondaryBank->sequence_id) return g_OrvoSecondaryBank;
    return nullptr;
}

static void MarkBank(OrvoBankState *bank)
{
    // The current bank is switched only for this call and then put back, because the opcode
    // handlers also reach their bank through this pointer.
    OrvoBankState *saved = g_OrvoCurrentBankPointer;
    g_OrvoCurrentBankPointer = bank;
    Seq_MarkDirtyTracks(Orvo_BankTracks(bank));
    g_OrvoCurrentBankPointer = saved;
}

// Sets the bank volume (`from` >= 0) and/or slides it to `to` (n >= 0).
static void MusicVolume(uint32_t id, int32_t from, int32_t to, uint32_t n)
{
    OrvoBankState *bank = ChosenBank(id);
    if (!bank) return;
    // The start goes in before the slide is set up, because Slide32 measures its distance from
    // music_volume. From 0 to 127 in 4 steps gives 0x7F0000 / 4 = 0x1FC000 per step.
    if (from >= 0) {
        bank->music_volume = uint32_t(from & 0x7F) << 16;
        bank->music_volume_counter = 0;
    }
    if (to >= 0)
        Slide32(bank->music_volume, uint32_t(to & 0x7F) << 16, n, &bank->music_volume_counter,
                &bank->music_volume_step);
    MarkBank(bank);
}

void Seq_SetTrackPitchImmediate(const OrvoMessage *m)
{
    MusicVolume(m->p3, int32_t(Id(m) & 0x7F), -1, 0);
}
void Seq_SlideTrackPitch(const OrvoMessage *m)
{
    MusicVolume(m->p3, -1, int32_t(m->p1 & 0x7F), Id(m));
}
void Seq_TrackPitchSetup(const OrvoMessage *m)
{
    MusicVolume(m->p3, int32_t(m->p1 & 0x7F), int32_t(m->p2 & 0x7F), Id(m));
}

// --- CD input volume ---

void Seq_ApplyGlobalPitch(void)
{
    SpuCommonAttr attr = {};
    // The mask limits the call to the CD volumes and the CD reverb switch, so the zeroed fields of
    // attr don't disturb the rest.
    attr.mask = SPU_COMMON_CDVOLL | SPU_COMMON_CDVOLR | SPU_COMMON_CDREV;
    // The upper half of the accumulator is the chip volume, read as signed, and the lower half is
    // the fraction a slide builds up.
    const int16_t volume = int16_t(g_OrvoCdInputAccumulator >> 16);
    attr.cd.volume = {volume, volume};
    attr.cd.reverb = 0;
    SpuSetCommonAttr(&attr);
}

void Seq_SetGlobalPitchImmediate(const OrvoMessage *m)
{
    g_OrvoCdInputAccumulator = (Id(m) & 0xFFFF) << 16;
    g_OrvoGlobalPitchSlideCounter = 0;
    Seq_ApplyGlobalPitch();
}

static void CdVolumeSlide(uint32_t n, uint32_t target)
{
    Slide32(g_OrvoCdInputAccumulator, int64_t(target & 0xFFFF) << 16, n,
            &g_OrvoGlobalPitchSlideCounter, &g_OrvoGlobalPitchSlideStep);
}

void Seq_SlideGlobalPitchToTarget(const OrvoMessage *m)
{
    CdVolumeSlide(Id(m), m->p1);
}

void Seq_SlideGlobalPitchFromStartToTarget(const OrvoMessage *m)
{
    // The start isn't sent to the chip here; the first level sent is the start plus one step.
    g_OrvoCdInputAccumulator = (m->p1 & 0xFFFF) << 16;
    CdVolumeSlide(Id(m), m->p2);
}

int32_t Seq_GetGlobalPitch(void)
{
    SpuReverbAttr attr = {};
    SpuGetReverbModeParam(&attr);
    return attr.mode;
}

void Seq_SetParamWithReset(uint32_t mode)
{
    if (int32_t(mode) == Seq_GetGlobalPitch()) return;
    // Reverb stays off while the type changes and the work area is cleared. It ends up on even if
    // it was off before.
    SpuSetReverb(0);
    SpuSetReverbModeType(int32_t(mode | SPU_REV_MODE_CLEAR_WA));
    SpuSetReverb(1);
}

// --- Tempo and pitch scales ---

static int32_t ScaleValue(uint32_t byte)
{
    // The byte is signed, so 0xC0 is -64 and gives -64 * 65536. Multiplying avoids shifting a
    // negative number.
    return int32_t(int8_t(uint8_t(byte))) * 65536;
}

static void ScaleSet(int32_t *value, uint16_t *counter, uint32_t byte)
{
    *value = ScaleValue(byte);
    *counter = 0;
}

static void ScaleSlide(int32_t *value, uint16_t *counter, int32_t *step, uint32_t n, uint32_t byte)
{
    Slide32(*value, ScaleValue(byte), n, counter, step);
}

// From a start to a target: with start 0 the slide takes one step; with no
// step count and a non-zero start the value stays at the start.
static void ScaleFromTo(int32_t *value, uint16_t *counter, int32_t *step, uint32_t n, uint32_t from,
                        uint32_t to)
{
    *value = ScaleValue(from);
    // Only the low byte counts, as in ScaleValue: 0x100 is a start of 0 and takes one step
    // whatever n is.
    if ((from & 0xFF) != 0 && n == 0) {
        *counter = 0;
        *step = 0;
        return;
    }
    ScaleSlide(value, counter, step, (from & 0xFF) ? n : 1, to);
}

void Orvo_SetGlobalD2D0Immediate(const OrvoMessage *m)
{
    ScaleSet(&g_OrvoTempoScaleAccum, &g_OrvoGlobalD2D0SlideCounter, Id(m));
}
void Orvo_SlideGlobalD2D0ToTarget(const OrvoMessage *m)
{
    ScaleSlide(&g_OrvoTempoScaleAccum, &g_OrvoGlobalD2D0SlideCounter, &g_OrvoGlobalD2D0SlideStep,
               Id(m), m->p1);
}
void Orvo_SlideGlobalD2D0FromStartToTarget(const OrvoMessage *m)
{
    ScaleFromTo(&g_OrvoTempoScaleAccum, &g_OrvoGlobalD2D0SlideCounter, &g_OrvoGlobalD2D0SlideStep,
                Id(m), m->p1, m->p2);
}
void Orvo_SetGlobalD2CCImmediate(const OrvoMessage *m)
{
    ScaleSet(&g_OrvoGlobalPitchDepth, &g_OrvoGlobalD2CCSlideCounter, Id(m));
}
void Orvo_SlideGlobalD2CCToTarget(const OrvoMessage *m)
{
    ScaleSlide(&g_OrvoGlobalPitchDepth, &g_OrvoGlobalD2CCSlideCounter, &g_OrvoGlobalD2CCSlideStep,
               Id(m), m->p1);
}
void Orvo_SlideGlobalD2CCFromStartToTarget(const OrvoMessage *m)
{
    ScaleFromTo(&g_OrvoGlobalPitchDepth, &g_OrvoGlobalD2CCSlideCounter, &g_OrvoGlobalD2CCSlideStep,
                Id(m), m->p1, m->p2);
}

void Orvo_StepGlobalSlides(void)
{
    if (g_OrvoGlobalPitchSlideCounter) {
        g_OrvoGlobalPitchSlideCounter--;
        g_OrvoCdInputAccumulator += uint32_t(g_OrvoGlobalPitchSlideStep);
        Seq_ApplyGlobalPitch();
    }
    if (g_OrvoGlobalD2D0SlideCounter) {
        g_OrvoGlobalD2D0SlideCounter--;
        g_OrvoTempoScaleAccum =
            int32_t(uint32_t(g_OrvoTempoScaleAccum) + uint32_t(g_OrvoGlobalD2D0SlideStep));
    }
    if (g_OrvoGlobalD2CCSlideCounter) {
        g_OrvoGlobalD2CCSlideCounter--;
        // Primary bank tracks are marked only when the whole-number byte changes; a step of 0x4000
        // from 0x050000 needs four calls to do that.
        const uint32_t old = (uint32_t(g_OrvoGlobalPitchDepth) >> 16) & 0xFF;
        g_OrvoGlobalPitchDepth =
            int32_t(uint32_t(g_OrvoGlobalPitchDepth) + uint32_t(g_OrvoGlobalD2CCSlideStep));
        if (((uint32_t(g_OrvoGlobalPitchDepth) >> 16) & 0xFF) != old) {
            OrvoTrack *tracks = Orvo_BankTracks(g_OrvoPrimaryBank);
            for (int i = 0; i < ORVO_TRACKS_PER_BANK; i++)
                tracks[i].update |= ORVO_UPD_PITCH;
        }
    }
}
