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

std::vector<nlohmann::json> JsonLines(const std::string &out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '{') lines.push_back(nlohmann::json::parse(line));
    return lines;
}

} // namespace vqtest
