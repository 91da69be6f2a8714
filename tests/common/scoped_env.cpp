/*
 * Each guard remembers the old state before it changes anything and restores it in its destructor.
 */
#include "scoped_env.h"

#include <cstdlib>

namespace vqtest
{

void EnvGuard::Save(const char *name)
{
    const char *old = std::getenv(name);
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

EnvGuard &EnvGuard::Set(const char *name, const std::string &value)
{
    Save(name);
    setenv(name, value.c_str(), 1);
    return *this;
}

EnvGuard &EnvGuard::Unset(const char *name)
{
    Save(name);
    unsetenv(name);
    return *this;
}

EnvGuard::~EnvGuard()
{
    // Newest first, so a variable set twice ends with its oldest saved value, the one from before
    // the guard.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

CwdGuard::CwdGuard(const std::filesystem::path &folder) : m_old(std::filesystem::current_path())
{
    Change(folder);
}

void CwdGuard::Change(const std::filesystem::path &folder)
{
    std::filesystem::current_path(folder);
}

CwdGuard::~CwdGuard()
{
    // The error code form does not throw on a failed change, as an exception leaving a destructor
    // would end the program.
    std::error_code ec;
    std::filesystem::current_path(m_old, ec);
}

} // namespace vqtest
