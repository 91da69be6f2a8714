// The pack archive's checks and unpacking, and the re-hashing of a pack
// folder: only names of the allow-list, each listed once with one hash.
#include "host/hd_pack_internal.h"
#include "platform/lumo_regular_file.h"

#include <miniz.h>

#include <cjson/cJSON.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace
{

// Bytes hashed between two looks at the cancel flag in HashFile.
constexpr size_t kReadChunk = 65536;

// The flag has two nonzero values: 1 asks the job to stop, and 2 marks an install that can no
// longer be cancelled. Download sets 2 only after its unpacking and hashing are over.
bool Cancelled(void)
{
    return host_hd.cancel.load() != 0;
}

// Read callback for miniz, which takes a count below `length` as a failed read. The offset is
// checked first because off_t is signed and a larger value would turn negative in the cast.
size_t HdZipRead(void *file, mz_uint64 offset, void *buffer, size_t length)
{
    FILE *f = static_cast<FILE *>(file);
    if (offset > uint64_t(INT64_MAX) || fseeko(f, off_t(offset), SEEK_SET) != 0) return 0;
    return std::fread(buffer, 1, length, f);
}

// `out` must hold HD_PATH bytes. snprintf returns the length it wanted to write, so a result of
// HD_PATH or more means a cut path, which is refused rather than used.
bool Join(char *out, const char *folder, const char *name)
{
    const int n = std::snprintf(out, HD_PATH, "%s/%s", folder, name);
    return n > 0 && n < HD_PATH;
}

// The manifest's map, or null: the manifest text parsed and listed.
cJSON *ManifestMap(const char *text, const char *version)
{
    cJSON *manifest = cJSON_Parse(text);
    cJSON *map = nullptr;
    if (manifest) {
        const char *v = HdString(manifest, "version");
        // A null `version` skips the comparison; HdVerify uses that, since it has no catalog
        // version at hand.
        if (!version || (v && std::strcmp(v, version) == 0)) map = HdFiles(manifest);
    }
    // The map holds its own copies of names and hashes, so the parsed manifest can go. The caller
    // deletes the map.
    cJSON_Delete(manifest);
    return map;
}

bool SaveFile(const char *path, const void *data, size_t length)
{
    FILE *f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, length, f) == length;
    // fclose runs first so the file is closed even after a short write, and its result counts
    // because buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// Writes `hex` only on success. The static buffer keeps 64 KB off the worker's stack, and
// thread_local gives each thread its own.
bool HashFile(const char *path, char *hex)
{
    FILE *f = lumo_fopen_regular(path, nullptr);
    if (!f) return false;
    static thread_local unsigned char buffer[kReadChunk];
    HdSha256 sha;
    HdShaStart(&sha);
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, f);
        HdShaAdd(&sha, buffer, got);
        if (Cancelled()) {
            ok = false;
            break;
        }
        // A short read is the end or an error, and the stream flags tell which. A file of 131072
        // bytes gives two full reads and then one of 0 bytes with the end flag set.
        if (got < sizeof buffer) {
            ok = std::feof(f) && !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    if (ok) HdShaEnd(&sha, hex);
    return ok;
}

// Extracts into `staging` only what the manifest lists. HdUnpack has already matched the entry
// count to the list, so refusing repeats in `seen` also proves that no listed file is absent.
bool UnpackEntries(mz_zip_archive *zip, cJSON *map, const char *staging)
{
    const mz_uint count = mz_zip_reader_get_num_files(zip);
    cJSON *seen = cJSON_CreateObject();
    if (!seen) return false;
    uint64_t total = 0;
    bool ok = true;
    for (mz_uint i = 0; ok && i < count; ++i) {
        mz_zip_archive_file_stat st;
        char path[HD_PATH];
        // The order matters: the stat fills `st` before the other tests read it, and the name
        // passes HdName before it becomes part of a path. The high 16 bits of the external
        // attributes carry the Unix mode, where a symbolic link shows. The manifest is tested by
        // name because HdAllow never puts it in the map.
        ok = !Cancelled() && mz_zip_reader_file_stat(zip, i, &st) && HdName(st.m_filename) &&
             !st.m_is_directory && !st.m_is_encrypted && st.m_is_supported &&
             ((st.m_external_attr >> 16) & S_IFMT) != S_IFLNK && st.m_uncomp_size <= HD_ENTRY_MAX &&
             !cJSON_GetObjectItemCaseSensitive(seen, st.m_filename) &&
             (std::strcmp(st.m_filename, "manifest.json") == 0 ||
              cJSON_GetObjectItemCaseSensitive(map, st.m_filename)) &&
             (total += st.m_uncomp_size) <= HD_TOTAL_MAX && Join(path, staging, st.m_filename) &&
             cJSON_AddTrueToObject(seen, st.m_filename);
        if (!ok) break;
        // malloc(0) may return null, which would look like a lack of memory, so an empty entry
        // gets one byte.
        void *data = std::malloc(st.m_uncomp_size ? size_t(st.m_uncomp_size) : 1);
        ok = data && mz_zip_reader_extract_to_mem(zip, i, data, size_t(st.m_uncomp_size), 0) &&
             SaveFile(path, data, size_t(st.m_uncomp_size));
        std::free(data);
        // With 4 entries this stores 96, 96, 97, 97.
        if (ok) host_hd.progress.store(int(96 + 2 * uint64_t(i) / count));
    }
    cJSON_Delete(seen);
    return ok;
}

} // namespace

// A short text fails at its terminator, so nothing past its end is read. Capitals are refused
// because hashes are compared with strcmp.
int HdHex(const char *text)
{
    if (!text) return 0;
    for (int i = 0; i < 64; ++i)
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) return 0;
    return text[64] == '\0';
}

// The returned text belongs to `object` and dies with it. A missing key, a value of another type
// or a null object gives null.
const char *HdString(const cJSON *object, const char *key)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

// No accepted name contains a slash, so joining one to a folder cannot lead out of it. The digit
// loop stops at the terminator of a short name, which keeps `name + 16` inside the text.
int HdName(const char *name)
{
    if (!name) return 0;
    for (const char *fixed : {"manifest.json", "title.webp", "title.png"})
        if (std::strcmp(name, fixed) == 0) return 1;
    for (int i = 0; i < 16; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return 0;
    for (const char *ext : {".webp", ".png", ".ref.png", "-wide.bin", "-under.bin", "-matte.bin"})
        if (std::strcmp(name + 16, ext) == 0) return 1;
    return 0;
}

int HdAllow(cJSON *map, const char *name, const char *hash)
{
    if (!HdName(name) || !HdHex(hash) || std::strcmp(name, "manifest.json") == 0) return 0;
    // Several atlases may share one file: a repeated name passes when its hash is the same and
    // fails when it differs.
    const char *stored = HdString(map, name);
    if (stored) return std::strcmp(stored, hash) == 0;
    if (cJSON_GetObjectItemCaseSensitive(map, name)) return 0;
    return cJSON_AddStringToObject(map, name, hash) != nullptr;
}

// Builds a name-to-hash map that the caller deletes. At least one atlas is needed, and each must
// name both its own file and a reference file, since HdAllow refuses null.
cJSON *HdFiles(const cJSON *manifest)
{
    const cJSON *atlases = cJSON_GetObjectItemCaseSensitive(manifest, "atlases");
    const cJSON *extras = cJSON_GetObjectItemCaseSensitive(manifest, "extras");
    if (!cJSON_IsArray(atlases)) return nullptr;
    const int count = cJSON_GetArraySize(atlases);
    if (count < 1 || count > HD_ATLASES_MAX || (extras && !cJSON_IsArray(extras))) return nullptr;
    cJSON *map = cJSON_CreateObject();
    bool ok = map != nullptr;
    const cJSON *item;
    cJSON_ArrayForEach(item, atlases)
    {
        ok = ok && HdAllow(map, HdString(item, "file"), HdString(item, "atlas_sha256")) &&
             HdAllow(map, HdString(item, "reference_file"), HdString(item, "reference_sha256"));
    }
    if (extras) {
        cJSON_ArrayForEach(item, extras)
        {
            ok = ok && HdAllow(map, HdString(item, "file"), HdString(item, "sha256"));
        }
    }
    // The limit counts distinct names, after repeats have merged.
    if (ok && cJSON_GetArraySize(map) > HD_FILES_MAX) ok = false;
    if (!ok) {
        cJSON_Delete(map);
        return nullptr;
    }
    return map;
}

// The caller frees the result. `why` describes only the opening; a file over `limit` or a short
// read also gives null.
char *HdLoad(const char *path, size_t limit, size_t *length, LumoRegularFailure *why)
{
    FILE *f = lumo_fopen_regular(path, why);
    if (!f) return nullptr;
    struct stat st;
    char *data = nullptr;
    if (fstat(fileno(f), &st) == 0 && uint64_t(st.st_size) <= limit) {
        const size_t size = size_t(st.st_size);
        // The extra byte holds a terminator, so text parsers can take the data directly.
        data = static_cast<char *>(std::malloc(size + 1));
        if (data && std::fread(data, 1, size, f) == size) {
            data[size] = '\0';
            if (length) *length = size;
        } else {
            std::free(data);
            data = nullptr;
        }
    }
    std::fclose(f);
    return data;
}

// Removes one flat level, which is enough because pack names have no slashes. A subfolder would
// survive unlink and make rmdir fail. A missing folder does no harm.
void HdClean(const char *folder)
{
    DIR *dir = opendir(folder);
    if (dir) {
        while (const dirent *e = readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            char path[HD_PATH];
            if (Join(path, folder, e->d_name)) unlink(path);
        }
        closedir(dir);
    }
    rmdir(folder);
}

int HdUnpack(const char *archive, const char *staging, const char *version)
{
    FILE *f = lumo_fopen_regular(archive, nullptr);
    if (!f) return 0;
    struct stat st;
    mz_zip_archive zip;
    std::memset(&zip, 0, sizeof zip);
    zip.m_pRead = HdZipRead;
    zip.m_pIO_opaque = f;
    bool ok = fstat(fileno(f), &st) == 0 && mz_zip_reader_init(&zip, uint64_t(st.st_size), 0);
    if (!ok) {
        std::fclose(f);
        return 0;
    }
    cJSON *map = nullptr;
    const mz_uint count = mz_zip_reader_get_num_files(&zip);
    const int at =
        mz_zip_reader_locate_file(&zip, "manifest.json", nullptr, MZ_ZIP_FLAG_CASE_SENSITIVE);
    mz_zip_archive_file_stat ms;
    // The tests stop at the first failure, so the manifest's size is bounded before memory is
    // taken for it. Two entries is the least: the manifest and one file.
    ok = count >= 2 && count <= HD_FILES_MAX + 1 && at >= 0 &&
         mz_zip_reader_file_stat(&zip, mz_uint(at), &ms) && ms.m_uncomp_size <= HD_MANIFEST_MAX;
    if (ok) {
        char *text = static_cast<char *>(std::malloc(size_t(ms.m_uncomp_size) + 1));
        ok = text &&
             mz_zip_reader_extract_to_mem(&zip, mz_uint(at), text, size_t(ms.m_uncomp_size), 0);
        if (ok) {
            text[ms.m_uncomp_size] = '\0';
            map = ManifestMap(text, version);
        }
        std::free(text);
        // The manifest does not list itself, hence the 1: three listed files need exactly four
        // entries.
        ok = map && mz_uint(cJSON_GetArraySize(map)) + 1 == count;
    }
    ok = ok && UnpackEntries(&zip, map, staging);
    cJSON_Delete(map);
    mz_zip_reader_end(&zip);
    std::fclose(f);
    // The hashes are taken from the files as written to disk, so a bad write is caught too.
    return ok && HdVerify(staging) ? 1 : 0;
}

int HdVerify(const char *folder)
{
    char path[HD_PATH];
    if (!Join(path, folder, "manifest.json")) return 0;
    char *text = HdLoad(path, HD_MANIFEST_MAX, nullptr, nullptr);
    if (!text) return 0;
    cJSON *map = ManifestMap(text, nullptr);
    std::free(text);
    if (!map) return 0;
    const int count = cJSON_GetArraySize(map);
    int done = 0;
    bool ok = true;
    const cJSON *item;
    cJSON_ArrayForEach(item, map)
    {
        char hex[HD_HASH];
        ok = ok && !Cancelled() && Join(path, folder, item->string) && HashFile(path, hex) &&
             std::strcmp(hex, item->valuestring) == 0;
        if (!ok) break;
        ++done;
        // With 4 files this stores 97, 98, 98, 99; 100 is left for the worker's successful end.
        host_hd.progress.store(97 + 2 * done / count);
    }
    cJSON_Delete(map);
    return ok ? 1 : 0;
}
