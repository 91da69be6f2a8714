#include "support/fixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

const std::string &SharedDisc(const std::string &args)
{
    static std::map<std::string, std::string> s_discs;
    auto it = s_discs.find(args);
    if (it == s_discs.end())
        it = s_discs.emplace(args, BuildDisc(NewTempDir("shared") + "/d", args)).first;
    return it->second;
}

std::vector<std::string> RunToolBatch(const std::string &tool,
                                      const std::vector<std::pair<std::string, std::string>> &runs)
{
    // One line per run: the first argument, a tab, the rest as for the shell.
    const std::string list = NewTempDir("batch") + "/list.txt";
    std::string text;
    for (const auto &[first, args] : runs)
        text += first + "\t" + args + "\n";
    WriteFile(list, text);
    // A failed run prints an empty line so the lines stay in step.
    const std::string driver = "import shlex, sys\n"
                               "sys.path.insert(0, '" VQ_SOURCE_DIR "/tools')\n"
                               "import " +
                               tool +
                               " as tool\n"
                               "for line in open(sys.argv[1]):\n"
                               "    first, args = line.rstrip('\\n').split('\\t', 1)\n"
                               "    sys.argv = ['" +
                               tool +
                               ".py', first] + shlex.split(args)\n"
                               "    try:\n"
                               "        ok = tool.main() in (0, None)\n"
                               "    except SystemExit as e:\n"
                               "        ok = e.code in (0, None)\n"
                               "    except Exception:\n"
                               "        ok = False\n"
                               "    if not ok:\n"
                               "        print()\n"
                               "    sys.stdout.flush()\n";
    WriteFile(list + ".py", driver);
    std::string out;
    Run("python3 '" + list + ".py' '" + list + "'", &out);
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const size_t end = out.find('\n', at);
        lines.push_back(end == std::string::npos ? "" : out.substr(at, end - at));
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return lines;
}

std::vector<std::string> BuildDiscs(const std::vector<std::pair<std::string, std::string>> &discs)
{
    return RunToolBatch("disc_build", discs);
}

std::pair<std::string, std::string> BuildDiscPair(const std::string &dir, const std::string &args)
{
    const std::vector<std::string> paths =
        BuildDiscs({{dir + "/d1", "--disc 1 " + args}, {dir + "/d2", "--disc 2 " + args}});
    return {paths[0], paths[1]};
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
