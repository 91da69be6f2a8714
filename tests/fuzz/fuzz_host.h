// The mod host for fuzz targets whose code fires hooks: started in a scratch
// config home that is removed at exit, with every listed mod switched on.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "mods/host/lifecycle/vq_mod.h"

/// Starts the host once per process with mods (a null-ended list; none when
/// null); aborts when it cannot start.
inline void FuzzStartHost(const char *tag, const VqModDescriptor *const *mods = nullptr)
{
    static const std::filesystem::path home =
        std::filesystem::temp_directory_path() /
        (std::string("vq-") + tag + "-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    });
    setenv("VQ_CONFIG_HOME", home.c_str(), 1);
    std::ofstream(home / "vq_mods.ini") << "Manage mods/All mods=1\n";
    static const VqModDescriptor *const none[] = {nullptr};
    vq_host_set_mods(mods != nullptr ? mods : none);
    const std::string prefs = (home / "prefs.toml").string();
    VqHostConfig config = {0, prefs.c_str()};
    if (vq_host_init(&config) != 0) std::abort();
}
