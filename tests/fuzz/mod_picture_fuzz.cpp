// Pictures as a mod hands them over: bytes 0-1 the width and height (kept
// small), byte 2 the mode, bytes 3-5 the background colour, then the RGBA
// pixels (missing bytes are zero). A refused picture leaves its slot empty;
// an accepted one holds 15-bit pixels and runs that stay inside it.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "mods/host/previews/vq_present.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6) return 0;
    const int32_t w = int32_t(data[0]) * 2 - 20; // -20..490: both sides of 1..320
    const int32_t h = int32_t(data[1]) - 10;     // -10..245
    const int32_t mode = data[2] % 4;
    const uint32_t colour = uint32_t(data[3]) << 16 | uint32_t(data[4]) << 8 | data[5];
    const size_t count = w > 0 && h > 0 ? size_t(w) * size_t(h) * 4 : 0;
    std::vector<uint8_t> pixels(count ? count : 4, 0);
    memcpy(pixels.data(), data + 6, size - 6 < pixels.size() ? size - 6 : pixels.size());
    const VqPicture picture = {w, h, pixels.data()};

    const int r = vq_present_show(0, 0, 0, &picture, mode, colour);
    const VqPictureSlot *s = vq_present_slot(0);
    if (r != 0) {
        if (s->active || s->pixels != nullptr || s->runs != nullptr) abort();
        return 0;
    }
    if (!s->active || s->w != w || s->h != h || s->mode != mode) abort();
    for (size_t i = 0; i < size_t(w) * size_t(h); i++)
        if (s->pixels[i] & 0x8000) abort();
    if (mode != 1 && s->run_count != 0) abort();
    for (int32_t i = 0; i < s->run_count; i++) {
        const VqPictureRun &run = s->runs[i];
        if (run.length == 0 || run.row >= h || run.first + run.length > w) abort();
        for (int k = 0; k < run.length; k++)
            if (pixels[(size_t(run.row) * size_t(w) + run.first + k) * 4 + 3] < 128) abort();
    }
    vq_present_hide(0);
    return 0;
}
