// The field background renderer: a room's pre-rendered picture as 16x16
// sprites in entries (layers) of camera views, prepared once per scene and
// linked, scrolled, faded and tinted every frame; and the actor shadows.
#pragma once

#include "lumo/libgpu.h"

#include <cstdint>

struct FieldActor;

/// Offsets in the background block (the game state's field_background).
enum : uint32_t {
    BG_GROUP_COUNT = 4,   // u16
    BG_ENTRY_COUNT = 6,   // u16
    BG_CAMERA_COUNT = 10, // u16
    BG_GROUPS_AT = 16,    // s32
    BG_ENTRIES_AT = 20,   // s32, 64-byte slots
    BG_CAMERAS_AT = 28,   // s32, 52-byte records
    BG_BASE_DEPTH = 36,   // s16
    BG_DEPTH = 38,        // s16 ordering-table base of all entries
    BG_BASE_ORIGIN = 40,  // s16 x, y
    BG_ORIGIN = 44,       // s16 x, y
    BG_ORIGIN_BOUNDS = 48,
    BG_SCREEN_OFFSET = 56, // s16 x, y
};

/// Offsets in a 64-byte entry slot.
enum : uint32_t {
    ENTRY_BYTES = 64,
    ENTRY_FLAGS = 0, // u32: flags, current depth (bits 8-19), base depth (20-31)
    ENTRY_WRAP = 4,  // u16 w, h
    ENTRY_BASE_POS = 8,
    ENTRY_POS = 12,
    ENTRY_BOUNDS = 16, // min x, max x, min y, max y
    ENTRY_SCREEN = 24,
    ENTRY_RATE = 28,
    ENTRY_SUB = 32,
    ENTRY_CAMERA = 36, // u8
    ENTRY_SPRITES = 38,
    ENTRY_POSITIONS_AT = 40,
    ENTRY_TEXTURES_AT = 44,
    ENTRY_SPRITE_PACKETS = 48,
    ENTRY_PAGE_PACKETS = 56,
};

enum : uint32_t {
    ENTRY_VISIBLE = 0x02,
    ENTRY_SCROLLED = 0x04,
    ENTRY_PARALLAX = 0x08,
};

/// A background sprite packet: a tag of length 7 and seven words.
struct BgSpritePacket {
    PrimTag tag;
    uint32_t hd_select; // 0xF8000000 | cell, or 0
    uint32_t hd_key[2];
    uint32_t marker; // Lumo32BitPacketMarker
    uint8_t r, g, b, code;
    int16_t x, y;
    uint8_t u, v;
    uint16_t clut;
    uint32_t pad;
};
static_assert(sizeof(BgSpritePacket) == 48);

/// Packet bytes a sprite takes: two sprite packets and two page packets.
enum : uint32_t { BG_SPRITE_PACKET_BYTES = 2 * 48 + 2 * 24, BG_PACKET_AREA = 8u << 20 };

/// The background block, or null.
uint8_t *Render_Background(void);
/// Entry n's slot (n below the entry count), or null.
uint8_t *Render_BackgroundEntry(int n);
/// Entry slot's sprite packets of draw slot `slot` (0/1); null before preparation.
BgSpritePacket *Render_EntrySprites(uint8_t *entry, int slot);
DrawTPage *Render_EntryPages(uint8_t *entry, int slot);

/// Scene preparation into the packet area; the end of the packets through
/// `cursor_out`. 0, or -18 when an entry cannot be prepared.
int Render_DrawMeshList(uint8_t *packet_area, uint8_t **cursor_out);
/// Prepares one entry's packets at `cursor`; the next cursor through `next`. 0.
int Render_LoadMeshEntry(uint8_t *entry, uint8_t *cursor, uint8_t **next);
/// Links the visible entries of the current camera into the active ordering table.
void Render_BuildMeshList(void);
/// Links one entry's sprites.
void Render_DrawSpriteEntry(uint8_t *entry);
/// Scrolls and shifts the scrolled and parallax entries.
void Render_ScrollEntries(void);
/// One frame of the background fade-out.
void Render_StepFade(void);
/// Writes the background tint into the active slot's packets.
void Render_ApplyScreenTint(void);

// Script setters: an entry index past the table changes nothing.
void Render_SetEntryVisible(int n, int on);
void Render_SetEntryScrolled(int n, int on, int rate_x, int rate_y);
void Render_SetEntryMirrored(int n, int on, int factor_x, int factor_y);
void Render_SetEntryPosition(int n, int x, int y);
void Render_ClipPoint(int dx, int dy, int d);
void Render_TransformPoint(uint8_t *record, int dx, int dy, int d);
/// Starts the background fade-out over `frames`.
void Render_StartFadeIn(int frames);

/// Toggles the background dimming when a full-screen menu opens or closes.
void Render_BeginSceneLoad(void);
/// Draws the actor's ground shadow; 0.
int Render_DrawActorShadow(FieldActor *actor);
