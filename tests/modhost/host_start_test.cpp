// Which mods run at start, the logs, the stop order and the crash text.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "support/modhost_fixture.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_service.h"

// Starts the mod host under different settings and checks what it leaves behind: the log, the
// answers about single mods and the crash text. A test that wants settings other than the defaults
// writes vq_mods.ini before start_host, because which mods run is settled at start. The log is
// then split into lines and held against the vq_mod_ queries, so both must tell the same story.
// One test swaps in its own table of four small mods, whose callbacks record their order in
// s_events. The crash text is checked by line index, so a line added to it shifts the checks after
// it.
static bool has_line(const std::vector<std::string> &lines, const std::string &want)
{
    for (const std::string &l : lines)
        if (l == want) return true;
    return false;
}

VQ_PROCESS_TEST(HostStart, NoSettingsFileRunsOnlyTheLanguageMod)
{
    ModhostDir d;
    testing::internal::CaptureStderr();
    start_host(d);
    std::string err = testing::internal::GetCapturedStderr();

    std::vector<std::string> log = split_lines(d.read("vq_mods.log"));
    // Stops the test here when the log is empty, since log[0] below would read past the end.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "host: mod host started (mod API 1, headless)");
    // Searching backwards from position 0 can match only at position 0, so this is a prefix test:
    // stderr must begin with the line, and whatever follows it is free.
    EXPECT_EQ(err.rfind("[mods] host: mod host started (mod API 1, headless)\n", 0), 0u);
    EXPECT_TRUE(has_line(log, "host: All mods off (Manage mods): pages browsable, the game plays "
                              "as the original (a picked language aside)"));
    // These thirteen and vq_lang make up the fourteen mod lines of the crash text, which is why
    // the text after them starts at lines[15].
    static const char *const off[] = {"vq_qol",     "vq_rebalance", "vq_economy",    "vq_rewards",
                                      "vq_catalog", "vq_shops",     "vq_collection", "vq_wardrobe",
                                      "vq_stacks",  "vq_warp",      "vq_quicksave",  "vq_cheats",
                                      "vq_phone"};
    for (const char *id : off) {
        EXPECT_TRUE(has_line(log, std::string(id) + ": inactive (off): pages only")) << id;
        EXPECT_EQ(vq_mod_is_running(id), 0) << id;
        EXPECT_EQ(vq_mod_active(id), 0) << id;
    }
    EXPECT_TRUE(has_line(log, "vq_lang: started Language packs 0.1"));
    EXPECT_EQ(vq_mod_is_running("vq_lang"), 1);
    // The queries differ on ids that name no mod: vq_mod_active answers 1 for null and for an
    // unknown id, while vq_mod_is_running and vq_mod_requested answer 0 for null.
    EXPECT_EQ(vq_mod_active(nullptr), 1);
    EXPECT_EQ(vq_mod_is_running(nullptr), 0);
    EXPECT_EQ(vq_mod_active("not_a_mod"), 1);
    EXPECT_EQ(vq_mod_requested("vq_lang"), 1);
    EXPECT_EQ(vq_mod_requested("vq_qol"), 0);
    EXPECT_EQ(vq_mod_requested(nullptr), 0);

    char crash[4096];
    // The last argument says whether the crash was on the game thread; with 0 the heading of the
    // running calls changes, as a later test shows.
    vq_mod_crash_describe(crash, sizeof crash, 1);
    std::vector<std::string> lines = split_lines(crash);
    EXPECT_EQ(lines[0], "Mod API 1, mod host started, All mods off (only Language packs ran)");
    EXPECT_EQ(lines[1], "  VI Zevovudadiri: quality of life: vq_qol 0.10.0. Now: Off (master was "
                        "Off). Next launch: master Off. Startup activation; settings do not "
                        "hot-start mods.");
    EXPECT_EQ(lines[14], "  Language packs: vq_lang 0.1. Now: running. Next launch: enabled. "
                         "Startup activation; settings do not hot-start mods.");
    EXPECT_EQ(lines[15], "Mod code running at the crash: none.");
    EXPECT_EQ(lines[16], "Mod settings (F1, saved in vq_mods.ini):");
    EXPECT_EQ(lines[17], "  Manage mods/All mods = Off");
}

VQ_PROCESS_TEST(HostStart, EconomyOffBlocksTheModsThatNeedIt)
{
    ModhostDir d;
    // The master switch has to be on as well, or the settings of the single mods would count for
    // nothing.
    std::string ini = "# Mods panel settings (page/label=value)\nManage mods/All mods=1\n";
    for (const char *title : {"quality of life", "rebalance", "battle rewards", "Mod Catalog",
                              "shops", "collection", "wardrobe", "stacked items"})
        ini += std::string("Manage mods/VI Zevovudadiri: ") + title + "=1\n";
    ini += "Manage mods/VI Zevovudadiri: economy=0\n";
    d.write("vq_mods.ini", ini);
    start_host(d);

    std::vector<std::string> log = split_lines(d.read("vq_mods.log"));
    EXPECT_TRUE(has_line(log, "vq_economy: inactive (off): pages only"));
    // The mod's own setting is 1 here, so the reason in the log must be the missing economy and
    // not "off".
    EXPECT_TRUE(has_line(log, "vq_rewards: inactive (a mod it needs is off): pages only"));
    EXPECT_TRUE(has_line(log, "vq_shops: inactive (a mod it needs is off): pages only"));
    EXPECT_TRUE(has_line(log, "vq_catalog: started VI Zevovudadiri: Mod Catalog 0.10.0"));
    EXPECT_TRUE(has_line(log, "vq_qol: started VI Zevovudadiri: quality of life 0.10.0"));
    for (const char *id : {"vq_economy", "vq_rewards", "vq_shops"})
        EXPECT_EQ(vq_mod_is_running(id), 0) << id;
    // Warp has no line in the ini and still runs: with the master on, a mod without a stored
    // setting is not held back.
    for (const char *id : {"vq_qol", "vq_catalog", "vq_warp", "vq_lang"})
        EXPECT_EQ(vq_mod_is_running(id), 1) << id;
    // A request counts only when the needed mods are wanted too, so vq_rewards gives 0 although
    // its own setting is 1.
    EXPECT_EQ(vq_mod_requested("vq_rewards"), 0);
    EXPECT_EQ(vq_mod_requested("vq_catalog"), 1);

    char crash[8192];
    vq_mod_crash_describe(crash, sizeof crash, 1);
    std::vector<std::string> lines = split_lines(crash);
    EXPECT_EQ(lines[0], "Mod API 1, mod host started, All mods on");
    EXPECT_EQ(lines[4], "  VI Zevovudadiri: battle rewards: vq_rewards 0.10.0. Now: dependency "
                        "blocked. Next launch: dependency blocked. Startup activation; settings "
                        "do not hot-start mods.");
    // With the master on, the "none" line carries a further hint about earlier changes; with it
    // off, as in the test before, the line ends after "none."
    EXPECT_EQ(lines[15], "Mod code running at the crash: none. A mod can still have changed game "
                         "data earlier: if this repeats, try the same steps with All mods off.");
}

VQ_PROCESS_TEST(HostStart, OldEconomyToggleSeedsTheSplitMods)
{
    ModhostDir d;
    // Mod Catalog and wardrobe are left out on purpose. A missing setting takes its first value
    // from the older one, so economy=0 gives Mod Catalog 0 and collection=0 gives wardrobe 0. A
    // stored value wins: the test above has economy=0 with Mod Catalog=1, and the catalog runs.
    d.write("vq_mods.ini", "Manage mods/All mods=1\nManage mods/VI Zevovudadiri: economy=0\n"
                           "Manage mods/VI Zevovudadiri: collection=0\n");
    start_host(d);
    std::vector<std::string> log = split_lines(d.read("vq_mods.log"));
    EXPECT_TRUE(has_line(log, "host: setting Manage mods/VI Zevovudadiri: Mod Catalog starts from "
                              "Manage mods/VI Zevovudadiri: economy (0)"));
    EXPECT_TRUE(has_line(log, "host: setting Manage mods/VI Zevovudadiri: wardrobe starts from "
                              "Manage mods/VI Zevovudadiri: collection (0)"));
    EXPECT_TRUE(has_line(log, "vq_catalog: inactive (off): pages only"));
    EXPECT_TRUE(has_line(log, "vq_wardrobe: inactive (off): pages only"));
}

/* A table of test mods: order of the passes, failures, services and stop. */

static std::vector<std::string> s_events;
// Has to stay 0: the only handler that raises it belongs to mod c, whose init fails.
static int s_handler_runs;

static int count_handler(void *, void *)
{
    s_handler_runs++;
    return 0;
}
static int init_b(const char *id)
{
    s_events.push_back(std::string("init ") + id);
    return 0;
}
static const int s_c_api = 7;
// Registers a hook and a service first and only then reports failure with a nonzero return, so the
// host has something to take back.
static int init_c(const char *id)
{
    s_events.push_back(std::string("init ") + id);
    vq_hook_add(VQ_HOOK_SCENE_START, count_handler, nullptr, 0, id);
    vq_service_publish("c_api", 1, &s_c_api, id);
    return 1;
}
static int init_a(const char *id)
{
    s_events.push_back(std::string("init ") + id);
    // Found during the inits, before anybody knows that c is off.
    s_events.push_back(vq_service_get("c_api", 1) ? "a sees c_api" : "a misses c_api");
    // The host names the mod whose init is running; after the start the same call gives null
    // again.
    s_events.push_back(std::string("current ") + (vq_mod_current() ? vq_mod_current() : "-"));
    return 0;
}
static void stop_a(void)
{
    s_events.push_back("stop a");
}
static void stop_b(void)
{
    s_events.push_back("stop b");
}

// The list of needed ids ends with a null pointer.
static const char *const s_needs_b[] = {"b", nullptr};
static const char *const s_needs_nope[] = {"nope", nullptr};
static const VqModDescriptor s_a = {"a", "Mod A", "1", s_needs_b, init_a, stop_a};
static const VqModDescriptor s_b = {"b", "Mod B", "2", nullptr, init_b, stop_b};
static const VqModDescriptor s_c = {"c", "Mod C", "3", nullptr, init_c, nullptr};
// Borrows init_b, which records the id it is given, so an init of d by mistake would show up as
// "init d" in s_events.
static const VqModDescriptor s_d = {"d", "Mod D", "4", s_needs_nope, init_b, nullptr};

VQ_PROCESS_TEST(HostStart, PassesFailuresAndStopOrder)
{
    ModhostDir d;
    d.write("vq_mods.ini", "Manage mods/All mods=1\n");
    // Mod a stands before b although it needs b, so the table order alone cannot give the right
    // result.
    use_mod_table({&s_a, &s_b, &s_c, &s_d});
    start_host(d);

    // First a has to wait for b, then b and c run their inits, and a follows in a later pass.
    // Nothing ever provides "nope", so d gets no init at all. Mod a still finds c_api because what
    // c registered is withdrawn only after the inits.
    std::vector<std::string> want = {"init b", "init c", "init a", "a sees c_api", "current a"};
    EXPECT_EQ(s_events, want);
    EXPECT_EQ(vq_mod_current(), nullptr);
    std::vector<std::string> log = split_lines(d.read("vq_mods.log"));
    std::vector<std::string> tried;
    // Keeps the lines of the four test mods in log order and drops the host's own, so the
    // comparison covers sequence as well as wording.
    for (const std::string &l : log)
        if (l.rfind("a: ", 0) == 0 || l.rfind("b: ", 0) == 0 || l.rfind("c: ", 0) == 0 ||
            l.rfind("d: ", 0) == 0)
            tried.push_back(l);
    std::vector<std::string> want_log = {"b: started Mod B 2", "c: service c_api v1",
                                         "c: init failed, mod off", "a: started Mod A 1",
                                         "d: missing a required mod, mod off"};
    EXPECT_EQ(tried, want_log);

    EXPECT_EQ(vq_mod_active("c"), 0);
    EXPECT_EQ(vq_mod_data_available("c"), 0);
    EXPECT_EQ(vq_service_get("c_api", 1), nullptr);
    EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_SCENE_START, nullptr), 0);
    // The dispatch result above cannot prove that the hook is gone, because count_handler returns
    // 0 too; only the counter can.
    EXPECT_EQ(s_handler_runs, 0);

    // A second start changes nothing.
    size_t log_size = d.read("vq_mods.log").size();
    start_host(d);
    EXPECT_EQ(s_events.size(), want.size());
    EXPECT_EQ(d.read("vq_mods.log").size(), log_size);

    // Emptied so that the comparison below sees the stops alone.
    s_events.clear();
    vq_shutdown_mods();
    // Stops run in the reverse of the start order: b started before a, so a stops first and can
    // still rely on b while it does. Mod c failed and d never started, and neither has a stop
    // function.
    std::vector<std::string> stop = {"stop a", "stop b"};
    EXPECT_EQ(s_events, stop);
}

VQ_PROCESS_TEST(HostStart, CrashTextKeepsEightCallsAndNamesTheInnermostMod)
{
    ModhostDir d;
    start_host(d);
    // Calls 0 to 6 are the host's, without a detail, and call 7 is Warp's. Printed innermost
    // first, Warp takes lines[16] and the seven host calls take lines[17] to lines[23].
    for (int i = 0; i < 8; i++)
        vq_mod_call_begin(i == 7 ? "vq_warp" : "host", "hook", i == 7 ? "frame" : nullptr);
    // The room for eight calls is used up, so vq_qol appears only as "1 more calls not kept", and
    // the likely cause names Warp, the innermost call that was kept.
    vq_mod_call_begin("vq_qol", "event", "lost"); // ninth: only counted

    char crash[8192];
    vq_mod_crash_describe(crash, sizeof crash, 1);
    std::vector<std::string> lines = split_lines(crash);
    // Guards the fixed indexes below, which go up to 25.
    ASSERT_GE(lines.size(), 27u);
    EXPECT_EQ(lines[15], "Mod code running at the crash (innermost first):");
    EXPECT_EQ(lines[16], "  Warp (vq_warp): hook frame");
    for (int i = 17; i < 24; i++)
        EXPECT_EQ(lines[i], "  the mod host (host): hook");
    EXPECT_EQ(lines[24], "  (1 more calls not kept)");
    EXPECT_EQ(lines[25], "Most likely cause: the mod \"Warp\" (vq_warp), in its hook frame. The "
                         "call stack below shows which of its functions.");

    vq_mod_crash_describe(crash, sizeof crash, 0);
    lines = split_lines(crash);
    EXPECT_EQ(lines[15], "Mod code running at the crash on the game thread (the crash itself "
                         "was on another thread) (innermost first):");
    // No likely cause is given when the crash was on another thread, so the settings heading moves
    // up to the line where the cause stood before.
    EXPECT_EQ(lines[25], "Mod settings (F1, saved in vq_mods.ini):");

    // A small buffer is filled and terminated, never overrun.
    char small[40];
    memset(small, 'x', sizeof small);
    // The buffer holds 40 bytes but the call is told 20: 19 characters and the terminator fit, and
    // small[20] must still hold its 'x'.
    vq_mod_crash_describe(small, 20, 1);
    EXPECT_EQ(strlen(small), 19u);
    EXPECT_EQ(small[20], 'x');

    // The value passed in is handed back unchanged.
    EXPECT_EQ(vq_mod_call_end(5), 5);
}

VQ_PROCESS_TEST(HostStart, DataFolderFromThePreferencesPath)
{
    ModhostDir d;
    // Only the folder of this path matters: the file name is cut off and each data file's name
    // takes its place, so vq_mods.ini lands in "sub" beside the preferences.
    std::string prefs = d.dir + "sub\\vantor-qel.toml";
    VqHostConfig config = {1, prefs.c_str()};
    ASSERT_EQ(vq_host_init(&config), 0);
    EXPECT_EQ(vq_mod_interactive(), 1);
    char buf[1200];
    ASSERT_EQ(vq_mod_path(buf, sizeof buf, "vq_mods.ini"), 0);
    EXPECT_EQ(std::string(buf), d.dir + "sub\\vq_mods.ini");
    // Five bytes cannot hold the path, and that is reported as -1 instead of giving a shortened
    // path.
    EXPECT_EQ(vq_mod_path(buf, 5, "vq_mods.ini"), -1);
    EXPECT_TRUE(d.exists("sub\\vq_mods.log"));
    EXPECT_EQ(split_lines(d.read("sub\\vq_mods.log"))[0],
              "host: mod host started (mod API 1, interactive)");
}

VQ_PROCESS_TEST(HostStart, PlayLogAppendsAndRaisesItsEvent)
{
    ModhostDir d;
    d.write("vq_play.log", "old line\n");
    start_host(d);
    // Static because the handler below is passed as a plain function pointer, so its lambda cannot
    // capture a local.
    static std::string seen;
    int id = vq_event_id("play.log");
    ASSERT_GE(id, 54);
    ASSERT_EQ(vq_hook_add(
                  id,
                  [](void *payload, void *) {
                      // The payload is an array of two strings, the channel and the formatted text
                      // without a line end.
                      const char *const *p = (const char *const *)payload;
                      seen = std::string(p[0]) + "|" + p[1];
                      return 0;
                  },
                  nullptr, 0, nullptr),
              0);
    EXPECT_EQ(vq_log("battle", "won %d", 3), 0);
    // The old line survives, so the file is appended to; the new one is the channel, a space, the
    // text and a line end.
    EXPECT_EQ(d.read("vq_play.log"), "old line\nbattle won 3\n");
    EXPECT_EQ(seen, "battle|won 3");
}
