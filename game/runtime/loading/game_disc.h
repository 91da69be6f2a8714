// Game-disc validation, binding of a disc image to the CD layer, the game's
// archive reads, the title image loader and the disc switch.
#pragma once

#include "host/disc/disc_image.h"

#include <cstdint>

/// The bound image (null when none). Changed only under the audio lock.
extern DiscImage *g_CdImage;
/// Disc 1 and Disc 2 slots, filled by main and by the disc request.
extern DiscImage *g_CdImageVolumes[2];
/// Makes the missing disc (1 or 2) available in g_CdImageVolumes; 1 on success. Null headless.
extern int (*g_CdImageRequest)(int disc);

/// 0 when `image` holds the game (disc bits 1, 2 or 3 in *disc_out), else a negative code.
int Asset_ValidateVqImage(DiscImage *image, int *disc_out);
/// 0, -1 no open image, -2 not a disc of the game, -3 executable or tables unusable.
/// With `apply`: copies the tables into the game and binds the image. Game thread.
int Asset_ReadVqImage(DiscImage *image, int *disc_out, int apply);
/// Re-validates and applies the bound image after clearing the disc byte.
int Asset_OpenVqImage(void);
/// The disc switch: 0 when disc 1 or 2 is bound and valid, -4 unavailable, or a code above.
int Render_InitDisplayLists(int disc);
/// Makes `image` (may be null) the bound image with archive extent `archive` (may be null).
void CdRom_BindImage(DiscImage *image, const DiscFile *archive);
/// Reads `count` 2048-byte sectors from absolute sector `sector` of the archive. 1 or -1.
int CdRom_ReadSectorsFromLba(uint32_t sector, void *buffer, uint32_t count);
/// -1 when base + offset overflows 32 bits, else CdRom_ReadSectorsFromLba(base + offset ...).
int CdRom_ReadSectors(uint32_t base, uint32_t offset, void *buffer, uint32_t count);
/// 0 when the last read completed, -1 otherwise; clears the completion bits.
int CdRom_PollReady(void);
/// Loads the title image: 0, -1 read failed, -2 not completed, -3 no buffer or bad entry.
int CdRom_LoadInitialImage(void);
