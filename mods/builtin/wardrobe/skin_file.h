// Skin files: the cache of skins named by costumes, their loading and the
// checks of model.bin, texture.bin, day1.bin..day8.bin, the rooms file
// "VQRR" and the meta file "VQMT", and the animation-row helpers the skin
// swap uses. Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "mods/builtin/wardrobe/wardrobe.h"

#define VQ_SKIN_CACHE_MAX 64
#define VQ_SKIN_KEY_SIZE 72
#define VQ_SKIN_ROW_SLOTS 48

/// One file of a skin: heap bytes and their count (NULL and 0 when absent).
typedef struct VqSkinFile {
    uint8_t *data;
    uint32_t size;
} VqSkinFile;

/// A cache entry; entries and their data live for the run.
typedef struct VqSkin {
    char key[VQ_SKIN_KEY_SIZE]; /* the skin key */
    int probed, present;        /* model.bin looked for, and found */
    int tried, loaded;          /* a full load attempted, and its outcome */
    VqSkinFile model, texture;
    VqSkinFile day[8];
    VqSkinFile rooms;
    uint32_t room_count; /* usable entries of rooms.bin; 0 without */
    int gun_part;        /* from meta.bin, -1 none */
} VqSkin;

/// The cache entry of key, added on first use: NULL for an empty key, one of
/// 72 characters or more, one that breaks the skin name rule (after its "@"
/// for pack skins), or a full cache without this key.
VqSkin *vq_skin_find(const char *key);
/// Loads s's files once (marks it tried first): 1 loaded, else 0 with the
/// play-log line "<key>: <file> missing or unreadable, skin not worn" (or,
/// for a folder skin that does not fit the player model's layout,
/// "<key>: <reason>, skin not worn").
int vq_skin_load(VqSkin *s);
/// The loaded entry of a worn costume when it is a file skin (bank -1, no
/// apply, a skin key), loading it on first use; else NULL.
VqSkin *vq_skin_wanted_for(const VqCostume *worn);
/// vq_skin_wanted_for of the costume the service "costumes" says is worn.
VqSkin *vq_wanted(void);
/// Reads rooms.bin into s and sets the room count when its magic matches and
/// its count fits the file.
void vq_read_rooms(VqSkin *s);
/// The day file s shows on story day `day`; days outside 1..8 use day1.bin.
const VqSkinFile *vq_skin_day(const VqSkin *s, int day);

/// Length in bytes of the animation row at row, at most limit; 0 when it is
/// malformed within limit.
uint32_t vq_row_length(const uint8_t *row, uint32_t limit);
/// The replacement of the game's row from s's rooms file, or NULL.
const uint8_t *vq_room_copy(const VqSkin *s, const uint8_t *row);
/// 1 when p lies in s's model, its rooms file (while rooms are in use) or a
/// day file; the texture file does not count.
int vq_ours(const VqSkin *s, const void *p);
/// FNV-1a 32 of size bytes.
uint32_t vq_fnv1a32(const uint8_t *data, uint32_t size);

/// Row list of a pack (directory word 4): *count 12-byte entries at *at.
/// 1 when the list lies inside the pack.
int vq_skin_rows(const VqSkinFile *f, uint32_t *at, uint32_t *count);
/// The model block of a loaded model.bin (directory word 3's first entry).
uint8_t *vq_skin_model_block(const VqSkin *s);

/// Each cache entry in order (NULL past the last).
VqSkin *vq_skin_at(int i);
/// Frees every entry and empties the cache (tests; the run never does).
void vq_skins_forget(void);
