// Model sources on the game disc: a room's three parts and the heroine's
// model, read straight from the game archive on the image bound for game
// reads. Game thread only.
#pragma once

#include <stdint.h>

#include "game/runtime/loading/archive.h"
#include "host/disc/disc_image.h"

/// The three parts of a room (or of the heroine's model); a part not read is
/// NULL with size 0. Parts are malloc'ed; vq_disc_room_free frees them.
struct VqDiscParts {
    void *a;
    void *b;
    void *c;
    uint32_t size_a, size_b, size_c;
};
typedef struct VqDiscParts VqDiscParts;

/// Where the game keeps its bound image and archive tables, and the disc
/// calls to read them with; bound once by the game.
typedef struct VqDiscSource {
    DiscImage *const *image;       /* the image bound for game reads, or NULL */
    const RoomSectorEntry *rooms;  /* 450 entries */
    const uint16_t *image_sectors; /* ARCHIVE_ENTRIES + 1 entries */
    int (*find)(DiscImage *image, const char *path, DiscFile *out);
    int (*read)(DiscImage *image, const DiscFile *file, uint32_t offset, void *buffer,
                uint32_t length);
} VqDiscSource;

/// Binds the game's disc state (copied); NULL unbinds. Until bound no part can be read.
void vq_disc_bind(const VqDiscSource *source);
/// The three parts of room M<room> (1-450): 1, else 0 with out cleared and
/// one log line.
int vq_disc_room(uint32_t room, VqDiscParts *out);
/// Frees the parts and clears the record.
void vq_disc_room_free(VqDiscParts *parts);
/// Parts b and c of the heroine's model bank 10, 12 or 13: 1, else 0 with
/// out cleared (no log line).
int vq_disc_player(uint32_t bank, VqDiscParts *out);
