// Zip reading over minizip: minizip's file functions are pointed at the
// archive's read callback, and each entry's position is kept by index.
#include "miniz.h"

#include <unzip.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

// Reads zip archives through minizip, whose file functions end in the archive's m_pRead callback.
// Init walks the central directory once and stores the position of each entry, so later calls
// reach an entry by index through GoTo. A non-null m_pState marks an open archive: init refuses
// one, the other calls need one, and mz_zip_reader_end clears it. GoTo moves minizip's single
// current entry, so calls on one archive share that position and must not overlap.
struct mz_zip_internal_state {
    unzFile unz = nullptr;
    std::vector<unz64_file_pos> entries;
};

namespace
{

struct Stream {
    mz_zip_archive *zip;
    uint64_t pos;
};

// The path is ignored, since the data comes from the callback. minizip holds the Stream as its
// file handle until Close deletes it.
voidpf Open(voidpf opaque, const void *, int)
{
    return new Stream{static_cast<mz_zip_archive *>(opaque), 0};
}

uLong Read(voidpf, voidpf stream, void *buf, uLong size)
{
    Stream *s = static_cast<Stream *>(stream);
    if (s->pos >= s->zip->m_archive_size) return 0;
    // Clips a read at the archive's end, so the callback is not asked for bytes past it: with 100
    // bytes and pos 90, a request for 32 becomes 10.
    if (size > s->zip->m_archive_size - s->pos) size = uLong(s->zip->m_archive_size - s->pos);
    const size_t got = s->zip->m_pRead(s->zip->m_pIO_opaque, s->pos, buf, size);
    s->pos += got;
    return uLong(got);
}

uLong Write(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T Tell(voidpf, voidpf stream)
{
    return static_cast<Stream *>(stream)->pos;
}

long Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    Stream *s = static_cast<Stream *>(stream);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = s->pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = s->zip->m_archive_size;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    const uint64_t to = base + offset;
    // The end itself is a valid position, where Read returns 0. A refused seek leaves pos as it
    // was.
    if (to > s->zip->m_archive_size) return -1;
    s->pos = to;
    return 0;
}

int Close(voidpf, voidpf stream)
{
    delete static_cast<Stream *>(stream);
    return 0;
}

// Reports no stream error; failures reach minizip through short read counts and the result of
// Seek.
int Error(voidpf, voidpf)
{
    return 0;
}

// Makes the entry minizip's current one and reads its header. The entry stays current afterwards,
// which mz_zip_reader_extract_to_mem relies on to open it.
bool GoTo(mz_zip_archive *zip, mz_uint index, unz_file_info64 *info, char *name, size_t cap)
{
    if (!zip || !zip->m_pState || index >= zip->m_pState->entries.size()) return false;
    unzFile unz = zip->m_pState->unz;
    return unzGoToFilePos64(unz, &zip->m_pState->entries[index]) == UNZ_OK &&
           unzGetCurrentFileInfo64(unz, info, name, uLong(cap), nullptr, 0, nullptr, 0) == UNZ_OK;
}

size_t ReadMemory(void *opaque, mz_uint64 ofs, void *buf, size_t n)
{
    // The archive reader never asks past m_archive_size.
    std::memcpy(buf, static_cast<const unsigned char *>(opaque) + ofs, n);
    return n;
}

} // namespace

// Gives init the null m_pState it insists on. It closes nothing, so an open archive must go
// through mz_zip_reader_end first or its state is lost.
void mz_zip_zero_struct(mz_zip_archive *pZip)
{
    if (pZip) std::memset(pZip, 0, sizeof *pZip);
}

mz_bool mz_zip_reader_init_mem(mz_zip_archive *pZip, const void *pMem, size_t size, mz_uint flags)
{
    // m_pState is tested here as well as in init, so that an open archive keeps its own callback
    // and memory pointer.
    if (!pZip || !pMem || pZip->m_pState) return 0;
    pZip->m_pRead = ReadMemory;
    pZip->m_pIO_opaque = const_cast<void *>(pMem);
    return mz_zip_reader_init(pZip, size, flags);
}

mz_bool mz_zip_reader_is_file_a_directory(mz_zip_archive *pZip, mz_uint file_index)
{
    mz_zip_archive_file_stat st;
    return mz_zip_reader_file_stat(pZip, file_index, &st) && st.m_is_directory;
}

mz_bool mz_zip_reader_is_file_encrypted(mz_zip_archive *pZip, mz_uint file_index)
{
    mz_zip_archive_file_stat st;
    return mz_zip_reader_file_stat(pZip, file_index, &st) && st.m_is_encrypted;
}

mz_bool mz_zip_reader_is_file_supported(mz_zip_archive *pZip, mz_uint file_index)
{
    mz_zip_archive_file_stat st;
    return mz_zip_reader_file_stat(pZip, file_index, &st) && st.m_is_supported;
}

mz_bool mz_zip_reader_init(mz_zip_archive *pZip, mz_uint64 size, mz_uint)
{
    if (!pZip || !pZip->m_pRead || pZip->m_pState) return 0;
    pZip->m_archive_size = size;
    // pZip becomes the opaque pointer that Open stores in the Stream, so the record must stay at
    // the same address until mz_zip_reader_end.
    zlib_filefunc64_def io = {Open, Read, Write, Tell, Seek, Close, Error, pZip};
    unzFile unz = unzOpen2_64("archive", &io);
    if (!unz) return 0;
    auto *state = new mz_zip_internal_state;
    state->unz = unz;
    // The walk stops at the last entry or at the first error without telling them apart; the count
    // check below does that.
    for (int rc = unzGoToFirstFile(unz); rc == UNZ_OK; rc = unzGoToNextFile(unz)) {
        unz64_file_pos pos;
        if (unzGetFilePos64(unz, &pos) != UNZ_OK) break;
        state->entries.push_back(pos);
    }
    unz_global_info64 global;
    // A directory that declares 5 entries but yields 3 is refused as a whole, while 0 declared and
    // 0 found opens as an empty archive.
    if (unzGetGlobalInfo64(unz, &global) != UNZ_OK ||
        global.number_entry != state->entries.size()) {
        unzClose(unz);
        delete state;
        return 0;
    }
    pZip->m_pState = state;
    pZip->m_total_files = mz_uint32(state->entries.size());
    return 1;
}

mz_uint mz_zip_reader_get_num_files(mz_zip_archive *pZip)
{
    return pZip && pZip->m_pState ? mz_uint(pZip->m_pState->entries.size()) : 0;
}

mz_bool mz_zip_reader_file_stat(mz_zip_archive *pZip, mz_uint file_index,
                                mz_zip_archive_file_stat *pStat)
{
    unz_file_info64 info;
    char name[MZ_ZIP_MAX_ARCHIVE_FILENAME_SIZE];
    if (!pStat || !GoTo(pZip, file_index, &info, name, sizeof name)) return 0;
    // A name needs room for its terminator, so 511 characters is the longest accepted. A longer
    // one was cut by minizip and would also overrun m_filename below.
    if (info.size_filename >= sizeof name) return 0;
    std::memset(pStat, 0, sizeof *pStat);
    pStat->m_file_index = file_index;
    pStat->m_version_made_by = mz_uint16(info.version);
    pStat->m_bit_flag = mz_uint16(info.flag);
    pStat->m_method = mz_uint16(info.compression_method);
    pStat->m_crc32 = mz_uint32(info.crc);
    pStat->m_comp_size = info.compressed_size;
    pStat->m_uncomp_size = info.uncompressed_size;
    pStat->m_external_attr = mz_uint32(info.external_fa);
    std::memcpy(pStat->m_filename, name, info.size_filename);
    pStat->m_filename[info.size_filename] = '\0';
    const size_t len = info.size_filename;
    // The whole "or" is the condition of the ?: operator. A trailing slash or the 0x10 attribute
    // bit is enough; len guards the index for an empty name.
    pStat->m_is_directory = (len && name[len - 1] == '/') || (info.external_fa & 0x10) ? 1 : 0;
    // 0x41 tests two flag bits, 0x40 and 0x01; either one marks the entry as encrypted and so as
    // not supported.
    pStat->m_is_encrypted = (info.flag & 0x41) ? 1 : 0;
    pStat->m_is_supported =
        !pStat->m_is_encrypted && (info.compression_method == 0 || info.compression_method == 8);
    return 1;
}

int mz_zip_reader_locate_file(mz_zip_archive *pZip, const char *pName, const char *pComment,
                              mz_uint flags)
{
    if (!pZip || !pZip->m_pState || !pName || pComment) return -1;
    const mz_uint count = mz_zip_reader_get_num_files(pZip);
    // Entries are tried in index order, so the lowest index wins among duplicate names.
    for (mz_uint i = 0; i < count; ++i) {
        mz_zip_archive_file_stat st;
        if (!mz_zip_reader_file_stat(pZip, i, &st)) return -1;
        const char *name = st.m_filename;
        // Strips the folders from the entry's name but not from pName: "maps/a.txt" is compared as
        // "a.txt", so pName must be a bare name.
        if (flags & MZ_ZIP_FLAG_IGNORE_PATH) {
            const char *slash = std::strrchr(name, '/');
            if (slash) name = slash + 1;
        }
        const bool same = (flags & MZ_ZIP_FLAG_CASE_SENSITIVE) ? std::strcmp(name, pName) == 0
                                                               : strcasecmp(name, pName) == 0;
        if (same) return int(i);
    }
    return -1;
}

mz_bool mz_zip_reader_extract_to_mem(mz_zip_archive *pZip, mz_uint file_index, void *pBuf,
                                     size_t buf_size, mz_uint)
{
    mz_zip_archive_file_stat st;
    // Describing the entry also makes it minizip's current file, so this call has to come before
    // unzOpenCurrentFile.
    if (!mz_zip_reader_file_stat(pZip, file_index, &st) || !st.m_is_supported ||
        st.m_is_directory || st.m_uncomp_size > buf_size)
        return 0;
    unzFile unz = pZip->m_pState->unz;
    if (unzOpenCurrentFile(unz) != UNZ_OK) return 0;
    // minizip stops at the declared size; one more byte asked for shows
    // whether the data went on past it, and closing checks the CRC.
    unsigned char *out = static_cast<unsigned char *>(pBuf);
    uint64_t done = 0;
    bool ok = true;
    // A read that returns 0 or an error before the declared size is a failure. Failures set ok
    // instead of returning, so the entry still gets closed; pBuf may then hold part of the data.
    // An empty entry skips the loop.
    while (ok && done < st.m_uncomp_size) {
        const uint64_t want = st.m_uncomp_size - done;
        // unzReadCurrentFile returns its count as an int, so requests stop at 1 GiB: an entry of
        // 2.5 GiB takes at least three reads.
        const unsigned chunk = want > (1u << 30) ? (1u << 30) : unsigned(want);
        const int got = unzReadCurrentFile(unz, out + done, chunk);
        if (got <= 0)
            ok = false;
        else
            done += unsigned(got);
    }
    unsigned char extra;
    if (ok && unzReadCurrentFile(unz, &extra, 1) != 0) ok = false;
    if (ok && unzeof(unz) != 1) ok = false;
    if (unzCloseCurrentFile(unz) != UNZ_OK) ok = false;
    return ok ? 1 : 0;
}

mz_bool mz_zip_reader_end(mz_zip_archive *pZip)
{
    if (!pZip || !pZip->m_pState) return 0;
    // minizip is closed first because that calls Close, which frees the Stream. Clearing m_pState
    // makes a second end return 0 and lets the record be opened again.
    unzClose(pZip->m_pState->unz);
    delete pZip->m_pState;
    pZip->m_pState = nullptr;
    return 1;
}
