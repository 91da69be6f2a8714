// Helpers for the Lumo tests: capture of log lines, a fresh working folder,
// the kernel state a test puts back, and a new process for the kernel's
// once-per-process decisions.
#pragma once

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct CapturedLog {
    int priority; // SDL log priority
    std::string text;
};

/// Routes SDL log output into a list while alive.
class LogCapture
{
  public:
    LogCapture();
    ~LogCapture();
    std::vector<CapturedLog> Lines() const;
    /// Lines whose text contains `needle`.
    int Count(const std::string &needle) const;
};

/// Makes a fresh temporary folder the working folder while alive.
class TempWorkDir
{
  public:
    TempWorkDir();
    ~TempWorkDir();
    /// The folder; empty when it could not be made or entered.
    const std::string &Path() const { return path_; }

  private:
    vqtest::TempDir dir_{"lumo"};
    std::string path_;
    std::string previous_;
};

/// Writes `bytes` to `path` (relative to the working folder).
void WriteTestFile(const std::string &path, const std::string &bytes);
/// The file's bytes, or "<missing>".
std::string ReadTestFile(const std::string &path);

/// Fixture of the kernel tests that run in the test program's own process:
/// puts back the event slots the test opened, the VSync and DMA callbacks,
/// the controller ports and the random seed, and leaves a critical section
/// the test is still inside.
class KernelTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

  private:
    std::vector<long> m_free_slots;
    std::vector<void (*)(void)> m_vsync;
    std::vector<void (*)(void)> m_dma;
    std::vector<int> m_pad_kinds;
};

/// The kernel decides its clock mode once, starts its timer thread once and
/// never releases a root counter, as the program needs; a test of those runs
/// in a new process of this program. Returns true in that process (run the
/// test there); in the calling one it starts that process for the running
/// test, waits for it, fails the test when it fails, and returns false.
bool InNewProcess();
