// Skin files as a costume pack may bring them: byte 0 is the model's part
// count, byte 1 says which files the rest stands for (bit 0 model.bin and
// the day files, bit 1 rooms.bin, bit 2 meta.bin, bit 3 drops day5.bin).
// The checks never read outside a file and always give a reason when they
// refuse; the same bytes as a skin name pass the name rule only when they
// cannot leave the skins folder (no folder name starts with a dot).
#include <stdlib.h>
#include <string.h>

#include <string>

#include "mods/host/previews/vq_skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    const int parts = data[0];
    const uint8_t which = data[1];
    // Copies of exactly the file's length, so a read past it is caught.
    const uint32_t length = uint32_t(size - 2);
    uint8_t *file = static_cast<uint8_t *>(malloc(length ? length : 1));
    memcpy(file, data + 2, length);

    VqSkinFiles f = {};
    if (which & 1) {
        f.model = file;
        f.model_size = length;
        for (int d = 0; d < 8; d++) {
            if (d == 4 && (which & 8)) continue;
            f.day[d] = file;
            f.day_size[d] = length;
        }
    }
    if (which & 2) {
        f.rooms = file;
        f.rooms_size = length;
    }
    if (which & 4) {
        f.meta = file;
        f.meta_size = length;
    }
    char reason[96];
    reason[0] = '\0';
    if (!vq_skin_check_files(&f, parts, reason, sizeof reason) && reason[0] == '\0') abort();
    reason[0] = '\0';
    if (!vq_rows_fit(file, length, parts, "model.bin", reason, sizeof reason) && reason[0] == '\0')
        abort();

    const std::string name(reinterpret_cast<const char *>(data + 2), length);
    if (name.find('\0') == std::string::npos && vq_skin_name_ok(name.c_str())) {
        if (name[0] == '/' || name[0] == '.' || name.find("/.") != std::string::npos ||
            name.find("//") != std::string::npos || name.find('\\') != std::string::npos)
            abort();
    }
    free(file);
    return 0;
}
