// The HD background pack job from the command line against the loopback
// server: install, up-to-date check, verification, and every refusal
// keeping the previous pack byte for byte.
#include "support/fixtures.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Runs the program's download and verify options as child processes against a local server and
// checks three things: the exit status, the last line printed, and the pack folder on disk. Job
// runs a command to its end, while JobStoppedBy interrupts one midway with a signal. Names and
// Snapshot read the pack folder, so a test can show that a refused or cancelled job left it as it
// was. The fixture gives each test its own config home, and where a server takes an arguments
// file, a test must write that file before it starts the job.
const std::string kProgram = VQ_BINARY_DIR "/VantorQel";

// What a job left behind: its exit status and its standard output. JobStoppedBy also uses status
// -1 for a run that did not exit by itself.
struct JobRun {
    int status;
    std::string out;
};

// Standard error is caught apart and dropped, so it cannot get between the lines that LastLine
// looks at. The text in env goes into the command unquoted after the fixed settings, as
// NAME=value.
JobRun Job(const std::string &home, const std::string &server, const std::string &option,
           const std::string &env = "")
{
    JobRun run;
    std::string err;
    run.status = vqtest::Run(
        vqtest::NoProxyEnv() + " -u LUMO_HEADLESS -u VQ_HD_BACKGROUNDS VQ_CONFIG_HOME='" + home +
            "' VQ_HD_SERVER='" + server + "' " + env + " '" + kProgram + "' " + option,
        &run.out, &err);
    return run;
}

// Starts the job like Job(), sends `signal` once it reports progress on the
// archive, and collects the rest of its output and its exit status (-1 when
// a signal ended it, or when no progress came within 60 s).
JobRun JobStoppedBy(int signal, const std::string &home, const std::string &server)
{
    // exec replaces the shell instead of leaving it as a parent in between, so the pid from fork
    // is the one the signal has to reach.
    const std::string command =
        "exec " + vqtest::NoProxyEnv() + " -u LUMO_HEADLESS -u VQ_HD_BACKGROUNDS VQ_CONFIG_HOME='" +
        home + "' VQ_HD_SERVER='" + server + "' '" + kProgram + "' --download-backgrounds";
    JobRun run{-1, ""};
    int out[2];
    if (pipe(out) != 0) return run;
    const pid_t child = fork();
    if (child == 0) {
        // As from a terminal: the signals act unless the program catches them.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        // Reached only when execl fails; _exit leaves without running the exit handlers or
        // flushing the buffers copied from the test process.
        _exit(127);
    }
    // The parent must give up its own write end, or read would never report the end of the output
    // after the job exits.
    close(out[1]);
    bool sent = false;
    char buffer[4096];
    for (;;) {
        pollfd p = {out[0], POLLIN, 0};
        // The 60 s bound one silent wait and start again with each piece of output, so a slow job
        // that keeps printing is not cut off.
        if (poll(&p, 1, 60000) <= 0) break;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        run.out.append(buffer, size_t(n));
        // The search covers all the output so far, because one read may end in the middle of a
        // line. The first digit must not be 0: "Background pack: 0%" does not count as progress,
        // "Background pack: 7%" does. Reading goes on after the signal to collect the closing
        // status line.
        if (!sent && std::regex_search(run.out, std::regex("Background pack: [1-9][0-9]*%"))) {
            kill(child, signal);
            sent = true;
        }
    }
    close(out[0]);
    // A job that never showed progress got no signal and may still be running; killing it lets
    // waitpid return.
    if (!sent) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = sent && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A final newline is left out of the search, otherwise it would be found as the start of an empty
// last line. For "a\nb\n" end is 3, the search from index 2 finds the newline at 1, and the result
// is "b". Output without an inner newline is returned whole, and empty output gives "".
std::string LastLine(const std::string &out)
{
    const size_t end = out.size() && out.back() == '\n' ? out.size() - 1 : out.size();
    const size_t start = out.rfind('\n', end ? end - 1 : 0);
    return out.substr(start == std::string::npos ? 0 : start + 1,
                      end - (start == std::string::npos ? 0 : start + 1));
}

// Gives an empty set for a folder that does not exist, so callers can compare with an empty set
// whether or not the job created it. Hidden names other than "." and ".." are kept, so a leftover
// dot file shows up too.
std::set<std::string> Names(const std::string &folder)
{
    std::set<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (const dirent *e = readdir(d))
            if (e->d_name[0] != '.' ||
                (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Everything under the pack root as names and bytes, one level of folders deep.
std::string Snapshot(const std::string &root)
{
    std::string all;
    for (const std::string &name : Names(root)) {
        all += name + "\n" + vqtest::ReadFile(root + "/" + name) + "\n";
        // For a plain file such as active.json opendir fails, so Names gives nothing and the inner
        // loop is skipped.
        for (const std::string &inner : Names(root + "/" + name))
            all += name + "/" + inner + "\n" + vqtest::ReadFile(root + "/" + name + "/" + inner) +
                   "\n";
    }
    return all;
}

// The JSON value of "key" in a flat object of strings.
std::string Field(const std::string &json, const std::string &key)
{
    // The value ends at the next quote, so escaped quotes are not supported; a missing key gives
    // "". The key becomes part of the pattern, so it must hold no regex characters.
    const std::regex re("\"" + key + "\":\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(json, m, re) ? m[1].str() : "";
}

class HdPack : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir_ = vqtest::NewTempDir("hdpack");
        home_ = dir_ + "/home";
        root_ = home_ + "/mods/upscale";
    }
    // Installs the valid pack `zip` of `version` from `server`, which reads
    // its case arguments from `args_file`.
    void Install(const vqtest::LoopbackServer &server, const std::string &args_file,
                 const std::string &zip, const std::string &version)
    {
        vqtest::WriteFile(args_file, "--archive '" + zip + "' --version " + version);
        const JobRun run = Job(home_, server.url(), "--download-backgrounds");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(LastLine(run.out), "Installed. Choose 2x or higher in Graphics.");
    }
    std::string dir_, home_, root_;
};

TEST_F(HdPack, InstallsUpToDateVerifiesAndSeesATamperedFile)
{
    const std::string zip = dir_ + "/pack.zip";
    const std::string built = vqtest::BuildPack(zip, "--version 1.2");
    // The 11 skips the searched text itself, from the quote before sha256 to the one that opens
    // the value; the 64 characters after it are the hash in hex.
    const std::string sha = built.substr(built.find("\"sha256\": \"") + 11, 64);
    vqtest::LoopbackServer server("--archive '" + zip + "' --version 1.2");
    ASSERT_NE(server.port(), 0);

    JobRun run = Job(home_, server.url(), "--download-backgrounds");
    EXPECT_EQ(run.status, 0) << run.out;
    // Progress lines while the job runs (the last value may be collected
    // before it is printed), then the status line.
    EXPECT_TRUE(
        std::regex_match(run.out, std::regex("(Background pack: [0-9]+%\n)+"
                                             "Installed\\. Choose 2x or higher in Graphics\\.\n")))
        << run.out;
    EXPECT_EQ(LastLine(run.out), "Installed. Choose 2x or higher in Graphics.");

    // The pointer: three keys in order, the folder named by version, hash and id.
    const std::string active = vqtest::ReadFile(root_ + "/active.json");
    const std::string folder = Field(active, "directory");
    EXPECT_EQ(active,
              "{\"directory\":\"" + folder + "\",\"version\":\"1.2\",\"sha256\":\"" + sha + "\"}");
    EXPECT_TRUE(std::regex_match(folder, std::regex(root_ + "/v1\\.2-" + sha.substr(0, 16) +
                                                    "-vq-[0-9a-f]{16}-[0-9a-f]{8}")))
        << folder;
    // Exactly these two names may exist, so a leftover archive or temporary folder would fail
    // here. The + 1 drops the slash between root_ and the folder name.
    EXPECT_EQ(Names(root_),
              (std::set<std::string>{"active.json", folder.substr(root_.size() + 1)}));
    EXPECT_EQ(Names(folder).size(), 6u);

    // Both requests carried the user agent and the five headers in order.
    const std::string log = server.log();
    const std::regex request(
        "\\[\"User-Agent\", \"VantorQel/0\\.12\\.0 \\(Linux; WebP; build 7f447b322365\\)\"\\].*"
        "\\[\"X-VQ-Version\", \"0\\.12\\.0\"\\], \\[\"X-VQ-Platform\", \"Linux\"\\], "
        "\\[\"X-VQ-Download-ID\", \"vq-[0-9a-f]{16}-[0-9a-f]{8}\"\\], \\[\"X-VQ-Build\", "
        "\"7f447b322365\"\\], \\[\"X-VQ-HD-Features\", "
        "\"underlay-v1,static-matte-v1,selective-matte-v1\"\\]");
    // Each log line stands for one request, and two are expected from the single job run so far.
    // The log was read before the later jobs, which could add lines to it.
    size_t lines = 0;
    for (size_t at = 0, next; at < log.size(); at = next + 1, ++lines) {
        next = log.find('\n', at);
        EXPECT_TRUE(std::regex_search(log.substr(at, next - at), request)) << log;
    }
    EXPECT_EQ(lines, 2u);

    run = Job(home_, server.url(), "--download-backgrounds");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(LastLine(run.out), "Background pack is up to date and verified.");
    run = Job(home_, server.url(), "--verify-backgrounds");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(LastLine(run.out), "Installed pack verified.");

    // Flipping one bit keeps the file's size and name, so only a check of its contents can notice
    // the change.
    const std::string victim = folder + "/0123456789abcdef-wide.bin";
    std::string bytes = vqtest::ReadFile(victim);
    bytes[7] ^= 1;
    vqtest::WriteFile(victim, bytes);
    run = Job(home_, server.url(), "--verify-backgrounds");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LastLine(run.out), "Verification failed. Download a fresh copy.");
}

TEST_F(HdPack, BrokenArchivesKeepThePreviousPack)
{
    // Every pack from one run of the builder; one server whose catalog and
    // archive follow the case arguments written before each job.
    const char *const variants[] = {
        "extra-file", "missing-file", "duplicate-entry",    "folder-entry",
        "symlink",    "encrypted",    "upper-hex",          "in-folder",
        "dot-dot",    "inflate-past", "atlas-no-reference", "two-hashes"};
    // The valid pack takes index 0, which shifts the others by one: packs[i] belongs to variants[i
    // - 1], and the loop over the broken packs starts at 1.
    std::vector<std::pair<std::string, std::string>> packs = {
        {dir_ + "/valid-1.1.zip", "--version 1.1"}};
    for (const char *variant : variants)
        packs.push_back(
            {dir_ + "/" + variant + ".zip", std::string("--version 1.2 --variant ") + variant});
    for (const std::string &line : vqtest::BuildPacks(packs))
        ASSERT_NE(line, "");
    const std::string args_file = dir_ + "/server-args";
    vqtest::LoopbackServer server("--args-file '" + args_file + "'");
    ASSERT_NE(server.port(), 0);
    Install(server, args_file, packs[0].first, "1.1");
    // Taken once after the good install; every broken archive is compared with this same state, so
    // damage from one case would also show in the cases after it.
    const std::string before = Snapshot(root_);
    for (size_t i = 1; i < packs.size(); ++i) {
        const char *variant = variants[i - 1];
        // Offered as 1.2 over the installed 1.1, so the job has a new version to fetch and gets as
        // far as validating the archive.
        vqtest::WriteFile(args_file, "--archive '" + packs[i].first + "' --version 1.2");
        const JobRun run = Job(home_, server.url(), "--download-backgrounds");
        EXPECT_EQ(run.status, 1) << variant;
        EXPECT_EQ(LastLine(run.out), "Pack validation failed. Previous pack kept.") << variant;
        EXPECT_EQ(Snapshot(root_), before) << variant;
    }
}

TEST_F(HdPack, CatalogAndTransferRefusals)
{
    const std::string zip = dir_ + "/pack.zip";
    vqtest::BuildPack(zip, "--version 1.2");
    const std::string common = "Download failed. Your previous pack is unchanged.";
    // A null expected stands for the common message. Among the limits tried, 2147483649 is 2^31 +
    // 1.
    struct Case {
        const char *name, *args, *expected;
    } cases[] = {
        {"version without a dot", "--version 1", nullptr},
        {"version with a letter", "--version 1.a", nullptr},
        {"version of 21 characters", "--version 1.3456789012345678901", nullptr},
        {"size 0", "--catalog-set size=0", nullptr},
        {"size 2147483649", "--catalog-set size=2147483649", nullptr},
        {"another url", "--catalog-set 'url=\"http://127.0.0.1:1/upscale-v1.2.zip\"'", nullptr},
        {"unknown feature", "--catalog-set 'required_features=[\"underlay-v1\",\"fog-v9\"]'",
         "This pack needs a newer game build. Previous pack kept."},
        {"features not an array", "--catalog-set 'required_features=\"underlay-v1\"'",
         "Invalid background pack requirements. Previous pack kept."},
        {"another format", "--catalog-set 'format=\"png\"'", "This pack needs a newer game build."},
        {"not JSON", "--catalog-raw 'nope'",
         "Could not fetch the mod catalog. Previous pack kept."},
        {"catalog 404", "--status /api/mods/upscale/latest=404",
         "Could not fetch the mod catalog. Previous pack kept."},
        {"archive one byte longer", "--extra 1", "Download interrupted. Previous pack kept."},
        {"archive one byte short", "--cut 1", "Download interrupted. Previous pack kept."},
    };
    // One server; each case's arguments are read again at every request.
    const std::string args_file = dir_ + "/server-args";
    vqtest::LoopbackServer server("--archive '" + zip + "' --version 1.2 --args-file '" +
                                  args_file + "'");
    ASSERT_NE(server.port(), 0);
    for (const Case &c : cases) {
        vqtest::WriteFile(args_file, c.args);
        const JobRun run = Job(home_, server.url(), "--download-backgrounds");
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(LastLine(run.out), c.expected ? c.expected : common) << c.name;
        // This test never installs a pack, so there must be nothing at all under the root after a
        // refusal.
        EXPECT_EQ(Names(root_), std::set<std::string>{}) << c.name;
    }
}

// Most of these differ from the accepted form in one detail: a trailing slash, port 0, port 65536
// just past the highest port 65535, a host name, another loopback address, or a plus sign before
// the port. The server really listens, so the empty log at the end shows that no request reached
// it.
TEST_F(HdPack, OverridesOtherThanTheLoopbackPortAreRefusedUnasked)
{
    vqtest::LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    const std::string port = std::to_string(server.port());
    for (const std::string &override :
         {server.url() + "/", std::string("http://127.0.0.1:0"),
          std::string("http://127.0.0.1:65536"), "http://localhost:" + port,
          "http://127.0.0.2:" + port, "http://127.0.0.1:+" + port,
          std::string("https://example.com")}) {
        const JobRun run = Job(home_, override, "--download-backgrounds");
        EXPECT_EQ(run.status, 1) << override;
        EXPECT_EQ(LastLine(run.out), "Invalid mod server override.") << override;
    }
    EXPECT_EQ(server.log(), "");
}

TEST_F(HdPack, CancelLeavesNoPartialFiles)
{
    const std::string zip = dir_ + "/pack.zip";
    vqtest::BuildPack(zip, "--version 1.2 --file-bytes 400000");
    vqtest::LoopbackServer server("--archive '" + zip + "' --version 1.2 --slow");
    // Here the job cancels through its own environment setting, without a signal, so plain Job is
    // enough.
    const JobRun run =
        Job(home_, server.url(), "--download-backgrounds", "VQ_HD_TEST_CANCEL_AT=50");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LastLine(run.out), "Cancelled. Your previous pack is unchanged.");
    EXPECT_EQ(Names(root_), std::set<std::string>{});
}

TEST_F(HdPack, CtrlCOrSigtermCancelsAndLeavesNoPartialFiles)
{
    const std::string zip = dir_ + "/pack.zip";
    vqtest::BuildPack(zip, "--version 1.2 --file-bytes 400000");
    // Half the archive, then silence: the job is mid-download when the signal comes.
    vqtest::LoopbackServer server("--archive '" + zip + "' --version 1.2 --stall");
    ASSERT_NE(server.port(), 0);
    const struct {
        const char *name;
        int signal;
    } cases[] = {{"Ctrl+C", SIGINT}, {"SIGTERM", SIGTERM}};
    // Both signals use the same home and server, so the second run also starts from what the first
    // left. Status 1 means the program caught the signal and exited by itself; being ended by it
    // would give -1.
    for (const auto &c : cases) {
        const JobRun run = JobStoppedBy(c.signal, home_, server.url());
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out;
        EXPECT_EQ(LastLine(run.out), "Cancelled. Your previous pack is unchanged.") << c.name;
        EXPECT_EQ(Names(root_), std::set<std::string>{}) << c.name;
    }
}

// No server is started for this test, so the answer has to come from the empty config home alone.
TEST_F(HdPack, VerifyWithoutAPack)
{
    const JobRun run = Job(home_, "http://127.0.0.1:1", "--verify-backgrounds");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LastLine(run.out), "No installed background pack to verify.");
}

} // namespace
