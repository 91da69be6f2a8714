// Preview models: a model decoded from a room's or the heroine's pack into a
// self-contained record with a private copy of VRAM, posed in floating point
// and drawn in software into an RGBA picture; a four-entry cache keeps them
// between frames. Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "lumo/libgte.h"
#include "mods/host/previews/vq_present.h"

typedef struct VqPreviewModel VqPreviewModel;
typedef struct VqDiscParts VqDiscParts;

enum {
    VQ_MODEL_ROOM = 1,   /* a model of a room's pack */
    VQ_MODEL_PLAYER = 2, /* the heroine's model, from the disc or a skin */
    VQ_MODEL_CUSTOM = 3, /* a model the mod supplies */
};

/// Supplies a model the mod owns; never NULL on success.
typedef VqPreviewModel *(*VqModelLoader)(void *arg);

/// What to preview; two requests are equal field by field, names as text.
typedef struct VqModelRequest {
    uint8_t source;   /* VQ_MODEL_* */
    uint8_t slot;     /* room models: the bank byte of the model in the pack */
    uint16_t room;    /* room models: 1-450; heroine: bank 10, 12 or 13 */
    const char *name; /* heroine: skin name; NULL or "" = the disc model */
    VqModelLoader loader;
    void *arg;
} VqModelRequest;
static_assert(sizeof(VqModelRequest) == 32, "a request is 32 bytes");

/// One part (group) of a preview model.
typedef struct VqModelPart {
    int16_t first;  /* first vertex */
    int16_t count;  /* vertices */
    uint8_t shown;  /* the group's kind is 1 */
    int32_t length; /* bone length */
} VqModelPart;
static_assert(sizeof(VqModelPart) == 12, "a part is 12 bytes");

/// One face: a triangle or a quad drawn as (0, 1, 2) and (1, 3, 2).
typedef struct VqModelFace {
    uint16_t index[4];
    uint8_t quad;
    uint8_t textured;
    uint8_t u[4];
    uint8_t v[4];
    uint16_t clut;
    uint16_t page;
} VqModelFace;
static_assert(sizeof(VqModelFace) == 22, "a face is 22 bytes");

#define VQ_PREVIEW_VRAM_WORDS (1024 * 512)
#define VQ_PREVIEW_CLIP_MAX 65536u

struct VqPreviewModel {
    int32_t parts;    /* 1-128 */
    int32_t vertices; /* at least 1 */
    int32_t faces;
    int32_t program_length;
    VqModelPart *part;
    int16_t (*vertex)[3];
    VqModelFace *face;
    int8_t *program; /* the hierarchy program: a part index, -1 push, -2 pop */
    uint16_t *vram;  /* 1024 x 512 */
    uint8_t *clip;   /* copy of the animation clip, or NULL */
    int32_t clip_size;
};

typedef struct VqModelFit {
    float centre_x, centre_z, radius, y_min, y_max;
} VqModelFit;

typedef struct VqRenderView {
    int32_t w, h;
    int32_t angle; /* 4096 a turn */
    int32_t frame;
    int32_t silhouette;
    uint32_t silhouette_colour; /* 0xRRGGBB */
} VqRenderView;

/// Decodes the model of part c whose directory entry carries bank byte
/// `bank` (the heroine's model: any bank, its action-21 clip) with the
/// images of parts a and b into out: 1, or 0 with nothing allocated and out
/// cleared. Every read is checked against its part's size.
int vq_decode(const VqDiscParts *parts, uint32_t bank, int32_t heroine, VqPreviewModel *out);
/// vq_decode(parts, 0, 1, out).
int vq_model_decode_player(const VqDiscParts *parts, VqPreviewModel *out);
/// Frees what a decode allocated and clears the record; safe on a cleared one.
void vq_model_free(VqPreviewModel *model);
/// Copies a pack's images and colour tables into vram (1024 x 512 words);
/// what lies outside VRAM or the part is skipped.
void vq_upload_tims(uint16_t *vram, const uint8_t *part, uint32_t size);

/// The clip's frame count, at least 1.
int32_t vq_model_frames(const VqPreviewModel *model);
/// Decodes frame (clamped to the clip) into the root translation and the
/// angles of the first `parts` bones; all zero without a clip.
void vq_model_frame(const VqPreviewModel *model, int32_t frame, int32_t root[3], SVector *angles);
/// Posed model-space positions of every vertex (out holds vertices x 3).
void vq_pose(const VqPreviewModel *model, int32_t frame, float (*out)[3]);
/// Marks the drawn vertices: those of shown parts, or all when none is shown.
void vq_shown(const VqPreviewModel *model, uint8_t *flags);
/// The framing of frame 0's shown vertices: 1, or 0 for a NULL argument.
int vq_model_fit(const VqPreviewModel *model, VqModelFit *fit);
/// Draws the model into picture (size from the view; picture->pixels holds
/// at least w x h x 4 bytes): 1, or 0 for a missing argument, a bad size or
/// no memory.
int vq_model_render(const VqPreviewModel *model, const VqModelFit *fit, const VqRenderView *view,
                    VqPicture *picture);

/// The model of a request from the cache (loaded on a miss, displacing the
/// least recently used of four entries), or NULL. The pointer stays valid
/// until four newer requests displace it.
const VqPreviewModel *vq_model_load(const VqModelRequest *request);
/// 1 when the requests name the same model.
int vq_model_request_equal(const VqModelRequest *a, const VqModelRequest *b);
/// Empties the cache (for tests and shutdown).
void vq_model_cache_clear(void);
