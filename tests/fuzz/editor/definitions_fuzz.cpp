// Definition packs as --definitions reads them: parsed and validated (never
// installed, so every input meets the same empty tables).
#include "editor/core/definitions.h"
#include "editor_fuzz.h"

using namespace editor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Result<definitions::Pack> pack = definitions::Pack::parse(std::span(data, size));
    if (!pack) return 0;
    vqfuzz::Require(pack->items.size() <= definitions::kMaxItems, "at most 255 items");
    vqfuzz::Require(pack->effects.size() <= definitions::kMaxEffects, "at most 62 effects");
    vqfuzz::Require(pack->templates.size() <= pack->items.size(), "templates belong to items");
    for (const ModMetadata &e : pack->effects)
        vqfuzz::Require(e.code >= 1 && e.code <= 31, "effect codes are 1..31");
    return 0;
}
