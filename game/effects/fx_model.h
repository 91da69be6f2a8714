// Effect models: small textured polygon models (flat and Gouraud textured
// triangles and quads) that effects draw around actors, with texture
// scrolling and vertex-colour edits written into the shared copy. Game
// thread only.
#pragma once

#include "lumo/libgte.h"

#include <cstdint>

/// A model's header; faces, vertices and colour words follow at byte
/// offsets from its first byte (little-endian).
struct FieldFxModel {
    uint16_t ft3_count;    // 0
    uint16_t gt3_count;    // 2
    uint16_t ft4_count;    // 4
    uint16_t gt4_count;    // 6
    uint16_t colours_at;   // 8  offset of the colour table
    uint16_t colour_count; // 10 4-byte colour words
    int16_t scroll_u;      // 12 last texture scroll
    int16_t scroll_v;      // 14
};
static_assert(sizeof(FieldFxModel) == 16);

enum { FIELDFX_COLOUR_BACKUP_WORDS = 256 };

/// The shared colour backup (a model of more than 256 colours is never saved).
extern uint32_t g_FieldModelColorBackup[FIELDFX_COLOUR_BACKUP_WORDS];
/// Drawing state of the next model draws.
extern uint16_t g_FieldFxModelTpage;
extern uint16_t g_FieldFxModelClut;
extern uint16_t g_FieldFxModelSemiTrans;
extern int16_t g_FieldFxModelDepthBias;

void FieldFx_ModelSetTexture(int tpage, int clut);
void FieldFx_ModelSetSemiTrans(int flag);
void FieldFx_ModelSetDepthBias(int bias);
/// Adds (du, dv) to every face's texture coordinates when the pair differs
/// from the last one recorded; the depth bias becomes 0 in every case.
void FieldFx_ModelScrollUv(FieldFxModel *model, int du, int dv);
/// Copies the model's colour words to `buffer` (256 words): 0, or -1 with
/// nothing copied for a model of more than 256 colours.
int FieldFx_ModelSaveColors(const FieldFxModel *model, uint32_t *buffer);
/// Copies them back from `buffer`: 0, or -1 as for saving.
int FieldFx_ModelRestoreColors(FieldFxModel *model, const uint32_t *buffer);
/// Every channel := min(n x channel, 0x7FFF) >> 7.
void FieldFx_ModelScaleColors(FieldFxModel *model, int n);
/// Every colour word's r, g, b := (r, g, b).
void FieldFx_ModelSetColors(FieldFxModel *model, int r, int g, int b);
/// Every channel += its delta, clamped to 0..255.
void FieldFx_ModelShiftColors(FieldFxModel *model, int dr, int dg, int db);
/// Draws the model placed by `matrix` (world rotation and translation).
void FieldFx_ModelDraw(const FieldFxModel *model, const Matrix *matrix);
