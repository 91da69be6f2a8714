// Inside the HD background pack job: its state record and the byte work of
// the worker thread (transfers, archive checks, verification).
#pragma once

#include "host/hd_sha256.h"
#include "platform/lumo_regular_file.h"

#include <SDL3/SDL_thread.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

struct cJSON;

enum {
    HD_PATH = 4096,
    HD_VERSION = 32,
    HD_HASH = 65,
    HD_TEXT = 180,
    HD_BODY_MAX = 16384,       // catalog and active.json
    HD_MANIFEST_MAX = 8388608, // manifest.json, uncompressed
    HD_ENTRY_MAX = 67108864,   // one archive entry, uncompressed
    HD_FILES_MAX = 16384,      // listed files
    HD_ATLASES_MAX = 8192,
};
constexpr uint64_t HD_TOTAL_MAX = 2147483648ull; // all entries together; also the largest archive

struct HdPackState {
    SDL_Thread *worker;        // null when no worker exists
    std::atomic<int> running;  // from the start of a job until Host_HdPoll collected it
    std::atomic<int> done;     // the worker's very last step
    std::atomic<int> progress; // 0 to 100
    std::atomic<int> cancel;   // 0 none, 1 requested, 2 committing
    char root[HD_PATH];        // "mods/upscale" in the config home; empty: no pack support
    // The installed pack: game thread only.
    char folder[HD_PATH];
    char version[HD_VERSION];
    char sha256[HD_HASH];
    char status[HD_TEXT];
    // Written by the worker, read by Host_HdPoll after done.
    char result_text[HD_TEXT];
    int result;
    int install_ready;
    char new_folder[HD_PATH];
    char new_version[HD_VERSION];
    char new_sha256[HD_HASH];
    int enabled;
    int local_preview; // VQ_HD_BACKGROUNDS was set at start-up
    int verify_mode;   // the current job only verifies
};

/// The one job record.
extern HdPackState host_hd;

/// One HTTP request's context, zeroed before each use.
struct HdTransfer {
    FILE *out;                  // null: keep the body in memory
    char body[HD_BODY_MAX + 1]; // NUL-terminated
    size_t body_length;
    uint64_t expected; // exact archive size from the catalog
    uint64_t received;
    HdSha256 sha; // over the bytes written to out
};

/// One transfer of `url` into `transfer`; `id` goes into X-VQ-Download-ID.
/// 1 when it succeeded with HTTP 200. Worker thread.
int HdRequest(const char *url, HdTransfer *transfer, const char *id);
/// Checks `archive` and unpacks it into `staging`; 1 when every entry was
/// allowed, listed and saved and the staged files verify.
int HdUnpack(const char *archive, const char *staging, const char *version);
/// Re-hashes every file the manifest of `folder` lists. 1 all match.
int HdVerify(const char *folder);
/// The map of allowed file name to hash of a manifest, or null (free with cJSON_Delete).
cJSON *HdFiles(const cJSON *manifest);
/// Adds `name` with `hash` to `map`; 1 accepted.
int HdAllow(cJSON *map, const char *name, const char *hash);
/// 1 when `name` is a file name a pack may hold.
int HdName(const char *name);
/// 1 when `text` is exactly 64 lowercase hexadecimal digits.
int HdHex(const char *text);
/// The string value of `key`, or null.
const char *HdString(const cJSON *object, const char *key);
/// Reads a whole file of at most `limit` bytes into a malloc'd NUL-terminated
/// buffer; null when missing, larger or unreadable. `why` (may be null)
/// tells whether the open was refused, as lumo_open_regular does.
char *HdLoad(const char *path, size_t limit, size_t *length, LumoRegularFailure *why);
/// Removes a folder's files, then the folder.
void HdClean(const char *folder);
