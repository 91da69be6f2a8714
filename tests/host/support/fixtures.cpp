#include "support/fixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vqtest
{

namespace fs = std::filesystem;

int Run(const std::string &command, std::string *out, std::string *err)
{
    const std::string errfile = NewTempDir("stderr") + "/err.txt";
    FILE *p = popen((command + " 2>" + errfile).c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    const int status = pclose(p);
    if (out) *out = text;
    if (err) *err = ReadFile(errfile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string BuildDisc(const std::string &out_base, const std::string &args)
{
    std::string out;
    const std::string cmd = "python3 '" + std::string(VQ_SOURCE_DIR) + "/tools/disc_build.py' '" +
                            out_base + "' " + args;
    if (Run(cmd, &out) != 0) return "";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::pair<std::string, std::string> BuildDiscPair(const std::string &dir, const std::string &args)
{
    return {BuildDisc(dir + "/d1", "--disc 1 " + args), BuildDisc(dir + "/d2", "--disc 2 " + args)};
}

std::string ReadFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

} // namespace vqtest
