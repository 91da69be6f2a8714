// Golden pictures: a painted picture compared byte for byte with a PNG kept
// beside the test, a copy of every painted picture kept under the build
// folder. One helper for the overlay, setup and mods panel tests.
#pragma once

#include <cstdint>
#include <string>

namespace vqtest
{

/// Compares the w x h picture `pixels` (rows packed, `channels` bytes a pixel,
/// 3 or 4) with `golden_dir`/`name`.png, after writing it to
/// `kept_dir`/`name`.png. A missing golden is written from the picture and
/// the test fails (look at the picture once before committing it); with
/// VQ_UPDATE_GOLDEN set the golden is rewritten instead of compared.
/// `tolerance` > 0 lets each channel differ by that much (pictures drawn by
/// a GPU driver whose rounding is not ours); 0 compares byte for byte.
void ExpectGolden(const std::string &name, const uint8_t *pixels, int w, int h, int channels,
                  const std::string &golden_dir, const std::string &kept_dir, int tolerance = 0);

} // namespace vqtest
