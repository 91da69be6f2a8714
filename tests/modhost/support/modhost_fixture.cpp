/*
 * Gives each test a temporary data folder and wraps the host calls that tests repeat. ModhostDir
 * creates the folder, points VQ_CONFIG_HOME at it and hands over the built-in mod table;
 * start_host then starts the host with a preferences file in that folder. A test that wants other
 * mods calls use_mod_table after making the folder and before starting the host, because a new
 * ModhostDir sets the built-in table again.
 */
#include "modhost_fixture.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "mods/builtin/vq_builtin.h"
#include "temp_dir.h"

ModhostDir::ModhostDir()
{
    const std::string made = vqtest::NewTempDir("modhost");
    EXPECT_FALSE(made.empty());
    dir = (made.empty() ? std::string("/tmp") : made) + "/";
    setenv("VQ_CONFIG_HOME", dir.c_str(), 1);
    vq_host_set_mods(g_vq_mods);
}

void ModhostDir::write(const char *name, const std::string &text) const
{
    std::ofstream(path(name), std::ios::binary) << text;
}

std::string ModhostDir::read(const char *name) const
{
    std::ifstream f(path(name), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool ModhostDir::exists(const char *name) const
{
    struct stat st;
    return stat(path(name).c_str(), &st) == 0;
}

void start_host(const ModhostDir &d, int interactive)
{
    std::string prefs = d.path("vantor-qel.toml");
    VqHostConfig config = {interactive, prefs.c_str()};
    ASSERT_EQ(vq_host_init(&config), 0);
}

void use_mod_table(const std::vector<const VqModDescriptor *> &mods)
{
    // Static, so the array handed to the host outlives this call. A later call refills the same
    // vector and may move its storage.
    static std::vector<const VqModDescriptor *> table;
    table = mods;
    table.push_back(nullptr);
    vq_host_set_mods(table.data());
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string printed(const std::function<void(FILE *)> &print)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    print(out);
    // open_memstream brings text and size up to date only on a flush or close, so the close must
    // come before the copy. The buffer is then ours to free.
    fclose(out);
    std::string s(text, size);
    free(text);
    return s;
}
