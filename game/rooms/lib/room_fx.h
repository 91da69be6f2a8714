// Pieces the slot-script room classes share: the hit re-arm timer of their
// controllers, room-pack model look-up, the floor-polygon test, the player
// tests and the glow and model draws in the forms the classes use them.
// Game thread only.
#pragma once

#include "game/effects/fx_model.h"
#include "game/effects/fx_sprite.h"
#include "lumo/libgte.h"

#include <cstdint>

struct FieldActor;
struct PmInstance;

/// One controller frame of the hit re-arm timer: a running timer counts
/// down and drops a reported hit (`flag`), except in the frame it runs
/// out; a hit with the timer at 0 fires. A fired hit reloads the timer
/// with `period` and calls FieldFx_TriggerActorHit.
void RoomFx_TickHitTimer(PmInstance *instance, int16_t *timer, int16_t *flag, int period);

/// Marks the player struck (state flag 0x4000) and the owner as the
/// striker (bit 31 of its record's flag word), whatever its trigger.
void RoomFx_StrikePlayer(FieldActor *owner);

/// The effect model under `key` in the loaded room pack, or null.
FieldFxModel *RoomFx_FindModel(uint32_t key);
/// 1 when a room pack is loaded.
bool RoomFx_RoomPackLoaded(void);
/// 1 when whole-unit (x, z) lies in the room's walkable floor polygon.
bool RoomFx_OnFloor(int32_t x, int32_t z);
/// The player's whole-unit position, or false without a player.
bool RoomFx_PlayerPosition(int16_t out[3]);
/// FieldFx_IsPlayerWithinRadius, false without a player.
bool RoomFx_PlayerWithin(const int16_t point[3], int radius);
/// The player's whole-unit position lies on the quad `m` places.
bool RoomFx_PlayerInQuad(const Matrix *m);

/// The owner's joint `joint` (FieldFx_JointMatrix).
Matrix RoomFx_Joint(const FieldActor *owner, int joint);
/// Identity.
Matrix RoomFx_Identity(void);
/// Rotation by `angle` about X (translation 0).
Matrix RoomFx_RotX(int angle);
/// a x b (rotation parts), translation 0.
Matrix RoomFx_Mul(const Matrix &a, const Matrix &b);
/// m's rotation scaled per axis (columns).
Matrix RoomFx_Scaled(Matrix m, int sx, int sy, int sz);
/// (m's rotation x v) >> 12.
void RoomFx_Rotate(const Matrix &m, int x, int y, int z, int32_t out[3]);

/// Sprite state: texture preset, cell w x h, colour bits (16 or 256),
/// blend mode.
void RoomFx_Sprites(int preset, int w, int h, int bits, int blend);
/// Draws `sprite` under `rotation` scaled (sx, sy, sz) at (x, y, z);
/// `facing` 1 for a camera-facing draw, 0 for a world-oriented one.
void RoomFx_Glow(const FieldFxGlowSprite *sprite, const Matrix &rotation, int sx, int sy, int sz,
                 int32_t x, int32_t y, int32_t z, int facing);
/// A glow sprite record.
FieldFxGlowSprite RoomFx_Record(uint8_t r, uint8_t g, uint8_t b, uint8_t cell, uint8_t clut,
                                int16_t depth_bias, uint16_t intensity);
/// The ramp's colour at `time` into the record.
void RoomFx_RampColour(FieldFxGlowSprite *sprite, const FieldFxColorRamp *ramp, uint32_t time);

/// Draws `model` (null: nothing) placed by `m`: UV shift reset, depth
/// bias, texture page and CLUT, semi-transparency, colours saved, scaled
/// by n / 128, drawn and restored.
void RoomFx_DrawModel(FieldFxModel *model, const Matrix &m, int depth_bias, uint16_t tpage,
                      uint16_t clut, int semi, int n);
