// Disc images as a user might hand them over: the bytes become an ISO (or
// 2352-byte BIN) file, which is opened, searched and read like the game does.
#include "host/disc/disc_image.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/vq-fuzz-disc-" + std::to_string(getpid()) + ".iso";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    DiscImage image = {};
    if (vq_disc_open(&image, path.c_str())) {
        DiscFile file;
        for (const char *name : {"SYSTEM.CNF", "\\VQ.IMG;1", "FMV1/VQDISC01.IDF", "A/B/C/D"}) {
            if (!vq_disc_find(&image, name, &file) || file.directory) continue;
            uint8_t buffer[4096];
            vq_disc_read(&image, &file, 0, buffer, file.size < sizeof buffer ? file.size : sizeof buffer);
        }
        vq_disc_close(&image);
    }
    return 0;
}
