// Render objects: the calls that bind the render record of an actor or model
// (render_record.h, kept with the actors in the runtime) to a model or attach
// it to a parent's bone, and the drawing of its primitives.
#pragma once

#include "game/runtime/render_record.h"
#include "lumo/libgte.h"

#include <cstdint>

/// Fade length := n (0 taken as 1); the three fade steps := 128 / n.
void Anim_SetInterpRate(RenderObject *ro, int n);
/// Attaches ro to bone `bone` of `parent`: transform mode 3 for a two-group
/// model, else 1.
void Render_SetObjectAnim(RenderObject *ro, RenderObject *parent, int bone);
/// Detaches ro: no parent; transform mode 2 for a two-group model, else 0.
void Render_ClearObjectAnim(RenderObject *ro);
/// Makes ro an object without a model on bone `bone` of `parent`, placed at
/// the bone's sphere (its z pushed out by the radius).
void Render_InitObjectFromTable(RenderObject *ro, RenderObject *parent, int bone);
/// Binds ro to `model` with its primitive buffer at `buffer` (built when
/// `full` is non-zero), textures placed at the page, CLUT row and
/// placement given; *uv_out receives the model's UV data. A model whose
/// groups or primitives name vertices it lacks, or whose groups want more
/// attachment records than its header counts, is bound but never drawn.
/// Returns 1.
int Render_SetupEntityPrims(RenderObject *ro, uint8_t *model, uint8_t *buffer, int32_t page_x,
                            int32_t page_y, int32_t zero, int32_t clut_row, int32_t placement,
                            void **uv_out, int32_t full);
/// Moves the texture pages and CLUTs of all textured copies from the page
/// and CLUT row the models are authored for (page 8, row 450) to the given place.
void Render_InitPrimBlock(RenderObject *ro, int32_t page_x, int32_t page_y, int32_t zero,
                          int32_t clut_row);
/// Mode 0 restores each copy's semi-transparency from its descriptor, any
/// other mode sets it, in the current slot's copies. Returns ro.
RenderObject *Render_SetEntityBlendMode(RenderObject *ro, int mode);
/// Blend mode (texture page bits 5-6) of the first textured primitive of
/// slot `slot`'s copies; 0 when the model has none.
int Render_EntityBlendMode(const RenderObject *ro, int slot);
/// Moves every textured copy of slot `slot` from the first textured
/// primitive's blend mode to `target` by adding the page delta of that row.
void Render_ShiftEntityBlend(RenderObject *ro, int slot, int target);
/// Culls, depth-sorts and links the current slot's copies of all primitives.
void Render_DrawTexturedQuads(RenderObject *ro, Matrix *camera);
/// The same pass for a mirrored transform: only faces whose normal-clip
/// value is negative are drawn.
void Render_DrawMirroredPrims(RenderObject *ro);
/// Brightness := (r, g, b), written into every colour word of the current slot.
void Render_FadeEntityColor(RenderObject *ro, int r, int g, int b);
/// Registers (1) or ensures (0) each primitive's two copies as an interpolation pair.
void Render_RegisterInterpolationPackets(RenderObject *ro, int register_pairs);
/// 1 and the world point of the first attachment record of `group`; 0 when none.
int Render_FindAnimEntry(const RenderObject *ro, int group, int32_t out[3]);
/// Copies the lit vertex colours into slot `slot`'s primitive copies (with
/// `all` 0 only the linked ones).
void Render_UpdateClutTable(RenderObject *ro, int all, int slot);
/// Bytes of the model data through its UV data, or 0 when `size` bytes do
/// not hold the header and the sections it counts, or its groups ask for
/// more attachment records than the header counts.
uint32_t Render_ModelBytes(const uint8_t *model, uint32_t size);
/// Bytes of the primitive buffer a model needs (both draw slots' copies).
uint32_t Render_PrimitiveBytes(const uint8_t *model);
