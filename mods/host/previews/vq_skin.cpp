// Skin files: the safe name rule, reading, and the animation-layout checks.
#include "mods/host/previews/vq_skin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mods/host/previews/vq_disc_model.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "platform/lumo_regular_file.h"

// While this is NULL, vq_read refuses every name starting with '@'.
static VqSkinReader s_reader;

void vq_model_skin_set_reader(VqSkinReader reader)
{
    s_reader = reader;
}

// '/' is not in the set because the caller splits on it first; backslash, colon and space are
// refused.
static int name_char_ok(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

int vq_skin_name_ok(const char *name)
{
    if (name == nullptr || name[0] == '\0') return 0;
    const char *part = name;
    for (;;) {
        // A folder name never starts with a dot, so "." and ".." never leave
        // the skins folder and hidden folders are never read.
        if (*part == '.') return 0;
        // Each pass checks one component: "a/b.c" passes, while "a//b" and "a/" stop at an empty
        // component and "a/.b" at the dot.
        const char *end = part;
        while (*end != '\0' && *end != '/') {
            if (!name_char_ok(*end)) return 0;
            end++;
        }
        if (end == part) return 0; // empty component: leading, doubled or trailing '/'
        if (*end == '\0') return 1;
        part = end + 1;
    }
}

// A regular file of 8 bytes to 4 MiB read whole, or nothing.
static int read_whole(const char *path, void **data, uint32_t *size)
{
    FILE *f = lumo_fopen_regular(path, nullptr);
    if (f == nullptr) return 0;
    // Stays -1 when seeking fails, which the range test below refuses.
    long length = -1;
    if (fseek(f, 0, SEEK_END) == 0) length = ftell(f);
    void *buffer = nullptr;
    // The order matters: the length is checked before it sizes the allocation, and the file is
    // rewound before reading. A short read counts as failure.
    int ok = length >= 8 && length <= long(VQ_SKIN_FILE_MAX) && fseek(f, 0, SEEK_SET) == 0 &&
             (buffer = malloc(size_t(length))) != nullptr &&
             fread(buffer, 1, size_t(length), f) == size_t(length);
    fclose(f);
    if (!ok) {
        free(buffer);
        return 0;
    }
    *data = buffer;
    *size = uint32_t(length);
    return 1;
}

int vq_read(const char *name, const char *file, void **data, uint32_t *size)
{
    // Past this check the outputs are cleared first, so a failed read leaves NULL and 0, which
    // vq_model_skin_load relies on when it releases its parts.
    if (name == nullptr || file == nullptr || data == nullptr || size == nullptr) return 0;
    *data = nullptr;
    *size = 0;
    if (name[0] == '@') {
        // A costume pack names its skins "@pack/folder"; the rule keeps the
        // reader inside the pack's own folders.
        if (s_reader == nullptr || !vq_skin_name_ok(name + 1)) return 0;
        void *got = nullptr;
        uint32_t length = 0;
        // The reader's result is held to the same size limits as a file on disk. Whatever buffer
        // it left is freed on refusal, so it must be NULL or come from malloc.
        if (!s_reader(name, file, &got, &length, VQ_SKIN_FILE_MAX) || got == nullptr ||
            length < 8 || length > VQ_SKIN_FILE_MAX) {
            free(got);
            return 0;
        }
        *data = got;
        *size = length;
        return 1;
    }
    if (!vq_skin_name_ok(name)) return 0;
    char relative[240];
    const int n = snprintf(relative, sizeof relative, "vq_skins/%s/%s", name, file);
    // snprintf returns the length it needed, so a path that would be cut short is refused rather
    // than opened under another name.
    if (n < 0 || n >= int(sizeof relative)) return 0;
    char path[1201];
    if (vq_mod_path(path, sizeof path, relative) != 0) return 0;
    return read_whole(path, data, size);
}

static uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int vq_rows_fit(const uint8_t *pack, uint32_t size, int32_t parts, const char *name, char *reason,
                size_t reason_size)
{
    if (pack == nullptr || size < 8) return 1;
    const uint32_t header = le32(pack + 4);
    // Testing header > size first keeps the unsigned subtraction from wrapping; 20 bytes reach the
    // end of the fifth word.
    if (header > size || size - header < 20) return 1;
    const uint32_t word = le32(pack + header + 16);
    // The top ten bits are the row count and the low 22 the list's offset: 0x00C00100 means 3 rows
    // at 0x100.
    uint32_t count = word >> 22;
    if (count <= 1) count = 1;
    const uint32_t list = word & 0x3FFFFF;
    // Dividing the room left by the 12-byte row avoids a multiplication that could overflow.
    if (list > size || (size - list) / 12 < count) return 1;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t offset = le32(pack + list + 12 * i + 4) & 0xFFFFFF;
        // A clip needs its first two bytes: the bone count is byte 1 + 1.
        const uint32_t bones = offset < size && size - offset >= 2 ? pack[offset + 1] + 1u : 0;
        if (bones != uint32_t(parts)) {
            snprintf(reason, reason_size, "%s row %u has %u parts, not %d", name, i, bones, parts);
            return 0;
        }
    }
    return 1;
}

static int check_rooms(const VqSkinFiles *f, int32_t parts, char *reason, size_t reason_size)
{
    const uint8_t *r = f->rooms;
    const uint32_t size = f->rooms_size;
    // An 8-byte header, the tag and the row count, precedes 12-byte rows, so a 32-byte file can
    // hold at most 2. The count is read only when the header is whole.
    const uint32_t rows = size >= 8 ? le32(r + 4) : 0;
    if (size < 8 || memcmp(r, "VQRR", 4) != 0 || (size - 8) / 12 < rows) {
        snprintf(reason, reason_size, "rooms.bin isn't VQRR");
        return 0;
    }
    for (uint32_t i = 0; i < rows; i++) {
        // The second word of a row is the clip's offset, used whole here, whereas pack rows keep
        // only its low 24 bits.
        const uint32_t offset = le32(r + 8 + 12 * i + 4);
        const uint32_t bones = offset < size && size - offset >= 2 ? r[offset + 1] + 1u : 0;
        if (bones != uint32_t(parts)) {
            snprintf(reason, reason_size, "rooms.bin row %u has %u parts, not %d", i, bones, parts);
            return 0;
        }
    }
    return 1;
}

int vq_skin_check_files(const VqSkinFiles *f, int32_t parts, char *reason, size_t reason_size)
{
    if (!vq_rows_fit(f->model, f->model_size, parts, "model.bin", reason, reason_size)) return 0;
    for (int d = 0; d < 8; d++) {
        char name[16];
        snprintf(name, sizeof name, "day%d.bin", d + 1);
        // Needs its own test because vq_rows_fit passes a NULL pack.
        if (f->day[d] == nullptr) {
            snprintf(reason, reason_size, "%s missing", name);
            return 0;
        }
        if (!vq_rows_fit(f->day[d], f->day_size[d], parts, name, reason, reason_size)) return 0;
    }
    if (f->rooms != nullptr && !check_rooms(f, parts, reason, reason_size)) return 0;
    // Byte 4 is a part index, so it must be below parts; the size test comes first so that the
    // byte exists.
    if (f->meta != nullptr &&
        (f->meta_size < 5 || memcmp(f->meta, "VQMT", 4) != 0 || f->meta[4] >= parts)) {
        snprintf(reason, reason_size, "meta.bin's gun part isn't a part");
        return 0;
    }
    return 1;
}

int vq_model_skin_load(const VqModelRequest *request, VqPreviewModel *out)
{
    if (request == nullptr || out == nullptr) return 0;
    *out = VqPreviewModel{};
    const char *name = request->name;
    VqDiscParts parts{};
    int ok = 0;
    if (name == nullptr || name[0] == '\0') {
        ok = vq_disc_player(request->room, &parts);
    } else {
        // The texture is read only after the model succeeds; a failure of either skips decoding.
        ok = vq_read(name, "model.bin", &parts.c, &parts.size_c) &&
             vq_read(name, "texture.bin", &parts.b, &parts.size_b);
    }
    ok = ok && vq_model_decode_player(&parts, out);
    // Runs on success and failure alike: the decoded model keeps its own copies, and parts started
    // zeroed.
    vq_disc_room_free(&parts);
    if (!ok)
        vq_mod_log(nullptr, "wardrobe: preview unavailable for %s (bank %u)",
                   name && name[0] ? name : "Ezu", unsigned(request->room));
    return ok;
}

// A lower bound only: a skin with more parts is accepted if its program and clips agree.
enum { kHeroineParts = 29 };

// The program's group steps must place the parts 0, 1, 2 ... once each, in order.
static int program_in_order(const VqPreviewModel *m, char *reason, size_t reason_size)
{
    int32_t next = 0;
    for (int32_t i = 0; i < m->program_length; i++) {
        // As an unsigned byte, -1 becomes 255 and -2 becomes 254, so both fall in the skipped
        // range. For three parts, 0, -1, 1, -2, 2 passes, while 0, 2 fails at the second step.
        const uint8_t step = uint8_t(m->program[i]);
        if (step >= 128) continue; // push, pop
        if (step != next) {
            snprintf(reason, reason_size, "commands visit part %d where %d belongs", step, next);
            return 0;
        }
        next++;
    }
    // Catches a program that stops early or places more parts than the model has.
    if (next != m->parts) {
        snprintf(reason, reason_size, "commands reach %d of %d parts", next, m->parts);
        return 0;
    }
    return 1;
}

int vq_model_check_skin(const VqSkinFiles *files, char *reason, size_t reason_size)
{
    if (reason_size > 0) reason[0] = '\0';
    VqDiscParts parts{};
    // These buffers are only borrowed from the caller, so unlike vq_model_skin_load this function
    // does not free parts.
    parts.b = const_cast<uint8_t *>(files->texture);
    parts.size_b = files->texture_size;
    parts.c = const_cast<uint8_t *>(files->model);
    parts.size_c = files->model_size;
    VqPreviewModel model{};
    if (!vq_model_decode_player(&parts, &model)) {
        snprintf(reason, reason_size, "model.bin doesn't decode");
        return 0;
    }
    int ok = 1;
    if (model.parts < kHeroineParts) {
        snprintf(reason, reason_size, "only %d parts (not Ezu's layout)", model.parts);
        ok = 0;
    }
    // Stops at the first failure, so a later check cannot overwrite its reason.
    ok = ok && program_in_order(&model, reason, reason_size) &&
         vq_skin_check_files(files, model.parts, reason, reason_size);
    vq_model_free(&model);
    return ok;
}
