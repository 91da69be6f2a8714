// Render objects: the render record of an actor or model, the model-block
// layout it points into, and the calls that bind it to a model or attach it
// to a parent's bone.
#pragma once

#include "lumo/libgte.h"

#include <cstddef>
#include <cstdint>

struct FieldActor;

/// The model data of one actor type, as read from the room pack: a 28-byte
/// header, then groups, vertices, vertex colours, primitive descriptors,
/// bounds, group spheres, shadow record, hierarchy program and UV data.
enum : uint32_t {
    MODEL_HEADER_BYTES = 28,
    MODEL_GROUP_BYTES = 12,
    MODEL_VERTEX_BYTES = 8,
    MODEL_COLOUR_BYTES = 4,
    MODEL_DESCRIPTOR_BYTES = 12,
    MODEL_BOUNDS_BYTES = 16,
    MODEL_SPHERE_BYTES = 16,
    MODEL_SHADOW_BYTES = 8,
    MODEL_ATTACHMENT_BYTES = 12,
};

/// Byte offsets in the model header.
enum : uint32_t {
    MODEL_GROUP_COUNT = 2,       // u8
    MODEL_ATTACHMENTS = 3,       // u8
    MODEL_VERTEX_COUNT = 6,      // u16
    MODEL_TEXTURED_QUADS = 8,    // u16
    MODEL_TEXTURED_TRIS = 10,    // u16
    MODEL_GOURAUD_QUADS = 12,    // u16
    MODEL_GOURAUD_TRIS = 14,     // u16
    MODEL_CONTACT_DIAMETER = 20, // u16, written at run time
    MODEL_SCALE = 22,            // u16, written at run time
    MODEL_PROGRAM_BYTES = 24,    // u16
    MODEL_PROJECTED_VERTICES = 26,
};

/// A bone override: angles added to or put in place of one bone's decoded angles.
struct BoneOverride {
    int16_t angle[3];
    uint8_t bone; // 0: off
    uint8_t mode; // 0x1/0x2/0x4 add x/y/z, 0x8/0x10/0x20 replace x/y/z
};
static_assert(sizeof(BoneOverride) == 8);

/// The render record of an actor or model, embedded in the actor.
struct RenderObject {
    uint8_t *model;              // 0    null: attached to a parent's bone without a model
    uint8_t *groups;             // 8
    uint8_t *vertices;           // 16
    uint8_t *vertex_colours;     // 24
    uint8_t *descriptors;        // 32
    uint8_t *bounds;             // 40
    uint8_t *spheres;            // 48
    uint8_t *shadow_record;      // 56
    uint8_t *program;            // 64   hierarchy program
    RenderObject *parent;        // 72
    int16_t transform_mode;      // 80   0 normal, 1/3 copy the parent bone, 4 relative
    int16_t parent_bone;         // 82
    int16_t point[3];            // 84
    int16_t attach_bone;         // 90
    Matrix matrix;               // 92
    uint8_t *primitives;         // 128
    Matrix *pose;                // 136  bone matrices once a clip was decoded
    uint32_t base_screen;        // 144
    uint32_t marker_screen;      // 148
    int16_t top_point[3];        // 152
    int16_t shadow_size;         // 158
    int16_t radius;              // 160  contact cylinder
    int16_t shadow_radius;       // 162
    int16_t clip_point[3];       // 164  body sphere centre
    int16_t clip_value;          // 170  body sphere value
    uint8_t *attachments;        // 176
    Matrix *bones;               // 184
    uint8_t ambient;             // 192
    uint8_t light2_level;        // 193
    uint8_t light1_level;        // 194
    uint8_t fade_counter;        // 195  255 idle
    uint8_t fade_length;         // 196
    uint8_t fade_step[2];        // 197  r, g
    uint8_t brightness[3];       // 199
    uint8_t fade_step_b;         // 202
    uint8_t fade_colour[3];      // 203
    uint8_t tint[3];             // 206
    int16_t plane;               // 210  world y of the clipping plane
    uint16_t flags;              // 212  RenderObjectFlags
    uint8_t drawn;               // 214
    uint8_t pending_slot;        // 215
    BoneOverride override_a;     // 216
    BoneOverride override_b;     // 224
    const uint8_t *rebuild_clip; // 232
    int16_t attach_point[3];     // 240
    int16_t has_primitives;      // 246
    int16_t skin_param;          // 248  read by the skinned transform
    uint16_t draw_mode;          // 250  RENDER_DRAW_BY_ROOM_CLASS: left out of the actor pass
    int16_t mirror_line[4];      // 252  a mirrored copy's line: x1, z1, x2, z2
    FieldActor *mirrored;        // 264  the actor a mirrored copy reflects, or null
};
static_assert(sizeof(RenderObject) == 272);
static_assert(offsetof(RenderObject, matrix) == 92 && offsetof(RenderObject, bones) == 184 &&
              offsetof(RenderObject, flags) == 212 && offsetof(RenderObject, skin_param) == 248 &&
              offsetof(RenderObject, draw_mode) == 250 && offsetof(RenderObject, mirrored) == 264);

/// Draw mode of an object that a room class poses and draws itself.
enum : uint16_t { RENDER_DRAW_BY_ROOM_CLASS = 5 };

/// RenderObjectFlags bits that code outside the drawing sets.
enum : uint16_t {
    RENDER_FLAG_RELIGHT = 0x1,
    RENDER_FLAG_FADE_OUT = 0x2,
    RENDER_FLAG_FADE_IN = 0x4,
    RENDER_FLAG_TINT_BELOW = 0x8,
    RENDER_FLAG_COLLAPSE_BELOW = 0x10,
    RENDER_FLAG_HELD = 0x400,        // placed by a controller or grab
    RENDER_FLAG_ROOM_DRAWN = 0x1000, // posed and drawn by a room class, not the actor pass
};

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
