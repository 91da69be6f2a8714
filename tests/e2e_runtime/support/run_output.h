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
/// The first actor of actor type `type` in a control or end line, or null.
const nlohmann::json *ActorOfType(const nlohmann::json &line, int type);

/// Packets of an `ot-dump` file in the effect buffer, inside the ordering
/// table, with a primitive code from `first` to `last` (0x2C-0x2F textured
/// quads, 0x38-0x3B Gouraud quads).
int EffectPackets(const std::string &dump, int first, int last);

/// A tone in a stereo 44100 Hz audio dump: the sound of its left channel
/// from vblank `from` to vblank `to` (to < 0: the end), from the first to
/// the last sample of 200 or more.
struct Tone {
    double seconds = 0; // how long the sound lasts
    double hz = 0;      // from its zero crossings
};
/// A crossing counts once the signal has passed +-`threshold` on the other side.
Tone MeasureTone(const std::string &raw, int from, int to = -1, int threshold = 0);

} // namespace vqtest
