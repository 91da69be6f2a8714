// Tests of what happens once a process: a mod host that starts once, bindings
// that take the first table, a pack that stays installed. Such a test runs its
// body in a child process of its own, so every test meets the process as it
// starts, in any order, and leaves the test program as it found it.
#pragma once

#include <functional>

#include <gtest/gtest.h>

namespace vqtest
{

/// Runs `body` in a forked child and expects it to pass there: its failures
/// are printed as they happen; a crash or a failed check fails the test.
void RunInChildProcess(const std::function<void()> &body);

} // namespace vqtest

/// A test whose whole body runs in a child process (see RunInChildProcess).
#define VQ_PROCESS_TEST(suite, name)                                                               \
    static void suite##_##name##_Body();                                                           \
    TEST(suite, name)                                                                              \
    {                                                                                              \
        ::vqtest::RunInChildProcess(suite##_##name##_Body);                                        \
    }                                                                                              \
    static void suite##_##name##_Body()
