// Taking and saving a screenshot: the picture as a PNG and a JSON file that
// describes the scene, its background and the graphics settings.
#include "host/hd_pack.h"
#include "host/host_options.h"
#include "host/host_version.h"
#include "host/screenshot_internal.h"

#include "game/runtime/automation/automation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "platform/lumo_video.h"

#include <SDL3/SDL.h>
#include <cjson/cJSON.h>
#include <miniz.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Captures a picture with its scene data, and later writes it as a PNG and a JSON that share one
// name. A capture fills a ScreenshotShot, which the caller keeps until the save and then releases.
// The save derives folder and name, compresses the picture in memory, writes it to a temporary
// file and lets Place link it, together with its JSON, under the first free name. Failures travel
// through errno up to the message on stderr, so the cleanup steps take care to preserve it. After
// a successful save the paths are remembered and the upload may start; the options are stored
// either way.
const char *const kScreenshotTagNames[SCREENSHOT_TAG_COUNT] = {
    "None",
    "Background hallucination",
    "Lighting / tint issue",
    "Widescreen seam / edge",
    "Depth / mask layering",
    "Missing / wrong tile",
    "Geometry / alignment",
};

namespace
{

// Static storage, so both are empty at first. They change only after a save that placed both
// files; a failed save leaves the earlier paths standing.
char s_last_png[HOST_PATH_MAX], s_last_json[HOST_PATH_MAX];

// The token packs letters of five bits each, letter 1 at bit 27, so letters 3, 4 and 5 sit at bits
// 17, 12 and 7. Values 0 to 9 are digits; 10 to 31 make the result -1. Example: 0x4100 holds 0, 4
// and 2 there and gives room 42.
int RoomOf(uint32_t token)
{
    int room = 0;
    for (int letter = 3; letter <= 5; ++letter) {
        const uint32_t index = (token >> (27 - 5 * (letter - 1))) & 31u;
        if (index > 9) return -1;
        room = room * 10 + int(index);
    }
    return room;
}

// Checks an snprintf result, which is the length wanted without the terminator: with a size of 16,
// 15 fits and 16 was cut. Errors and empty results are refused too.
bool Fits(int n, size_t size)
{
    return n > 0 && size_t(n) < size;
}

// Removes `path` keeping errno, the reason of the failure being reported.
void RemoveKeepingError(const char *path)
{
    const int error = errno;
    unlink(path);
    errno = error;
}

// Writes `length` bytes to a fresh temporary sibling of `base`; its path goes to `temp`.
bool WriteTemp(const char *base, const void *data, size_t length, char *temp)
{
    // The temporary file lies in the same folder as the final one because link() cannot cross file
    // systems.
    if (!Fits(std::snprintf(temp, HOST_PATH_MAX, "%s.tmp-XXXXXX", base), HOST_PATH_MAX)) {
        errno = ENAMETOOLONG;
        return false;
    }
    const int fd = mkstemp(temp);
    if (fd < 0) return false;
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        // A failed fdopen does not take over the descriptor, so it is still ours to close.
        close(fd);
        RemoveKeepingError(temp);
        return false;
    }
    // Cleared so that a value left by an earlier call is not taken for the reason of a failed
    // write.
    errno = 0;
    // The flush brings out errors of buffered data here, while errno can still be read before
    // fclose touches it.
    bool ok = std::fwrite(data, 1, length, f) == length && std::fflush(f) == 0;
    const int error = errno;
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        // The first error is the one to report. When writing went well and only fclose failed,
        // error is 0 and the errno of fclose stays.
        if (error) errno = error;
        RemoveKeepingError(temp);
    }
    return ok;
}

void AddKey(cJSON *o, const char *key, uint64_t value)
{
    // Sixteen hex digits and the terminator. The key is stored as text because cJSON numbers are
    // doubles, which cannot hold every 64-bit value exactly.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)value);
    cJSON_AddStringToObject(o, key, text);
}

// Builds the JSON text, or returns null when the root or the printing fails. The caller frees the
// text with cJSON_free, and must pass a tag already in range, as it indexes the name table
// directly.
char *Metadata(const ScreenshotShot *shot, int tag, const char *note, const char *stamp,
               const char *png_name)
{
    const BackgroundInfo &bg = shot->background;
    const HostOptions &o = host_options;
    cJSON *root = cJSON_CreateObject();
    if (!root) return nullptr;
    cJSON_AddStringToObject(root, "version", HOST_VERSION_TEXT);
    cJSON_AddStringToObject(root, "build_id", HOST_BUILD_ID);
    cJSON_AddStringToObject(root, "timestamp_utc", stamp);
    cJSON_AddStringToObject(root, "screenshot_file", png_name);
    cJSON_AddStringToObject(root, "issue_tag", kScreenshotTagNames[tag]);
    cJSON_AddStringToObject(root, "note", note);
    cJSON *b = cJSON_AddObjectToObject(root, "background");
    AddKey(b, "hd_geometry_key", bg.scene_key);
    cJSON_AddNumberToObject(b, "active_group", bg.camera_index);
    AddKey(b, "widescreen_key", bg.wide_atlas);
    cJSON *keys = cJSON_AddArrayToObject(b, "active_entry_keys");
    // Lists 16 keys at most: a key_count of 20 still gives 16.
    const uint32_t count = bg.key_count < uint32_t(16) ? bg.key_count : uint32_t(16);
    for (uint32_t i = 0; i < count; ++i) {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", (unsigned long long)bg.image_keys[i]);
        cJSON_AddItemToArray(keys, cJSON_CreateString(text));
    }
    cJSON_AddNumberToObject(b, "total_entries", bg.entry_count);
    cJSON_AddNumberToObject(b, "disp_x", bg.screen_offset[0]);
    cJSON_AddNumberToObject(b, "disp_y", bg.screen_offset[1]);
    cJSON_AddBoolToObject(b, "hd_enabled", bg.atlases_enabled != 0);
    cJSON_AddStringToObject(b, "hd_pack_version", Host_HdPackVersion());
    cJSON *g = cJSON_AddObjectToObject(root, "game");
    char token[16];
    std::snprintf(token, sizeof token, "0x%08X", shot->scene_token);
    cJSON_AddNumberToObject(g, "room", shot->room);
    cJSON_AddStringToObject(g, "scene_token", token);
    // The day, battle flag, disc and vblank count are read from the live game at the time of the
    // save, whereas room, scene token and background come from the capture.
    cJSON_AddNumberToObject(g, "story_day", g_GameState.current_story_day);
    cJSON_AddBoolToObject(g, "in_battle", (g_GameStateBlock & STATE_BATTLE) != 0);
    cJSON_AddNumberToObject(g, "disc", g_GameState.disc);
    cJSON_AddNumberToObject(g, "vblank", g_BootHostVBlankCount);
    cJSON *v = cJSON_AddObjectToObject(root, "graphics");
    cJSON_AddNumberToObject(v, "internal_resolution", o.internal_resolution);
    const struct {
        const char *key;
        int32_t value;
    } flags[] = {{"widescreen", o.widescreen},
                 {"hd_backgrounds", o.hd_backgrounds},
                 {"geometry_correction", o.geometry_correction},
                 {"antialiasing", o.antialiasing},
                 {"model_filtering", o.model_filtering},
                 {"frame_interpolation", o.frame_interpolation},
                 {"dynamic_lighting", o.dynamic_lighting},
                 {"effect_geometry_correction", o.effect_geometry_correction}};
    for (const auto &f : flags)
        cJSON_AddBoolToObject(v, f.key, f.value != 0);
    char *text = cJSON_Print(root);
    cJSON_Delete(root);
    return text;
}

bool Exists(const char *path)
{
    struct stat st;
    // lstat does not follow links, so even a symbolic link that points nowhere counts as a taken
    // name.
    return lstat(path, &st) == 0;
}

// Places the PNG and a JSON naming it beside each other under the first
// free name of "base", "base-2", "base-3", ...: link() never replaces a file.
bool Place(const char *folder, const char *base, const char *png_temp, const ScreenshotShot *shot,
           int tag, const char *note, const char *stamp, char *png, char *json)
{
    // If the JSON of "base" exists, the next try is "base-2". Running out of numbers, or a name
    // that no longer fits, ends in failure.
    for (int n = 1; n < 10000; ++n) {
        char name[HOST_PATH_MAX], png_name[HOST_PATH_MAX];
        if (n == 1)
            std::snprintf(name, sizeof name, "%s", base);
        else if (!Fits(std::snprintf(name, sizeof name, "%s-%d", base, n), sizeof name))
            return false;
        if (!Fits(std::snprintf(png_name, sizeof png_name, "%s.png", name), sizeof png_name) ||
            !Fits(std::snprintf(png, HOST_PATH_MAX, "%s/%s.png", folder, name), HOST_PATH_MAX) ||
            !Fits(std::snprintf(json, HOST_PATH_MAX, "%s/%s.json", folder, name), HOST_PATH_MAX))
            return false;
        // Checked before the PNG is linked, so a leftover JSON without its PNG also makes the pair
        // move on to the next number.
        if (Exists(json)) continue;
        if (link(png_temp, png) != 0) {
            // Testing the result of link() instead of looking first leaves no gap in which another
            // process could take the name.
            if (errno == EEXIST) continue;
            return false;
        }
        // Rebuilt on each try because the text contains the PNG's name, which changes with the
        // number.
        char *text = Metadata(shot, tag, note, stamp, png_name);
        char json_temp[HOST_PATH_MAX];
        const bool written = text && WriteTemp(json, text, std::strlen(text), json_temp);
        cJSON_free(text);
        const bool placed = written && link(json_temp, json) == 0;
        // Kept before unlink, which may overwrite errno.
        const int placed_errno = errno;
        // Removes just the temporary name; once linked, the data lives on under the final one.
        if (written) unlink(json_temp);
        if (placed) return true;
        // The JSON did not get its name, so the PNG is taken back rather than left alone. If the
        // name was taken since the check above, the loop goes on with the next number; other
        // errors end it.
        unlink(png);
        errno = placed_errno;
        if (!written || placed_errno != EEXIST) return false;
    }
    return false;
}

} // namespace

void Host_ScreenshotCapture(ScreenshotShot *shot)
{
    std::memset(shot, 0, sizeof *shot);
    shot->pixels = Lumo_VideoAllocRenderedFrame(&shot->width, &shot->height);
    if (!shot->pixels || shot->width <= 0 || shot->height <= 0) {
        // Frees a buffer that came with an unusable size; free(nullptr) does nothing, so both
        // cases can share the path.
        std::free(shot->pixels);
        shot->pixels = Lumo_VideoAllocCapturedFrame(&shot->width, &shot->height);
    }
    if (!shot->pixels || shot->width <= 0 || shot->height <= 0) {
        std::free(shot->pixels);
        shot->width = shot->height = 16;
        // Three zero bytes per pixel, 768 in all, make a black picture. If even this fails the
        // size becomes 0 x 0 and the save later reports "no picture".
        shot->pixels = static_cast<unsigned char *>(std::calloc(16 * 16, 3));
        if (!shot->pixels) shot->width = shot->height = 0;
    }
    Render_GetBackgroundInfo(&shot->background);
    shot->scene_token = g_SceneDispatchToken;
    shot->room = RoomOf(shot->scene_token);
}

void Host_ScreenshotInfoLine(const ScreenshotShot *shot, char *line, size_t size)
{
    const unsigned long long key = shot->background.scene_key;
    const unsigned group = shot->background.camera_index;
    // Room 0 is valid, so the test is for -1, while a key of 0 means there is none. Room 42 with
    // key 0 and token 0x4100 reads "Room 42   Scene: 0x00004100".
    if (shot->room >= 0 && key)
        std::snprintf(line, size, "Room %d   BG: %016llx   Group: %u", shot->room, key, group);
    else if (shot->room >= 0)
        std::snprintf(line, size, "Room %d   Scene: 0x%08X", shot->room, shot->scene_token);
    else if (key)
        std::snprintf(line, size, "BG: %016llx   Group: %u", key, group);
    else
        std::snprintf(line, size, "Scene: 0x%08X", shot->scene_token);
}

void Host_ScreenshotRelease(ScreenshotShot *shot)
{
    std::free(shot->pixels);
    // Cleared so that a second release is harmless and a save after it finds no picture.
    shot->pixels = nullptr;
    shot->width = shot->height = 0;
}

int Host_ScreenshotSave(const ScreenshotShot *shot, int tag, const char *note)
{
    const time_t now = std::time(nullptr);
    return Host_ScreenshotSaveAt(shot, tag, note, now);
}

// Does the whole save for a given time, which sets both the stamp in the file name and
// timestamp_utc.
int Host_ScreenshotSaveAt(const ScreenshotShot *shot, int tag, const char *note, time_t now)
{
    // Keeps the later table lookups in bounds: -1 becomes 0 and 9 becomes 6.
    tag = tag < 0 ? 0 : tag >= SCREENSHOT_TAG_COUNT ? SCREENSHOT_TAG_COUNT - 1 : tag;
    if (!note) note = "";
    int saved = 0;
    char folder[HOST_PATH_MAX], png[HOST_PATH_MAX], json[HOST_PATH_MAX];
    const char *prefs = host_options.preferences_path;
    const char *slash = std::strrchr(prefs, '/');
    // The folder is a sibling of the preferences file: "/cfg/prefs" gives "/cfg/screenshots", and
    // a path without a slash gives "screenshots" in the working directory.
    const bool named =
        slash ? Fits(std::snprintf(folder, sizeof folder, "%.*s/screenshots", int(slash - prefs),
                                   prefs),
                     sizeof folder)
              : Fits(std::snprintf(folder, sizeof folder, "screenshots"), sizeof folder);
    if (named && shot->pixels) {
        // The result is ignored because the folder usually exists already; if it cannot be made,
        // creating the temporary file fails below and gives the reason.
        mkdir(folder, 0755);
        struct tm utc;
        char stamp[64], iso[64], base[HOST_PATH_MAX];
        // Time 0 gives "19700101-000000" for the name and "1970-01-01T00:00:00Z" for the JSON.
        // Without a usable time both use the tick count.
        if (now != time_t(-1) && gmtime_r(&now, &utc)) {
            std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", utc.tm_year + 1900,
                          utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
            std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                          utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        } else {
            std::snprintf(stamp, sizeof stamp, "ticks-%llu", (unsigned long long)SDL_GetTicks());
            std::snprintf(iso, sizeof iso, "%s", stamp);
        }
        const unsigned long long key = shot->background.scene_key;
        const int n =
            shot->room >= 0
                ? std::snprintf(base, sizeof base, "screenshot-%s-room%03d-%016llx", stamp,
                                shot->room, key)
                : std::snprintf(base, sizeof base, "screenshot-%s-scene-%016llx", stamp, key);
        char base_path[HOST_PATH_MAX], png_temp[HOST_PATH_MAX];
        size_t length = 0;
        void *data = nullptr;
        // When the name or path does not fit, data stays null and nothing is written.
        if (Fits(n, sizeof base) &&
            Fits(std::snprintf(base_path, sizeof base_path, "%s/%s.png", folder, base),
                 sizeof base_path))
            data = tdefl_write_image_to_png_file_in_memory_ex(shot->pixels, shot->width,
                                                              shot->height, 3, &length, 6, 0);
        // Drops the EEXIST that mkdir leaves for an existing folder, which would otherwise show up
        // as the cause of a later failure.
        errno = 0;
        if (data && WriteTemp(base_path, data, length, png_temp)) {
            saved = Place(folder, base, png_temp, shot, tag, note, iso, png, json) ? 1 : 0;
            // Done after success as well: the saved PNG has its own link by then.
            RemoveKeepingError(png_temp);
        }
        // Read before mz_free and the message can change it; 0 is reported as EIO.
        const int error = errno;
        mz_free(data);
        // Never a silent loss: the player pressed the key and saw the dialog.
        if (!saved)
            std::fprintf(stderr, "Screenshot not saved in %s: %s\n", folder,
                         std::strerror(error ? error : EIO));
    } else {
        std::fprintf(stderr, "Screenshot not saved: %s\n",
                     named ? "no picture" : "the screenshots folder's path is too long");
    }
    if (saved) {
        // Fits, because Place accepts only paths shorter than HOST_PATH_MAX, the size of both
        // buffers.
        std::strcpy(s_last_png, png);
        std::strcpy(s_last_json, json);
        std::fprintf(stderr, "Screenshot saved: %s (metadata: %s)\n", png, json);
        const char *url = Host_ScreenshotUploadUrl();
        if (url && host_options.controls[HOST_CONTROL_AUTO_UPLOAD]) {
            const char *pack = Host_HdPackVersion();
            // A longer message is cut to 511 characters by snprintf, and the upload still goes
            // ahead.
            char content[512], key[17], wide[17];
            std::snprintf(key, sizeof key, "%016llx",
                          (unsigned long long)shot->background.scene_key);
            std::snprintf(wide, sizeof wide, "%016llx",
                          (unsigned long long)shot->background.wide_atlas);
            std::snprintf(content, sizeof content,
                          "**[%s]** %s\nRoom: `%d` | BG: `%s` (group `%u`, wide `%s`) | Pack: `%s`",
                          kScreenshotTagNames[tag], *note ? note : "(no note)", shot->room, key,
                          shot->background.camera_index, wide, pack);
            Host_ScreenshotStartUpload(url, png, json, content);
        }
    }
    // The dialog may have changed the auto-upload choice.
    Host_SaveOptions();
    return saved;
}

const char *Host_ScreenshotUploadUrl(void)
{
    const char *env = std::getenv("VQ_SCREENSHOT_UPLOAD_URL");
    if (env && *env) return env;
    return host_options.upload_url[0] ? host_options.upload_url : nullptr;
}

const char *Host_LastScreenshotPng(void)
{
    return s_last_png;
}

const char *Host_LastScreenshotJson(void)
{
    return s_last_json;
}
