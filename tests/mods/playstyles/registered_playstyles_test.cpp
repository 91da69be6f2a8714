// "Choose playstyle" with playstyles that another mod registers: they come
// after the five built-ins and before "Custom"; past ten, only the first ten
// are listed (said once in the log) so that "Custom" stays last.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/panel/vq_menu_internal.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/registry/vq_records.h"
#include "mods/host/registry/vq_registry.h"
#include "temp_dir.h"

namespace
{

// Filled in by start() before vq_host_init, because init_styles receives only a const char * and
// has no other way to learn the count.
int s_count; // playstyles the test mod registers

// Registers s_count presets in the batch "styles" and returns 0, after which start() expects the
// mod to be running. Each registration should answer VQ_STAGED, not the VQ_OK that declaring the
// batch gives. Keys and names carry the zero-padded index: i = 9 gives "ts/style09" and "Style
// 09", which the tests look for.
int init_styles(const char *)
{
    EXPECT_EQ(vq_reg_declare_batch("styles", 0, nullptr, 0), VQ_OK);
    for (int i = 0; i < s_count; i++) {
        VqEconomyPolicyEntry p = {};
        p.version = 1;
        p.size = sizeof p;
        snprintf(p.key, sizeof p.key, "ts/style%02d", i);
        snprintf(p.name, sizeof p.name, "Style %02d", i);
        p.route = VQ_POLICY_PRESET;
        p.preset.version = 1;
        p.preset.size = sizeof p.preset;
        p.preset.one = 1;
        EXPECT_EQ(vq_economy_policy_register("styles", &p), VQ_STAGED) << i;
    }
    return 0;
}
const VqModDescriptor s_styles = {"ts", "Test playstyles", "1", nullptr, init_styles, nullptr};

// Starts the built-in mods and the test mod with `count` playstyles in a
// fresh folder; the folder.
std::string start(int count)
{
    s_count = count;
    const std::string dir = vqtest::NewTempDir("playstyles") + "/";
    setenv("VQ_CONFIG_HOME", dir.c_str(), 1);
    std::ofstream(dir + "vq_mods.ini") << "Manage mods/All mods=1\n";
    // Static, like the preferences path below, so that the pointers handed to the host stay valid
    // after start() returns. The table is appended to and not cleared, so start() is meant to run
    // once in a process.
    static std::vector<const VqModDescriptor *> table;
    for (int i = 0; g_vq_mods[i] != nullptr; i++)
        table.push_back(g_vq_mods[i]);
    table.push_back(&s_styles);
    // The list is passed without a length: a null pointer ends it, just as the loop above stops at
    // the null in g_vq_mods.
    table.push_back(nullptr);
    vq_host_set_mods(table.data());
    static std::string prefs;
    prefs = dir + "vantor-qel.toml";
    VqHostConfig config = {0, prefs.c_str()};
    EXPECT_EQ(vq_host_init(&config), 0);
    EXPECT_EQ(vq_mod_is_running("ts"), 1);
    return dir;
}

VqSettingsRow *choose_row()
{
    for (int i = 0; i < vq_menu_row_count(); i++) {
        VqSettingsRow *r = vq_menu_row(i);
        char k[VQ_MENU_KEY_MAX];
        vq_menu_row_key(r, k, sizeof k);
        if (strcmp(k, "VI Zevovudadiri/Economy/Choose playstyle") == 0) return r;
    }
    return nullptr;
}

std::vector<std::string> options(VqSettingsRow *r)
{
    std::vector<std::string> out;
    for (int i = 0, n = r->count(); i < n; i++)
        out.push_back(r->name(i));
    return out;
}

std::string read(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

size_t occurrences(const std::string &text, const std::string &what)
{
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches would be counted
    // too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

} // namespace

VQ_PROCESS_TEST(RegisteredPlaystyles, TwoComeBetweenTheBuiltInsAndCustom)
{
    start(2);
    VqSettingsRow *r = choose_row();
    ASSERT_NE(r, nullptr);
    const std::vector<std::string> got = options(r);
    // Five built-ins, two registered and Custom make 5 + 2 + 1 = 8, so the registered ones take
    // indexes 5 and 6.
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[5], "Style 00");
    EXPECT_EQ(got[6], "Style 01");
    EXPECT_EQ(got[7], "Custom");
}

VQ_PROCESS_TEST(RegisteredPlaystyles, OnlyTheFirstTenAreListedAndCustomStaysLast)
{
    const std::string dir = start(12);
    VqSettingsRow *r = choose_row();
    ASSERT_NE(r, nullptr);
    const std::vector<std::string> got = options(r);
    options(r); // asked again: the log says it once
    // Five built-ins, ten of the twelve registered and Custom make 16. Style 00 to Style 09 take
    // indexes 5 to 14; Style 10 and Style 11 are left out.
    ASSERT_EQ(got.size(), 16u);
    EXPECT_EQ(got[5], "Style 00");
    EXPECT_EQ(got[14], "Style 09");
    EXPECT_EQ(got[15], "Custom");
    // Index 15 must still mean Custom after the list was cut, not the eleventh registered style.
    r->set(15);
    EXPECT_EQ(r->get(), 15) << "Custom can be chosen";
    EXPECT_EQ(occurrences(read(dir + "vq_mods.log"),
                          "vq_economy: 12 registered playstyles, only the first 10 are listed"),
              1u);
}
