// The ".vqlang" bundle (a raw text.bin or a zip with text.bin and
// pictures.bin), the "VQPX" picture patches and the selection file.
#include "mods/builtin/lang/lang_pack.h"

#include "mods/builtin/vq_profile_file.h"
#include "platform/lumo_regular_file.h"
#include "platform/lumo_replace.h"

#include <miniz.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{

// Turns the bytes of a translation bundle into a parsed pack and keeps the record of which pack is
// selected. Loading reads the whole file into memory, its first bytes decide between a zip and raw
// text, and each part gets a buffer of its own before its parser sees it. Picture pieces are
// checked once at parsing, so the later patching of sector buffers can rely on their order and
// ranges. The selection functions read, match and write a small record of fixed size.
uint32_t U32(const uint8_t *p)
{
    return vq_lang_u32(p);
}
uint16_t U16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

enum { kSector = 2048, kPiece = 16 };

// One member, matched exactly (folder part and case included), extracted
// whole into a new buffer; NULL when absent or refused.
uint8_t *ZipPart(mz_zip_archive *zip, const char *name, uint64_t *size, bool *found)
{
    *found = false;
    *size = 0;
    const int index = mz_zip_reader_locate_file(zip, name, nullptr, MZ_ZIP_FLAG_CASE_SENSITIVE);
    if (index < 0) return nullptr;
    *found = true;
    // From here the member exists, so NULL with found set means refused; ParseZip uses this to
    // tell a bad pictures.bin from an absent one. The stated size is checked before malloc, so a
    // member can't ask for more than VQ_LANG_RAW_MAX bytes.
    mz_zip_archive_file_stat st;
    if (!mz_zip_reader_file_stat(zip, mz_uint(index), &st) || st.m_is_directory ||
        st.m_is_encrypted || !st.m_is_supported || st.m_uncomp_size < 1 ||
        st.m_uncomp_size > VQ_LANG_RAW_MAX)
        return nullptr;
    uint8_t *out = static_cast<uint8_t *>(malloc(size_t(st.m_uncomp_size)));
    if (!out) return nullptr;
    // The reader refuses data that inflates to any other size than stated.
    if (!mz_zip_reader_extract_to_mem(zip, mz_uint(index), out, size_t(st.m_uncomp_size), 0)) {
        free(out);
        return nullptr;
    }
    *size = st.m_uncomp_size;
    return out;
}

// text.bin is required, pictures.bin is optional. Both are extracted into separate buffers, so the
// reader can end before the result is decided.
int ParseZip(VqLangPack *pack, const uint8_t *bytes, uint64_t length)
{
    mz_zip_archive zip;
    mz_zip_zero_struct(&zip);
    if (!mz_zip_reader_init_mem(&zip, bytes, size_t(length), 0)) return VQ_LANG_BAD_ZIP;
    uint64_t size = 0;
    bool found = false;
    uint8_t *text = ZipPart(&zip, "text.bin", &size, &found);
    if (!text) {
        mz_zip_reader_end(&zip);
        return VQ_LANG_BAD_ZIP;
    }
    if (vq_lang_pack_parse(pack, text, size) != 0) {
        mz_zip_reader_end(&zip);
        return VQ_LANG_BAD_TEXT;
    }
    uint8_t *pictures = ZipPart(&zip, "pictures.bin", &size, &found);
    mz_zip_reader_end(&zip);
    if (!found) return VQ_LANG_OK;
    // Bad pictures refuse the whole bundle: the text parsed above is freed as well, so the caller
    // never gets half a pack. vq_lang_pictures_parse has freed its own buffer by then.
    if (!pictures || vq_lang_pictures_parse(&pack->pictures, pictures, size) != 0) {
        vq_lang_pack_free(pack);
        return VQ_LANG_BAD_PICTURES;
    }
    return VQ_LANG_OK;
}

} // namespace

const char *vq_lang_bundle_error(int code)
{
    // Indexed by the result code, so the order of the texts must follow the VQ_LANG codes.
    static const char *const kText[] = {
        "ok",
        "the file can't be read, is empty or is too big",
        "this build can't open zipped translations",
        "the zip is damaged or has no text.bin",
        "its text is damaged or in a newer format",
        "its pictures are damaged or in a newer format",
    };
    return code >= 0 && code <= VQ_LANG_BAD_PICTURES ? kText[code] : "unknown error";
}

int vq_lang_bundle_parse(VqLangPack *pack, const uint8_t *bytes, uint64_t length)
{
    memset(pack, 0, sizeof *pack);
    if (!bytes || length == 0) return VQ_LANG_UNREADABLE;
    // The raw limit is not applied to a zip as a whole; ZipPart applies it to each unpacked
    // member.
    if (length >= 4 && memcmp(bytes, "PK\x03\x04", 4) == 0) return ParseZip(pack, bytes, length);
    if (length > VQ_LANG_RAW_MAX) return VQ_LANG_UNREADABLE;
    // The parser gets a private copy, because vq_lang_bundle_load frees its bytes as soon as this
    // returns.
    uint8_t *copy = static_cast<uint8_t *>(malloc(size_t(length)));
    if (!copy) return VQ_LANG_UNREADABLE;
    memcpy(copy, bytes, size_t(length));
    return vq_lang_pack_parse(pack, copy, length) == 0 ? VQ_LANG_OK : VQ_LANG_BAD_TEXT;
}

int vq_lang_bundle_load(VqLangPack *pack, const char *path)
{
    memset(pack, 0, sizeof *pack);
    if (!path) return VQ_LANG_UNREADABLE;
    // Only a regular file is read, and its size is known before reading: a
    // FIFO or a device never blocks the start.
    int64_t length = 0;
    const int fd = lumo_open_regular(path, O_RDONLY, &length, nullptr);
    if (fd < 0) return VQ_LANG_UNREADABLE;
    if (length <= 0 || uint64_t(length) > VQ_LANG_FILE_MAX) {
        close(fd);
        return VQ_LANG_UNREADABLE;
    }
    const size_t size = size_t(length);
    uint8_t *bytes = static_cast<uint8_t *>(malloc(size));
    size_t done = 0;
    // read may deliver less than asked, so the loop runs until the stated size is reached. An
    // error or an early end leaves done short, and the code stays VQ_LANG_UNREADABLE.
    while (bytes && done < size) {
        const ssize_t got = read(fd, bytes + done, size - done);
        if (got <= 0) break;
        done += size_t(got);
    }
    close(fd);
    int code = VQ_LANG_UNREADABLE;
    if (bytes && done == size) code = vq_lang_bundle_parse(pack, bytes, size);
    free(bytes);
    return code;
}

// Takes over buffer: on success view->data points to it, on failure it is freed here. The caller
// must not free it in either case.
int vq_lang_pictures_parse(VqLangPictures *view, uint8_t *buffer, uint64_t length)
{
    memset(view, 0, sizeof *view);
    if (!buffer) return -1;
    bool ok = length >= 16 && length <= VQ_LANG_RAW_MAX && memcmp(buffer, "VQPX", 4) == 0 &&
              U32(buffer + 4) == 1;
    const uint64_t n = ok ? U32(buffer + 8) : 0;
    // The count is checked against the length before the table is walked. With n = 2 the data must
    // start at 16 + 16 * 2 = 48.
    ok = ok && (length - 16) / kPiece >= n && U32(buffer + 12) == 16 + kPiece * n;
    const uint64_t data = 16 + kPiece * n;
    uint64_t last = 0;
    for (uint64_t i = 0; ok && i < n; ++i) {
        const uint8_t *p = buffer + 16 + kPiece * i;
        // Sector and offset form one sort key: sector 3, offset 100 gives 3 * 65536 + 100 =
        // 196708. Keys may repeat but not fall, which the binary search in vq_lang_pictures_apply
        // depends on.
        const uint64_t key = uint64_t(U32(p)) << 16 | U16(p + 4);
        const uint64_t off = U16(p + 4), len = U16(p + 6), at = U32(p + 12);
        // A piece may not cross the end of its sector, which keeps the later writes inside the
        // sectors that were read.
        ok = len > 0 && off + len <= kSector && at + len <= length - data && key >= last;
        last = key;
    }
    if (!ok) {
        free(buffer);
        return -1;
    }
    view->data = buffer;
    view->length = length;
    view->count = uint32_t(n);
    return 0;
}

// buffer must hold count whole sectors, the first of them being sector first. Returns the number
// of pieces written.
uint32_t vq_lang_pictures_apply(const VqLangPictures *view, uint32_t first, uint32_t count,
                                uint8_t *buffer)
{
    if (!view || !view->data || view->count == 0 || count == 0 || !buffer) return 0;
    const uint8_t *table = view->data + 16;
    const uint8_t *data = table + uint64_t(kPiece) * view->count;
    uint32_t lo = 0, hi = view->count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (U32(table + kPiece * uint64_t(mid)) < first)
            lo = mid + 1;
        else
            hi = mid;
    }
    uint32_t applied = 0;
    // Summed in 64 bits, so a read near the top of the sector range doesn't wrap to a small end.
    const uint64_t end = uint64_t(first) + count;
    for (uint32_t i = lo; i < view->count; ++i) {
        const uint8_t *p = table + kPiece * uint64_t(i);
        const uint32_t sector = U32(p);
        if (sector >= end) break;
        const uint32_t len = U16(p + 6);
        // For first = 100, a piece of sector 102 at offset 16 lands at 2 * 2048 + 16 = 4112.
        uint8_t *target = buffer + uint64_t(sector - first) * kSector + U16(p + 4);
        // The checksum is of the bytes to be replaced, so a piece is skipped when the sector holds
        // anything else.
        if (vq_lang_crc32(target, len) != U32(p + 8)) continue;
        memcpy(target, data + U32(p + 12), len);
        ++applied;
    }
    return applied;
}

/* ---- the selection file ---- */

namespace
{
enum { kSelectionSize = 52 };

bool FieldsEnded(const VqLangSelection *s)
{
    return memchr(s->code, 0, sizeof s->code) && memchr(s->name, 0, sizeof s->name);
}
} // namespace

// Compares both fields over their full size, bytes after the terminator included. Returns the
// pack's index plus one, 0 for no match.
int vq_lang_selection_find(const VqLangSelection *selection, const VqLangPack *packs, int count)
{
    if (!selection || !packs || selection->code[0] == '\0') return 0;
    for (int i = 0; i < count; ++i)
        if (memcmp(packs[i].code, selection->code, 16) == 0 &&
            memcmp(packs[i].name, selection->name, 32) == 0)
            return i + 1;
    return 0;
}

int vq_lang_selection_ask(int loaded, int count, int requested)
{
    return !loaded && count > 0 && requested ? 1 : 0;
}

int vq_lang_selection_load(const char *path, VqLangSelection *selection)
{
    memset(selection, 0, sizeof *selection);
    // Read at start: a pipe or a device at the path must not hold it.
    VqProfileReader r;
    const int opened = vq_profile_open(&r, path);
    if (opened != VQ_PROFILE_OPENED) return opened == VQ_PROFILE_MISSING ? -1 : -2;
    uint8_t raw[kSelectionSize + 1];
    // One byte more than the record is asked for, so a file that is too long fails the size check
    // too.
    const size_t got = fread(raw, 1, sizeof raw, r.file);
    if (vq_profile_close(&r) != VQ_PROFILE_OPENED) return -2;
    if (got != kSelectionSize || memcmp(raw, "VLS1", 4) != 0) return -3;
    VqLangSelection s;
    memcpy(s.code, raw + 4, 16);
    memcpy(s.name, raw + 20, 32);
    // Both fields must end inside their arrays before the caller may use them as strings; until
    // then the caller's selection stays all zero.
    if (!FieldsEnded(&s)) return -3;
    *selection = s;
    return 0;
}

int vq_lang_selection_save(const char *path, const VqLangSelection *selection)
{
    if (!path || !selection || !FieldsEnded(selection)) return -1;
    if (strlen(path) > 4095) return -1;
    uint8_t raw[kSelectionSize];
    memcpy(raw, "VLS1", 4);
    memcpy(raw + 4, selection->code, 16);
    memcpy(raw + 20, selection->name, 32);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char temp[LUMO_REPLACE_PATH_MAX];
    // The temporary file lies beside the target, and the clock in nanoseconds makes its name
    // differ between saves.
    snprintf(temp, sizeof temp, "%s.%llu.tmp", path,
             (unsigned long long)now.tv_sec * 1000000000ull + (unsigned long long)now.tv_nsec);
    LumoReplace r;
    if (lumo_replace_open(&r, path, temp) != 0) return -1;
    if (lumo_replace_write(&r, raw, sizeof raw) != 0) return -1;
    return lumo_replace_commit(&r) == 0 ? 0 : -1;
}
