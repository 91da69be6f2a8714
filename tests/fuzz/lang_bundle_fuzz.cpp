// A .vqlang bundle as a user might pick it: raw text or a zip with text and
// pictures; a bundle that loads is freed whole.
#include "mods/builtin/lang/lang_pack.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VqLangPack pack;
    if (vq_lang_bundle_parse(&pack, data, size) == VQ_LANG_OK) vq_lang_pack_free(&pack);
    return 0;
}
