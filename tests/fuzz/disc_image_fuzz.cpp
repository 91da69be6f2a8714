// Disc images as a user might hand them over: the bytes become an ISO (or
// 2352-byte BIN) file, which is opened, searched and read like the game does.
#include "disc_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = FuzzScratchPath("image.iso");
    if (FuzzWriteFile(path, data, size)) FuzzDiscImage(path);
    return 0;
}
