// The economy's playstyle section as a save's companion file may bring it:
// 160 bytes decoded into the per-save state. A refused section leaves the
// state untouched; an accepted one is a valid state that encodes back to
// the same bytes.
#include <string.h>

#include <cstdlib>

#include "mods/builtin/economy/economy_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t section[160] = {};
    memcpy(section, data, size < sizeof section ? size : sizeof section);
    VqEconomyState state;
    memset(&state, 0x5A, sizeof state);
    VqEconomyState before = state;
    const int code = vq_econ_decode(section, &state);
    if (code != 0) {
        if (memcmp(&state, &before, sizeof state) != 0 || code > 15) std::abort();
        return 0;
    }
    if (vq_econ_state_validate(&state) != 0) std::abort();
    uint8_t again[160];
    vq_econ_encode(&state, again);
    if (memcmp(again, section, sizeof again) != 0) std::abort();
    return 0;
}
