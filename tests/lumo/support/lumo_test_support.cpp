#include "lumo_test_support.h"

#include <SDL3/SDL.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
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
    if (!dir_.path().empty() && chdir(dir_.path().c_str()) == 0) path_ = dir_.path();
}

// Leaves the folder before the member removes it.
TempWorkDir::~TempWorkDir()
{
    if (previous_.empty() || chdir(previous_.c_str()) == 0) return;
    std::perror("TempWorkDir: cannot go back to the previous working folder");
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
