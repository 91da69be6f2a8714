// Settings rows: saved values, stepping, value texts and vq_mods.ini.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "support/modhost_fixture.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "platform/lumo_replace.h"
#include "replace_steps.h"

// Drives the settings rows of the mods panel through a running host and checks what they leave
// behind. Tests bind rows to ints or callbacks, step or accept them, then read back the bound
// values, the value texts, vq_mods.ini and vq_mods.log. A saved value reaches its variable while
// the row is being registered, so tests of saved values write the ini file before start_host, and
// use_mod_table also comes before it. The bound ints are static because a row goes on using their
// addresses after registration.
static const char *const s_three[] = {"low", "mid", "high"};

// Returns a std::string so that the text outlives the 64-byte buffer and EXPECT_EQ compares
// characters, not pointers.
static std::string text_of(VqSettingsRow *row)
{
    char buf[64];
    vq_menu_row_value_text(row, buf, sizeof buf);
    return buf;
}

// One saved-value case: the variable holds start before registration and must hold expected after
// it.
struct SavedCase {
    const char *name;
    // Passed as the row's label, not as a whole line. With page T, the label Off matches the saved
    // key VI Zevovudadiri/T/Off.
    const char *ini_line;
    int kind;
    int start;
    int expected;
};

VQ_PROCESS_TEST(MenuRows, SavedValuesApplyAtRegistrationWhenInRange)
{
    ModhostDir d;
    // The values are picked against the rows below: 7 is neither 0 nor 1, 5 lies past the three
    // choices and 400 above the maximum of 100. Int appears twice, as 40 and 41, so the result
    // shows which entry counts.
    d.write("vq_mods.ini", "# Mods panel settings (page/label=value)\n"
                           "VI Zevovudadiri/T/Off=0\nVI Zevovudadiri/T/Seven=7\n"
                           "VI Zevovudadiri/T/Five=5\nVI Zevovudadiri/T/One=1\n"
                           "VI Zevovudadiri/T/Int=40\nVI Zevovudadiri/T/Big=400\n"
                           "VI Zevovudadiri/T/Int=41\n");
    use_mod_table({});
    start_host(d);
    // An out-of-range toggle is pulled to 1, as 7 becomes 1, while an out-of-range choice or int
    // leaves the start value alone, as 400 leaves 3.
    const SavedCase cases[] = {
        {"toggle saved 0", "Off", VQ_ROW_TOGGLE, 1, 0},
        {"toggle saved 7", "Seven", VQ_ROW_TOGGLE, 0, 1},
        {"choice saved out of range", "Five", VQ_ROW_CHOICE, 2, 2},
        {"choice saved in range", "One", VQ_ROW_CHOICE, 0, 1},
        {"int in range, first entry wins", "Int", VQ_ROW_INT, 3, 40},
        {"int out of range", "Big", VQ_ROW_INT, 3, 3},
        {"not saved", "Missing", VQ_ROW_INT, 9, 9},
    };
    // Each row needs an int of its own that stays valid, so the cases take separate elements. The
    // array must hold at least as many ints as there are cases.
    static int values[16];
    int i = 0;
    for (const SavedCase &c : cases) {
        int *v = &values[i++];
        *v = c.start;
        int rc = c.kind == VQ_ROW_TOGGLE ? vq_menu_register_toggle("T", c.ini_line, "", v, nullptr)
                 : c.kind == VQ_ROW_CHOICE
                     ? vq_menu_register_choice("T", c.ini_line, "", v, s_three, 3)
                     : vq_menu_register_int("T", c.ini_line, "", v, 0, 100, 1);
        ASSERT_EQ(rc, 0) << c.name;
        EXPECT_EQ(*v, c.expected) << c.name;
    }
}

VQ_PROCESS_TEST(MenuRows, RefusedRegistrationsStoreNothing)
{
    ModhostDir d;
    use_mod_table({});
    start_host(d);
    // Taken after start_host, so rows that exist by then do not disturb the comparison at the end.
    int before = vq_menu_row_count();
    static int v;
    // Usable callbacks, so that each refused call below has a single bad argument to be refused
    // for.
    auto get = [] { return 0; };
    auto set = [](int) {};
    auto count = [] { return 1; };
    auto name = [](int) { return "n"; };
    EXPECT_EQ(vq_menu_register_toggle("T", nullptr, "", &v, nullptr), -1);
    EXPECT_EQ(vq_menu_register_toggle("T", "L", "", nullptr, nullptr), -1);
    EXPECT_EQ(vq_menu_register_action("T", "L", "", nullptr), -1);
    EXPECT_EQ(vq_menu_register_choice("T", "L", "", &v, s_three, 0), -1);
    // A minimum of 5 above a maximum of 4 leaves no valid value.
    EXPECT_EQ(vq_menu_register_int("T", "L", "", &v, 5, 4, 1), -1);
    EXPECT_EQ(vq_menu_register_live_int("T", "L", "", 0, 1, 1, get, nullptr), -1);
    EXPECT_EQ(vq_menu_register_live_choice("T", "L", "", s_three, 0, get, set), -1);
    EXPECT_EQ(vq_menu_register_dynamic_choice("T", "L", "", &v, 4, nullptr, name), -1);
    // count() would offer one entry, but the row's own maximum of 0 is refused all the same.
    EXPECT_EQ(vq_menu_register_live_dynamic_choice("T", "L", "", 0, count, name, get, set), -1);
    EXPECT_EQ(vq_menu_register_info("T", "L", "", nullptr), -1);
    EXPECT_EQ(vq_menu_register_tick(nullptr), -1);
    EXPECT_EQ(vq_menu_row_count(), before);
    // The live choice that offered s_three was refused above, so resizing by that table has no row
    // to change.
    EXPECT_EQ(vq_menu_live_choice_resize(s_three, 2), -1);

    // The registry holds 512 rows.
    while (vq_menu_register_int(nullptr, "fill", "", &v, 0, 1, 1) == 0) {
    }
    // The loop ends at the first refusal, so this count shows that the refusal came exactly at the
    // limit. A null page and a repeated label are no reason to refuse.
    EXPECT_EQ(vq_menu_row_count(), VQ_MENU_ROW_MAX);
}

// What the Dyn row's count callback returns. The test changes it between looks to make the list
// shrink under the row.
static int s_dyn_count = 4;
static int s_live = 0;
// Does not check the index: it must stay within 0 to 5, which fits the largest maximum registered
// below, 6.
static const char *dyn_name(int i)
{
    static const char *const names[] = {"d0", "d1", "d2", "d3", "d4", "d5"};
    return names[i];
}

VQ_PROCESS_TEST(MenuRows, StepsAndTexts)
{
    ModhostDir d;
    use_mod_table({});
    start_host(d);
    static int choice = 0, number = 9, dyn = 3, toggle = 0;
    ASSERT_EQ(vq_menu_register_choice("S", "Choice", "", &choice, s_three, 3), 0);
    ASSERT_EQ(vq_menu_register_int("S", "Int", "", &number, 0, 10, 0), 0);
    ASSERT_EQ(vq_menu_register_dynamic_choice(
                  "S", "Dyn", "", &dyn, 6, [] { return s_dyn_count; }, dyn_name),
              0);
    ASSERT_EQ(vq_menu_register_live_dynamic_choice(
                  "S", "Live", "", 2, [] { return 5; }, dyn_name, [] { return s_live; },
                  [](int v) { s_live = v; }),
              0);
    ASSERT_EQ(vq_menu_register_toggle("S", "Toggle", "", &toggle, nullptr), 0);
    // The five rows above are the newest, in registration order, so counting back from the total
    // finds them whatever was registered earlier. Adding a row to this test means changing the 5
    // too.
    int base = vq_menu_row_count() - 5;
    VqSettingsRow *c = vq_menu_row(base), *n = vq_menu_row(base + 1), *dy = vq_menu_row(base + 2),
                  *live = vq_menu_row(base + 3), *t = vq_menu_row(base + 4);
    EXPECT_STREQ(c->path, "VI Zevovudadiri/S");

    // Choices wrap both ways: -1 from index 0 gives 2, and accepting steps forward from 2 back to
    // 0.
    vq_menu_row_step(c, -1);
    EXPECT_EQ(choice, 2);
    EXPECT_EQ(text_of(c), "high");
    vq_menu_row_accept(c);
    EXPECT_EQ(choice, 0);

    vq_menu_row_step(n, +1); // step 0 counts as 1
    EXPECT_EQ(number, 10);
    // Unlike choices, ints stop at their limit: another step from 10 stays at 10.
    vq_menu_row_step(n, +1);
    EXPECT_EQ(number, 10);
    EXPECT_EQ(text_of(n), "10");

    EXPECT_EQ(text_of(dy), "d0"); // first look: count 4 is new, index reset
    // The count is still 4, so this time the index is kept.
    dyn = 3;
    EXPECT_EQ(text_of(dy), "d3");
    s_dyn_count = 2;
    // Reading the text is what notices that the count went from 4 to 2. The reset is written
    // through to the bound int, not just shown.
    EXPECT_EQ(text_of(dy), "d0");
    EXPECT_EQ(dyn, 0);
    s_dyn_count = 0;
    EXPECT_EQ(text_of(dy), "(none)");

    // count() says 5, the row allows 2: index 3 is out of range.
    s_live = 3;
    EXPECT_EQ(text_of(live), "?");
    s_live = 1;
    // The row's maximum of 2 leaves indexes 0 and 1, so stepping up from 1 wraps to 0. By count()
    // alone it would have reached 2.
    vq_menu_row_step(live, +1);
    EXPECT_EQ(s_live, 0);

    vq_menu_row_step(t, -1); // a toggle flips whatever the delta
    EXPECT_EQ(toggle, 1);
    EXPECT_EQ(text_of(t), "On");
    EXPECT_EQ(vq_menu_row_adjustable(t), 1);
}

static int s_action_calls;
// Runs during start_host although the mod is off, which is why its page and row can be found
// below.
static int init_with_action(const char *)
{
    vq_menu_page("Off page", "help", 5);
    return vq_menu_register_action("Off page", "Do it", "", [] { s_action_calls++; });
}
static const VqModDescriptor s_offmod = {"offmod", "Off mod",        "1",
                                         nullptr,  init_with_action, nullptr};

VQ_PROCESS_TEST(MenuRows, ActionOfAModThatIsOffShowsTheToast)
{
    ModhostDir d;
    use_mod_table({&s_offmod}); // the master is off without a settings file
    start_host(d);
    VqSettingsRow *row = nullptr;
    // A row may have no owner, and building a std::string from null is undefined, so the pointer
    // is tested first.
    for (int i = 0; i < vq_menu_row_count(); i++)
        if (vq_menu_row(i)->owner && std::string(vq_menu_row(i)->owner) == "offmod")
            row = vq_menu_row(i);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->path, "VI Zevovudadiri/Off page");
    EXPECT_NE(vq_menu_page_info("VI Zevovudadiri/Off page"), nullptr);
    EXPECT_EQ(vq_menu_row_active(row), 0);
    // An action has no value of its own, so the text tells that its mod is off.
    EXPECT_EQ(text_of(row), "Off");
    vq_menu_row_accept(row);
    EXPECT_EQ(s_action_calls, 0);
    std::string log = d.read("vq_mods.log");
    EXPECT_NE(log.find("host: toast: This mod is off: turn it on in Manage mods, then restart\n"),
              std::string::npos);
}

VQ_PROCESS_TEST(MenuRows, TicksRunEachFrameInOrder)
{
    ModhostDir d;
    use_mod_table({});
    start_host(d);
    // Static, because callbacks passed as plain function pointers cannot capture a local.
    static std::string ran;
    static int on = 1;
    ASSERT_EQ(vq_menu_register_toggle("T", "Ticked", "", &on, [] { ran += "a"; }), 0);
    ASSERT_EQ(vq_menu_register_tick([] { ran += "b"; }), 0);
    // Two frames show that the order a, then b, repeats, with the toggle's callback run as a tick
    // too.
    vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
    vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
    EXPECT_EQ(ran, "abab");
}

VQ_PROCESS_TEST(SettingsFile, RoundTripKeepsOldLinesAndSplitsAtTheLastEquals)
{
    ModhostDir d;
    // Split at the last equals sign, k=x=3 is the key k=x with value 3. Split at the first, the
    // value would be x=3, which is no number.
    d.write("vq_mods.ini", "# Mods panel settings (page/label=value)\n"
                           "k=x=3\n# a comment=1\nno equals sign\nStale/Row=5\n"
                           "VI Zevovudadiri/T/Flag=abc\n");
    use_mod_table({});
    start_host(d);
    static int flag = 1;
    ASSERT_EQ(vq_menu_register_toggle("T", "Flag", "", &flag, nullptr), 0);
    EXPECT_EQ(flag, 0); // "abc" reads as 0
    // Set directly, without a step, so the save has to read the bound int itself.
    flag = 1;
    vq_menu_save_settings();
    // Entries keep their order, even Stale/Row, which no row claims. Comments and lines without an
    // equals sign are gone, and keys new to the file follow at the end.
    EXPECT_EQ(d.read("vq_mods.ini"), "# Mods panel settings (page/label=value)\n"
                                     "k=x=3\nStale/Row=5\nVI Zevovudadiri/T/Flag=1\n"
                                     "Manage mods/All mods=0\n");
}

// A line longer than 255 characters keeps its first 255; the rest never reads
// as a line of its own, so a long comment or key cannot turn into a setting.
VQ_PROCESS_TEST(SettingsFile, TheRestOfALongLineIsDropped)
{
    ModhostDir d;
    const std::string padding(300, 'x');
    // In the second line the equals sign lies past character 255, so what is kept is no setting.
    // The last line has no newline and must still be read.
    d.write("vq_mods.ini", "# " + padding + " VI Zevovudadiri/T/Flag=0\n" + "VI Zevovudadiri/T/" +
                               padding + "=1\n" + "VI Zevovudadiri/T/Int=7" +
                               std::string(300, ' ') + "=9\n" + "VI Zevovudadiri/T/Flag=1\n" +
                               "Stale/Row=5");
    use_mod_table({});
    start_host(d);
    static int flag = 0, number = 0;
    ASSERT_EQ(vq_menu_register_toggle("T", "Flag", "", &flag, nullptr), 0);
    ASSERT_EQ(vq_menu_register_int("T", "Int", "", &number, 0, 100, 1), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(number, 7); // the first 255 characters hold the only '='
    vq_menu_save_settings();
    EXPECT_EQ(d.read("vq_mods.ini"), "# Mods panel settings (page/label=value)\n"
                                     "VI Zevovudadiri/T/Int=7\nVI Zevovudadiri/T/Flag=1\n"
                                     "Stale/Row=5\nManage mods/All mods=0\n");
}

VQ_PROCESS_TEST(SettingsFile, AFailedSaveLeavesNoTemporaryFile)
{
    ModhostDir d;
    use_mod_table({});
    // A folder where the file should be: reported at start, never replaced.
    ASSERT_EQ(system(("mkdir '" + d.path("vq_mods.ini") + "'").c_str()), 0);
    start_host(d);
    // The start could not read the path, so this save has to give up instead of replacing what is
    // there.
    vq_menu_save_settings();
    std::string log = d.read("vq_mods.log");
    EXPECT_NE(log.find("vq_mods.ini cannot be read (not a regular file): left as it is"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("vq_mods.ini was not readable at start: left as it is"), std::string::npos);
    EXPECT_NE(log.find("host: toast: Could not save mod settings. Changes apply for this "
                       "session.\n"),
              std::string::npos);
    // The shell test succeeds when grep finds no name containing tmp, so 0 means no temporary file
    // was left.
    EXPECT_EQ(system(("test -z \"$(ls '" + d.dir + "' | grep tmp)\"").c_str()), 0);
}

VQ_PROCESS_TEST(SettingsFile, AFailureAtAnyWriteStepKeepsTheOldFile)
{
    ModhostDir d;
    const std::string old_text = "# Mods panel settings (page/label=value)\nStale/Row=5\n";
    d.write("vq_mods.ini", old_text);
    use_mod_table({});
    start_host(d);
    // One host lives through all the failures, so a failed save must not upset the next.
    for (const vqtest::ReplaceStep &s : vqtest::kReplaceSteps) {
        lumo_replace_fail_at(s.step);
        vq_menu_save_settings();
        EXPECT_EQ(d.read("vq_mods.ini"), old_text) << s.name;
        EXPECT_EQ(system(("test -z \"$(ls '" + d.dir + "' | grep tmp)\"").c_str()), 0) << s.name;
    }
    EXPECT_NE(d.read("vq_mods.log").find("host: toast: Could not save mod settings."),
              std::string::npos);
    // Step 0 switches the forced failure off.
    lumo_replace_fail_at(0);
    vq_menu_save_settings();
    // A save that works adds at least the Manage mods line, so the text must differ.
    EXPECT_NE(d.read("vq_mods.ini"), old_text) << "the next save writes";
}
