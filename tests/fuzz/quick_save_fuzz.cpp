// A quick-save checkpoint ("VQCP") as a player may leave it in the mod data
// folder: unpacked and admitted as a quick load does (the card image and the
// mods' companion data it carries), then its card image given the game's own
// load checks; its first 8192 bytes are also checked as an older, bare quick
// save. A refused checkpoint leaves the card buffer untouched. The mod host
// runs with the built-in mods, bound to the game as the program binds it.
//
// Input: a selector byte, then the file. Selector bit 0 writes the header's
// magic, version, sizes, tag and reserved words to fit the file, bit 1 its
// CRC, so inputs reach the admission.
#include "fuzz_bound_host.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/saves/vq_checkpoint.h"
#include "mods/host/saves/vq_extension.h"

#include <vq/mod_save_format.h>

#include <cstdlib>
#include <cstring>

namespace
{

namespace ms = vq::modsave;

bool Start()
{
    if (!FuzzStartBoundHost("quick-save", g_vq_mods)) return false;
    // Each run logs its load: the scratch folder keeps no file of millions of lines.
    vq_log_close_mods_log();
    return true;
}

void Repair(uint8_t selector, uint8_t *file, size_t length)
{
    if (length < ms::kCpHeaderSize) return;
    if (selector & 1) {
        memcpy(file, ms::kCpMagic, 4);
        ms::WriteU32(file + ms::kCpVersionAt, ms::kCpVersion);
        ms::WriteU32(file + ms::kCpCardSizeAt, uint32_t(ms::kCardSize));
        ms::WriteU32(file + ms::kCpCompanionAt,
                     length > ms::kCpBaseSize ? uint32_t(length - ms::kCpBaseSize) : 0);
        ms::WriteU32(file + ms::kCpTagAt, ms::kCpTag);
        ms::WriteU32(file + ms::kCpReserved1At, 0);
        ms::WriteU32(file + ms::kCpReserved2At, 0);
    }
    if (selector & 2)
        ms::WriteU32(file + ms::kCpCrcAt, ms::Crc32Skipping(file, length, ms::kCpCrcAt));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = Start();
    if (!started) std::abort();
    if (size < 1 || size - 1 > ms::kCpMaxSize) return 0; // a quick load reads no more
    static uint8_t file[ms::kCpMaxSize];
    const size_t length = size - 1;
    memcpy(file, data + 1, length);
    Repair(data[0], file, length);

    static uint8_t card[ms::kCardSize];
    memset(card, 0xEE, sizeof card);
    if (vq_checkpoint_unpack(file, length, ms::kCpBaseName, card) == 0) {
        vq_checkpoint_native_valid(card);
    } else {
        for (uint8_t b : card)
            if (b != 0xEE) std::abort();
    }
    vq_extension_clear_admission();
    // An older quick save is a bare card image.
    if (length >= ms::kCardSize) vq_checkpoint_native_valid(file);
    return 0;
}
