// HD background pack archives as a download server might send them: the
// bytes become the downloaded archive, which is checked and unpacked into a
// staging folder as the pack job does, then the folder is removed.
#include "disc_fuzz.h"
#include "host/hd_pack_internal.h"

#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string archive = FuzzScratchPath("pack.zip");
    static const std::string staging = FuzzScratchPath("install.partial");
    if (!FuzzWriteFile(archive, data, size)) return 0;
    HdClean(staging.c_str());
    if (mkdir(staging.c_str(), 0755) == 0) HdUnpack(archive.c_str(), staging.c_str(), "1.2");
    HdClean(staging.c_str());
    return 0;
}
