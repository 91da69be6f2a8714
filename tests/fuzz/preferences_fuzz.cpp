// The preferences file: the bytes become a vantor-qel.toml read into the
// record, as at start-up.
#include "disc_fuzz.h"
#include "host/host_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = [] {
        // Every invalid line gets a line on stderr: sent nowhere, or a long
        // run would fill the log. The sanitizers write to the descriptor, not
        // through this stream, so their reports still show.
        if (FILE *quiet = std::fopen("/dev/null", "w")) stderr = quiet;
        Host_InitOptions(0);
        return FuzzScratchPath("vantor-qel.toml");
    }();
    if (FuzzWriteFile(path, data, size)) Host_LoadOptions(path.c_str());
    return 0;
}
