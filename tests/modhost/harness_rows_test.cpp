// The harness's `row` and `rows` lines over real settings rows: presses and
// set values through the panel's row functions, refused values left as
// they were, and the JSON each command prints.
#include <stdio.h>

#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "mods/host/panel/vq_harness.h"
#include "mods/host/panel/vq_menu.h"
#include "support/modhost_fixture.h"

namespace
{

// Drives settings rows by text, as the harness does, and compares the printed JSON line and the
// variables behind the rows. A test starts the host, registers one row of each kind on page H, and
// then sends paths with or without "=value" through Row, which captures the output for comparison
// with Line. A path alone presses the row and a path with a value sets it. The rows write straight
// into the static variables here, and the tests count on finding those at their initial values.
const char *const kModes[] = {"low", "mid", "high"};

int s_flag, s_mode, s_count = 5, s_odd, s_live, s_runs, s_off_runs;

int Note(char *buf, size_t size)
{
    // The quotes are there so that the text needs escaping when it is printed as JSON.
    return snprintf(buf, size, "say \"%d\"", s_runs);
}

// The live row refuses values above 50, as a mod's setter may.
void SetLive(int v)
{
    // A refused value is dropped without a word, so the caller can only notice by reading the
    // value back.
    if (v <= 50) s_live = v;
}

int InitOffMod(const char *)
{
    return vq_menu_register_action("Off", "Do", "", [] { s_off_runs++; });
}
const VqModDescriptor kOffMod = {"offmod", "Off mod", "1", nullptr, InitOffMod, nullptr};

void RegisterRows()
{
    // The order of registration is the order RowsListsAPageInPanelOrder expects. A failed ASSERT
    // leaves only this helper and not the calling test.
    ASSERT_EQ(vq_menu_register_toggle("H", "Flag", "", &s_flag, nullptr), 0);
    ASSERT_EQ(vq_menu_register_choice("H", "Mode", "", &s_mode, kModes, 3), 0);
    ASSERT_EQ(vq_menu_register_int("H", "Count", "", &s_count, 0, 100, 10), 0);
    ASSERT_EQ(vq_menu_register_live_int(
                  "H", "Live", "", 0, 100, 10, [] { return s_live; }, SetLive),
              0);
    ASSERT_EQ(vq_menu_register_action("H", "Go", "", [] { s_runs++; }), 0);
    ASSERT_EQ(vq_menu_register_info("H", "Note", "", Note), 0);
    ASSERT_EQ(vq_menu_register_toggle("H", "A=B", "", &s_odd, nullptr), 0);
}

std::string Row(const std::string &argument)
{
    return printed([&](FILE *out) { vq_harness_row(argument.c_str(), out); });
}

std::string Line(const char *path, bool ok, const char *text)
{
    // Both path and text go in as they are: the path must already be escaped, and the text must
    // bring its own quotes or be the bare word null.
    return std::string("{\"event\":\"row\",\"path\":\"VI Zevovudadiri/") + path +
           "\",\"ok\":" + (ok ? "true" : "false") + ",\"text\":" + text + "}\n";
}

VQ_PROCESS_TEST(HarnessRows, PressesAndValuesGoThroughThePanelsRowFunctions)
{
    ModhostDir d;
    use_mod_table({&kOffMod}); // no settings file: the mod does not run
    start_host(d);
    RegisterRows();
    // In order: each case starts where the one before left its row.
    const struct {
        const char *name, *argument, *path;
        bool ok;
        const char *text;
        int count, live, runs; // after the case
    } cases[] = {
        {"a toggle's press flips it", "H/Flag", "H/Flag", true, "\"On\"", 5, 0, 0},
        {"a toggle takes the file's 0", "H/Flag=0", "H/Flag", true, "\"Off\"", 5, 0, 0},
        {"and its own text", "H/Flag=On", "H/Flag", true, "\"On\"", 5, 0, 0},
        {"a choice by its name", "H/Mode=high", "H/Mode", true, "\"high\"", 5, 0, 0},
        {"a name the choice lacks", "H/Mode=max", "H/Mode", false, "\"high\"", 5, 0, 0},
        {"an int reached in steps", "H/Count=35", "H/Count", true, "\"35\"", 35, 0, 0},
        {"an int between two steps", "H/Count=40", "H/Count", false, "\"35\"", 35, 0, 0},
        {"an int past its maximum", "H/Count=200", "H/Count", false, "\"35\"", 35, 0, 0},
        {"an int below its minimum", "H/Count=-5", "H/Count", false, "\"35\"", 35, 0, 0},
        {"not a number", "H/Count=ten", "H/Count", false, "\"35\"", 35, 0, 0},
        {"a live int through its setter", "H/Live=20", "H/Live", true, "\"20\"", 35, 20, 0},
        {"a value the setter refuses", "H/Live=60", "H/Live", false, "\"20\"", 35, 20, 0},
        {"an action runs", "H/Go", "H/Go", true, "\"Run\"", 35, 20, 1},
        {"an action takes no value", "H/Go=1", "H/Go", false, "\"Run\"", 35, 20, 1},
        {"an info row's press does nothing", "H/Note", "H/Note", true, "\"say \\\"1\\\"\"", 35, 20,
         1},
        {"a label holding '=' is pressed", "H/A=B", "H/A=B", true, "\"On\"", 35, 20, 1},
        {"and set by the last '='", "H/A=B=0", "H/A=B", true, "\"Off\"", 35, 20, 1},
        {"no such row", "H/Nope", "H/Nope", false, "null", 35, 20, 1},
        {"no such row, with a value", "H/Nope=1", "H/Nope", false, "null", 35, 20, 1},
        {"the action of a mod that is off", "Off/Do", "Off/Do", false, "\"Off\"", 35, 20, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Row(std::string("VI Zevovudadiri/") + c.argument), Line(c.path, c.ok, c.text))
            << c.name;
        EXPECT_EQ(s_count, c.count) << c.name;
        EXPECT_EQ(s_live, c.live) << c.name;
        EXPECT_EQ(s_runs, c.runs) << c.name;
    }
    // The row of the switched-off mod is known, as its text is "Off" and not null, but its action
    // must not run.
    EXPECT_EQ(s_off_runs, 0);
    // Written as when the panel closes.
    const std::string ini = d.read("vq_mods.ini");
    // The refused 40, 200, -5 and "ten" came after 35 and must not reach the file.
    EXPECT_NE(ini.find("VI Zevovudadiri/H/Count=35\n"), std::string::npos) << ini;
    // A choice is saved as its index: "high" is entry 2 of kModes.
    EXPECT_NE(ini.find("VI Zevovudadiri/H/Mode=2\n"), std::string::npos) << ini;
}

// The path echoes what the harness read: quotes, control bytes and bytes
// that are not UTF-8 still make one JSON line.
VQ_PROCESS_TEST(HarnessRows, TypedPathsPrintAsJsonStrings)
{
    ModhostDir d;
    use_mod_table({});
    start_host(d);
    const struct {
        const char *name, *argument, *path;
    } cases[] = {
        {"UTF-8 as it is", "H/\xC3\xA9t\xC3\xA9", "H/\xC3\xA9t\xC3\xA9"},
        {"quote and backslash", "H/a\"b\\c", "H/a\\\"b\\\\c"},
        {"control bytes", "H/\x01\x1f\t", "H/\\u0001\\u001f\\u0009"},
        {"a stray byte", "H/\xFFx", "H/\\ufffdx"},
        {"a sequence cut short", "H/\xE2\x82", "H/\\ufffd"},
        {"cut short by the value", "H/\xC3=1", "H/\\ufffd"},
        {"a surrogate", "H/\xED\xA0\x80", "H/\\ufffd"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Row(std::string("VI Zevovudadiri/") + c.argument), Line(c.path, false, "null"))
            << c.name;
    // 0xC0 cannot start a valid UTF-8 sequence. An unknown page is no error and prints an empty
    // list.
    EXPECT_EQ(printed([](FILE *out) { vq_harness_rows("P\xC0\"", out); }),
              "{\"event\":\"rows\",\"page\":\"P\\ufffd\\\"\",\"rows\":[]}\n");
}

VQ_PROCESS_TEST(HarnessRows, RowsListsAPageInPanelOrder)
{
    ModhostDir d;
    use_mod_table({});
    start_host(d);
    RegisterRows();
    // This row is on a page below H and must not show up in the list of H.
    ASSERT_EQ(vq_menu_register_toggle("H/Deeper", "Below", "", &s_flag, nullptr), 0);
    const std::string rows = printed([](FILE *out) { vq_harness_rows("VI Zevovudadiri/H", out); });
    EXPECT_EQ(rows, "{\"event\":\"rows\",\"page\":\"VI Zevovudadiri/H\",\"rows\":["
                    "{\"label\":\"Flag\",\"text\":\"Off\"},{\"label\":\"Mode\",\"text\":\"low\"},"
                    "{\"label\":\"Count\",\"text\":\"5\"},{\"label\":\"Live\",\"text\":\"0\"},"
                    "{\"label\":\"Go\",\"text\":\"Run\"},"
                    "{\"label\":\"Note\",\"text\":\"say \\\"0\\\"\"},"
                    "{\"label\":\"A=B\",\"text\":\"Off\"}]}\n");
    EXPECT_EQ(printed([](FILE *out) { vq_harness_rows("VI Zevovudadiri/None", out); }),
              "{\"event\":\"rows\",\"page\":\"VI Zevovudadiri/None\",\"rows\":[]}\n");
}

} // namespace
