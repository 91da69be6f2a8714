// A fresh mod data folder per test and helpers to start the host in it.
// Every test runs in a process of its own (VQ_PROCESS_TEST), so the host's
// state starts at zero.
#pragma once

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "mods/host/lifecycle/vq_mod.h"

/// A fresh data folder; the host is handed the built-in mod table.
struct ModhostDir {
    std::string dir; // ends with '/'
    ModhostDir();
    std::string path(const char *name) const { return dir + name; }
    void write(const char *name, const std::string &text) const;
    std::string read(const char *name) const;
    bool exists(const char *name) const;
};

/// Starts the host headless with the preferences file in dir.
void start_host(const ModhostDir &d, int interactive = 0);

/// Replaces the mod table by the given descriptors (NULL-terminated).
void use_mod_table(const std::vector<const VqModDescriptor *> &mods);

/// Lines of a text, without their line ends.
std::vector<std::string> split_lines(const std::string &text);

/// What print writes to a stream, as text.
std::string printed(const std::function<void(FILE *)> &print);
