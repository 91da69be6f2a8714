// Temporary folders for tests: one helper for every test program.
#pragma once

#include <string>

namespace vqtest
{

/// A fresh empty folder under the system's temporary folder, removed with
/// everything in it when the object goes out of scope.
class TempDir
{
  public:
    explicit TempDir(const std::string &tag = "vq");
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    /// The folder; empty when it could not be made.
    const std::string &path() const { return path_; }
    /// `name` inside the folder.
    std::string file(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

/// A fresh empty folder that lives until the test program exits, for tests
/// that hand paths to child processes or keep them across fixtures.
std::string NewTempDir(const std::string &tag);

/// The folder of this test program that holds NewTempDir's folders, made on
/// first use and removed at exit.
const std::string &ProcessTempRoot();

} // namespace vqtest
