// The crash reporter and the run log in a real process: a probe program
// copied into a temporary folder installs the reporter, so its logs folder
// is that folder's "logs", then crashes, hangs or writes as the test asks.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, so the WaitUntil conditions
// can poll a log that does not exist yet.
std::string Read(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void Write(const std::string &path, const std::string &text)
{
    // The temporary stream closes at the end of this statement, so the file is complete when Write
    // returns. An empty `text` still creates the file, which is all the probe's WaitFor looks for.
    std::ofstream(path, std::ios::binary) << text;
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The probe copied into `dir`, with its environment: no display (a crash
// dialog must not open), and a home and state folder inside `dir`.
struct Probe {
    std::string dir, exe;
    // "NAME=value" strings, at most one for each name that went through Set. Start hands out
    // pointers into them.
    std::vector<std::string> env;

    explicit Probe(const std::string &folder) : dir(folder), exe(folder + "/crash_probe")
    {
        // Each test works on its own copy, so stripping it in AStrippedCopyHasAddressesOnly leaves
        // the built program as it was.
        fs::copy_file(CRASH_PROBE, exe, fs::copy_options::overwrite_existing);
        for (char **e = environ; *e; ++e) {
            const std::string var = *e;
            bool keep = true;
            // The "=" makes each prefix match a whole name: "HOME=" drops HOME but keeps a
            // variable such as HOMEPAGE.
            for (const char *drop : {"DISPLAY=", "WAYLAND_DISPLAY=", "HOME=", "XDG_STATE_HOME="})
                if (var.rfind(drop, 0) == 0) keep = false;
            if (keep) env.push_back(var);
        }
        Set("HOME", dir + "/home");
        Set("XDG_STATE_HOME", dir + "/state");
    }

    // Earlier entries of the name go first: with two entries it would be up to the child's lookup
    // which one counts. TheLogsFolder relies on this to replace the values the constructor set.
    void Set(const std::string &name, const std::string &value)
    {
        std::erase_if(env, [&](const std::string &e) { return e.rfind(name + "=", 0) == 0; });
        env.push_back(name + "=" + value);
    }

    // Starts the probe with standard output and error going to files.
    pid_t Start(const std::vector<std::string> &args, const std::string &tag)
    {
        std::vector<std::string> all = {exe};
        all.insert(all.end(), args.begin(), args.end());
        // These hold pointers into the strings of `all` and `env`, so neither vector may change
        // before posix_spawn has returned. Both arrays must end with a null pointer.
        std::vector<char *> argv, envp;
        for (auto &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        // The tag keeps the output of two probes in one folder apart; Out and Err need the same
        // tag to find it again.
        const std::string out = dir + "/" + tag + ".out", err = dir + "/" + tag + ".err";
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = -1;
        // posix_spawn returns an error number and may leave `pid` unspecified on failure, so it is
        // set back to -1, which Wait turns into a status no probe can have.
        if (posix_spawn(&pid, exe.c_str(), &files, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&files);
        return pid;
    }

    // The exit status (128 + signal when a signal ended it).
    static int Wait(pid_t pid)
    {
        int status = 0;
        // The sign is checked before the call because waitpid(-1) would wait for any child of the
        // test program.
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
        // A null read ends with SIGSEGV, 11, and gives 128 + 11 = 139; an abort ends with SIGABRT,
        // 6, and gives 134. A plain exit gives its own code, such as 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Blocks with no time limit. Modes that wait for a release file must go through Start instead,
    // or the test could never create that file.
    int Run(const std::vector<std::string> &args, const std::string &tag = "run")
    {
        return Wait(Start(args, tag));
    }

    std::string Out(const std::string &tag = "run") const { return Read(dir + "/" + tag + ".out"); }
    std::string Err(const std::string &tag = "run") const { return Read(dir + "/" + tag + ".err"); }
};

// Every crash report (and temporary file) under `dir`.
std::vector<std::string> CrashFiles(const std::string &dir)
{
    std::vector<std::string> found;
    // The iterator throws when `dir` does not exist, so callers that pass the logs folder need it
    // to have been made. Subfolders are searched too, which lets TheLogsFolder find a report
    // wherever it landed.
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The hyphen matters: the probe's own copy is called "crash_probe" and must not count.
        if (name.rfind("crash-", 0) == 0) found.push_back(entry.path().string());
    }
    return found;
}

std::string OnlyReport(const std::string &dir)
{
    // With any other number of files the result is a short text such as "(0 crash files)". The
    // caller's searches for report text then fail and print that count, and a leftover temporary
    // file shows up the same way.
    const auto files = CrashFiles(dir);
    if (files.size() != 1) return "(" + std::to_string(files.size()) + " crash files)";
    return Read(files[0]);
}

// Waits until `ready` holds, at most 20 s; a hang fails the test, not CI.
bool WaitUntil(const std::function<bool()> &ready)
{
    for (int i = 0; i < 2000; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more look after the last sleep, for a condition that came true during it.
    return ready();
}

// The lines of one thread's call stack in a report.
std::string StackOf(const std::string &report, const std::string &heading)
{
    // The result starts at `heading`, which may be in the middle of a line, and runs to the next
    // blank line or the end of the report. A missing heading gives an empty string, so a search in
    // it fails.
    const size_t at = report.find(heading);
    if (at == std::string::npos) return "";
    const size_t end = report.find("\n\n", at);
    return report.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Runs the probe once for each way of crashing and looks for fixed pieces of text in the report.
// Addresses, thread ids and the like differ between runs, so the pieces stop short of them.
TEST(CrashReport, WhatTheReportSays)
{
    struct Case {
        const char *name;
        const char *mode;
        int status;
        std::vector<std::string> has, lacks;
    };
    // Function names appear in mangled form: "_Z14Probe_NullReadv" is a 14-letter name with no
    // parameters. Pieces that span a blank line also pin which section follows which. The "\r" in
    // the first `lacks` checks that the line ends the describe callbacks write as "\r\n" arrive as
    // "\n". The "rip" register ties the table to x86-64.
    const Case cases[] = {
        {"a null read",
         "null-read",
         139,
         {"Vantor Qel 0.12.0 crash report\n\n== What happened ==\n",
          "Problem: access violation (bad memory access) (SIGSEGV), reading address 0x0\n",
          "Where: _Z14Probe_NullReadv+0x", " (game thread)\n",
          "Probe section: line one\nline two\n",
          "\n== Mods ==\nMod API 1, probe mods, game thread 1\n",
          "Memory at the bad address: nothing there (near address 0: a null pointer)\n",
          "\nRegisters (with what they point to):\n  rip ", "Top of the stack:\n",
          "== Call stacks (newest call first) ==\n", "\"game\" (game thread) - CRASHED HERE:\n",
          "== Memory when it crashed ==\nComputer: ", "\n== Computer ==\n",
          "Function names: in the executable (",
          "\n== Loaded libraries (overlays and injected tools show up here) ==\n", "/crash_probe\n",
          "system libraries)\n\n== Probe save data ==\nnone\n"},
         {"\r"}},
        {"runaway recursion",
         "recursion",
         139,
         {"Problem: stack overflow (runaway recursion or a huge local array) (SIGSEGV), writing "
          "address 0x",
          "_Z13Probe_Recursei+0x"},
         {}},
        {"an abort",
         "abort",
         134,
         {"Problem: the game stopped itself (abort; see the last log lines) (SIGABRT)\n",
          "Signal: 6 (SIGABRT), code "},
         {"Memory at the bad address"}},
        {"a fault on a second thread",
         "second-thread",
         139,
         {"Problem: access violation (bad memory access) (SIGSEGV), writing address 0x0\n",
          " (not the game thread)\n", "\"faulting thread\" - CRASHED HERE:\n",
          "_Z15Probe_NullWritev+0x", "Mod API 1, probe mods, game thread 0\n"},
         {}},
        {"a thread blocked on a lock", "blocked", 139, {"\"blocked\":\n   0  "}, {}},
    };
    for (const Case &c : cases) {
        // A new folder for each case, since OnlyReport accepts exactly one crash file.
        const std::string dir = vqtest::NewTempDir("crash");
        Probe probe(dir);
        EXPECT_EQ(probe.Run({c.mode}), c.status) << c.name;
        const std::string report = OnlyReport(dir + "/logs");
        for (const std::string &part : c.has)
            EXPECT_TRUE(Contains(report, part)) << c.name << ": no \"" << part << "\" in\n"
                                                << report;
        for (const std::string &part : c.lacks)
            EXPECT_FALSE(Contains(report, part)) << c.name << ": \"" << part << "\" in\n" << report;
        EXPECT_TRUE(Contains(probe.Err(), "Crash report: " + dir + "/logs/crash-")) << c.name;
        // These runs go without --interactive, and no run log may be left beside the report.
        EXPECT_FALSE(fs::exists(dir + "/logs/vantor-qel-log.txt")) << c.name;
    }
}

// The game thread keeps its stack in the report when another thread crashed.
TEST(CrashReport, TheGameThreadIsListedWhenAnotherThreadCrashed)
{
    const std::string dir = vqtest::NewTempDir("crash");
    Probe probe(dir);
    ASSERT_EQ(probe.Run({"second-thread"}), 139);
    const std::string report = OnlyReport(dir + "/logs");
    // The colon right after the bracket picks a game thread that did not crash; one that did is
    // headed "(game thread) - CRASHED HERE:" and does not match.
    const std::string game = StackOf(report, "(game thread):\n");
    EXPECT_TRUE(Contains(game, "   0  ")) << report;
    // The worker sleeps 50 ms before it faults, which gives the main thread time to get here, and
    // nothing in the probe sets g_worker_done, so it is still in the loop.
    EXPECT_TRUE(Contains(game, "  _Z19Probe_WaitForWorkerv+0x")) << game;
    EXPECT_TRUE(Contains(game, "  main+0x")) << game;
    const std::string worker = StackOf(report, "\"faulting thread\" - CRASHED HERE:\n");
    // Only the bare name is looked for: Probe_Worker is in an unnamed namespace, so its mangled
    // name has more around it.
    EXPECT_TRUE(Contains(worker, "Probe_Worker")) << worker;
}

TEST(CrashReport, AStrippedCopyHasAddressesOnly)
{
    const std::string dir = vqtest::NewTempDir("crash");
    Probe probe(dir);
    // Has to come before the run, as the reporter looks for names in the executable it was started
    // from.
    ASSERT_EQ(std::system(("strip '" + probe.exe + "'").c_str()), 0);
    ASSERT_EQ(probe.Run({"null-read"}), 139);
    const std::string report = OnlyReport(dir + "/logs");
    EXPECT_TRUE(Contains(report, "\nFunction names: NONE, this build was stripped; crash reports "
                                 "only have addresses and need this exact build to be read\n"))
        << report;
    EXPECT_TRUE(Contains(report, "Where: crash_probe+0x")) << report;
    EXPECT_FALSE(Contains(report, "  (crash_probe+0x")) << report;
    // The underscore is needed: the describe callbacks write "Probe section" and "Probe save data"
    // into the report, and those may stay.
    EXPECT_FALSE(Contains(report, "Probe_")) << report;
}

// Probe_DescribeHost pauses forever in this mode, so the full report cannot be finished. The
// process must still end by itself with the status of the original fault, or Run would not return.
TEST(CrashReport, ADescribeCallbackThatNeverReturnsLeavesTheEmergencyReport)
{
    const std::string dir = vqtest::NewTempDir("crash");
    Probe probe(dir);
    EXPECT_EQ(probe.Run({"stuck-describe"}), 139);
    const auto files = CrashFiles(dir);
    ASSERT_EQ(files.size(), 1u) << "the temporary file is not left behind";
    const std::string report = Read(files[0]);
    // 0xb is 11, SIGSEGV. The thread id differs from run to run, so the compared text ends before
    // its digits.
    const std::string head = "Vantor Qel emergency crash report\nFull reporting may be blocked "
                             "by a lock held at the crash.\nSignal: 0x000000000000000b\nThread: 0x";
    EXPECT_EQ(report.substr(0, head.size()), head) << report;
    // The program counter and stack pointer vary, so only their labels are checked; the fault
    // address is exactly 0 because the probe reads through a null pointer.
    for (const char *field : {"\nPC: 0x", "\nSP: 0x", "\nFault address: 0x0000000000000000\n"})
        EXPECT_TRUE(Contains(report, field)) << field << "\n" << report;
    EXPECT_FALSE(Contains(probe.Err(), "Crash report:"));
}

// A fault in the reporter after an abort ends the process with the second
// signal's status; the emergency report of the first stays.
TEST(CrashReport, ASecondFaultEndsTheProcessAtOnce)
{
    const std::string dir = vqtest::NewTempDir("crash");
    Probe probe(dir);
    // 128 + 11 comes from the null read in Probe_DescribeHost; the abort alone would give 134.
    EXPECT_EQ(probe.Run({"second-fault"}), 139);
    const std::string report = OnlyReport(dir + "/logs");
    EXPECT_TRUE(Contains(report, "Vantor Qel emergency crash report\n")) << report;
    // 6 is SIGABRT, the first signal: the later SIGSEGV must not have replaced it.
    EXPECT_TRUE(Contains(report, "\nSignal: 0x0000000000000006\n")) << report;
}

TEST(CrashReport, TheLogsFolder)
{
    struct Case {
        const char *name;
        bool program_folder_usable;
        bool state_folder_usable;
        const char *expected; // under the temporary folder; "" for none
    };
    const Case cases[] = {
        {"beside the program", true, true, "/logs"},
        {"program folder unusable", false, true, "/state/Vantor Qel/logs"},
        {"no folder at all", false, false, ""},
    };
    for (const Case &c : cases) {
        const std::string dir = vqtest::NewTempDir("crashdir");
        Probe probe(dir);
        // A file named "logs" beside the program makes that folder unusable,
        // also for root, whom permission bits do not stop.
        if (!c.program_folder_usable) Write(dir + "/logs", "not a folder");
        // Nothing can be created below a regular file, whoever asks. HOME is moved as well, so
        // that a state folder worked out from it fails too.
        if (!c.state_folder_usable) {
            Write(dir + "/plain", "not a folder");
            probe.Set("XDG_STATE_HOME", dir + "/plain/state");
            probe.Set("HOME", dir + "/plain/home");
        }
        EXPECT_EQ(probe.Run({"null-read"}), 139) << c.name;
        // Searches the whole temporary folder, so a report in the wrong place is found and named
        // instead of just being missed.
        const auto files = CrashFiles(dir);
        if (!c.expected[0]) {
            // The streamed `files[0]` is evaluated only when the expectation fails, that is when
            // there is at least one file.
            EXPECT_TRUE(files.empty()) << c.name << ": " << files[0];
            EXPECT_FALSE(Contains(probe.Err(), "Crash report:")) << c.name;
            continue;
        }
        ASSERT_EQ(files.size(), 1u) << c.name;
        EXPECT_EQ(fs::path(files[0]).parent_path().string(), dir + c.expected) << c.name;
        EXPECT_TRUE(Contains(Read(files[0]), "Vantor Qel 0.12.0 crash report\n")) << c.name;
        EXPECT_TRUE(Contains(probe.Err(), "Crash report: " + files[0] + "\n")) << c.name;
    }
}

// A leftover of an earlier run at the reporter's own fixed name, the logs
// folder's write test, is removed, never opened: a FIFO there would hold
// the start for good.
TEST(CrashReport, LeftoversAtItsOwnNamesHoldNothing)
{
    const std::string dir = vqtest::NewTempDir("crashfifo");
    Probe probe(dir);
    fs::create_directories(dir + "/logs");
    ASSERT_EQ(mkfifo((dir + "/logs/.write-test").c_str(), 0600), 0);
    // Start and not Run, because a probe stuck on the FIFO would keep Run waiting forever.
    const pid_t pid = probe.Start({"null-read"}, "run");
    ASSERT_GT(pid, 0);
    int status = 0;
    pid_t ended = 0;
    // At most 600 waits of 50 ms, 30 seconds. waitpid returns 0 while the probe still runs; an
    // error, -1, also ends the loop and then fails the status check below, as `status` is still 0.
    for (int i = 0; i < 600 && ended == 0; ++i) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) usleep(50000);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        // Collects the killed probe, so it does not stay behind as a zombie.
        waitpid(pid, &status, 0);
        FAIL() << "the probe hung on the FIFO";
    }
    // The same sum as in Probe::Wait, which cannot be used here because the loop has already
    // collected the process.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), 139);
    const auto files = CrashFiles(dir);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0]).parent_path().string(), dir + "/logs");
}

TEST(CrashReport, ANormalExitLeavesNoCrashFile)
{
    const std::string dir = vqtest::NewTempDir("crash");
    Probe probe(dir);
    EXPECT_EQ(probe.Run({"exit"}), 0);
    // The folder itself stays after a normal exit. It is checked before CrashFiles, which throws
    // without it.
    EXPECT_TRUE(fs::is_directory(dir + "/logs"));
    EXPECT_TRUE(CrashFiles(dir).empty());
    // Wider than the check above: the folder's write test must be gone as well.
    EXPECT_TRUE(fs::is_empty(dir + "/logs"));
}

TEST(RunLog, OutputReachesTheTerminalAndTheLogWhichGoesAtExit)
{
    const std::string dir = vqtest::NewTempDir("runlog");
    Probe probe(dir);
    const std::string log = dir + "/logs/vantor-qel-log.txt";
    // The probe takes its arguments by position, so the text has to be given, even if empty, for
    // the release file to be the fourth.
    const pid_t pid = probe.Start({"log-hold", "--interactive", "hello", dir + "/go"}, "run");
    ASSERT_GT(pid, 0);
    // Both lines must reach the log while the probe is still held in WaitFor, so without the flush
    // that comes with its exit. They come from two streams, so no order between them is asked for.
    ASSERT_TRUE(WaitUntil([&] {
        return Contains(Read(log), "hello on standard error\n") &&
               Contains(Read(log), "hello on standard output\n");
    })) << Read(log);
    const std::string text = Read(log);
    EXPECT_EQ(text.rfind("Vantor Qel 0.12.0 log, started ", 0), 0u) << text;
    EXPECT_TRUE(Contains(text, "\nExecutable: crash_probe, version 0.12.0, ")) << text;
    Write(dir + "/go", "");
    EXPECT_EQ(Probe::Wait(pid), 0);
    // The "last words" are printed just before the probe returns from main, so this also checks
    // that output still on its way at exit is not lost.
    EXPECT_EQ(probe.Out(), "hello on standard output\nlast words of hello\n");
    EXPECT_EQ(probe.Err(), "hello on standard error\n");
    EXPECT_FALSE(fs::exists(log));
    EXPECT_TRUE(CrashFiles(dir).empty());
}

TEST(RunLog, FiveMegabytesRestartTheLogAtTheCap)
{
    const std::string dir = vqtest::NewTempDir("runlog");
    Probe probe(dir);
    const std::string log = dir + "/logs/vantor-qel-log.txt";
    std::string output;
    char line[51];
    // Builds the same bytes as the probe's Flood: 100,000 lines of 50 bytes. The buffer has one
    // byte more for the terminating zero, which is not appended.
    for (size_t i = 0; i * 50 < 5000000; ++i) {
        std::snprintf(line, sizeof line, "flood line %08zu .............................\n", i);
        output.append(line, 50);
    }
    const pid_t pid = probe.Start({"log-flood", "--interactive", "", dir + "/go"}, "run");
    ASSERT_GT(pid, 0);
    const std::string last = output.substr(output.size() - 50);
    // Every line has its own number, so the last one at the end of the log means that the whole
    // flood has arrived.
    ASSERT_TRUE(WaitUntil([&] {
        const std::string t = Read(log);
        return t.size() >= 50 && t.compare(t.size() - 50, 50, last) == 0;
    }));
    // Read before the release file is written, because the log is removed when the probe exits.
    const std::string text = Read(log);
    Write(dir + "/go", "");
    EXPECT_EQ(Probe::Wait(pid), 0);
    EXPECT_EQ(probe.Out(), output) << "the terminal sees every byte";
    EXPECT_FALSE(fs::exists(log));

    const std::string restart =
        "[log reached 4 MB and started over; the 256 KB before that follow]\n";
    ASSERT_EQ(restart.size(), 67u);
    ASSERT_EQ(text.compare(0, restart.size(), restart), 0) << text.substr(0, 200);
    // The rest is the output's end: the 256 KiB written before the restart,
    // then everything after it.
    const std::string rest = text.substr(restart.size());
    ASSERT_GT(rest.size(), 262144u);
    EXPECT_EQ(output.compare(output.size() - rest.size(), rest.size(), rest), 0);
    // The restart came where the file would have passed 4 MiB: the output
    // before it plus the log's first lines (under 4 KiB) fit, one more
    // 4096-byte chunk would not.
    const size_t restart_at = output.size() - rest.size() + 262144;
    EXPECT_LE(restart_at, 4194304u);
    // One 4096 allows for the log's first lines, which are not part of `output`, the other for the
    // chunk that no longer fitted. The restart must therefore lie above 4186112.
    EXPECT_GT(restart_at + 4096 + 4096, 4194304u);
}

TEST(RunLog, ACrashReportEndsWithTheLogOfTheRun)
{
    const std::string dir = vqtest::NewTempDir("runlog");
    Probe probe(dir);
    EXPECT_EQ(probe.Run({"log-crash", "--interactive", "before the crash"}), 139);
    const std::string report = OnlyReport(dir + "/logs");
    const size_t at = report.find("\n== Log of this run ==\nVantor Qel 0.12.0 log, started ");
    ASSERT_NE(at, std::string::npos) << report;
    const std::string log = report.substr(at);
    EXPECT_TRUE(Contains(log, "before the crash on standard output\n")) << log;
    EXPECT_TRUE(Contains(log, "before the crash on standard error\n")) << log;
    // `log` begins with a line break and "== ", so the search starts at 4 to pass that heading's
    // own marks. Its closing "==" is followed by a line break, not a space, and does not match.
    EXPECT_EQ(log.find("== ", 4), std::string::npos) << "the log is the report's last section";
    // The log's text has moved into the report, so the separate file must be gone.
    EXPECT_FALSE(fs::exists(dir + "/logs/vantor-qel-log.txt"));
    EXPECT_TRUE(Contains(probe.Out(), "before the crash on standard output\n"));
    EXPECT_TRUE(Contains(probe.Err(), "Crash report: " + dir + "/logs/crash-"));
}

// "Run again" starts a second instance in the same folder before the first
// exits: the first one's exit must not take the second one's files.
TEST(RunLog, AnExitLeavesTheFilesOfALaterInstance)
{
    const std::string dir = vqtest::NewTempDir("runlog");
    Probe probe(dir);
    const std::string log = dir + "/logs/vantor-qel-log.txt";
    // Each instance has its own release file, so the test decides which one exits first.
    const pid_t first = probe.Start({"log-hold", "--interactive", "first", dir + "/go1"}, "first");
    // The second probe starts only after the first has written to the log, so it is certain which
    // one came later.
    ASSERT_TRUE(WaitUntil([&] { return Contains(Read(log), "first on standard error\n"); }));
    const pid_t second =
        probe.Start({"log-hold", "--interactive", "second", dir + "/go2"}, "second");
    ASSERT_TRUE(WaitUntil([&] { return Contains(Read(log), "second on standard error\n"); }));
    // The first instance's crash file, replaced by a file it did not make.
    std::string replaced;
    // An interactive probe has a crash file while it runs, with its process id at the end of the
    // name. The "-" before the number keeps id 123 from matching a file of 4123.
    for (const std::string &file : CrashFiles(dir))
        if (Contains(file, "-" + std::to_string(first) + ".txt")) replaced = file;
    ASSERT_FALSE(replaced.empty());
    // Removed first so that Write makes a new file; writing over the old one would leave the first
    // instance's own file under that name.
    fs::remove(replaced);
    Write(replaced, "another program's file");

    Write(dir + "/go1", "");
    EXPECT_EQ(Probe::Wait(first), 0);
    EXPECT_TRUE(Contains(Read(log), "second on standard output\n")) << "the second log stays";
    EXPECT_EQ(Read(replaced), "another program's file");
    Write(dir + "/go2", "");
    EXPECT_EQ(Probe::Wait(second), 0);
    EXPECT_FALSE(fs::exists(log));
    // The second instance took its own crash file with it, and only the file that no probe made is
    // left.
    EXPECT_EQ(CrashFiles(dir), std::vector<std::string>{replaced});
}

} // namespace
