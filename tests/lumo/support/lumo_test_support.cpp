#include "lumo_test_support.h"

#include <SDL3/SDL.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

static std::mutex s_log_mutex;
static std::vector<CapturedLog> s_log_lines;

static void CaptureOutput(void *, int, SDL_LogPriority priority, const char *message)
{
    std::lock_guard<std::mutex> lock(s_log_mutex);
    s_log_lines.push_back({int(priority), message});
}

LogCapture::LogCapture()
{
    std::lock_guard<std::mutex> lock(s_log_mutex);
    s_log_lines.clear();
    SDL_SetLogOutputFunction(CaptureOutput, nullptr);
}

LogCapture::~LogCapture()
{
    SDL_SetLogOutputFunction(nullptr, nullptr);
}

std::vector<CapturedLog> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(s_log_mutex);
    return s_log_lines;
}

int LogCapture::Count(const std::string &needle) const
{
    int n = 0;
    for (const CapturedLog &line : Lines())
        if (line.text.find(needle) != std::string::npos) ++n;
    return n;
}

TempWorkDir::TempWorkDir()
{
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) previous_ = cwd;
    std::string templ = (std::filesystem::temp_directory_path() / "lumo-test-XXXXXX").string();
    if (mkdtemp(templ.data())) path_ = templ;
    if (!path_.empty() && chdir(path_.c_str()) != 0) path_.clear();
}

TempWorkDir::~TempWorkDir()
{
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) return;
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void WriteTestFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadTestFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}
