#include "temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vqtest
{

namespace fs = std::filesystem;

namespace
{

std::string MakeFolder(const fs::path &parent, const std::string &tag)
{
    std::error_code ec;
    fs::create_directories(parent, ec);
    std::string pattern = (parent / ("vq-" + tag + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

} // namespace

// One folder per test process for the folders that live until exit; kept on
// the heap so it outlives the static destructors that run before atexit ones.
const std::string &ProcessTempRoot()
{
    static const std::string *s_root = [] {
        auto *root = new std::string(
            MakeFolder(fs::temp_directory_path(), "test-" + std::to_string(getpid())));
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(ProcessTempRoot(), ec);
        });
        return root;
    }();
    return *s_root;
}

TempDir::TempDir(const std::string &tag) : path_(MakeFolder(fs::temp_directory_path(), tag)) {}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string NewTempDir(const std::string &tag)
{
    return MakeFolder(ProcessTempRoot(), tag);
}

} // namespace vqtest
