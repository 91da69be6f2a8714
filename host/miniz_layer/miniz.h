// The zip-reading and PNG-writing calls of miniz that the program makes,
// with miniz's names and meanings. Zip reading runs over minizip and zlib,
// PNG writing over stb_image_write.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int mz_bool;
typedef unsigned int mz_uint;
typedef uint16_t mz_uint16;
typedef uint32_t mz_uint32;
typedef uint64_t mz_uint64;

enum {
    MZ_ZIP_MAX_ARCHIVE_FILENAME_SIZE = 512,
    MZ_ZIP_MAX_ARCHIVE_FILE_COMMENT_SIZE = 512,
};

/// Flags of mz_zip_reader_locate_file.
enum { MZ_ZIP_FLAG_CASE_SENSITIVE = 0x0100, MZ_ZIP_FLAG_IGNORE_PATH = 0x0200 };

/// Reads `n` bytes at absolute offset `file_ofs`; returns the bytes read.
typedef size_t (*mz_file_read_func)(void *pOpaque, mz_uint64 file_ofs, void *pBuf, size_t n);

struct mz_zip_internal_state;

struct mz_zip_archive {
    mz_uint64 m_archive_size;
    mz_uint32 m_total_files;
    mz_file_read_func m_pRead;
    void *m_pIO_opaque;
    mz_zip_internal_state *m_pState;
};

struct mz_zip_archive_file_stat {
    mz_uint32 m_file_index;
    mz_uint16 m_version_made_by;
    mz_uint16 m_bit_flag;
    mz_uint16 m_method;
    mz_uint32 m_crc32;
    mz_uint64 m_comp_size;
    mz_uint64 m_uncomp_size;
    mz_uint32 m_external_attr;
    mz_bool m_is_directory;
    mz_bool m_is_encrypted;
    mz_bool m_is_supported; // stored or deflated, not encrypted
    char m_filename[MZ_ZIP_MAX_ARCHIVE_FILENAME_SIZE];
};

/// Opens the archive of `size` bytes read through m_pRead. 1 opened.
mz_bool mz_zip_reader_init(mz_zip_archive *pZip, mz_uint64 size, mz_uint flags);
/// Opens the archive held in memory at `pMem` (`size` bytes, kept by the
/// caller until mz_zip_reader_end). 1 opened.
mz_bool mz_zip_reader_init_mem(mz_zip_archive *pZip, const void *pMem, size_t size, mz_uint flags);
/// Clears the archive record before an init.
void mz_zip_zero_struct(mz_zip_archive *pZip);
/// Number of entries in the central directory.
mz_uint mz_zip_reader_get_num_files(mz_zip_archive *pZip);
/// Describes entry `file_index`. 1 described.
mz_bool mz_zip_reader_file_stat(mz_zip_archive *pZip, mz_uint file_index,
                                mz_zip_archive_file_stat *pStat);
/// Per-entry kind: a folder; encrypted; stored or deflated and not
/// encrypted. 0 for an entry that cannot be described.
mz_bool mz_zip_reader_is_file_a_directory(mz_zip_archive *pZip, mz_uint file_index);
mz_bool mz_zip_reader_is_file_encrypted(mz_zip_archive *pZip, mz_uint file_index);
mz_bool mz_zip_reader_is_file_supported(mz_zip_archive *pZip, mz_uint file_index);
/// Index of the first entry named `pName` (case-insensitive unless
/// MZ_ZIP_FLAG_CASE_SENSITIVE), or -1. Comments are not supported (pass null).
int mz_zip_reader_locate_file(mz_zip_archive *pZip, const char *pName, const char *pComment,
                              mz_uint flags);
/// Extracts entry `file_index` into `pBuf`, which must hold its whole size;
/// fails when the data does not inflate to exactly that size with its CRC.
mz_bool mz_zip_reader_extract_to_mem(mz_zip_archive *pZip, mz_uint file_index, void *pBuf,
                                     size_t buf_size, mz_uint flags);
/// Closes the archive. 1 closed.
mz_bool mz_zip_reader_end(mz_zip_archive *pZip);

/// Encodes 8-bit pixels (`num_chans` 1 to 4, rows packed from the top;
/// `flip` takes them from the bottom) as a PNG in memory; the result is
/// freed with mz_free. Null on failure.
void *tdefl_write_image_to_png_file_in_memory_ex(const void *pImage, int w, int h, int num_chans,
                                                 size_t *pLen_out, mz_uint level, mz_bool flip);
void mz_free(void *p);
