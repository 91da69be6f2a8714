// Skin files of the heroine's preview model: read from the mods' vq_skins
// folder or, for names starting with '@', through the reader a costume pack
// installs; and the checks that decide whether a skin's files fit the
// heroine's model layout. Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "mods/host/previews/vq_preview.h"

/// The files of one skin, as the wardrobe mod hands them over; a missing
/// file is NULL with size 0.
typedef struct VqSkinFiles {
    const uint8_t *model;   /* model.bin */
    const uint8_t *texture; /* texture.bin */
    const uint8_t *day[8];  /* day1.bin .. day8.bin */
    const uint8_t *rooms;   /* rooms.bin */
    const uint8_t *meta;    /* meta.bin */
    uint32_t model_size, texture_size, day_size[8], rooms_size, meta_size;
} VqSkinFiles;

#define VQ_SKIN_FILE_MAX 0x400000u /* 4 MiB */

/// Reads file of the costume pack skin name (the text after '@'): non-zero on
/// success, *data allocated by the reader (malloc) and freed by the caller.
typedef int (*VqSkinReader)(const char *name, const char *file, void **data, uint32_t *size,
                            uint32_t limit);

/// Installs the reader of '@' names (NULL removes it).
void vq_model_skin_set_reader(VqSkinReader reader);
/// 1 when name is components of letters, digits, '-', '_' and '.' separated
/// by single '/', none empty and none starting with '.' (so no "." or ".."
/// component and no leading, trailing or doubled '/'); else 0.
int vq_skin_name_ok(const char *name);
/// Reads one skin file whole into *data (malloc, freed by the caller): 1, or
/// 0 with nothing allocated. '@' names go to the installed reader; other names
/// are read from vq_skins/<name>/<file> in the mod data folder. Either way the
/// file holds 8 bytes to 4 MiB, and a name that breaks vq_skin_name_ok (after
/// its '@') is refused before any path is built.
int vq_read(const char *name, const char *file, void **data, uint32_t *size);

/// 1 when every animation clip in the pack's fifth directory list has parts
/// bones (a pack too short for its directory, or without entries, passes);
/// else 0 with "<name> row <i> has <bones> parts, not <parts>" in reason.
int vq_rows_fit(const uint8_t *pack, uint32_t size, int32_t parts, const char *name, char *reason,
                size_t reason_size);
/// The checks of a skin's animation files for a model of parts parts: the
/// rows of model.bin and day1.bin to day8.bin, then rooms.bin and meta.bin
/// when present. 1 when they fit, else 0 with a one-line reason.
int vq_skin_check_files(const VqSkinFiles *files, int32_t parts, char *reason, size_t reason_size);

/// Decodes the heroine's model for a request of source 2 into out: the disc
/// model of the request's bank for an empty or NULL name, else model.bin and
/// texture.bin of the named skin. 1, or 0 with one log line.
int vq_model_skin_load(const VqModelRequest *request, VqPreviewModel *out);
/// 1 when the skin fits the heroine's model layout (its model decodes, has
/// at least 29 parts placed in order by its program, and its animation files
/// fit), else 0 with a one-line reason.
int vq_model_check_skin(const VqSkinFiles *files, char *reason, size_t reason_size);
