// The HD background pack job around the byte work: one worker thread at a
// time, collected on the game thread, which alone changes the installed pack.
#include "host/hd_pack.h"
#include "host/hd_pack_internal.h"
#include "host/host_options.h"

#include "game/render/hd_background.h"
#include "game/title/title_images.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_regular_file.h"
#include "platform/lumo_sprite_atlas.h"
#include "platform/lumo_video.h"

#include <SDL3/SDL.h>
#include <cjson/cJSON.h>
#include <curl/curl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#ifndef VQ_HD_DEFAULT_SERVER
#define VQ_HD_DEFAULT_SERVER "https://mods.vantorqel.invalid"
#endif

HdPackState host_hd;

namespace
{

constexpr const char kServer[] = VQ_HD_DEFAULT_SERVER;
constexpr const char kLoopback[] = "http://127.0.0.1:";
constexpr const char kCommonFailure[] = "Download failed. Your previous pack is unchanged.";

// Pairs one curl_global_init with one cleanup, and lets a later Host_HdInit try again after a
// failure.
bool s_curl_ready;
// active.json is there but could not be read: it is kept as it is, so no
// download this session may replace it.
bool s_pointer_kept;

// `out` must hold HD_TEXT bytes; longer text is cut.
void SetText(char *out, const char *text)
{
    std::snprintf(out, HD_TEXT, "%s", text);
}

// Performance counter and a random number below 2^31 - 1, as file and id names use them.
void Stamp(unsigned long long *counter, unsigned *random)
{
    static std::mt19937 gen{std::random_device{}()};
    *counter = (unsigned long long)SDL_GetPerformanceCounter();
    *random = unsigned(gen() % 2147483647u);
}

// Replaces active.json by writing a new file beside it and renaming it over the old one. A reader
// sees either the old pointer or the new one, never half of one.
int HdSavePointer(const char *folder, const char *version, const char *sha256)
{
    cJSON *o = cJSON_CreateObject();
    char *text = nullptr;
    if (o && cJSON_AddStringToObject(o, "directory", folder) &&
        cJSON_AddStringToObject(o, "version", version) &&
        cJSON_AddStringToObject(o, "sha256", sha256))
        text = cJSON_PrintUnformatted(o);
    cJSON_Delete(o);
    if (!text) return 0;
    unsigned long long counter;
    unsigned random;
    Stamp(&counter, &random);
    char temp[HD_PATH], active[HD_PATH];
    const int a = std::snprintf(temp, sizeof temp, "%s/active.new-%016llx-%08x.json", host_hd.root,
                                counter, random);
    const int b = std::snprintf(active, sizeof active, "%s/active.json", host_hd.root);
    bool ok = a > 0 && a < HD_PATH && b > 0 && b < HD_PATH;
    if (ok && s_pointer_kept) {
        std::fprintf(stderr, "%s cannot be read, so it is kept and the new pack is not installed\n",
                     active);
        ok = false;
    }
    if (ok) {
        // The "x" mode fails when the name already exists, so no other file is overwritten.
        FILE *f = std::fopen(temp, "wbx");
        const size_t length = std::strlen(text);
        // The bytes are forced to disk before the rename; otherwise a power loss could leave the
        // final name on an empty file.
        ok = f && std::fwrite(text, 1, length, f) == length && std::fflush(f) == 0 &&
             fsync(fileno(f)) == 0;
        if (f && std::fclose(f) != 0) ok = false;
        ok = ok && std::rename(temp, active) == 0;
        if (!ok) unlink(temp);
    }
    cJSON_free(text);
    return ok ? 1 : 0;
}

// 1 for the built-in server or the loopback test server with a port and nothing else.
int ServerAccepted(const char *server)
{
    if (std::strcmp(server, kServer) == 0) return 1;
    // The prefix ends in a colon, so only a port may follow.
    const size_t n = sizeof kLoopback - 1;
    if (std::strncmp(server, kLoopback, n) != 0) return 0;
    const char *port = server + n;
    const size_t digits = std::strlen(port);
    // At most five digits and nothing else: 8080 passes, while "8080/x" and "+80" fail. This keeps
    // strtol well within range, and 65536 is left for the last test to refuse.
    if (digits < 1 || digits > 5 || std::strspn(port, "0123456789") != digits) return 0;
    const long value = std::strtol(port, nullptr, 10);
    return value >= 1 && value <= 65535;
}

// An empty variable counts as unset. The value is unchecked here; Download passes it through
// ServerAccepted before any request.
const char *Server(void)
{
    const char *env = std::getenv("VQ_HD_SERVER");
    return env && *env ? env : kServer;
}

// Catalog checks of the data model; fills version, hash and size. Sets the
// result text of the refusals that have their own.
bool CheckCatalog(const cJSON *catalog, const char *server, char *version, char *sha256,
                  uint64_t *size)
{
    const char *format = HdString(catalog, "format");
    if (!format || std::strcmp(format, "webp-reference-png") != 0) {
        SetText(host_hd.result_text, "This pack needs a newer game build.");
        return false;
    }
    const cJSON *features = cJSON_GetObjectItemCaseSensitive(catalog, "required_features");
    if (features && !cJSON_IsArray(features)) {
        SetText(host_hd.result_text, "Invalid background pack requirements. Previous pack kept.");
        return false;
    }
    const cJSON *item;
    // A missing list is null, and the loop then runs zero times, so a catalog without requirements
    // passes.
    cJSON_ArrayForEach(item, features)
    {
        const char *f = cJSON_IsString(item) ? item->valuestring : nullptr;
        // These are the same three names that HdRequest announces in its feature header; a new
        // feature must be added in both places.
        if (!f || (std::strcmp(f, "underlay-v1") != 0 && std::strcmp(f, "static-matte-v1") != 0 &&
                   std::strcmp(f, "selective-matte-v1") != 0)) {
            SetText(host_hd.result_text, "This pack needs a newer game build. Previous pack kept.");
            return false;
        }
    }
    const char *v = HdString(catalog, "version");
    const char *hash = HdString(catalog, "sha256");
    const char *url = HdString(catalog, "url");
    const cJSON *s = cJSON_GetObjectItemCaseSensitive(catalog, "size");
    // From here on a refusal sets no text, so the general failure message from HdWorker stays.
    if (!v || !hash || !url || !cJSON_IsNumber(s)) return false;
    const size_t vlen = std::strlen(v);
    // The version becomes part of file names and a URL, so only digits and dots may pass, with at
    // least one dot: "1.4.2" is taken, "12" is not.
    if (vlen > 20 || std::strspn(v, "0123456789.") != vlen || !std::strchr(v, '.')) return false;
    if (!HdHex(hash)) return false;
    const double bytes = s->valuedouble;
    // The range is tested before the cast, which is undefined for values that do not fit. The
    // negated form also refuses NaN, and the second test refuses fractions such as 10.5.
    if (!(bytes >= 1 && bytes <= double(HD_TOTAL_MAX)) || bytes != double(uint64_t(bytes)))
        return false;
    char expected[HD_PATH];
    const int n = std::snprintf(expected, sizeof expected, "%s/upscale-v%s.zip", server, v);
    // The catalog cannot send the download elsewhere: its URL must equal the one Download builds
    // itself from server and version.
    if (n <= 0 || n >= HD_PATH || std::strcmp(url, expected) != 0) return false;
    std::snprintf(version, HD_VERSION, "%s", v);
    std::snprintf(sha256, HD_HASH, "%s", hash);
    *size = uint64_t(bytes);
    return true;
}

// The download path of the worker; the caller does the common end.
void Download(const char *id, char *archive, char *staging)
{
    // `archive` and `staging` are HD_PATH buffers that the caller passes empty. Once filled, they
    // tell HdWorker what to remove, so every early return below can simply leave.
    const char *server = Server();
    if (!ServerAccepted(server)) {
        SetText(host_hd.result_text, "Invalid mod server override.");
        return;
    }
    char url[HD_PATH];
    static HdTransfer transfer; // one job at a time; too large for the thread's stack
    // The record is static and keeps the last job's data. All zero means no output file, so
    // HdWrite collects the catalog in `body`.
    std::memset(&transfer, 0, sizeof transfer);
    const int n = std::snprintf(url, sizeof url, "%s/api/mods/upscale/latest", server);
    cJSON *catalog = nullptr;
    if (n > 0 && n < HD_PATH && HdRequest(url, &transfer, id))
        catalog = cJSON_ParseWithLength(transfer.body, transfer.body_length);
    if (!catalog) {
        SetText(host_hd.result_text, "Could not fetch the mod catalog. Previous pack kept.");
        return;
    }
    char version[HD_VERSION], sha256[HD_HASH];
    uint64_t size = 0;
    const bool listed = CheckCatalog(catalog, server, version, sha256, &size);
    cJSON_Delete(catalog);
    if (!listed) return;

    // The same version and hash are not enough: the installed files are hashed again, and a
    // damaged pack is downloaded anew. install_ready stays 0, so the poll changes only the status
    // text.
    if (!host_hd.local_preview && host_hd.folder[0] && std::strcmp(host_hd.version, version) == 0 &&
        std::strcmp(host_hd.sha256, sha256) == 0 && HdVerify(host_hd.folder)) {
        host_hd.result = 1;
        SetText(host_hd.result_text, "Background pack is up to date and verified.");
        return;
    }

    char final_folder[HD_PATH];
    // All three paths lie under the pack root, so the final rename stays within one parent folder.
    // The job id keeps a reinstall of the same version from meeting the folder in use.
    const int a = std::snprintf(staging, HD_PATH, "%s/install-%s.partial", host_hd.root, id);
    const int b = std::snprintf(archive, HD_PATH, "%s/download-%s.partial.zip", host_hd.root, id);
    const int c = std::snprintf(final_folder, sizeof final_folder, "%s/v%s-%.16s-%s", host_hd.root,
                                version, sha256, id);
    if (a <= 0 || a >= HD_PATH || b <= 0 || b >= HD_PATH || c <= 0 || c >= HD_PATH) {
        // A cut path could name something else, so both are cleared before the caller's cleanup
        // sees them.
        staging[0] = archive[0] = '\0';
        return;
    }
    HdClean(staging);
    if (mkdir(staging, 0755) != 0) return;

    std::memset(&transfer, 0, sizeof transfer);
    // `expected` is the limit in HdWrite and the divisor in HdProgress, so it must be set before
    // the request.
    transfer.expected = size;
    HdShaStart(&transfer.sha);
    transfer.out = std::fopen(archive, "wb");
    if (!transfer.out) return;
    std::snprintf(url, sizeof url, "%s/upscale-v%s.zip", server, version);
    const int fetched = HdRequest(url, &transfer, id);
    // Closing flushes the last bytes, so its result counts as part of the download.
    const bool closed = std::fclose(transfer.out) == 0;
    transfer.out = nullptr;
    char got[HD_HASH];
    HdShaEnd(&transfer.sha, got);
    if (!fetched || !closed || transfer.received != size) {
        SetText(host_hd.result_text, "Download interrupted. Previous pack kept.");
        return;
    }
    if (std::strcmp(got, sha256) != 0) {
        SetText(host_hd.result_text, "Download checksum mismatch. Previous pack kept.");
        return;
    }
    host_hd.progress.store(96);
    if (!HdUnpack(archive, staging, version)) {
        SetText(host_hd.result_text, "Pack validation failed. Previous pack kept.");
        return;
    }
    int idle = 0;
    // Point of no return. The exchange succeeds only from 0: a cancel that came first ends the job
    // here, and one that comes later finds 2 and changes nothing.
    if (!host_hd.cancel.compare_exchange_strong(idle, 2) || std::rename(staging, final_folder) != 0)
        return;
    if (!HdSavePointer(final_folder, version, sha256)) {
        // The staging name no longer exists after the rename, so the caller's cleanup would miss
        // this folder.
        HdClean(final_folder);
        return;
    }
    // The game thread may be reading the current pack, so the new one goes into separate fields
    // that Host_HdPoll copies after the thread has ended.
    std::snprintf(host_hd.new_folder, HD_PATH, "%s", final_folder);
    std::snprintf(host_hd.new_version, HD_VERSION, "%s", version);
    std::snprintf(host_hd.new_sha256, HD_HASH, "%s", sha256);
    host_hd.result = 1;
    host_hd.install_ready = 1;
    SetText(host_hd.result_text, host_hd.local_preview
                                     ? "Installed. Local preview overrides this pack."
                                     : "Installed. Choose 2x or higher in Graphics.");
}

// Thread body for both jobs. The failure text is set first and replaced by whichever step knows
// better.
int HdWorker(void *)
{
    host_hd.result = 0;
    host_hd.install_ready = 0;
    SetText(host_hd.result_text, kCommonFailure);
    if (host_hd.verify_mode) {
        host_hd.result = HdVerify(host_hd.folder);
        SetText(host_hd.result_text, host_hd.result
                                         ? "Installed pack verified."
                                         : "Verification failed. Download a fresh copy.");
    } else {
        unsigned long long counter;
        unsigned random;
        Stamp(&counter, &random);
        char id[64], archive[HD_PATH] = "", staging[HD_PATH] = "";
        std::snprintf(id, sizeof id, "vq-%016llx-%08x", counter, random);
        Download(id, archive, staging);
        // Runs after success too: the archive is no longer needed, and the staging folder has by
        // then been renamed away.
        if (archive[0]) unlink(archive);
        if (staging[0]) HdClean(staging);
    }
    // Only 1 is a cancel; 2 means the install went ahead and its result stands.
    if (host_hd.cancel.load() == 1) {
        host_hd.result = 0;
        SetText(host_hd.result_text, "Cancelled. Your previous pack is unchanged.");
    }
    if (host_hd.result) host_hd.progress.store(100);
    // Must be the last store: once it is seen, Host_HdPoll joins the thread and reads the results.
    host_hd.done.store(1);
    return 0;
}

void Refresh(void)
{
    Lumo_GpuSetSpriteAtlasesEnabled(host_hd.enabled);
    Render_RefreshHdBackgrounds();
    MenuCard_RefreshHdBackground();
}

// "directory" must be the pack root, a slash and one plain name.
bool InsideRoot(const char *directory)
{
    const size_t n = std::strlen(host_hd.root);
    // The slash test keeps a sibling out: with root "/data/upscale", the path "/data/upscale2/v1"
    // matches the prefix but has '2' where the slash must be.
    if (std::strncmp(directory, host_hd.root, n) != 0 || directory[n] != '/') return false;
    const char *name = directory + n + 1;
    return *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

void LoadPointer(void)
{
    char path[HD_PATH];
    const int n = std::snprintf(path, sizeof path, "%s/active.json", host_hd.root);
    if (n <= 0 || n >= HD_PATH) return;
    LumoRegularFailure why = LUMO_REGULAR_OK;
    char *text = HdLoad(path, HD_BODY_MAX, nullptr, &why);
    if (!text && why != LUMO_REGULAR_OK) {
        // Saved at once, because later calls may change errno.
        const int error = errno;
        if (lumo_regular_missing(why, error)) return; // no pack installed yet
        // Makes HdSavePointer refuse for the rest of the session.
        s_pointer_kept = true;
        std::fprintf(stderr, "%s cannot be read (%s): no background pack this session\n", path,
                     lumo_regular_reason(why, error));
        return;
    }
    cJSON *o = text ? cJSON_Parse(text) : nullptr;
    std::free(text);
    const char *dir = HdString(o, "directory"), *version = HdString(o, "version"),
               *hash = HdString(o, "sha256");
    // The lengths are checked before the plain copies below. A text that did not parse arrives
    // here as null fields and ends in the message.
    if (dir && version && hash && std::strlen(dir) < HD_PATH && std::strlen(version) < HD_VERSION &&
        HdHex(hash) && InsideRoot(dir)) {
        std::strcpy(host_hd.folder, dir);
        std::strcpy(host_hd.version, version);
        std::strcpy(host_hd.sha256, hash);
        // The pack is remembered even when the option is off, so the player can switch it on
        // later.
        host_hd.enabled = host_options.hd_backgrounds ? 1 : 0;
    } else {
        std::fprintf(stderr, "%s names no installed background pack: no background pack\n", path);
    }
    cJSON_Delete(o);
}

} // namespace

void Host_HdInit(void)
{
    host_hd.root[0] = host_hd.folder[0] = host_hd.version[0] = host_hd.sha256[0] = '\0';
    host_hd.enabled = host_hd.local_preview = 0;
    s_pointer_kept = false;
    const char *prefs = host_options.preferences_path;
    const char *slash = std::strrchr(prefs, '/'), *back = std::strrchr(prefs, '\\');
    // The last separator of either kind ends the folder: "/data/prefs.ini" gives
    // "/data/mods/upscale". On an early return below, root stays empty and no job can start.
    if (back > slash) slash = back;
    if (!slash || std::strlen(prefs) >= HD_PATH) return;
    char root[HD_PATH], mods[HD_PATH];
    const int n = std::snprintf(root, sizeof root, "%.*s/mods/upscale", int(slash - prefs), prefs);
    std::snprintf(mods, sizeof mods, "%.*s/mods", int(slash - prefs), prefs);
    if (n <= 0 || n >= HD_PATH) return;
    // mkdir makes one level at a time, so the parent comes first. Its failure is not tested
    // because the next mkdir would fail as well.
    mkdir(mods, 0755);
    struct stat st;
    if ((mkdir(root, 0755) != 0 && errno != EEXIST) || stat(root, &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    std::strcpy(host_hd.root, root);
    LoadPointer();
    // Read before the variable is set below, so a value found here came from outside and marks a
    // local preview. It replaces the folder that LoadPointer found.
    const char *preview = std::getenv("VQ_HD_BACKGROUNDS");
    if (preview && *preview) {
        host_hd.enabled = 1;
        host_hd.local_preview = 1;
        std::snprintf(host_hd.folder, HD_PATH, "%s", preview);
    } else if (host_hd.folder[0]) {
        setenv("VQ_HD_BACKGROUNDS", host_hd.folder, 1);
    }
    Lumo_GpuSetSpriteAtlasesEnabled(host_hd.enabled);
    if (!s_curl_ready) s_curl_ready = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

void Host_HdPoll(void)
{
    if (!host_hd.worker || !host_hd.done.load()) return;
    // Joining comes before the plain result fields are read, so the worker can no longer write
    // them.
    SDL_WaitThread(host_hd.worker, nullptr);
    host_hd.worker = nullptr;
    host_hd.running.store(0);
    SetText(host_hd.status, host_hd.result_text);
    // A verification or an up-to-date pack stops here, having changed only the status.
    if (!host_hd.result || !host_hd.install_ready) return;
    std::strcpy(host_hd.folder, host_hd.new_folder);
    std::strcpy(host_hd.version, host_hd.new_version);
    std::strcpy(host_hd.sha256, host_hd.new_sha256);
    host_hd.enabled = 1;
    host_options.hd_backgrounds = 1;
    if (!host_hd.local_preview && host_hd.folder[0]) setenv("VQ_HD_BACKGROUNDS", host_hd.folder, 1);
    Refresh();
    Host_SaveOptions(); // writes only in interactive runs
}

// Action 0 toggles the pack, 1 downloads it or cancels a running job, and 2 verifies it.
void Host_HdAction(int action)
{
    // Collects a worker that has just finished; otherwise `running` would still be 1 and the
    // request would be taken for a cancel.
    Host_HdPoll();
    if (host_hd.running.load()) {
        int idle = 0;
        if (action == 1) host_hd.cancel.compare_exchange_strong(idle, 1);
        return;
    }
    if (action == 0) {
        if (!host_hd.folder[0]) {
            SetText(host_hd.status, "Download the background pack first.");
            return;
        }
        host_hd.enabled = !host_hd.enabled;
        host_options.hd_backgrounds = host_hd.enabled;
        if (!host_hd.local_preview) setenv("VQ_HD_BACKGROUNDS", host_hd.folder, 1);
        Refresh();
        SetText(host_hd.status, Lumo_VideoGetInternalResolution() < 2
                                    ? "Choose 2x or higher in Graphics for HD."
                                    : "Background setting applied.");
        return;
    }
    if (action != 1 && action != 2) return;
    if (action == 2 && host_hd.local_preview) {
        SetText(host_hd.status, "Local preview: integrity checks are disabled.");
        return;
    }
    if (action == 2 && !host_hd.folder[0]) {
        SetText(host_hd.status, "No installed background pack to verify.");
        return;
    }
    host_hd.verify_mode = action == 2;
    host_hd.result = host_hd.install_ready = 0;
    // All flags are reset before the thread starts, since the worker reads and writes them from
    // its first moment.
    host_hd.cancel.store(0);
    host_hd.done.store(0);
    host_hd.progress.store(0);
    host_hd.running.store(1);
    SetText(host_hd.status,
            action == 2 ? "Verifying installed files..." : "Checking latest background pack...");
    // Without a pack root there is nowhere to stage a download.
    if (host_hd.root[0]) host_hd.worker = SDL_CreateThread(HdWorker, "HD backgrounds", nullptr);
    // `worker` is null here either because there is no pack root or because the thread could not
    // be created.
    if (!host_hd.worker) {
        host_hd.running.store(0);
        SetText(host_hd.status, "Could not start download.");
    }
}

// Waits for the worker without applying its result. If the install had already passed its point of
// no return, active.json names the new pack and the next Host_HdInit loads it.
void Host_HdStop(void)
{
    if (host_hd.worker) {
        int idle = 0;
        host_hd.cancel.compare_exchange_strong(idle, 1);
        SDL_WaitThread(host_hd.worker, nullptr);
        host_hd.worker = nullptr;
        host_hd.running.store(0);
    }
    // Comes after the join, because no thread may still use curl during the global cleanup.
    if (s_curl_ready) curl_global_cleanup();
    s_curl_ready = false;
}

int Host_HdRunCommandLine(int action)
{
    // Ctrl+C and SIGTERM cancel the job like any other cancel, so its
    // partial archive and staging folder are removed instead of staying
    // behind for good.
    if (Lumo_CatchQuitSignals() != 0)
        std::fprintf(stderr, "Cannot catch quit signals: %s\n", std::strerror(errno));
    Host_HdAction(action);
    const char *server = std::getenv("VQ_HD_SERVER");
    const char *cancel_env = std::getenv("VQ_HD_TEST_CANCEL_AT");
    int cancel_at = 0;
    // The test variable works only together with a loopback server.
    if (cancel_env && server && std::strncmp(server, kLoopback, sizeof kLoopback - 1) == 0)
        cancel_at = std::atoi(cancel_env);
    bool cancel_sent = false;
    int last = -1;
    while (host_hd.running.load()) {
        const int progress = host_hd.progress.load();
        const bool test_cancel = cancel_at >= 1 && cancel_at <= 95 && progress >= cancel_at;
        if (!cancel_sent && (test_cancel || Lumo_QuitRequested())) {
            // Like the other cancels, it only moves 0 to 1, so an install under way is left to
            // finish.
            int idle = 0;
            host_hd.cancel.compare_exchange_strong(idle, 1);
            cancel_sent = true;
        }
        if (progress != last) {
            std::printf("Background pack: %d%%\n", progress);
            std::fflush(stdout);
            last = progress;
        }
        SDL_Delay(25);
        // The poll clears `running` when the worker is done, which ends the loop.
        Host_HdPoll();
    }
    std::printf("%s\n", host_hd.status[0] ? host_hd.status : Host_HdHint());
    std::fflush(stdout);
    Host_HdStop();
    return host_hd.result ? 0 : 1;
}

int Host_HdRunning(void)
{
    return host_hd.running.load();
}

// The scale is shared by all steps: 0-95 transfer, 96-97 unpacking, 97-99 hashing, 100 success. It
// can step back from 97 at most not at all, but a pack checked before a new download can show 99
// and then fall.
int Host_HdProgress(void)
{
    return host_hd.progress.load();
}

const char *Host_HdStatus(void)
{
    return host_hd.status;
}

// Returns a static buffer that the next call rewrites. It names the built-in server, without its
// scheme, even when an override is set.
const char *Host_HdHint(void)
{
    static char line[HD_TEXT];
    const char *host = std::strstr(kServer, "://");
    host = host ? host + 3 : kServer;
    std::snprintf(line, sizeof line, "Download optional HD backgrounds from %s.", host);
    return line;
}

int Host_HdEnabled(void)
{
    return host_hd.enabled;
}

HostHdPackState Host_HdPackState(void)
{
    if (host_hd.local_preview) return HOST_HD_LOCAL_PREVIEW;
    // A folder alone is not enough: an installed pack has a version too.
    return host_hd.version[0] && host_hd.folder[0] ? HOST_HD_INSTALLED : HOST_HD_NO_PACK;
}

const char *Host_HdPackVersion(void)
{
    switch (Host_HdPackState()) {
    case HOST_HD_LOCAL_PREVIEW:
        return "local-preview";
    case HOST_HD_INSTALLED:
        return host_hd.version;
    case HOST_HD_NO_PACK:
        break;
    }
    return "none";
}
