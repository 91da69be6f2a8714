// HD pictures as a pack might hand them over: the first byte picks the file
// kind (0 WebP, 1 PNG, else BMP) and the rest becomes the file LoadHdImage
// reads.
#include "disc_fuzz.h"
#include "platform/hd_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    static const std::string paths[3] = {
        FuzzScratchPath("image.webp"), FuzzScratchPath("image.png"), FuzzScratchPath("image.bmp")};
    const std::string &path = paths[data[0] < 2 ? data[0] : 2];
    if (!FuzzWriteFile(path, data + 1, size - 1)) return 0;
    HdImage image;
    if (LoadHdImage(path.c_str(), &image) &&
        image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        __builtin_trap();
    return 0;
}
