// CHD images: the bytes become a .chd file, read through the disc layer as
// the game does and, for the hunks the lookups do not reach, hunk by hunk.
#include "disc_fuzz.h"
#include "host/disc/chd/chd.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = FuzzScratchPath("image.chd");
    if (!FuzzWriteFile(path, data, size)) return 0;
    FuzzDiscImage(path);

    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    chd_file *chd = nullptr;
    if (chd_open_file(file, CHD_OPEN_READ, nullptr, &chd) == CHDERR_NONE) {
        const chd_header *header = chd_get_header(chd);
        std::vector<uint8_t> hunk(header->hunkbytes);
        for (uint32_t h = 0; h < header->totalhunks && h < 8; ++h)
            chd_read(chd, h, hunk.data());
        char meta[256];
        uint32_t length = 0;
        chd_get_metadata(chd, CDROM_TRACK_METADATA_TAG, 1, meta, sizeof meta, &length, nullptr,
                         nullptr);
        chd_close(chd);
    }
    std::fclose(file);
    return 0;
}
