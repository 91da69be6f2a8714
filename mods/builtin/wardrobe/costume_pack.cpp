// Costume packs: the scan of the "packs" folder, the checks of each pack and
// character, and the registration of the accepted characters.
#include "mods/builtin/wardrobe/costume_pack.h"

#include <dirent.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <SDL3/SDL.h>
#include <cjson/cJSON.h>

#include "miniz.h"
#include "mods/builtin/vq_profile_file.h"
#include "mods/builtin/wardrobe/costume_pack_internal.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_service.h"
#include "mods/host/previews/vq_skin.h"

namespace
{

constexpr const char *kMod = "vq_wardrobe";
constexpr uint32_t kJsonMax = 16384;
// Also the entry budget of a folder pack, counted over its whole walk.
constexpr uint32_t kZipEntries = 4096;
// 4 MiB for one unpacked file and, below, 64 MiB for all of them. The refusal texts in zip_safe
// spell these sizes out, so change them together.
constexpr uint64_t kEntryMax = 4194304;
constexpr uint64_t kZipTotal = 67108864;
constexpr int kFolderNames = 128;

// Slots 0 to s_pack_count - 1 are filled, refused packs included. Each pack has its own allocation
// and never moves, because the costumes inside it point at its own text buffers.
VqCostumePack *s_packs[VQ_PACK_MAX];
int s_pack_count;
// Packs found after the table was full; they get no slot and no reason.
int s_skipped;
char s_folder[VQ_PACK_PATH_SIZE];

void refuse(VqCostumePack *p, const char *fmt, ...) VQ_PRINTF(2, 3);
// A non-empty reason is what marks a pack as refused: the scan log, the registration and the key
// lookup all test its first character. A later call overwrites the earlier reason, and a long one
// is cut to the buffer.
void refuse(VqCostumePack *p, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vsnprintf(p->reason, sizeof p->reason, fmt, args);
    va_end(args);
}

// Tests whole path parts, so "characters/../x" is unsafe while "a..b" is not. A trailing slash, as
// directory entries have, is accepted.
bool unsafe_name(const char *name)
{
    if (name[0] == '\0' || name[0] == '/' || strpbrk(name, "\\:") != nullptr) return true;
    for (const char *part = name; *part != '\0';) {
        const size_t n = strcspn(part, "/");
        if ((n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.')) return true;
        part += n;
        if (*part == '/') part++;
    }
    return false;
}

// The central directory's promises, before anything is inflated.
int zip_safe(VqCostumePack *p)
{
    VqPackZip z;
    if (!vq_pack_zip_open(p->path, &z)) {
        refuse(p, "not a readable zip");
        return 0;
    }
    const mz_uint count = mz_zip_reader_get_num_files(z.zip);
    uint64_t total = 0;
    std::vector<std::string> seen;
    int ok = 1;
    // The count is checked before the loop, which also bounds the linear search for duplicates in
    // seen.
    if (count > kZipEntries) {
        refuse(p, "too many files (%u)", count);
        ok = 0;
    }
    for (mz_uint i = 0; ok && i < count; i++) {
        mz_zip_archive_file_stat st;
        if (!mz_zip_reader_file_stat(z.zip, i, &st)) {
            refuse(p, "unreadable entry %u", i);
            ok = 0;
        } else if (unsafe_name(st.m_filename)) {
            refuse(p, "unsafe name %.40s", st.m_filename);
            ok = 0;
        } else if (st.m_is_encrypted || !st.m_is_supported) {
            refuse(p, "encrypted or unsupported %.40s", st.m_filename);
            // Zips made on Unix keep the file mode in the upper 16 bits of the external
            // attributes, so the top four bits are the file type, and 10 (octal 12) is a symbolic
            // link.
            ok = 0;
        } else if ((st.m_external_attr >> 28) == 10) {
            refuse(p, "link %.40s", st.m_filename);
            ok = 0;
        } else if (!st.m_is_directory) {
            // Directory entries add nothing to the total. The sizes come from the zip's directory,
            // so no entry has to be unpacked for these tests.
            total += st.m_uncomp_size;
            if (st.m_uncomp_size > kEntryMax) {
                refuse(p, "%.40s is over 4 MiB", st.m_filename);
                // The nonzero test guards the division, which rounds down: 2009 bytes from 10 give
                // 200 and pass, 2010 give 201 and are refused.
                ok = 0;
            } else if (st.m_comp_size != 0 && st.m_uncomp_size / st.m_comp_size > 200) {
                refuse(p, "%.40s compresses suspiciously well", st.m_filename);
                ok = 0;
            } else if (total > kZipTotal) {
                refuse(p, "over 64 MiB unpacked");
                // With two entries of one name, the file that was checked and the file that is
                // read later could differ.
                ok = 0;
            } else if (std::find(seen.begin(), seen.end(), st.m_filename) != seen.end()) {
                refuse(p, "%.40s appears twice", st.m_filename);
                ok = 0;
            } else {
                seen.emplace_back(st.m_filename);
            }
        }
    }
    // Every refusal inside the loop only clears ok, so control always comes through here and the
    // zip is closed.
    vq_pack_zip_close(&z);
    return ok;
}

// readdir gives no fixed order; sorting makes the walk, and so the reason a pack is refused for,
// the same on each run. A folder that can't be opened gives an empty list.
std::vector<std::string> sorted_entries(const char *path)
{
    std::vector<std::string> names;
    DIR *d = opendir(path);
    if (d == nullptr) return names;
    while (const dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// A folder pack is read as regular files only: any link inside it (file or
// folder, down to the character files) refuses the pack. So does a folder
// too full to walk whole: the entries left unchecked could hold a link.
int folder_safe(VqCostumePack *p, const std::string &relative, int depth, int *budget)
{
    const std::string dir = relative.empty() ? p->path : std::string(p->path) + "/" + relative;
    for (const std::string &name : sorted_entries(dir.c_str())) {
        // The budget is shared by all levels of the recursion, so it limits the whole pack and not
        // each folder: entry 4096 passes, the next one refuses the pack.
        if (--*budget < 0) {
            refuse(p, "too many files (over %u)", kZipEntries);
            return 0;
        }
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat st;
        // lstat looks at the entry itself; stat would follow a link and hide it from the test
        // below.
        if (lstat((dir + "/" + name).c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            refuse(p, "link %.40s", rel.c_str());
            return 0;
        }
        // The pack's root is depth 1, "characters" depth 2 and one character's folder depth 3. The
        // entries of that last level are checked, but folders inside it are not entered.
        if (S_ISDIR(st.st_mode) && depth < 3 && !folder_safe(p, rel, depth + 1, budget)) return 0;
    }
    return 1;
}

// Gives a tree the caller must release with cJSON_Delete, or NULL when the file can't be had
// within kJsonMax or doesn't parse.
cJSON *read_json(const VqCostumePack *p, const char *name)
{
    void *data = nullptr;
    uint32_t size = 0;
    if (!vq_pack_file(p, name, &data, &size, kJsonMax)) return nullptr;
    // The length is passed because the parse then needs no terminator. The tree holds its own
    // copies, so the text can be freed at once.
    cJSON *json = cJSON_ParseWithLength(static_cast<const char *>(data), size);
    free(data);
    return json;
}

// The string belongs to the tree and dies with it. A NULL object, a missing member and a member of
// another type all give NULL, so callers may pass a failed read_json result straight in.
const char *json_string(const cJSON *o, const char *member)
{
    const cJSON *v = cJSON_GetObjectItemCaseSensitive(o, member);
    return cJSON_IsString(v) && v->valuestring != nullptr ? v->valuestring : nullptr;
}

// Takes 1 to 31 characters, no leading dash, and neither of the two reserved words. The id becomes
// the first half of each character key, before the slash, so a slash must never get in.
bool id_ok(const char *id)
{
    const size_t n = strlen(id);
    if (n == 0 || n > 31 || id[0] == '-' || strcmp(id, "vq1") == 0 || strcmp(id, "local") == 0)
        return false;
    for (size_t i = 0; i < n; i++)
        if (!((id[i] >= 'a' && id[i] <= 'z') || (id[i] >= '0' && id[i] <= '9') || id[i] == '-'))
            return false;
    return true;
}

int read_manifest(VqCostumePack *p)
{
    cJSON *json = read_json(p, "pack.json");
    if (json == nullptr) {
        refuse(p, "no readable pack.json");
        return 0;
    }
    // Name, version and id are copied before the checks, so that a refused pack can still be named
    // in the log and its id still counts in the search for duplicates.
    if (const char *name = json_string(json, "name")) snprintf(p->name, sizeof p->name, "%s", name);
    if (const char *version = json_string(json, "version"))
        snprintf(p->version, sizeof p->version, "%s", version);
    const char *id = json_string(json, "id");
    if (id != nullptr) snprintf(p->id, sizeof p->id, "%s", id);
    const cJSON *format = cJSON_GetObjectItemCaseSensitive(json, "format");
    const cJSON *min = cJSON_GetObjectItemCaseSensitive(json, "min_wardrobe");
    const cJSON *kind = cJSON_GetObjectItemCaseSensitive(json, "kind");
    // Stays NULL when kind is there but isn't a string, which the chain below refuses as unknown.
    // A manifest without kind is accepted like "assets".
    const char *kind_text = cJSON_IsString(kind) ? kind->valuestring : nullptr;
    int ok = 0;
    // Any number from 1 up to but not including 2 is taken, so 1.5 passes. The negated range also
    // turns away a NaN.
    if (!cJSON_IsNumber(format) || !(format->valuedouble >= 1 && format->valuedouble < 2))
        refuse(p, "pack format isn't 1");
    else if (id == nullptr || strlen(id) > 31 || !id_ok(id))
        refuse(p, "bad id (a-z, 0-9, -; at most 31)");
    else if (cJSON_IsNumber(min) && min->valuedouble >= 2)
        refuse(p, "needs a newer Wardrobe");
    else if (kind != nullptr && (kind_text == nullptr || strcmp(kind_text, "assets") != 0))
        refuse(p, kind_text != nullptr && strcmp(kind_text, "recipe") == 0
                      ? "recipe: build it from your disc with vq_pack_build.py"
                      : "unknown kind");
    else if (!vq_pack_exists(p, "LICENSE"))
        refuse(p, "no LICENSE");
    else
        ok = 1;
    // Only here, since id and kind_text point into the tree until the last check is done.
    cJSON_Delete(json);
    return ok;
}

// The character folders: names of at most 54 characters, 128 at most, sorted.
std::vector<std::string> character_folders(const VqCostumePack *p)
{
    std::vector<std::string> folders;
    const auto take = [&folders](const std::string &name) {
        // Names of 48 to 54 characters are let through although folder_name_ok takes at most 47,
        // so read_character can log their refusal.
        if (name.size() <= 54 && int(folders.size()) < kFolderNames) folders.push_back(name);
    };
    if (p->is_zip) {
        VqPackZip z;
        if (!vq_pack_zip_open(p->path, &z)) return folders;
        static const char kHead[] = "characters/", kTail[] = "/character.json";
        for (mz_uint i = 0; i < mz_zip_reader_get_num_files(z.zip); i++) {
            mz_zip_archive_file_stat st;
            if (!mz_zip_reader_file_stat(z.zip, i, &st)) continue;
            const std::string name = st.m_filename;
            const size_t head = sizeof kHead - 1, tail = sizeof kTail - 1;
            // The two fixed parts are 11 and 15 characters, so a name needs at least 27:
            // "characters/a/character.json" gives folder "a". An empty folder name, at 26, is left
            // out.
            if (name.size() <= head + tail || name.compare(0, head, kHead) != 0 ||
                name.compare(name.size() - tail, tail, kTail) != 0)
                continue;
            const std::string folder = name.substr(head, name.size() - head - tail);
            // A slash left in the middle means character.json lies deeper than one folder, which
            // is no character.
            if (folder.find('/') == std::string::npos) take(folder);
        }
        vq_pack_zip_close(&z);
    } else {
        // Entries are not filtered by type here; one without a readable character.json is refused
        // in read_character.
        for (const std::string &name :
             sorted_entries((std::string(p->path) + "/characters").c_str()))
            take(name);
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

bool folder_name_ok(const VqCostumePack *p, const std::string &folder)
{
    // Refusing a leading dot also rules out "." and "..", which the alphabet below would let
    // through.
    if (folder.empty() || folder.size() > 47 || folder[0] == '.') return false;
    // No '$': a key holding it could never be bought through the profile.
    for (char c : folder)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '.' || c == '_'))
            return false;
    // The key "id/folder" must stay within 63 characters. A 31-character id leaves room for a
    // folder of 31: 31 + 1 + 31 is 63, and one more is refused.
    return strlen(p->id) + 1 + folder.size() < 64;
}

struct Tier {
    const char *name;
    uint16_t price;
};
constexpr Tier kTiers[] = {
    {"extra", 25}, {"outfit", 50}, {"supporting", 100}, {"main", 250}, {"special", 400}};

// The order is relied on in check_skin, which takes entry 0 as the texture, 1 as the model and 2
// to 9 as days 1 to 8.
const char *const kRequired[10] = {"texture.bin", "model.bin", "day1.bin", "day2.bin", "day3.bin",
                                   "day4.bin",    "day5.bin",  "day6.bin", "day7.bin", "day8.bin"};

// The skin files of a character, loaded and checked as the skin would be.
int check_skin(const VqCostumePack *p, const std::string &folder, char *reason, size_t size)
{
    // Zeroed so that a file never loaded stays NULL with length 0, and the frees at the end are
    // harmless after an early stop.
    void *data[12] = {};
    uint32_t length[12] = {};
    static const char *const kOptional[2] = {"rooms.bin", "meta.bin"};
    int ok = 1;
    for (int i = 0; i < 12 && ok; i++) {
        const char *file = i < 10 ? kRequired[i] : kOptional[i - 10];
        const std::string name = "characters/" + folder + "/" + file;
        // The load comes first in the condition so that it runs for the optional files too; only a
        // failure among the first ten refuses the character.
        if (!vq_pack_file(p, name.c_str(), &data[i], &length[i], VQ_SKIN_FILE_MAX) && i < 10) {
            snprintf(reason, size, "%s unreadable", file);
            ok = 0;
        }
    }
    if (ok) {
        VqSkinFiles files{};
        files.texture = static_cast<const uint8_t *>(data[0]);
        files.texture_size = length[0];
        files.model = static_cast<const uint8_t *>(data[1]);
        files.model_size = length[1];
        for (int d = 0; d < 8; d++) {
            // day1.bin is data[2] and lands in day[0], day8.bin is data[9] and lands in day[7].
            files.day[d] = static_cast<const uint8_t *>(data[2 + d]);
            files.day_size[d] = length[2 + d];
        }
        files.rooms = static_cast<const uint8_t *>(data[10]);
        files.rooms_size = length[10];
        files.meta = static_cast<const uint8_t *>(data[11]);
        files.meta_size = length[11];
        ok = vq_model_check_skin(&files, reason, size);
    }
    // The files struct only borrows these buffers, so they are freed after the check and on every
    // path.
    for (void *d : data)
        free(d);
    return ok;
}

// Checks run from cheap to costly: folder name, character.json, presence of the files, then
// loading them all. A refusal counts in p->refused and is logged, but leaves the pack and its
// other characters alone.
void read_character(VqCostumePack *p, const std::string &folder)
{
    const char *f = folder.c_str();
    if (!folder_name_ok(p, folder)) {
        vq_mod_log(kMod, "pack %s: character %s refused (folder name)", p->id, f);
        p->refused++;
        return;
    }
    const std::string dir = "characters/" + folder + "/";
    cJSON *json = read_json(p, (dir + "character.json").c_str());
    // json may be NULL here; both lookups then give NULL and the test below refuses the character.
    const char *name = json_string(json, "name");
    const char *tier = json_string(json, "tier");
    const Tier *found = nullptr;
    for (const Tier &t : kTiers)
        if (tier != nullptr && strcmp(tier, t.name) == 0) found = &t;
    if (name == nullptr || name[0] == '\0' || found == nullptr) {
        vq_mod_log(kMod, "pack %s: character %s refused (character.json: name and tier)", p->id, f);
        p->refused++;
        cJSON_Delete(json);
        return;
    }
    for (const char *file : kRequired) {
        if (!vq_pack_exists(p, (dir + file).c_str())) {
            vq_mod_log(kMod, "pack %s: character %s refused (%s missing)", p->id, f, file);
            p->refused++;
            cJSON_Delete(json);
            return;
        }
    }
    char reason[128];
    if (!check_skin(p, folder, reason, sizeof reason)) {
        vq_mod_log(kMod, "pack %s: character %s refused (%s)", p->id, f, reason);
        p->refused++;
        cJSON_Delete(json);
        return;
    }
    // The slot is taken only once every check has passed, so refused characters leave no gaps. The
    // bound is the caller's job: read_pack stops at VQ_PACK_CHARACTER_MAX.
    VqPackCharacter *c = &p->character[p->characters++];
    snprintf(c->folder, sizeof c->folder, "%s", f);
    const std::string key = std::string(p->id) + "/" + folder; // under 64: checked above
    snprintf(c->key, sizeof c->key, "%s", key.c_str());
    // For id "abc" and folder "eva" the key is "abc/eva" and the skin key "@abc/eva". The "@" is
    // what find_character looks for first.
    snprintf(c->skin_key, sizeof c->skin_key, "@%s", key.c_str());
    snprintf(c->name, sizeof c->name, "%s", name);
    const char *group = json_string(json, "group");
    snprintf(c->group, sizeof c->group, "%s", group != nullptr && group[0] ? group : p->name);
    // name and group point into the tree, so it may go only after both are copied.
    cJSON_Delete(json);
    // The strings are pointers into this character's own buffers and live until vq_packs_forget
    // frees the pack.
    c->costume =
        VqCostume{c->key, c->name, c->group, found->price, -1, nullptr, nullptr, c->skin_key};
}

void read_pack(const char *entry, int is_zip)
{
    // Refused packs hold a slot too, so they count toward this limit.
    if (s_pack_count >= VQ_PACK_MAX) {
        s_skipped++;
        return;
    }
    const std::string path = std::string(s_folder) + "/" + entry;
    if (path.size() >= VQ_PACK_PATH_SIZE) return; // no room for its files' names either
    VqCostumePack *p = static_cast<VqCostumePack *>(calloc(1, sizeof(VqCostumePack)));
    if (p == nullptr) return;
    // Listed before any check, so a pack refused below still shows up with its reason. calloc left
    // that reason empty, which means accepted.
    s_packs[s_pack_count++] = p;
    memcpy(p->path, path.c_str(), path.size() + 1);
    p->is_zip = is_zip;
    // The file or folder name stands in until the manifest supplies a name.
    snprintf(p->name, sizeof p->name, "%s", entry);
    int budget = int(kZipEntries);
    // The safety pass must come first: the manifest and the character files are read only from a
    // pack that passed it.
    if (is_zip ? !zip_safe(p) : !folder_safe(p, "", 1, &budget)) return;
    if (!read_manifest(p)) return;
    for (const std::string &folder : character_folders(p)) {
        if (p->characters >= VQ_PACK_CHARACTER_MAX) {
            // Characters beyond the limit are counted one by one but not read or logged.
            p->refused++;
            continue;
        }
        read_character(p, folder);
    }
}

const VqPackCharacter *find_character(const char *key, const VqCostumePack **pack)
{
    if (key == nullptr || key[0] != '@') return nullptr;
    for (int i = 0; i < s_pack_count; i++) {
        const VqCostumePack *p = s_packs[i];
        // A refused pack may hold fully read characters, as when its id turned out to be a
        // duplicate after reading; they must not be found.
        if (p->reason[0] != '\0') continue;
        for (int c = 0; c < p->characters; c++)
            if (strcmp(p->character[c].skin_key, key) == 0) {
                *pack = p;
                return &p->character[c];
            }
    }
    return nullptr;
}

} // namespace

// Ends the life of every pack, so pointers from vq_pack_at and the text behind the costumes are
// invalid afterwards.
void vq_packs_forget(void)
{
    for (int i = 0; i < s_pack_count; i++) {
        free(s_packs[i]);
        s_packs[i] = nullptr;
    }
    s_pack_count = 0;
    s_skipped = 0;
}

void vq_packs_scan(void)
{
    vq_packs_forget();
    s_folder[0] = '\0';
    if (vq_mod_path(s_folder, sizeof s_folder, "packs") != 0) {
        s_folder[0] = '\0';
        return;
    }
    int count = 0;
    char **names = SDL_GlobDirectory(s_folder, "*", SDL_GlobFlags(0), &count);
    if (names == nullptr) {
        vq_profile_folder_unlisted(kMod, s_folder);
        return;
    }
    // Copied before SDL_free, which releases the array and its strings together. The sort decides
    // which packs get the slots when there are too many.
    std::vector<std::string> sorted(names, names + count);
    SDL_free(names);
    std::sort(sorted.begin(), sorted.end());
    for (const std::string &name : sorted) {
        if (name[0] == '.') continue;
        const std::string path = std::string(s_folder) + "/" + name;
        SDL_PathInfo info;
        if (!SDL_GetPathInfo(path.c_str(), &info)) continue;
        // Five characters is the shortest usable name, such as "a.zip"; the case of the ending
        // doesn't matter. A folder with such a name is still read as a folder, because the type
        // decides first.
        const bool zip =
            name.size() >= 5 && strcasecmp(name.c_str() + name.size() - 4, ".zip") == 0;
        if (info.type == SDL_PATHTYPE_FILE && zip)
            read_pack(name.c_str(), 1);
        else if (info.type == SDL_PATHTYPE_DIRECTORY)
            read_pack(name.c_str(), 0);
        else if (zip) // a FIFO or device: never opened
            vq_mod_log(kMod, "pack %s: not a regular file, skipped", path.c_str());
    }
    // Needs every pack read first. Each pair is met in both orders, so both copies are refused and
    // neither wins by its place in the list.
    for (int a = 0; a < s_pack_count; a++)
        for (int b = 0; b < s_pack_count; b++)
            if (a != b && s_packs[a]->id[0] != '\0' && strcmp(s_packs[a]->id, s_packs[b]->id) == 0)
                refuse(s_packs[a], "id %s installed twice: remove one copy", s_packs[a]->id);
    for (int i = 0; i < s_pack_count; i++) {
        const VqCostumePack *p = s_packs[i];
        vq_mod_log(kMod, "pack %s (%s): %s%s", p->name, p->id[0] ? p->id : "?",
                   p->reason[0] ? "refused: " : "loaded", p->reason);
    }
}

// Goes through accepted packs in scan order. A costume that add turns down with a negative result
// raises p->refused, on top of those refused while reading; with no add function each one counts
// as refused.
void vq_packs_register_with(int (*add)(const VqCostume *c))
{
    for (int i = 0; i < s_pack_count; i++) {
        VqCostumePack *p = s_packs[i];
        if (p->reason[0] != '\0') continue;
        for (int c = 0; c < p->characters; c++)
            if (add == nullptr || add(&p->character[c].costume) < 0) p->refused++;
    }
}

void vq_packs_register(void)
{
    // When no costumes service is published, NULL is passed on and the characters are counted as
    // refused.
    const VqCostumesApi *api = static_cast<const VqCostumesApi *>(vq_service_get("costumes", 1));
    vq_packs_register_with(api != nullptr ? api->add : nullptr);
}

int vq_pack_read(const char *key, const char *file, void **data, uint32_t *size, uint32_t limit)
{
    if (data == nullptr || size == nullptr) return 0;
    *data = nullptr;
    *size = 0;
    // The outputs are cleared before the lookup, so an unknown key or a NULL file leaves NULL and
    // 0 behind, not old values.
    const VqCostumePack *pack = nullptr;
    const VqPackCharacter *c = find_character(key, &pack);
    if (c == nullptr || file == nullptr) return 0;
    const std::string name = std::string("characters/") + c->folder + "/" + file;
    return vq_pack_file(pack, name.c_str(), data, size, limit);
}

int vq_pack_has(const char *key, const char *file)
{
    const VqCostumePack *pack = nullptr;
    const VqPackCharacter *c = find_character(key, &pack);
    if (c == nullptr || file == nullptr) return 0;
    const std::string name = std::string("characters/") + c->folder + "/" + file;
    return vq_pack_exists(pack, name.c_str());
}

int vq_pack_count(void)
{
    return s_pack_count;
}

// Refused packs are returned too, so look at reason before using the characters. An index outside
// the list gives NULL.
const VqCostumePack *vq_pack_at(int i)
{
    return i >= 0 && i < s_pack_count ? s_packs[i] : nullptr;
}

int vq_packs_skipped(void)
{
    return s_skipped;
}

// Empty before the first scan and when the path could not be made; still set when the folder could
// not be listed.
const char *vq_packs_folder(void)
{
    return s_folder;
}
