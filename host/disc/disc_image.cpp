// Disc images and ISO9660 lookups.
#include "host/disc/disc_image.h"

#include "host/disc/chd/chd.h"
#include "host/disc/chd/chd_memory.h"
#include "platform/lumo_regular_file.h"

#include <vq/bytes_le.h>

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace
{

// Opens a disc from a raw or 2048-byte image, a CUE sheet or a CHD, and finds and reads files in
// its ISO9660 tree. vq_disc_open settles the data file, where sector 0 starts, the sector size and
// the offset of the user data, and last the root directory record. Lookups and file reads turn
// sector numbers into byte positions from those fields and pass them to read_image, which serves
// plain files and CHDs alike, the latter through a cache of decoded hunks. Failure is a 0 result,
// in general with a message in the image's error field.
enum : uint32_t { kRawSector = 2352, kIsoSector = 2048, kChdUnit = 2448 };
enum { kCueLineMax = 4095, kCuePathMax = 8192 };

int fail(DiscImage *image, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Returns 0 so that a caller can report and fail in one statement. Text longer than the error
// field is cut off.
int fail(DiscImage *image, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(image->error, sizeof image->error, format, ap);
    va_end(ap);
    return 0;
}

// Leaves the error text and the geometry fields alone; callers clear those. The CHD handle is
// closed before the file it was opened on.
void close_parts(DiscImage *image)
{
    if (image->chd) {
        chd_close(image->chd->handle);
        // One block for every slot.
        chd_free_present(image->chd->slots[0].buffer,
                         size_t(image->chd->units_per_hunk) * kChdUnit * kChdCacheHunks);
        std::free(image->chd);
    }
    if (image->file) std::fclose(image->file);
    image->file = nullptr;
    image->chd = nullptr;
}

// Closes what was opened and keeps the error text.
int fail_closed(DiscImage *image)
{
    // The text lives inside the struct that is about to be zeroed, so it is carried over in a
    // local copy. Afterwards the pointers are null, and a later vq_disc_close finds nothing to
    // release.
    char error[sizeof image->error];
    std::memcpy(error, image->error, sizeof error);
    close_parts(image);
    std::memset(image, 0, sizeof *image);
    std::memcpy(image->error, error, sizeof error);
    return 0;
}

const char *skip_space(const char *s)
{
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n')
        ++s;
    return s;
}

// Opens the CUE sheet or the data file the user named; only a regular file
// will do (a FIFO or a device would hang the read).
FILE *open_input(DiscImage *image, const char *path, bool cue)
{
    LumoRegularFailure why = LUMO_REGULAR_OK;
    FILE *file = lumo_fopen_regular(path, &why);
    if (file) return file;
    const char *what = cue ? "CUE" : "Disc image";
    if (why == LUMO_REGULAR_TOO_LONG)
        fail(image, "%s path is too long", what);
    else if (why == LUMO_REGULAR_NOT_REGULAR)
        fail(image, "%s is not a regular file: %s", what, path);
    else if (cue)
        fail(image, "Cannot open CUE: %s", path);
    else
        fail(image, "Cannot open disc image: %s", path);
    return nullptr;
}

bool ends_with_cue(const char *path)
{
    const size_t n = std::strlen(path);
    // The length test comes first so that the indexes stay inside the string. The casts keep bytes
    // above 127 from reaching tolower as negative values.
    return n >= 4 && path[n - 4] == '.' && std::tolower(uint8_t(path[n - 3])) == 'c' &&
           std::tolower(uint8_t(path[n - 2])) == 'u' && std::tolower(uint8_t(path[n - 1])) == 'e';
}

// Reads a single-track MODE2/2352 sheet; fills the data file path and data_start.
int read_cue(DiscImage *image, const char *cue_path, char *data_path)
{
    FILE *cue = open_input(image, cue_path, true);
    if (!cue) return 0;
    static const char kShape[] = "Expected single-track BINARY MODE2/2352 CUE with INDEX 01";
    // Room for 4095 characters, the newline and the terminator.
    char line[kCueLineMax + 2];
    char name[kCueLineMax + 1] = "";
    bool have_file = false, have_track = false, have_index1 = false, bad = false;
    while (!bad && std::fgets(line, sizeof line, cue)) {
        const size_t n = std::strlen(line);
        // A full buffer without a newline means fgets stopped inside the line; going on would
        // parse the remainder as a line of its own.
        if (n > kCueLineMax && line[n - 1] != '\n') {
            bad = true; // over-long line
            break;
        }
        const char *s = skip_space(line);
        if (*s == '\0' || std::strncmp(s, "REM ", 4) == 0) continue;
        char rest[kCueLineMax + 1];
        int used = 0;
        if (std::strncmp(s, "FILE ", 5) == 0) {
            if (have_file || have_track) {
                bad = true;
                break;
            }
            s = skip_space(s + 5);
            size_t len = 0;
            if (*s == '"') {
                const char *end = std::strchr(s + 1, '"');
                if (!end) {
                    bad = true;
                    break;
                }
                // Between quotes the name may hold spaces; without them it ends at the first white
                // space.
                len = size_t(end - s - 1);
                std::memcpy(name, s + 1, len);
                s = end + 1;
            } else {
                while (s[len] && s[len] != ' ' && s[len] != '\t' && s[len] != '\r' &&
                       s[len] != '\n')
                    ++len;
                std::memcpy(name, s, len);
                s += len;
            }
            // The line holds at most 4096 characters and FILE with its space takes five, so the
            // copied name and this terminator fit in `name` even before the length is tested.
            name[len] = '\0';
            if (len < 1 || len > kCueLineMax) {
                bad = true;
                break;
            }
            // %n stores how many characters were consumed and does not count in sscanf's result,
            // hence 1 here. It locates the rest of the line, which may hold only white space.
            if (std::sscanf(s, "%4095s%n", rest, &used) != 1 || std::strcmp(rest, "BINARY") != 0 ||
                *skip_space(s + used) != '\0') {
                bad = true;
                break;
            }
            have_file = true;
        } else if (std::strncmp(s, "TRACK ", 6) == 0) {
            unsigned number = 0;
            char mode[32];
            if (!have_file || have_track ||
                std::sscanf(s + 6, "%2u %31s%n", &number, mode, &used) != 2 ||
                *skip_space(s + 6 + used) != '\0' || number != 1 ||
                std::strcmp(mode, "MODE2/2352") != 0) {
                bad = true;
                break;
            }
            have_track = true;
        } else if (std::strncmp(s, "INDEX ", 6) == 0) {
            unsigned index = 0, m = 0, sec = 0, f = 0;
            // INDEX 00 is accepted and otherwise ignored. Once INDEX 01 has been seen, a further
            // INDEX line is refused.
            if (!have_track ||
                std::sscanf(s + 6, "%2u %2u:%2u:%2u%n", &index, &m, &sec, &f, &used) != 4 ||
                *skip_space(s + 6 + used) != '\0' || index > 1 || m >= 100 || sec >= 60 ||
                f >= 75 || have_index1) {
                bad = true;
                break;
            }
            if (index == 1) {
                // A minute is 60 * 75 = 4500 sectors. 00:02:00 is sector 150, so the data starts
                // at byte 150 * 2352 = 352800.
                image->data_start = (uint64_t(m) * 4500 + uint64_t(sec) * 75 + f) * kRawSector;
                have_index1 = true;
            }
        } else {
            bad = true;
        }
    }
    // fgets returns null both at the end and on a read error, and a sheet cut short by an error
    // must not pass as complete. After a bad line the end was never reached, so feof is not
    // required then.
    const bool read_all = !std::ferror(cue) && (bad || std::feof(cue));
    std::fclose(cue);
    if (bad || !read_all || !have_file || !have_track || !have_index1)
        return fail(image, "%s", kShape);

    const bool absolute =
        name[0] == '/' || name[0] == '\\' || (std::isalpha(uint8_t(name[0])) && name[1] == ':');
    // Length of the sheet's folder with its last separator, 0 if there is none. For games/disc.cue
    // it is 6, so the name disc.bin becomes games/disc.bin. An absolute name keeps 0 and is used
    // as it stands.
    size_t folder = 0;
    if (!absolute)
        for (size_t i = 0; cue_path[i]; ++i)
            if (cue_path[i] == '/' || cue_path[i] == '\\') folder = i + 1;
    // Equality is refused too, since the terminator needs the last byte.
    if (folder + std::strlen(name) >= kCuePathMax) return fail(image, "CUE image path is too long");
    std::memcpy(data_path, cue_path, folder);
    std::strcpy(data_path + folder, name);
    return 1;
}

// Sets image->chd and image->size only on success. On failure it closes the CHD handle it opened
// and leaves image->file to the caller.
int open_chd(DiscImage *image)
{
    static const char kShape[] = "Expected a CHD whose first track is MODE2_RAW";
    chd_file *chd = nullptr;
    if (chd_open_file(image->file, CHD_OPEN_READ, nullptr, &chd) != CHDERR_NONE)
        return fail(image, "Cannot read this CHD image");
    const chd_header *header = chd_get_header(chd);
    char meta[256] = {};
    uint32_t length = 0;
    int track = 0, frames = 0, pregap = 0, postgap = 0;
    char type[32] = "", subtype[32] = "", pgtype[32] = "", pgsub[32] = "";
    bool parsed = false;
    // The newer track record is tried first and must yield all eight fields. The buffer is zeroed
    // and one byte is held back, so the text stays terminated for sscanf.
    if (chd_get_metadata(chd, CDROM_TRACK_METADATA2_TAG, 0, meta, sizeof meta - 1, &length, nullptr,
                         nullptr) == CHDERR_NONE)
        parsed = std::sscanf(meta,
                             "TRACK:%d TYPE:%31s SUBTYPE:%31s FRAMES:%d PREGAP:%d PGTYPE:%31s "
                             "PGSUB:%31s POSTGAP:%d",
                             &track, type, subtype, &frames, &pregap, pgtype, pgsub, &postgap) == 8;
    if (!parsed) {
        // The older record has no pregap field, and a partial parse of the newer one may have left
        // a value behind that would fail the test below.
        pregap = 0;
        std::memset(meta, 0, sizeof meta);
        if (chd_get_metadata(chd, CDROM_TRACK_METADATA_TAG, 0, meta, sizeof meta - 1, &length,
                             nullptr, nullptr) == CHDERR_NONE)
            parsed = std::sscanf(meta, "TRACK:%d TYPE:%31s SUBTYPE:%31s FRAMES:%d", &track, type,
                                 subtype, &frames) == 4;
    }
    ChdCache *cache = nullptr;
    // With no pregap, frame 0 of the CHD is sector 0 of the track. Whole units per hunk let
    // read_image find a frame by division, and frames is known to be positive before it is widened
    // to an unsigned type.
    if (header && parsed && track == 1 && std::strcmp(type, "MODE2_RAW") == 0 && pregap == 0 &&
        frames > 0 && header->unitbytes == kChdUnit && header->hunkbytes >= kChdUnit &&
        header->hunkbytes % kChdUnit == 0 && uint64_t(frames) * kChdUnit <= header->logicalbytes) {
        // Every slot is filled within the first few reads of a disc.
        cache = static_cast<ChdCache *>(std::calloc(1, sizeof(ChdCache)));
        uint8_t *buffers = cache ? static_cast<uint8_t *>(chd_alloc_present(
                                       size_t(header->hunkbytes) * kChdCacheHunks))
                                 : nullptr;
        if (cache && !buffers) {
            std::free(cache);
            cache = nullptr;
        }
        for (int i = 0; cache && i < kChdCacheHunks; ++i) {
            // -1 marks an empty slot, since calloc's 0 would claim that hunk 0 is already decoded.
            // All slots share one block, which slot 0's pointer later frees.
            cache->slots[i].hunk = -1;
            cache->slots[i].buffer = buffers + size_t(header->hunkbytes) * i;
        }
    }
    if (!cache) {
        chd_close(chd);
        return fail(image, "%s", kShape);
    }
    cache->handle = chd;
    cache->unit_size = kChdUnit;
    cache->units_per_hunk = header->hunkbytes / kChdUnit;
    image->chd = cache;
    // The size counts only the 2352 sector bytes of each 2448-byte unit, so positions in a CHD
    // read like positions in a raw BIN.
    image->size = uint64_t(frames) * kRawSector;
    return 1;
}

// The decoded bytes of `hunk`, from the cache or decoded into the slot used
// longest ago; null when the hunk cannot be read (the slot is left empty).
const uint8_t *chd_hunk(ChdCache *cache, uint64_t hunk)
{
    ChdCache::Slot *oldest = &cache->slots[0];
    for (ChdCache::Slot &slot : cache->slots) {
        if (slot.hunk == int64_t(hunk)) {
            slot.used = ++cache->clock;
            return slot.buffer;
        }
        // Slots never filled, or emptied by a failed read, have `used` at 0 and so are taken
        // before those that hold a hunk.
        if (slot.used < oldest->used) oldest = &slot;
    }
    // The slot is emptied before decoding, because a failed read may leave part of another hunk in
    // the buffer, which must not be found under the old number.
    oldest->hunk = -1;
    oldest->used = 0;
    if (hunk > UINT32_MAX || chd_read(cache->handle, uint32_t(hunk), oldest->buffer) != CHDERR_NONE)
        return nullptr;
    ++cache->decoded;
    oldest->hunk = int64_t(hunk);
    oldest->used = ++cache->clock;
    return oldest->buffer;
}

bool is_volume_descriptor(const uint8_t *d)
{
    // Type 1 is the primary volume descriptor, CD001 the ISO9660 identifier, and the last byte the
    // version.
    return d[0] == 1 && std::memcmp(d + 1, "CD001", 5) == 0 && d[6] == 1;
}

} // namespace

FILE *Disc_Utf8File(const char *path, const char *mode)
{
    return (path && mode) ? std::fopen(path, mode) : nullptr;
}

// The struct is cleared without looking at its contents, so an image that is already open must be
// closed first or its file and CHD would leak. Returns 1 with the image ready, or 0 with nothing
// left open and the reason in the error field.
int vq_disc_open(DiscImage *image, const char *path)
{
    std::memset(image, 0, sizeof *image);
    if (!path) return fail(image, "Cannot open disc image: %s", "");
    static char s_data_path[kCuePathMax]; // game thread only; kept off the stack
    const bool from_cue = ends_with_cue(path);
    const char *data_path = path;
    if (from_cue) {
        if (!read_cue(image, path, s_data_path)) return fail_closed(image);
        data_path = s_data_path;
    }
    image->file = open_input(image, data_path, false);
    if (!image->file) return fail_closed(image);
    // CHD is recognised by its first eight bytes, whatever the file is called. A sheet's data file
    // is not tested, as the sheet has already declared it raw.
    if (!from_cue) {
        char magic[8];
        if (std::fread(magic, 1, 8, image->file) == 8 && std::memcmp(magic, "MComprHD", 8) == 0 &&
            !open_chd(image))
            return fail_closed(image);
    }
    if (!image->chd) {
        if (fseeko(image->file, 0, SEEK_END) != 0 || ftello(image->file) < 0) {
            fail(image, "Cannot measure disc image");
            return fail_closed(image);
        }
        image->size = uint64_t(ftello(image->file));
    }
    // From here on data_start is at most size, so the difference of the two cannot wrap.
    if (image->size < image->data_start) {
        fail(image, "CUE INDEX 01 exceeds the disc image");
        return fail_closed(image);
    }

    uint8_t pvd[kIsoSector];
    // The volume descriptor is in sector 16. The raw layout is tried first: its user data follows
    // 12 sync, 4 header and 8 subheader bytes, which makes 24. For data_start 0 that is byte 16 *
    // 2352 + 24 = 37656.
    image->sector_size = kRawSector;
    image->user_offset = 24;
    bool found = read_image(image, image->data_start + 16ull * kRawSector + 24, pvd, sizeof pvd) &&
                 is_volume_descriptor(pvd);
    // Only a plain file can hold bare 2048-byte sectors; a CUE or a CHD has already been checked
    // to be raw. A failed first probe, even a read beyond a small image, just leads here.
    if (!found && !from_cue && !image->chd) {
        image->sector_size = kIsoSector;
        image->user_offset = 0;
        found = read_image(image, image->data_start + 16ull * kIsoSector, pvd, sizeof pvd) &&
                is_volume_descriptor(pvd);
    }
    // Bytes 128 and 129 are the logical block size, low byte first, and must be 2048. The root
    // record lies at byte 156, leaving 2048 - 156 = 1892 bytes for it. decode_record measures
    // extents with sector_size, so that had to be set before.
    if (!found || (pvd[128] | pvd[129] << 8) != kIsoSector ||
        !decode_record(image, pvd + 156, 1892, &image->root) || !image->root.directory) {
        fail(image, "Expected a MODE2/2352 BIN or 2048-byte ISO9660 image");
        return fail_closed(image);
    }
    // A failed raw probe may have left a message although the second one succeeded.
    image->error[0] = '\0';
    return 1;
}

void vq_disc_close(DiscImage *image)
{
    if (!image) return;
    close_parts(image);
    std::memset(image, 0, sizeof *image);
}

// `position` counts from the start of the data file, or for a CHD from its first frame, with 2352
// bytes a frame. On failure the buffer may be partly filled.
int read_image(DiscImage *image, uint64_t position, void *buffer, uint64_t length)
{
    if (!image->file) return fail(image, "Disc image is not mounted");
    // Comparing the length with what remains avoids the sum position + length, which could wrap;
    // the first test keeps the subtraction from doing so.
    if (position > image->size || length > image->size - position)
        return fail(image, "Read exceeds the disc image");
    // Seek and read have to stay together, and so do finding a hunk in the cache and copying from
    // it. The file's own lock covers both cases.
    flockfile(image->file);
    uint8_t *out = static_cast<uint8_t *>(buffer);
    bool ok = true;
    if (image->chd) {
        while (length > 0) {
            // Position 37656 is byte 24 of frame 16; with 8 units a hunk that is hunk 2, unit 0.
            const uint64_t frame = position / kRawSector;
            const uint32_t in_frame = uint32_t(position % kRawSector);
            const uint8_t *hunk = chd_hunk(image->chd, frame / image->chd->units_per_hunk);
            if (!hunk) {
                ok = false;
                break;
            }
            // Stops at the end of the frame, since the bytes of a unit beyond 2352 are not part of
            // the image and must be stepped over.
            const uint64_t part = length < kRawSector - in_frame ? length : kRawSector - in_frame;
            std::memcpy(out, hunk + (frame % image->chd->units_per_hunk) * kChdUnit + in_frame,
                        size_t(part));
            out += part;
            position += part;
            length -= part;
        }
    } else {
        ok = position <= uint64_t(INT64_MAX) &&
             fseeko(image->file, off_t(position), SEEK_SET) == 0 &&
             std::fread(out, 1, size_t(length), image->file) == length;
    }
    funlockfile(image->file);
    return ok ? 1 : fail(image, "Cannot read the disc image");
}

int decode_record(DiscImage *image, const uint8_t *record, uint64_t available, DiscFile *out)
{
    // The length byte comes first: no other byte is looked at before the
    // record is known to lie inside the `available` bytes.
    const uint32_t length = available > 0 ? record[0] : 0;
    // A record has 33 fixed bytes and at least one byte of name, hence 34. The name length in byte
    // 32 must fit in what follows the fixed part, which vq_disc_find relies on when it compares
    // names.
    if (length < 34 || length > available || length - 33 < record[32])
        return fail(image, "Malformed ISO9660 directory record");
    if (record[25] & 0x80) return fail(image, "Multi-extent ISO9660 files are not supported");
    out->sector = vq::ReadU32(record + 2);
    out->size = vq::ReadU32(record + 10);
    out->directory = (record[25] & 0x02) ? 1 : 0;
    // Whole sectors from data_start to the end of the image; a partial last sector does not count.
    const uint64_t sectors = image->size >= image->data_start && image->sector_size
                                 ? (image->size - image->data_start) / image->sector_size
                                 : 0;
    // The size is rounded up, so 2049 bytes need 2 sectors, and the sum is made in 64 bits so that
    // a huge start sector cannot wrap past the test. `out` is already filled by now and holds good
    // only when 1 is returned.
    if (uint64_t(out->sector) + (uint64_t(out->size) + kIsoSector - 1) / kIsoSector > sectors)
        return fail(image, "ISO9660 file extent exceeds the disc image");
    return 1;
}

int vq_disc_find(DiscImage *image, const char *path, DiscFile *out)
{
    DiscFile current = image->root;
    const char *p = path ? path : "";
    for (;;) {
        while (*p == '/' || *p == '\\')
            ++p;
        if (*p == '\0') break;
        const char *end = p;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        // Leaves out a version suffix, so SYSTEM.CNF;1 and system.cnf find the same entry.
        size_t name_length = 0;
        while (p + name_length < end && p[name_length] != ';')
            ++name_length;
        // Tested when another component follows, so a regular file is accepted only as the last
        // one.
        if (!current.directory) return fail(image, "Path crosses a regular file");
        if (name_length == 0) return 0;
        if (current.size == 0) return fail(image, "Disc file not found: %.*s", int(name_length), p);

        bool matched = false;
        uint8_t sector[kIsoSector];
        const uint32_t count = uint32_t((uint64_t(current.size) + kIsoSector - 1) / kIsoSector);
        for (uint32_t s = 0; s < count && !matched; ++s) {
            const uint64_t at = image->data_start +
                                (uint64_t(current.sector) + s) * image->sector_size +
                                image->user_offset;
            if (!read_image(image, at, sector, kIsoSector)) return 0;
            const uint64_t left = uint64_t(current.size) - uint64_t(s) * kIsoSector;
            // The last sector of a directory may be only partly covered by its size; entries are
            // not looked for beyond that.
            const uint32_t valid = left < kIsoSector ? uint32_t(left) : kIsoSector;
            // Records do not cross sectors. A length byte of zero means the rest of this sector is
            // padding, and the search goes on in the next.
            for (uint32_t pos = 0; pos < valid && sector[pos] != 0;) {
                DiscFile entry;
                // Success means a length of at least 34 that stays within the valid bytes, so
                // `pos` moves forward and the name can be read. A malformed record ahead of the
                // match ends the whole lookup.
                if (!decode_record(image, sector + pos, valid - pos, &entry)) return 0;
                const uint8_t *name = sector + pos + 33;
                size_t length = 0;
                while (length < sector[pos + 32] && name[length] != ';')
                    ++length;
                if (length == name_length) {
                    size_t i = 0;
                    while (i < length && std::toupper(name[i]) == std::toupper(uint8_t(p[i])))
                        ++i;
                    if (i == length) {
                        // `current` now describes the entry, no longer the directory being
                        // scanned, so both loops must stop here; `matched` ends the outer one.
                        current = entry;
                        matched = true;
                        break;
                    }
                }
                pos += sector[pos];
            }
        }
        if (!matched) return fail(image, "Disc file not found: %.*s", int(name_length), p);
        p = end;
    }
    *out = current;
    return 1;
}

int vq_disc_read(DiscImage *image, const DiscFile *file, uint32_t offset, void *buffer,
                 uint32_t length)
{
    // Widened to 64 bits, since offset + length could wrap in 32 and pass.
    if (uint64_t(offset) + length > file->size) return fail(image, "Read exceeds the file extent");
    uint8_t *out = static_cast<uint8_t *>(buffer);
    uint8_t sector[kIsoSector];
    while (length > 0) {
        // Goes sector by sector because raw images have 304 other bytes between one sector's user
        // data and the next. Offset 3000 with length 2000 takes 1096 bytes from byte 952 of the
        // file's sector 1, then 904 from the start of sector 2.
        const uint64_t index = uint64_t(file->sector) + offset / kIsoSector;
        const uint32_t in_sector = offset % kIsoSector;
        if (!read_image(image, image->data_start + index * image->sector_size + image->user_offset,
                        sector, kIsoSector))
            return 0;
        const uint32_t part = length < kIsoSector - in_sector ? length : kIsoSector - in_sector;
        std::memcpy(out, sector + in_sector, part);
        out += part;
        offset += part;
        length -= part;
    }
    return 1;
}

// Delivers a whole 2352-byte sector, sync and headers included, so `buffer` must hold that much.
// `index` counts sectors from the start of the file.
int vq_disc_read_raw(DiscImage *image, const DiscFile *file, uint32_t index, void *buffer)
{
    if (image->sector_size != kRawSector)
        return fail(image, "Movie audio requires a raw MODE2/2352 disc image");
    // The directory gives sizes in user data, 2048 bytes a sector, even for a file read raw; a
    // size of 4097 allows the indexes 0 to 2.
    if (uint64_t(index) >= (uint64_t(file->size) + kIsoSector - 1) / kIsoSector)
        return fail(image, "Raw sector exceeds the file extent");
    // user_offset is left out on purpose, so the read begins at the sector's first byte.
    return read_image(image, image->data_start + (uint64_t(file->sector) + index) * kRawSector,
                      buffer, kRawSector);
}
