// Reader of CHD v5 disc images: open on a stdio stream, header, metadata
// entries, and whole-hunk reads through the compressed hunk map, with the
// codecs a CD image uses (cdlz, cdzl, cdzs, cdfl) and the plain ones (lzma,
// zlib, zstd, flac, huff, none). Parent images are not supported.
#pragma once

#include <cstdint>
#include <cstdio>

typedef int chd_error;
enum : int {
    CHDERR_NONE = 0,
    CHDERR_INVALID_FILE = 1,
    CHDERR_INVALID_PARAMETER = 2,
    CHDERR_OUT_OF_MEMORY = 3,
    CHDERR_READ_ERROR = 4,
    CHDERR_UNSUPPORTED_VERSION = 5,
    CHDERR_UNSUPPORTED_FORMAT = 6,
    CHDERR_REQUIRES_PARENT = 7,
    CHDERR_HUNK_OUT_OF_RANGE = 8,
    CHDERR_DECOMPRESSION_ERROR = 9,
    CHDERR_METADATA_NOT_FOUND = 10,
};
enum { CHD_OPEN_READ = 1 };

/// Builds a metadata tag from its four letters, as the file stores it.
#define CHD_MAKE_TAG(a, b, c, d)                                                                   \
    ((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |   \
     uint32_t(uint8_t(d)))
enum : uint32_t {
    CDROM_TRACK_METADATA2_TAG = CHD_MAKE_TAG('C', 'H', 'T', '2'),
    CDROM_TRACK_METADATA_TAG = CHD_MAKE_TAG('C', 'H', 'T', 'R'),
};

struct chd_header {
    uint32_t length;         // header bytes (124 for v5)
    uint32_t version;        // 5
    uint32_t compression[4]; // codec tags, 0 = unused
    uint32_t hunkbytes;      // bytes per hunk
    uint32_t unitbytes;      // bytes per unit (2448 for CD images)
    uint32_t totalhunks;     // hunks in the image
    uint64_t logicalbytes;   // uncompressed size
    uint64_t mapoffset;
    uint64_t metaoffset;
};

struct chd_file;

/// Opens a CHD on an already open stream (kept open by the caller; closing the
/// CHD does not close it). `parent` must be null. Result CHDERR_NONE and *chd set.
chd_error chd_open_file(FILE *file, int mode, chd_file *parent, chd_file **chd);
/// Frees the handle and its map; safe with null.
void chd_close(chd_file *chd);
/// The parsed header, or null for a null handle.
const chd_header *chd_get_header(chd_file *chd);
/// Copies metadata entry `searchindex` of tag `searchtag` (at most `outputlen`
/// bytes) into `output`; `resultlen` gets the entry's full length.
chd_error chd_get_metadata(chd_file *chd, uint32_t searchtag, uint32_t searchindex, void *output,
                           uint32_t outputlen, uint32_t *resultlen, uint32_t *resulttag,
                           uint8_t *resultflags);
/// Decompresses hunk `hunknum` (hunkbytes bytes) into `buffer`. Not thread-safe
/// per handle: callers serialise reads of one image.
chd_error chd_read(chd_file *chd, uint32_t hunknum, void *buffer);
