/*
 * Makes the inputs of the editor tests, partly in memory and partly by running the Python builders
 * of the source tree through the shell. The helpers that need a builder go through RunTool and
 * then copy or read the files it left on disk. Results that are costly to make stay in
 * function-local statics, so later tests in the same program reuse them. A failed builder marks
 * the running test as failed, but control still returns to the helper that called it.
 */
#include "editor_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace editor_test
{

const std::string &Python()
{
    // The interpreter is chosen once, on the first call. The error_code form of exists keeps a
    // path that cannot be examined from throwing; python3 is used then.
    static const std::string python = [] {
        std::error_code ec;
        return fs::exists(VQ_TEST_PYTHON, ec) ? "'" VQ_TEST_PYTHON "'" : std::string("python3");
    }();
    return python;
}

void RunTool(const std::string &script, const std::string &args)
{
    // Only the script path is quoted here. `args` goes to the shell as it is, so callers put
    // quotes around their own paths.
    std::string cmd = Python() + " '" VQ_SOURCE_DIR "/tools/" + script + "' " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

void CopyOfToolOutput(const std::string &script, const std::string &verb, const fs::path &to,
                      const std::string &options)
{
    static std::map<std::string, fs::path> built;
    // The newlines keep the parts apart, so "ab" with "c" and "a" with "bc" give different keys.
    const std::string key = script + '\n' + verb + '\n' + to.filename().string() + '\n' + options;
    auto at = built.find(key);
    if (at == built.end()) {
        const fs::path out = fs::path(vqtest::NewTempDir("tool-output")) / to.filename();
        RunTool(script, verb + " '" + out.string() + "' " + options);
        // The ASSERT in RunTool ends only RunTool. Without this check a failed build would be
        // stored and handed to later calls.
        if (::testing::Test::HasFatalFailure()) return;
        at = built.emplace(key, out).first;
    }
    fs::copy(at->second, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

editor::disc::GameDataRef ToolGameData()
{
    // Read-only once built: every test that needs it shares one pack.
    static editor::disc::GameDataRef built;
    if (built) return built;
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    RunTool("fixtures/editor_disc.py", "'" + dir.string() + "' --pack-only");
    editor::Result<editor::disc::GameData> data =
        editor::disc::GameData::from_resident_pack("pack.bin", ReadFile(dir / "pack.bin"));
    EXPECT_TRUE(data.ok()) << data.error().full();
    // A pack that fails to load is not stored: the caller gets a null reference and the next call
    // builds again.
    if (data) built = std::make_shared<const editor::disc::GameData>(*data);
    return built;
}

std::vector<uint8_t> ReadFile(const fs::path &path)
{
    // A file that cannot be opened reads as an empty vector, not as an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string HexText(const std::vector<uint8_t> &bytes)
{
    std::string hex;
    // Two digits and the terminating zero.
    char b[3];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        hex += b;
    }
    return hex;
}

std::vector<uint8_t> BlankSave()
{
    std::vector<uint8_t> block(8192, 0);
    block[0] = 'S';
    block[1] = 'C';
    block[2] = 0x11;
    block[3] = 0x01;
    return block;
}

std::vector<uint8_t> BuildModSave(const fs::path &dir, const std::string &spec_json)
{
    return BuildModSaves(dir, std::vector<std::string>{spec_json}).front();
}

std::vector<std::vector<uint8_t>> BuildModSaves(const fs::path &dir,
                                                const std::vector<std::string> &spec_jsons)
{
    // The count runs on across calls, so several calls with one `dir` do not reuse a file name.
    static int s_count = 0;
    std::vector<fs::path> saves;
    std::string layouts;
    for (const std::string &spec_json : spec_jsons) {
        const std::string n = std::to_string(s_count++);
        const fs::path save = dir / ("modsave-" + n + ".bin");
        const fs::path layout = dir / ("modsave-" + n + ".json");
        std::string text = spec_json;
        // The key goes in right after the first brace: {"a": 1} becomes {"save":
        // "<dir>/modsave-0.bin", "a": 1}. The comma at its end means a layout needs at least one
        // key of its own.
        text.insert(text.find('{') + 1, "\"save\": \"" + save.string() + "\", ");
        WriteFile(layout, std::vector<uint8_t>(text.begin(), text.end()));
        saves.push_back(save);
        layouts += " '" + layout.string() + "'";
    }
    RunTool("fixtures/save_modtail.py", layouts);
    std::vector<std::vector<uint8_t>> out;
    // Results come back in the order of the layouts, which callers rely on to match them to their
    // cases.
    for (const fs::path &save : saves)
        out.push_back(ReadFile(save));
    return out;
}

} // namespace editor_test
