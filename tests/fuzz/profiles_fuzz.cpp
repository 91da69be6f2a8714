// The bestiary's and the wardrobe's profile files as a player may leave them
// in the mod data folder: byte 0's bit 0 writes the rest as
// "vq_collection.ini", bit 1 as "vq_collection.dat" (bit 3: with the check
// word the legacy import wants, bit 4: the magic and version too), bit 2 as
// "vq_wardrobe.ini". Both profiles load (with their imports) into tables
// within their limits, and a profile that can be written reads back the
// same after a write.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "fuzz_host.h"
#include "mods/builtin/collection/collection.h"
#include "mods/builtin/vq_profile_file.h"
#include "mods/builtin/wardrobe/wardrobe_core.h"

#include <vq/bytes_le.h>
#include <vq/mod_save_format.h>

namespace
{

namespace ms = vq::modsave;

std::string Path(const char *name)
{
    char path[1200];
    if (vq_mod_path(path, sizeof path, name) != 0) abort();
    return path;
}

void Write(const char *name, const std::string &bytes)
{
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before a load opens it.
    std::ofstream(Path(name), std::ios::binary) << bytes;
}

// Aborts unless the loaded profile keeps its rules: a count within the table, terminated strings,
// non-empty keys, and seen bits that are a subset of the tier bits. With tiers 5 and seen 2, 2 &
// ~5 leaves 2, which aborts; seen 4 passes.
void CheckCollection(void)
{
    const VqProfile &p = g_vq_profile;
    if (p.count < 0 || p.count > VQ_PROFILE_MAX || memchr(p.worn, 0, sizeof p.worn) == nullptr)
        abort();
    for (int i = 0; i < p.count; i++) {
        const VqProfileEntry &e = p.entries[i];
        if (e.kind > 1 || memchr(e.key, 0, sizeof e.key) == nullptr || e.key[0] == '\0' ||
            e.tiers > 7 || (e.seen & ~e.tiers) != 0)
            abort();
        // A key may appear once under each kind, but not twice under the same one. Earlier entries
        // have already passed the terminator check, so strcmp stays inside both keys.
        for (int j = 0; j < i; j++)
            if (p.entries[j].kind == e.kind && strcmp(p.entries[j].key, e.key) == 0) abort();
    }
}

// Copies the keys into strings, so a list taken before a reload can be compared with one taken
// after it.
std::vector<std::string> Owned(void)
{
    std::vector<std::string> keys;
    for (int i = 0; i < vq_ward_profile_owned_count(); i++)
        keys.emplace_back(vq_ward_profile_owned_key(i));
    return keys;
}

void CheckWardrobe(void)
{
    if (vq_ward_profile_owned_count() < 0 || vq_ward_profile_owned_count() > VQ_WARD_OWNED_MAX)
        abort();
    const std::vector<std::string> keys = Owned();
    for (size_t i = 0; i < keys.size(); i++) {
        if (keys[i].empty() || keys[i].size() >= 64) abort();
        for (size_t j = 0; j < i; j++)
            if (keys[j] == keys[i]) abort();
    }
    if (strlen(vq_ward_profile_worn()) >= 64 || strlen(vq_ward_profile_imported()) >= 24) abort();
}

// Compares entries index by index, so the same entries in a different order count as a difference.
bool SameCollection(const VqProfile &a, const VqProfile &b)
{
    if (a.count != b.count || strcmp(a.worn, b.worn) != 0) return false;
    for (int i = 0; i < a.count; i++) {
        const VqProfileEntry &x = a.entries[i], &y = b.entries[i];
        if (x.kind != y.kind || strcmp(x.key, y.key) != 0 || x.tiers != y.tiers ||
            x.kills != y.kills || x.seen != y.seen)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = [] {
        FuzzStartHost("profiles");
        return true;
    }();
    (void)started;
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    // Files left by the previous input, including those its saves wrote, would otherwise be loaded
    // along with this one.
    for (const char *name : {"vq_collection.ini", "vq_collection.dat", "vq_wardrobe.ini"})
        unlink(Path(name).c_str());
    if (mode & 1) Write("vq_collection.ini", rest);
    if (mode & 2) {
        std::string dat = rest;
        // Cuts or zero-pads the bytes to the fixed size, so the fields written below lie inside
        // the buffer. With neither bit 3 nor bit 4 the file keeps its arbitrary length.
        if (mode & 0x18) dat.resize(ms::kCollectionFileSize);
        uint8_t *b = reinterpret_cast<uint8_t *>(dat.data());
        if (mode & 0x10) {
            memcpy(b, ms::kCollectionFileMagic, 4);
            vq::WriteU32(b + ms::kCollectionFileVersionAt, ms::kCollectionFileVersion);
        }
        // Comes after the magic and version because the hash covers the bytes before the check
        // word. Bit 4 alone also gets here, so mode 0x12 writes all three fields, while 0x0A
        // writes just the check word.
        if (mode & 0x18)
            vq::WriteU32(b + ms::kCollectionFileCheckAt,
                         ms::LegacyHash(ms::kCatalogCheck, b, ms::kCollectionFileCheckAt));
        Write("vq_collection.dat", dat);
    }
    if (mode & 4) Write("vq_wardrobe.ini", rest);

    vq_profile_load();
    CheckCollection();
    vq_ward_profile_load();
    CheckWardrobe();

    // What is written reads back the same.
    if (!g_vq_profile.read_only && vq_profile_save_checked()) {
        static VqProfile before;
        // The reload refills the global profile, so the expected values are copied out first.
        before = g_vq_profile;
        vq_profile_load();
        CheckCollection();
        // Once the wardrobe has imported, the costume lines are left out.
        VqProfile creatures = before;
        // The count restarts at zero and serves as the write index while kind 0 entries are packed
        // to the front. Kinds 0, 1, 0 give a count of 2, holding the old entries 0 and 2.
        creatures.count = 0;
        creatures.worn[0] = '\0';
        for (int i = 0; i < before.count; i++)
            if (before.entries[i].kind == 0)
                creatures.entries[creatures.count++] = before.entries[i];
        if (!SameCollection(g_vq_profile, before) && !SameCollection(g_vq_profile, creatures))
            abort();
    }
    if (!vq_ward_profile_read_only() && vq_ward_profile_save()) {
        const std::vector<std::string> owned = Owned();
        // Held as strings for the same reason as the owned keys: the reload must not change what
        // it is compared with.
        const std::string worn = vq_ward_profile_worn(), imported = vq_ward_profile_imported();
        vq_ward_profile_load();
        CheckWardrobe();
        if (Owned() != owned || worn != vq_ward_profile_worn() ||
            imported != vq_ward_profile_imported())
            abort();
    }
    return 0;
}
