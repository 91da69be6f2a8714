// PNG writing over stb_image_write's in-memory encoder.
#include "miniz.h"

#include <cstdlib>
#include <cstring>

// Exported by Debian's libstb but declared only inside its implementation part.
extern "C" unsigned char *stbi_write_png_to_mem(const unsigned char *pixels, int stride_bytes,
                                                int x, int y, int n, int *out_len);

// Turns 8-bit pixels into a PNG in memory, first copying the rows into a bottom-up buffer when
// flipping is asked for. The length goes to pLen_out, which is 0 after a failure. The level
// argument is ignored, and the caller owns the returned block until mz_free.
void *tdefl_write_image_to_png_file_in_memory_ex(const void *pImage, int w, int h, int num_chans,
                                                 size_t *pLen_out, mz_uint, mz_bool flip)
{
    if (pLen_out) *pLen_out = 0;
    if (!pImage || !pLen_out || w <= 0 || h <= 0 || num_chans < 1 || num_chans > 4) return nullptr;
    const size_t stride = size_t(w) * size_t(num_chans);
    // Keeps stride * h within an int, as the encoder takes int sizes: 30000 x 30000 with 4
    // channels gives a stride of 120000 against a limit of 71582 and is refused.
    if (stride > size_t(0x7fffffff) / size_t(h)) return nullptr;
    const unsigned char *pixels = static_cast<const unsigned char *>(pImage);
    unsigned char *flipped = nullptr;
    if (flip) {
        flipped = static_cast<unsigned char *>(std::malloc(stride * size_t(h)));
        if (!flipped) return nullptr;
        for (int y = 0; y < h; ++y)
            std::memcpy(flipped + stride * size_t(y), pixels + stride * size_t(h - 1 - y), stride);
        pixels = flipped;
    }
    int length = 0;
    unsigned char *png = stbi_write_png_to_mem(pixels, int(stride), w, h, num_chans, &length);
    std::free(flipped);
    if (!png || length <= 0) {
        std::free(png);
        return nullptr;
    }
    *pLen_out = size_t(length);
    return png;
}

void mz_free(void *p)
{
    std::free(p);
}
