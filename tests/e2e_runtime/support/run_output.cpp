/*
 * Turns what a run leaves behind, as bytes, text or parsed lines, into values a test can compare:
 * a picture, JSON lines, a tone's length and pitch, an actor, a packet count. The functions share
 * no state and work only on the input they are given.
 */
#include "run_output.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vqtest
{

Frame ReadPpm(const std::string &bytes)
{
    Frame f;
    int max = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &f.width, &f.height, &max, &used) != 3)
        return f;
    // One whitespace byte follows the header that %n measured: "P6 320 240 255" sets used to 14,
    // so the pixels start at byte 15.
    f.rgb = bytes.substr(size_t(used) + 1);
    if (f.rgb.size() < size_t(3 * f.width * f.height)) f.width = f.height = 0;
    return f;
}

namespace
{

// The JSON lines of `out` whose event is (`title`) or is not "title_input".
std::vector<nlohmann::json> Lines(const std::string &out, bool title)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] != '{') continue;
        nlohmann::json j = nlohmann::json::parse(line);
        if ((j.value("event", "") == "title_input") == title) lines.push_back(std::move(j));
    }
    return lines;
}

} // namespace

std::vector<nlohmann::json> JsonLines(const std::string &out)
{
    return Lines(out, false);
}

std::vector<nlohmann::json> TitleInputLines(const std::string &out)
{
    return Lines(out, true);
}

Tone MeasureTone(const std::string &raw, int from, int to, int threshold)
{
    std::vector<int16_t> s(raw.size() / 2);
    std::memcpy(s.data(), raw.data(), s.size() * 2);
    // Samples are interleaved in pairs, so the index is doubled and stays even: a from of 60 gives
    // 44144 pairs, index 88288.
    const size_t start = size_t(from * 44100.0 / 59.94) * 2;
    const size_t end = to < 0 ? s.size() : std::min(s.size(), size_t(to * 44100.0 / 59.94) * 2);
    size_t first = 0, last = 0;
    for (size_t i = start; i < end; i += 2) {
        if (std::abs(int(s[i])) < 200) continue;
        if (!first) first = i;
        last = i;
    }
    Tone t;
    if (last <= first) return t;
    int crossings = 0, side = s[first] < 0 ? -1 : 1;
    for (size_t i = first; i <= last; i += 2) {
        // A sample within the threshold keeps the previous side, so ripple around zero adds no
        // crossings: with a threshold of 500, the values 600, -100, -700 count one.
        const int now = s[i] > threshold ? 1 : s[i] < -threshold ? -1 : side;
        crossings += now != side;
        side = now;
    }
    t.seconds = double(last - first) / 2 / 44100;
    // Two crossings make one cycle: 880 of them in one second is 440 Hz.
    t.hz = crossings / 2.0 / t.seconds;
    return t;
}

const nlohmann::json *ActorOfType(const nlohmann::json &line, int type)
{
    // The result points into line, so it is valid only while line lives unchanged.
    for (const nlohmann::json &actor : line["actors"])
        if (actor["type"] == type) return &actor;
    return nullptr;
}

int EffectPackets(const std::string &dump, int first, int last)
{
    std::istringstream in(dump);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind, code;
        int entry, effect;
        if (!(words >> kind >> entry >> code >> effect) || kind != "ot" || !effect) continue;
        // The code is read as hexadecimal, "2c" being 44, and both bounds below are inclusive.
        const int c = std::stoi(code, nullptr, 16);
        n += c >= first && c <= last && entry >= 0 && entry <= 4095;
    }
    return n;
}

} // namespace vqtest
