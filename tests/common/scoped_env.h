// Process-wide settings a test changes for its own run and puts back: the
// environment and the working folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vqtest
{

/// Sets environment variables for one test and puts them back afterwards.
class EnvGuard
{
  public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;
    EnvGuard &Set(const char *name, const std::string &value);
    EnvGuard &Unset(const char *name);
    ~EnvGuard();

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    void Save(const char *name);
};

/// The working folder for one test, put back afterwards. Change() moves on
/// to another folder; the first one is still the one restored.
class CwdGuard
{
  public:
    explicit CwdGuard(const std::filesystem::path &folder);
    CwdGuard(const CwdGuard &) = delete;
    CwdGuard &operator=(const CwdGuard &) = delete;
    ~CwdGuard();
    void Change(const std::filesystem::path &folder);

  private:
    std::filesystem::path m_old;
};

} // namespace vqtest
