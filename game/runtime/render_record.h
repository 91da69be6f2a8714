// The render record every actor embeds and the layout of the model data it
// points into, with the flags code outside the drawing sets. The renderer
// binds and draws it (render_object.h); the actors and the loaders hold it.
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
