// Orvo volume, pan, pitch and scale controls: effect volume, pan and pitch
// offset, music volume per bank, CD input volume and the global tempo and
// pitch scales, each set at once or slid on every fourth tick.
#pragma once

#include "game/sound/orvo_queue.h"

#include <cstdint>

/// Slide state of the CD input volume, tempo scale and pitch scale. Kernel lock.
extern uint16_t g_OrvoGlobalPitchSlideCounter;
extern int32_t g_OrvoGlobalPitchSlideStep;
extern uint16_t g_OrvoGlobalD2D0SlideCounter;
extern int32_t g_OrvoGlobalD2D0SlideStep;
extern uint16_t g_OrvoGlobalD2CCSlideCounter;
extern int32_t g_OrvoGlobalD2CCSlideStep;

/// Global scales 0 and every global slide stopped.
void Orvo_ResetControls(void);
/// Slow-slide steps of the CD input volume, tempo scale and pitch scale.
void Orvo_StepGlobalSlides(void);
/// Slow-slide steps of every active effect's volume, pan and pitch offset.
void Orvo_StepEffectSlides(void);
/// Sends the CD input volume to the chip.
void Seq_ApplyGlobalPitch(void);
/// The chip's current reverb mode.
int32_t Seq_GetGlobalPitch(void);
/// Switches the reverb mode when it differs (reverb off, type with work-area clear, on).
void Seq_SetParamWithReset(uint32_t mode);

// Message handlers.
void Spu_SetVoiceVolumeImmediateMasked(const OrvoMessage *message);
void Spu_ParameterSlide(const OrvoMessage *message);
void Spu_SetVoicePanImmediateMasked(const OrvoMessage *message);
void Spu_SlideVoicePanMasked(const OrvoMessage *message);
void Spu_SetVoicePitchImmediateMasked(const OrvoMessage *message);
void Spu_SlideVoicePitchMasked(const OrvoMessage *message);
void Spu_SetAllVoiceVolumeImmediate(const OrvoMessage *message);
void Spu_SlideAllVoiceVolume(const OrvoMessage *message);
void Spu_SetAllVoicePanImmediate(const OrvoMessage *message);
void Spu_SlideAllVoicePan(const OrvoMessage *message);
void Spu_SetAllVoicePitchImmediate(const OrvoMessage *message);
void Spu_SlideAllVoicePitch(const OrvoMessage *message);
void Seq_SetTrackPitchImmediate(const OrvoMessage *message);
void Seq_SlideTrackPitch(const OrvoMessage *message);
void Seq_TrackPitchSetup(const OrvoMessage *message);
void Seq_SetGlobalPitchImmediate(const OrvoMessage *message);
void Seq_SlideGlobalPitchToTarget(const OrvoMessage *message);
void Seq_SlideGlobalPitchFromStartToTarget(const OrvoMessage *message);
void Orvo_SetGlobalD2D0Immediate(const OrvoMessage *message);
void Orvo_SlideGlobalD2D0ToTarget(const OrvoMessage *message);
void Orvo_SlideGlobalD2D0FromStartToTarget(const OrvoMessage *message);
void Orvo_SetGlobalD2CCImmediate(const OrvoMessage *message);
void Orvo_SlideGlobalD2CCToTarget(const OrvoMessage *message);
void Orvo_SlideGlobalD2CCFromStartToTarget(const OrvoMessage *message);
