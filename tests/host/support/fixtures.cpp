#include "support/fixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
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

namespace
{

// Built discs are kept in the build folder, keyed by the builder's arguments,
// the image's stem and the builder's files (tools/ and its folders, and the
// shops mod's talk script it reads), and copied out for each caller: the end-to-end programs
// run one process per test, and each would otherwise spend half a second of
// Python on the same fixture.
uint64_t Fnv(uint64_t h, const std::string &bytes)
{
    for (unsigned char c : bytes)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

uint64_t ToolsPrint()
{
    static const uint64_t print = [] {
        std::vector<fs::path> files;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(VQ_SOURCE_DIR "/tools", ec), end; it != end;
             it.increment(ec)) {
            if (it->path().filename() == "__pycache__")
                it.disable_recursion_pending();
            else if (it->is_regular_file())
                files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        files.push_back(VQ_SOURCE_DIR "/mods/builtin/shops/wexler_talk.bin");
        uint64_t h = 0xcbf29ce484222325ull;
        for (const fs::path &f : files)
            h = Fnv(Fnv(h, f.lexically_relative(VQ_SOURCE_DIR).string()), ReadFile(f.string()));
        return h;
    }();
    return print;
}

struct CachedDisc {
    std::string dir;  // the cache entry: STEM.* and image.txt
    std::string stem; // out_base's file name
    std::string out_base;
};

CachedDisc CacheEntry(const std::string &out_base, const std::string &args)
{
    const fs::path base(out_base);
    const std::string stem = base.filename().string();
    char key[17];
    std::snprintf(key, sizeof key, "%016llx",
                  static_cast<unsigned long long>(Fnv(Fnv(ToolsPrint(), args + '\n'), stem)));
    return {VQ_BINARY_DIR "/tests/disc-cache/" + std::string(key), stem, out_base};
}

// Copies a complete cache entry's files beside out_base; the image path, or
// "" when the entry is missing or cannot be copied.
std::string FromCache(const CachedDisc &c)
{
    const std::string image = ReadFile(c.dir + "/image.txt");
    if (image.empty()) return "";
    const fs::path to = fs::path(c.out_base).parent_path();
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(c.dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(c.stem + ".", 0) != 0) continue;
        fs::copy_file(e.path(), to / name, fs::copy_options::overwrite_existing, ec);
        if (ec) return "";
    }
    return (to / image).string();
}

// Keeps what the builder wrote for `c` in a scratch folder as its cache
// entry; a rename makes it whole at once (another process may have kept the
// same disc first, which is as good).
void KeepInCache(const CachedDisc &c, const std::string &scratch, const std::string &image)
{
    WriteFile(scratch + "/image.txt", fs::path(image).filename().string());
    std::error_code ec;
    fs::create_directories(fs::path(c.dir).parent_path(), ec);
    fs::rename(scratch, c.dir, ec);
    if (ec) fs::remove_all(scratch, ec);
}

} // namespace

std::string BuildDisc(const std::string &out_base, const std::string &args)
{
    return BuildDiscs({{out_base, args}})[0];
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
    std::vector<std::string> paths(discs.size());
    std::vector<CachedDisc> entries;
    std::vector<size_t> missing;
    std::vector<std::pair<std::string, std::string>> runs;
    for (size_t i = 0; i < discs.size(); ++i) {
        entries.push_back(CacheEntry(discs[i].first, discs[i].second));
        paths[i] = FromCache(entries[i]);
        if (!paths[i].empty()) continue;
        // Built in a scratch folder of the cache, under the caller's stem.
        const std::string scratch =
            entries[i].dir + ".new." + std::to_string(getpid()) + "." + std::to_string(i);
        std::error_code ec;
        fs::remove_all(scratch, ec);
        fs::create_directories(scratch, ec);
        missing.push_back(i);
        runs.emplace_back(scratch + "/" + entries[i].stem, discs[i].second);
    }
    if (runs.empty()) return paths;
    std::vector<std::string> built;
    if (runs.size() == 1) {
        // One disc: the builder on its own, which prints the image path last.
        std::string out;
        const std::string cmd = "python3 '" + std::string(VQ_SOURCE_DIR) +
                                "/tools/disc_build.py' '" + runs[0].first + "' " + runs[0].second;
        if (Run(cmd, &out) != 0) out.clear();
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        built.push_back(out.substr(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1));
    } else {
        built = RunToolBatch("disc_build", runs);
    }
    for (size_t k = 0; k < missing.size(); ++k) {
        const size_t i = missing[k];
        const std::string scratch = fs::path(runs[k].first).parent_path().string();
        if (built[k].empty()) {
            std::error_code ec;
            fs::remove_all(scratch, ec);
            continue;
        }
        KeepInCache(entries[i], scratch, built[k]);
        paths[i] = FromCache(entries[i]);
    }
    return paths;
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
