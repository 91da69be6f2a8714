// Preview models from pack bytes as a disc or a costume pack may bring them:
// byte 0 is the bank byte asked for, byte 1 bit 0 asks for the heroine's
// decode and bit 1 also takes the bytes as the image part, byte 2 is the
// view angle; the rest is the model pack. A decoded model poses, fits and
// renders without reading outside its records, and every drawn pixel is
// opaque; the skin checks always give a reason when they refuse.
#include <stdlib.h>
#include <string.h>

#include "mods/host/previews/vq_disc_model.h"
#include "mods/host/previews/vq_preview.h"
#include "mods/host/previews/vq_skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) return 0;
    // A copy of exactly the pack's length, so a read past it is caught.
    const uint32_t length = uint32_t(size - 3);
    uint8_t *pack = static_cast<uint8_t *>(malloc(length ? length : 1));
    memcpy(pack, data + 3, length);
    VqDiscParts parts = {};
    parts.c = pack;
    parts.size_c = length;
    if (data[1] & 2) {
        parts.a = pack;
        parts.size_a = length;
    }

    VqPreviewModel model = {};
    if (vq_decode(&parts, data[0], data[1] & 1, &model)) {
        VqModelFit fit = {};
        if (!vq_model_fit(&model, &fit)) abort();
        enum { kW = 40, kH = 30 };
        static uint8_t pixels[kW * kH * 4];
        VqPicture picture = {0, 0, pixels};
        const VqRenderView view = {kW, kH, data[2] * 16, int32_t(size), data[1] & 4, 0x080810};
        if (!vq_model_render(&model, &fit, &view, &picture)) abort();
        for (int i = 0; i < kW * kH; i++)
            if (pixels[4 * i + 3] != 0 && pixels[4 * i + 3] != 255) abort();
        vq_model_free(&model);
    }

    VqSkinFiles files = {};
    files.model = pack;
    files.model_size = length;
    char reason[96] = "";
    if (!vq_model_check_skin(&files, reason, sizeof reason) && reason[0] == '\0') abort();
    free(pack);
    return 0;
}
