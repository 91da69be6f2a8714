// Passing the title in headless runs: the pad schedule that waits out the
// logo, presses Start once the prompt shows and confirms "new game".
#pragma once

#include <cstdint>
#include <string>

namespace vqtest
{

/// Vblank at which the schedule confirms "new game" (the cursor starts on it).
constexpr uint32_t kTitleConfirmAt = 650;
/// Vblanks to add to a time counted from a run whose title ended at once
/// (Start at vblank 5): the new game then reaches the same frame at
/// `t + kTitleShift`.
constexpr uint32_t kTitleShift = kTitleConfirmAt - 5;

/// `--pad-at` options that pass the title into a new game. Start is pressed
/// three times (only a press while the prompt shows counts), then confirm is
/// held for 10 vblanks; later `--pad-at` times should add kTitleShift.
inline std::string PassTitleArgs()
{
    return "--pad-at 520:0x8 --pad-at 530:0 --pad-at 540:0x8 --pad-at 550:0 "
           "--pad-at 560:0x8 --pad-at 570:0 --pad-at " +
           std::to_string(kTitleConfirmAt) + ":0x4000 --pad-at " +
           std::to_string(kTitleConfirmAt + 10) + ":0 ";
}

/// `t` vblanks after the point where a run without a title would be.
inline std::string After(uint32_t t)
{
    return std::to_string(t + kTitleShift);
}

} // namespace vqtest
