// The travel map's camera: path sampling, the two camera glides, camera paths,
// the label-anchor glide, the view matrix and the four frustum side planes
// with the visibility tests of the node drawing. Game thread only.
#pragma once

#include "game/title/travel_map_pack.h"
#include "lumo/src/lumo/libgte.h"

#include <cstdint>

/// One camera glide (0 moves the target, 1 the eye).
struct TravelGlide {
    int32_t accum[3];
    int32_t step[3];
    int16_t origin[3];
    int16_t end[3];
    int16_t remaining; // frames left; 0 idle
    uint16_t shift;    // log2 of the glide length
};

/// One label anchor or its per-frame delta (16.16 fixed point).
struct TravelAnchor {
    int32_t x, y, z, pad;
};

/// The four frustum side planes (0 left, 1 right, 2 top, 3 bottom).
struct TravelFrustum {
    Vector normal[4];
    int32_t distance[4];
    int32_t side[4];
    int32_t length[4];
};

extern Vector g_FxCommonCameraPosition;      // eye
extern Vector g_FxCommonCameraTarget;        // target
extern TravelGlide g_FxCommonCameraGlide[2]; // 0 target, 1 eye
extern uint8_t g_FxCommonCameraPathIndex;    // eye path; the target path is the next one
extern uint8_t g_FxCommonCameraPathRemaining;
extern uint8_t g_FxCommonCameraPathStep;
extern TravelAnchor g_FxCommonMotionPositions[10];
extern TravelAnchor g_FxCommonMotionDeltas[10];
extern int32_t g_FxCommonMotionBlendFrames;
extern Matrix g_FxCommonViewMatrix;   // world to view
extern Matrix g_FxCommonCameraMatrix; // view to world
extern SVector g_FxCommonCameraAngles;
extern TravelFrustum g_FxCommonFrustum;
/// The scene pack's path table (set at start-up).
extern TravelSpan g_FxCommonPathTable;
/// Label fade (the camera path hides the labels when it starts).
extern int16_t g_FxCommonMarkerFade;

/// Samples path `path` at the 24.8 position: world position and angles (y
/// heading, z turn). Returns the point count, or -1 for a negative path
/// number, a missing table or output, or fewer than 3 points.
int FxCommon_SamplePath(uint32_t position, int path, TravelSpan table, Vector *out_position,
                        SVector *out_angles);
/// Starts both glides toward the destination's play paths at `position`.
void FxCommon_StartCameraMove(int destination, int target_shift, int eye_shift, uint32_t position);
/// Starts both glides toward the given ends.
void FxCommon_SetMotionEndpoints(const SVector *eye_end, const SVector *target_end,
                                 int target_shift, int eye_shift);
/// One step of both glides.
void FxCommon_StepCameraGlides(void);
/// Starts the label anchors' 32-frame glide toward path 64 + destination.
void FxCommon_StartMotionBlend(int destination);
/// Sets the label anchors exactly on path 64 + destination.
void FxCommon_SetMotionAnchors(int destination);
/// One frame of the label-anchor glide.
void FxCommon_StepMotionBlend(void);
/// Starts camera path `path` (eye; target path + 1) at `position`: 0 or -1.
int FxCommon_InitCameraPath(int path, uint32_t position);
/// 0 idle, 1 stepped, -1 a sample failed.
int FxCommon_StepCameraPath(void);
/// Builds the view matrix looking from eye to target with `up`.
void FxCommon_BuildLookAtMatrix(Matrix *out, const SVector *eye, const SVector *target,
                                const Vector *up);
/// Builds the view and camera matrices and loads the view into the GTE.
void FxCommon_UpdateCameraMatrices(void);
/// Rebuilds the frustum planes from the camera matrix and `eye`.
void FxCommon_UpdateFrustumPlanes(const Vector *eye);
/// 1 when `point` passes the left and right planes with `margin`, else 0.
int FxCommon_CheckBoundsWithMargin(const Vector *point, int16_t margin);
/// 1 when `point` passes all four planes with `margin`, else 0.
int FxCommon_CheckFourBoundsWithMargin(const Vector *point, int16_t margin);
/// Resets eye, target, glides, camera path and anchors (scene start).
void FxCommon_ResetCamera(void);
