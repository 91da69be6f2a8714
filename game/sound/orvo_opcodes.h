// Orvo sequence opcodes: the handlers of bytes 0xA0-0xFF and of the 32
// extended opcodes after 0xFC, their byte lengths, and the effect-wide masks.
#pragma once

#include "game/sound/orvo_seq.h"

#include <array>
#include <cstdint>

enum { ORVO_EXT_OPCODES = 32, ORVO_OPCODE_FIRST = 0xA0, ORVO_OPCODE_ESCAPE = 0xFC };

typedef void (*OrvoOpcodeHandler)(OrvoTrack *track, uint32_t bit);

/// Effect-wide noise, reverb and FM voice masks and the effect noise clock. Tick only.
extern uint32_t g_OrvoTrack34Mask;
extern uint32_t g_OrvoTrack38Mask;
extern uint32_t g_OrvoTrack3CMask;
extern uint32_t g_OrvoTrack5ATransposeValue;

/// Handlers by opcode byte (entries below 0xA0 and 0xFC log and do nothing).
extern const std::array<OrvoOpcodeHandler, 256> g_OrvoOpcodeHandlers;
extern const std::array<OrvoOpcodeHandler, ORVO_EXT_OPCODES> g_OrvoExtOpcodeHandlers;
/// Lengths of opcodes 0xA0-0xFF (opcode included) and of extended opcodes (after 0xFC).
extern const std::array<uint8_t, 96> g_OrvoOpcodeArgLengths;
extern const std::array<uint8_t, ORVO_EXT_OPCODES> g_OrvoExtOpcodeArgLengths;
/// Bytes each opcode 0xA0-0xFF occupies in a stream (opcode included), and each
/// extended opcode after the 0xFC (extended opcode byte included).
extern const std::array<uint8_t, 96> g_OrvoOpcodeBytes;
extern const std::array<uint8_t, ORVO_EXT_OPCODES> g_OrvoExtOpcodeBytes;

/// The noise, reverb and FM mask a track's bit lives in (its bank's, or the effect-wide one).
uint32_t *Orvo_TrackNoiseMask(const OrvoTrack *track);
uint32_t *Orvo_TrackReverbMask(const OrvoTrack *track);
uint32_t *Orvo_TrackFmMask(const OrvoTrack *track);
/// End of track: the state change of opcode 0xA0.
void SeqOp_StopVoice(OrvoTrack *track, uint32_t bit);
/// Runs the extended opcode `x` (the byte after 0xFC, already read).
void Orvo_RunExtOpcode(OrvoTrack *track, uint32_t bit, uint8_t x);
