// Effect geometry: points on actors and along angles, look angles and
// distances (4096 units a turn, y down), easing and turning angles, an
// integer square root, ground-plane hit tests against the player and
// colour scaling. Game thread only.
#pragma once

#include "lumo/libgte.h"

#include <cstdint>

struct FieldActor;

/// The actor's bone matrix of joint `joint`, joint 0 past the model's last
/// joint; null for a null actor or one without joint matrices.
const Matrix *FieldFx_JointBone(const FieldActor *actor, int joint);
/// Joint `joint` of the actor: joint 0 past the model's last joint; without
/// joint matrices an unturned matrix at the actor's position.
Matrix FieldFx_JointMatrix(const FieldActor *actor, int joint);
/// out = joint translation + (joint rotation x point) >> 12; the GTE keeps
/// the joint rotation with zero translation. A joint past the model's last
/// reads joint 0; an actor without joint matrices reads its position
/// (unturned).
void FieldFx_TransformMatrixPoint(const FieldActor *actor, int joint, const SVector *point,
                                  int16_t out[3]);
/// Look angles (pitch, yaw, 0) of the joint's -z axis; the GTE keeps the
/// joint rotation with zero translation.
void FieldFx_GetTransformLookAngles(const FieldActor *actor, int joint, int16_t out[3]);
/// Look angles (pitch, yaw, 0) from `from` to `to`.
void FieldFx_CalculateLookAngles(const int16_t from[3], const int16_t to[3], int16_t out[3]);
/// out = (rotation x v) >> 12; the GTE keeps the rotation with zero
/// translation.
void FieldFx_RotateVector(const Matrix *m, const SVector *v, int16_t out[3]);
/// out = origin + M(0, 0, a) + (M x Rz(c))(b, 0, 0) with M the Y-X-Z rotation
/// of `angles`; the view is restored.
void FieldFx_OffsetPointByAngles(const int16_t origin[3], int16_t out[3], int a,
                                 const SVector *angles, int b, int c);
/// angles[2] := 0; out = R(pitch, yaw, 0)(0, 0, a); the view is restored.
void FieldFx_AnglesToVector(SVector *angles, int a, int16_t out[3]);
/// Moves both angles of `current` toward `target` the short way by
/// rate / 4096 of the difference (not masked to 12 bits).
void FieldFx_EaseAngles(const int16_t target[2], int16_t current[2], int rate);
/// One turn step of at most `step` toward `target`, the short way.
int FieldFx_TurnToward(int current, int target, int step);
/// A scatter offset that walks the four quarter turns, alternately up and
/// down (draws two random numbers).
void FieldFx_RandomScatterOffsetXY(int16_t out[3]);
/// Phase of FieldFx_RandomScatterOffsetXY (0..7).
extern uint16_t g_FieldFxRandomPhaseCounter;

/// |a - b|, but 1 for 0 and 1.
int32_t FieldFx_GetDistanceNonZero(const int16_t a[3], const int16_t b[3]);
/// floor(sqrt(a)) for 0..0x7FFFFFFF, digit by digit.
int32_t FieldFx_IntSqrt(int32_t a);
/// Ground distance of the integer parts of two 16.16 positions.
int32_t FieldFx_GetDistanceXZ(const Vector *a, const Vector *b);
/// Distance of the integer parts of two 16.16 positions, in two steps.
int32_t FieldFx_GetFixedDistance3D(const Vector *a, const Vector *b);
/// Look angles between two 16.16 positions: pitch of a - b, yaw to b.
void FieldFx_FixedVecToLookAngles(const Vector *a, const Vector *b, int16_t out[3]);
/// ratan2(b.x - a.x, b.z - a.z), not masked.
int16_t FieldFx_VecToAngle(const Vector *a, const Vector *b);

/// 1 when the point lies in the triangle on the ground plane.
int FieldFx_IsPointInTriangleXZ(const int16_t point[3], const SVector triangle[3]);
/// 1 when the player stands in triangle (q0, q1, q2) or (q1, q2, q3).
int FieldFx_IsPlayerInQuadXZ(const SVector quad[4]);
/// 1 when the player stands in the band of half width w around a-b.
int FieldFx_IsPlayerInSegmentBand(const int16_t a[3], const int16_t b[3], int w);
/// 1 when the player's contact cylinder comes within `radius` of the point.
int FieldFx_IsPlayerWithinRadius(const int16_t point[3], int radius);

/// Scales a colour by intensity / 128 (255 saturates at 255 per channel).
void FieldFx_ScaleColor(int intensity, const uint8_t in[3], uint8_t out[3]);
