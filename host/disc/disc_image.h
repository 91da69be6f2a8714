// Disc images (CUE/BIN, BIN, 2048-byte ISO, CHD) and their ISO9660 file system.
// Every call reports failure with 0 and leaves a sentence in `error`.
#pragma once

#include <cstdint>
#include <cstdio>

struct chd_file;

/// A file or folder found on a disc by its ISO9660 path.
struct DiscFile {
    uint32_t sector;    // first sector (extent)
    uint32_t size;      // bytes
    uint32_t directory; // 1 folder, 0 file
};

/// Hunks a CHD image keeps decoded: reads that go back and forth between a
/// directory, a file's data and a stream decode each hunk once.
enum { kChdCacheHunks = 4 };

/// The hunk cache of a CHD image; the least recently used hunk makes room.
struct ChdCache {
    chd_file *handle;
    uint32_t unit_size;      // 2448: 2352 sector bytes and 96 subchannel bytes
    uint32_t units_per_hunk; // hunk bytes / 2448
    uint64_t clock;          // counts lookups; a slot's `used` is the clock of its last one
    uint64_t decoded;        // hunks decoded since the image was opened
    struct Slot {
        int64_t hunk;    // hunk held in `buffer`, -1 none
        uint64_t used;   // clock of its last use
        uint8_t *buffer; // one hunk
    } slots[kChdCacheHunks];
};

/// An open disc image; owned by the caller, all zero when closed.
struct DiscImage {
    FILE *file;           // BIN, ISO or CHD data file
    ChdCache *chd;        // CHD images only
    uint64_t size;        // addressable bytes (frames x 2352 for a CHD)
    uint64_t data_start;  // byte of sector 0 (the CUE's INDEX 01)
    uint32_t sector_size; // 2352 or 2048
    uint32_t user_offset; // 24 or 0
    DiscFile root;
    char error[192];
};

/// Opens `path` into `image`. 1 opened; 0 failed and the record stays closed. Any thread.
int vq_disc_open(DiscImage *image, const char *path);
/// Closes the image; safe on a closed record.
void vq_disc_close(DiscImage *image);
/// Looks `path` up ('/' or '\\' separators, ";1" suffixes ignored, any letter case). 1 found.
int vq_disc_find(DiscImage *image, const char *path, DiscFile *out);
/// Copies `length` bytes of `file` from `offset`. 1 copied.
int vq_disc_read(DiscImage *image, const DiscFile *file, uint32_t offset, void *buffer,
                 uint32_t length);
/// Copies raw 2352-byte sector `index` of `file` (raw images only). 1 copied.
int vq_disc_read_raw(DiscImage *image, const DiscFile *file, uint32_t index, void *buffer);
/// Byte reader under the calls above; holds the stream's lock across the read.
int read_image(DiscImage *image, uint64_t position, void *buffer, uint64_t length);
/// Decodes one ISO9660 directory record of which `available` bytes are valid. 1 decoded.
int decode_record(DiscImage *image, const uint8_t *record, uint64_t available, DiscFile *out);
/// Opens a host file with a standard mode text; null on failure.
FILE *Disc_Utf8File(const char *path, const char *mode);
