/*
 * Keeps process-wide state from leaking from one test into the next, and gives a test its own
 * process where that state cannot be undone. Log lines pass through an SDL callback into one list
 * under a mutex, which a new LogCapture empties and its readers copy. KernelTest learns the old
 * callbacks and pad kinds in SetUp through setters that return the previous value, and TearDown
 * installs them again. InNewProcess starts the same executable filtered to the running test, and
 * an environment variable tells the child that it is the one to run the body.
 */
#include "lumo_test_support.h"

#include "lumo/kernel.h"

#include <SDL3/SDL.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char **environ;

// One list serves every LogCapture, so keep one alive at a time: a second constructor empties the
// list, and either destructor ends the capture.
static std::mutex s_log_mutex;
static std::vector<CapturedLog> s_log_lines;

static void CaptureOutput(void *, int, SDL_LogPriority priority, const char *message)
{
    // Messages may be logged from several threads. The text is copied into a string, so it
    // outlives the pointer passed in.
    std::lock_guard<std::mutex> lock(s_log_mutex);
    s_log_lines.push_back({int(priority), message});
}

LogCapture::LogCapture()
{
    std::lock_guard<std::mutex> lock(s_log_mutex);
    s_log_lines.clear();
    SDL_SetLogOutputFunction(CaptureOutput, nullptr);
}

LogCapture::~LogCapture()
{
    SDL_SetLogOutputFunction(nullptr, nullptr);
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on logging.
std::vector<CapturedLog> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(s_log_mutex);
    return s_log_lines;
}

// Counts lines, not occurrences: a line that holds the needle twice adds 1.
int LogCapture::Count(const std::string &needle) const
{
    int n = 0;
    for (const CapturedLog &line : Lines())
        if (line.text.find(needle) != std::string::npos) ++n;
    return n;
}

TempWorkDir::TempWorkDir()
{
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) previous_ = cwd;
    // The path is set only once the folder has been entered, so a test can tell failure by an
    // empty Path().
    if (!dir_.path().empty() && chdir(dir_.path().c_str()) == 0) path_ = dir_.path();
}

// Leaves the folder before the member removes it.
TempWorkDir::~TempWorkDir()
{
    if (previous_.empty() || chdir(previous_.c_str()) == 0) return;
    std::perror("TempWorkDir: cannot go back to the previous working folder");
}

void WriteTestFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadTestFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // Tells a file that cannot be opened from an empty one, which gives an empty string.
    if (!in) return "<missing>";
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// --- Kernel state a test puts back ---

enum { kVSyncSlots = 8, kDmaChannels = 7, kPadPorts = 2, kPadSlots = 4 };

void KernelTest::SetUp()
{
    // The free slots are the ones OpenEvent hands out; closing them again
    // leaves the kernel as it was.
    for (long id; (id = OpenEvent(KEVENT_CLASS_CD, 0, KEVENT_MODE_MARK, nullptr)) != -1;)
        m_free_slots.push_back(id);
    // Closed only after the loop has used up the free slots; closing each one at once could hand
    // out the same slot again and never reach -1.
    for (long id : m_free_slots)
        CloseEvent(id);
    for (int slot = 0; slot < kVSyncSlots; ++slot) {
        // Installing null is the way to read the current callback; the next line puts it straight
        // back.
        m_vsync.push_back(VSyncCallbacks(slot, nullptr));
        VSyncCallbacks(slot, m_vsync.back());
    }
    for (int channel = 0; channel < kDmaChannels; ++channel) {
        m_dma.push_back(DMACallback(channel, nullptr));
        DMACallback(channel, m_dma.back());
    }
    // Stored port by port, so TearDown finds port 1, slot 2 at index 1 * 4 + 2 = 6.
    for (int port = 0; port < kPadPorts; ++port)
        for (int slot = 0; slot < kPadSlots; ++slot)
            m_pad_kinds.push_back(Lumo_PadsSetKind(port, slot, 0)); // kind 0 only reads
}

void KernelTest::TearDown()
{
    Con_ExitCriticalSection();
    // Closes just the slots that were free at SetUp; events opened before the test stay open.
    for (long id : m_free_slots)
        CloseEvent(id);
    for (int slot = 0; slot < kVSyncSlots; ++slot)
        VSyncCallbacks(slot, m_vsync[size_t(slot)]);
    for (int channel = 0; channel < kDmaChannels; ++channel)
        DMACallback(channel, m_dma[size_t(channel)]);
    for (int port = 0; port < kPadPorts; ++port)
        for (int slot = 0; slot < kPadSlots; ++slot)
            Lumo_PadsSetKind(port, slot, m_pad_kinds[size_t(port * kPadSlots + slot)]);
    // The ports' frames and the seed as the program loads them: neither can be read back.
    const uint8_t empty[LUMO_PAD_FRAME_SIZE] = {};
    for (int port = 0; port < kPadPorts; ++port)
        Lumo_PadsSet(port, empty, LUMO_PAD_FRAME_SIZE);
    Lumo_PadsClearPolled();
    Lumo_Srand(1);
}

// --- A new process for the running test ---

static constexpr char kNewProcessVariable[] = "VQ_TEST_NEW_PROCESS";

bool InNewProcess()
{
    // Set only while a test is running, so call this from a test body.
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    const char *mark = std::getenv(kNewProcessVariable);
    // The mark must name this very test, not merely be present.
    if (mark && name == mark) return true;

    // The environment is built before the spawn: the child gets it as it is plus the mark.
    const std::string mark_entry = std::string(kNewProcessVariable) + "=" + name;
    // Holds borrowed pointers into environ and mark_entry, so both must stay unchanged until the
    // spawn returns. An inherited mark is dropped, leaving the child just the new one.
    std::vector<char *> env;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, kNewProcessVariable, sizeof kNewProcessVariable - 1) != 0)
            env.push_back(*e);
    env.push_back(const_cast<char *>(mark_entry.c_str()));
    env.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + name;
    char *argv[] = {program.data(), filter.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, env.data()) != 0) {
        ADD_FAILURE() << "cannot start a new process for " << name;
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait; then it is simply started again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal fails here too, because WIFEXITED is false for it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << " failed in its own process (wait status " << status << ")";
    // False even after success, so the caller skips the body that the child has already run.
    return false;
}
