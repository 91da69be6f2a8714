// Sample blocks and banks as an archive entry might hand them over, through
// every upload of the sound driver: a whole sample block and a slot B bank
// (when the block holds what its header claims, as the loader checks first),
// and the music bank and a slot A bank sent in pieces.
#include "game/sound/orvo_setup.h"
#include "platform/lumo_platform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

bool Start()
{
    setenv("LUMO_HEADLESS", "1", 0);
    Lumo_PlatformBind();
    Spu_InitVoiceState();
    return true;
}

// Sends `bytes` in pieces of `piece` bytes (the first at least `first`) while
// the upload asks for more; `upload` is the driver's piecewise upload.
template <typename Upload>
void InPieces(const std::vector<uint8_t> &bytes, size_t first, size_t piece, Upload upload)
{
    size_t at = 0;
    size_t n = std::min(bytes.size(), first);
    for (int calls = 0; calls < 64; ++calls) {
        const int32_t left = upload(bytes.data() + at, uint32_t(n));
        g_SpuTransferStatus.store(0);
        at += n;
        if (left <= 0 || at >= bytes.size()) return;
        n = std::min(bytes.size() - at, piece);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool s_started = Start();
    (void)s_started;
    std::memset(g_OrvoInstrumentTable, 0, sizeof g_OrvoInstrumentTable);
    g_SpuTransferStatus.store(0);
    const std::vector<uint8_t> bytes(data, data + size);
    const uint8_t choice = size ? data[size - 1] : 0;
    if (Spu_SampleBlockFits(bytes.data(), bytes.size())) {
        Spu_UploadSampleBlock(bytes.data(), 0);
        g_SpuTransferStatus.store(0);
        Spu_UploadStreamBlockB(choice % 3, bytes.data());
        g_SpuTransferStatus.store(0);
    }
    const size_t first = 64 + 64 * size_t(choice % 8), piece = 16 + choice;
    Spu_SetStreamModeA();
    InPieces(bytes, first, piece,
             [](const uint8_t *p, uint32_t n) { return Orvo_StepNoteSequencer(p, n); });
    Spu_SetStreamModeB();
    const int slot = choice % 18;
    InPieces(bytes, first, piece,
             [slot](const uint8_t *p, uint32_t n) { return Spu_UploadStreamBlockA(slot, p, n); });
    return 0;
}
