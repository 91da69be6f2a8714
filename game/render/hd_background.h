// HD background replacement: the field background's entries drawn from the
// HD images of an installed pack, found by a key computed from the
// background's own geometry, with backdrop geometry behind the field
// ("under") and at the sides of a widescreen view ("wide").
#pragma once

#include "game/render/background_info.h"
#include "lumo/libgpu.h"

#include <cstddef>
#include <cstdint>

/// One backdrop record's fields a caller may read.
struct HdBackdropRecord {
    uint32_t tile_count; // 0: empty
    uint32_t camera;
    uint64_t atlas;
    int32_t left, right;
    int16_t (*positions)[2];
    uint16_t *depths; // front records only
    uint8_t *edges;   // underlay and wide records: 0 none, 1 left edge, 2 right edge
    uint8_t *packets[2];
};

/// The three backdrop tables (underlay and wide by camera, front in load order).
enum HdTable { HD_UNDER, HD_WIDE };

/// Keys the current background, loads its backdrop files and prints the key;
/// at scene preparation. Game thread.
void Render_PrepareHdBackgrounds(void);
/// The scene key of the prepared background (0 when none).
uint64_t Render_HdSceneKey(void);
/// FNV-1a 64 of a background's geometry (the scene key), 0 for a null block.
uint64_t Render_ComputeHdKey(const uint8_t *background);
/// Loads entry n's image, when the pack has one; its key, or 0.
uint64_t Render_LoadEntryImage(uint32_t n);
/// Reads one backdrop file ("under" or "wide") into its table.
void Render_LoadHdBackdrop(HdTable table, const char *kind);
/// Loads backdrop geometry bytes into `table`: 1, or 0 when anything is
/// wrong (the records loaded so far stay; the caller discards them).
int Render_LoadHdBackdropBytes(HdTable table, const uint8_t *data, size_t size);
/// Frees every backdrop record; 0.
int Render_ResetHdWidescreen(void);
/// The record of `table` for camera `camera`, or null when empty.
const HdBackdropRecord *Render_HdBackdrop(HdTable table, int camera);
/// Number of front records loaded.
int Render_HdFrontCount(void);
/// Links the underlay (or the wide backdrop) of the current camera.
void Render_LinkHdUnderlayBackdrop(int slot, PrimTag *table);
void Render_LinkHdWidescreenBackdrop(int slot, PrimTag *table);
/// 1 with the current camera's wide extent in left, right; else 0.
int Render_GetHdWidescreenPicture(int *left, int *right);
/// The handler of command 0xF8: 3, or -1 with fewer than 3 words.
int Render_HdCommand(const uint64_t *words, int remaining, void *user);
/// Reloads the current room's HD images from the folder in VQ_HD_BACKGROUNDS,
/// or goes back to the game's own tiles. Game thread.
void Render_RefreshHdBackgrounds(void);
