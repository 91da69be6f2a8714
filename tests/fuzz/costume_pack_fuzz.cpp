// Costume packs as a player drops them in the folder "packs": byte 0 picks
// the form. Even: the rest is a pack .zip. Odd: a folder pack whose
// pack.json, character folder name and character.json are the rest, split
// at its first two 0 bytes (the skin files are absent, so the character is
// refused after its name and its JSON were read). The scan loads or refuses
// the pack; a loaded pack has an id of the pack rule, every character a key
// the skin name rule accepts, and reading a character's files gives 1 to 4
// MiB or nothing.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_host.h"
#include "mods/builtin/wardrobe/costume_pack.h"
#include "mods/host/previews/vq_skin.h"

namespace
{

std::string Packs()
{
    char path[1200];
    if (vq_mod_path(path, sizeof path, "packs") != 0) abort();
    return path;
}

void Write(const std::filesystem::path &path, const uint8_t *data, size_t size)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
}

// The pack id rule written out again on purpose: a check that called the
// loader's own rule would accept whatever that rule wrongly accepts.
bool IdOk(const char *id)
{
    const size_t n = strlen(id);
    if (n == 0 || n > 31 || id[0] == '-' || strcmp(id, "vq1") == 0 || strcmp(id, "local") == 0)
        return false;
    for (size_t i = 0; i < n; i++)
        if (!((id[i] >= 'a' && id[i] <= 'z') || (id[i] >= '0' && id[i] <= '9') || id[i] == '-'))
            return false;
    return true;
}

int Added(const VqCostume *)
{
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string packs = [] {
        FuzzStartHost("costume-pack");
        return Packs();
    }();
    if (size < 1) return 0;
    std::error_code ignored;
    std::filesystem::remove_all(packs, ignored);
    std::filesystem::create_directories(packs);
    const uint8_t *rest = data + 1;
    const size_t left = size - 1;
    if ((data[0] & 1) == 0) {
        Write(packs + "/f.zip", rest, left);
    } else {
        const uint8_t *end = rest + left;
        const uint8_t *a = static_cast<const uint8_t *>(memchr(rest, 0, left));
        const uint8_t *b =
            a ? static_cast<const uint8_t *>(memchr(a + 1, 0, size_t(end - a - 1))) : nullptr;
        const std::string dir = packs + "/f";
        Write(dir + "/pack.json", rest, size_t((a ? a : end) - rest));
        Write(dir + "/LICENSE", reinterpret_cast<const uint8_t *>("x"), 1);
        std::string folder = a ? std::string(a + 1, b ? b : end) : std::string("hero");
        // A name the file system takes as one folder of the pack.
        if (folder.empty() || folder.find('/') != std::string::npos ||
            folder.find('\0') != std::string::npos || folder == "." || folder == ".." ||
            folder.size() > 200)
            folder = "hero";
        if (b) Write(dir + "/characters/" + folder + "/character.json", b + 1, size_t(end - b - 1));
    }
    vq_packs_scan();
    if (vq_pack_count() > VQ_PACK_MAX) abort();
    for (int i = 0; i < vq_pack_count(); i++) {
        const VqCostumePack *p = vq_pack_at(i);
        if (p->reason[0] != '\0') {
            if (p->characters != 0) abort();
            continue;
        }
        if (!IdOk(p->id) || p->characters < 0 || p->characters > VQ_PACK_CHARACTER_MAX) abort();
        for (int c = 0; c < p->characters; c++) {
            const VqPackCharacter &ch = p->character[c];
            if (std::string(ch.key) != std::string(p->id) + "/" + ch.folder ||
                std::string(ch.skin_key) != std::string("@") + ch.key || strlen(ch.key) >= 64 ||
                !vq_skin_name_ok(ch.key) || ch.costume.key != ch.key ||
                ch.costume.skin_key != ch.skin_key || ch.costume.bank != -1 || ch.name[0] == '\0')
                abort();
            void *file = nullptr;
            uint32_t length = 0;
            if (vq_pack_read(ch.skin_key, "model.bin", &file, &length, VQ_SKIN_FILE_MAX)) {
                if (file == nullptr || length == 0 || length > VQ_SKIN_FILE_MAX) abort();
            } else if (file != nullptr || length != 0) {
                abort();
            }
            free(file);
        }
    }
    vq_packs_register_with(Added);
    return 0;
}
