// CUE sheets: the bytes become the sheet's text, beside a fixed small BIN
// ("d.bin", the name the seed sheets give) made once by the disc builder.
#include "disc_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string sheet = [] {
        const std::string base = FuzzScratchPath("d");
        const std::string build = "python3 '" VQ_SOURCE_DIR "/tools/disc_build.py' '" + base +
                                  "' --format bin >/dev/null";
        if (std::system(build.c_str()) != 0) {
            std::fprintf(stderr, "cannot build the BIN beside the sheets\n");
            std::abort();
        }
        return FuzzScratchPath("sheet.cue");
    }();
    if (FuzzWriteFile(sheet, data, size)) FuzzDiscImage(sheet);
    return 0;
}
