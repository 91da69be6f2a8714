#include "run_output.h"

#include <cstdio>
#include <sstream>

namespace vqtest
{

Frame ReadPpm(const std::string &bytes)
{
    Frame f;
    int max = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &f.width, &f.height, &max, &used) != 3)
        return f;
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

} // namespace vqtest
