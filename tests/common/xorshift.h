// The small deterministic generator the recorded-output tests draw their
// random cases from: the same seed always gives the same cases.
#pragma once

#include <cstdint>

namespace vqtest
{

inline uint32_t XorShift32(uint32_t &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace vqtest
