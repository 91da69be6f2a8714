// A translation text file as a pack might hold it: validated, then every
// lookup the language mod makes runs on a pack that passed.
#include "mods/builtin/lang/lang_pack.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t *copy = static_cast<uint8_t *>(std::malloc(size + 1));
    if (size) std::memcpy(copy, data, size);
    VqLangPack pack;
    if (vq_lang_pack_parse(&pack, copy, size) != 0) return 0;
    static const char *const kKeys[] = {"sys/000", "sys/001", "sys/030", "mod/ui/1", "item/000"};
    for (const char *key : kKeys)
        vq_lang_text_utf8(&pack, key);
    vq_lang_pack_page(&pack, 0xabcd, 1);
    for (uint32_t n = 0; n < 4; ++n) {
        uint32_t count = 0;
        vq_lang_pack_stretch(&pack, n, &count);
        vq_lang_pack_glyph_width(&pack, n);
    }
    for (uint32_t code = 256; code < 1280; code += 37)
        vq_lang_pack_name_letter(&pack, code);
    vq_lang_pack_uses_glyphs(&pack, 77, 240);
    vq_lang_pack_extra_index(&pack, 0x628);
    uint8_t out[64];
    vq_lang_text_encode(&pack, out, sizeof out, "a\xe4\xb8\xad\xd8\xa8");
    vq_lang_pack_free(&pack);
    return 0;
}
