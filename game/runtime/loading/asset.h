// Loaded packs (directory of tables, keyed table, texture descriptors) and
// TIM images. Every reader checks what it follows against the bytes loaded.
#pragma once

#include "lumo/libgpu.h"

#include <cstddef>
#include <cstdint>

/// A pack as loaded: its bytes and how many of them hold data.
struct LoadedPack {
    const uint8_t *data;
    size_t size;
};

/// 12-byte entry of a pack's directory tables.
struct PackDirectoryEntry {
    uint32_t size_word;    // low 24 bits: byte size; top byte: flags
    uint32_t pointer_word; // low 24 bits: byte offset from the pack start; top byte: index or slot
    uint32_t key;
};
static_assert(sizeof(PackDirectoryEntry) == 12);

/// Table of directory word `word`: its entry count and byte offset, or 0 entries
/// when the word is outside the pack or the table would run past it.
uint32_t Asset_PackTable(const LoadedPack *pack, int word, uint32_t entry_size, uint32_t *offset);
/// The data of the first keyed-table entry whose key is `key`, or null.
const uint8_t *Asset_FindTable08ByU32Key(const LoadedPack *pack, uint32_t key);
/// The same, with the entry's byte count in `*size` (0 when not found).
const uint8_t *Asset_FindKeyedEntry(const LoadedPack *pack, uint32_t key, uint32_t *size);
/// Uploads one 20-byte texture descriptor's images; 0, or -1 when they lie
/// outside the pack or VRAM.
int Draw_LoadTimAsset(const uint8_t *descriptor, const LoadedPack *pack);
/// Uploads every texture descriptor of directory word 10; 0 or -1.
int Asset_LoadPackTextures(const LoadedPack *pack);
/// Checks a TIM image of `size` bytes (blocks inside it and VRAM); 0 or -1.
int Asset_CheckTim(const uint8_t *tim, size_t size);
/// Fires hook 41, uploads the image and its CLUT; the image pixels.
const uint16_t *Asset_LoadTimImage(const uint8_t *tim);
const Rect *Asset_GetTimClutRect(const uint8_t *tim);
const uint16_t *Asset_GetTimClutPixels(const uint8_t *tim);
const Rect *Asset_GetTimImageRect(const uint8_t *tim);
const uint16_t *Asset_GetTimImagePixels(const uint8_t *tim);
/// Looks in the room pack for the effect-class palette keys; 1, 0 or -1.
int Asset_SearchByKeyType(int class_id);
