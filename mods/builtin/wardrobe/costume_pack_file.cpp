// Files of a costume pack: zip entries through the zip reader, folder files
// as regular files only (a link is never followed, a FIFO never waited on).
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "miniz.h"
#include "mods/builtin/wardrobe/costume_pack_internal.h"
#include "platform/lumo_regular_file.h"

// The callback miniz uses for archive bytes; opaque is the open FILE. A failed seek gives 0 and a
// short read gives fewer than n, which miniz takes as a read error.
static size_t zip_read(void *opaque, mz_uint64 offset, void *buffer, size_t n)
{
    FILE *f = static_cast<FILE *>(opaque);
    if (fseeko(f, off_t(offset), SEEK_SET) != 0) return 0;
    return fread(buffer, 1, n, f);
}

int vq_pack_zip_open(const char *path, VqPackZip *z)
{
    *z = VqPackZip{};
    z->file = lumo_fopen_regular(path, nullptr);
    if (z->file == nullptr) return 0;
    // Stays -1 when the seek fails, so the one test size > 0 turns away both that case and an
    // empty file.
    off_t size = -1;
    if (fseeko(z->file, 0, SEEK_END) == 0) size = ftello(z->file);
    z->zip = static_cast<mz_zip_archive *>(calloc(1, sizeof(mz_zip_archive)));
    if (size > 0 && z->zip != nullptr) {
        z->zip->m_pRead = zip_read;
        z->zip->m_pIO_opaque = z->file;
        if (mz_zip_reader_init(z->zip, mz_uint64(size), 0)) return 1;
    }
    free(z->zip);
    fclose(z->file);
    *z = VqPackZip{};
    return 0;
}

void vq_pack_zip_close(VqPackZip *z)
{
    // The reader ends before the file closes because it reads through it. A zeroed VqPackZip
    // passes through with nothing to do.
    if (z->zip != nullptr) mz_zip_reader_end(z->zip);
    free(z->zip);
    if (z->file != nullptr) fclose(z->file);
    *z = VqPackZip{};
}

// A regular file of the folder pack, opened without following a link.
static int open_regular(const VqCostumePack *pack, const char *name, int64_t *length)
{
    char path[VQ_PACK_PATH_SIZE + 160];
    const int n = snprintf(path, sizeof path, "%s/%s", pack->path, name);
    // A cut path would name another file, so a name that does not fit counts as absent.
    if (n < 0 || n >= int(sizeof path)) return -1;
    return lumo_open_regular(path, O_RDONLY | O_NOFOLLOW, length, nullptr);
}

static int zip_file(const VqCostumePack *pack, const char *name, void **data, uint32_t *size,
                    uint32_t limit)
{
    VqPackZip z;
    if (!vq_pack_zip_open(pack->path, &z)) return 0;
    // With flags 0 miniz ignores case in entry names, while a folder pack follows the file
    // system's own rule.
    const int index = mz_zip_reader_locate_file(z.zip, name, nullptr, 0);
    mz_zip_archive_file_stat st;
    void *buffer = nullptr;
    // The stated size is held to 1..limit before malloc, so a huge claim in the archive never
    // reaches the allocator.
    int ok =
        index >= 0 && mz_zip_reader_file_stat(z.zip, mz_uint(index), &st) &&
        st.m_uncomp_size >= 1 && st.m_uncomp_size <= limit &&
        (buffer = malloc(size_t(st.m_uncomp_size))) != nullptr &&
        mz_zip_reader_extract_to_mem(z.zip, mz_uint(index), buffer, size_t(st.m_uncomp_size), 0);
    vq_pack_zip_close(&z);
    if (!ok) {
        free(buffer);
        return 0;
    }
    *data = buffer;
    *size = uint32_t(st.m_uncomp_size);
    return 1;
}

static int folder_file(const VqCostumePack *pack, const char *name, void **data, uint32_t *size,
                       uint32_t limit)
{
    int64_t length = 0;
    const int fd = open_regular(pack, name, &length);
    if (fd < 0) return 0;
    void *buffer = nullptr;
    int ok =
        length >= 1 && uint64_t(length) <= limit && (buffer = malloc(size_t(length))) != nullptr;
    size_t done = 0;
    // read may return less than asked, so the loop goes on from done. An end of file before
    // length, as when the file shrank after opening, fails the whole read instead of returning a
    // partly filled buffer.
    while (ok && done < size_t(length)) {
        const ssize_t got = read(fd, static_cast<uint8_t *>(buffer) + done, size_t(length) - done);
        if (got <= 0)
            ok = 0;
        else
            done += size_t(got);
    }
    close(fd);
    if (!ok) {
        free(buffer);
        return 0;
    }
    *data = buffer;
    *size = uint32_t(length);
    return 1;
}

int vq_pack_file(const VqCostumePack *pack, const char *name, void **data, uint32_t *size,
                 uint32_t limit)
{
    // The outputs are cleared here, and the two helpers write them only on success, so each
    // failure after this line leaves NULL and 0.
    if (data == nullptr || size == nullptr) return 0;
    *data = nullptr;
    *size = 0;
    if (pack == nullptr || name == nullptr) return 0;
    return pack->is_zip ? zip_file(pack, name, data, size, limit)
                        : folder_file(pack, name, data, size, limit);
}

// Looks for the name only: an empty or oversized file counts as present here, yet vq_pack_file
// refuses it. A zip is opened and closed again on each call.
int vq_pack_exists(const VqCostumePack *pack, const char *name)
{
    if (pack == nullptr || name == nullptr) return 0;
    if (pack->is_zip) {
        VqPackZip z;
        if (!vq_pack_zip_open(pack->path, &z)) return 0;
        const int found = mz_zip_reader_locate_file(z.zip, name, nullptr, 0) >= 0;
        vq_pack_zip_close(&z);
        return found;
    }
    int64_t length = 0;
    const int fd = open_regular(pack, name, &length);
    if (fd < 0) return 0;
    close(fd);
    return 1;
}
