// What a headless run leaves behind: its JSON lines and its frame dump.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vqtest
{

/// A PPM frame dump: 8-bit RGB rows, top first.
struct Frame {
    int width = 0, height = 0;
    std::string rgb;
    /// The three channel bytes of pixel (x, y).
    const uint8_t *At(int x, int y) const
    {
        return reinterpret_cast<const uint8_t *>(rgb.data()) + 3 * (size_t(y) * width + x);
    }
};

/// The frame in `bytes`; width and height 0 when it is not a whole P6 image.
Frame ReadPpm(const std::string &bytes);
/// Every line of `out` that starts with '{', parsed, but the title's
/// "title_input" lines (printed whenever a run schedules pad events).
std::vector<nlohmann::json> JsonLines(const std::string &out);
/// The title's "title_input" lines of `out`, parsed.
std::vector<nlohmann::json> TitleInputLines(const std::string &out);

} // namespace vqtest
