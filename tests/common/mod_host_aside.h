// The tests of a program share one process, and the mod host starts once per
// process: a test that starts it sets it aside when it ends, so that the next
// test finds the host as a fresh process would.
#pragma once

#include "mods/host/lifecycle/vq_host_internal.h"

#include <gtest/gtest.h>

namespace vqtest
{

/// Called wherever a test starts the mod host: from then on the end of every
/// test sets the host aside (the next vq_host_init brings it back).
inline void SetModHostAsideAfterEachTest()
{
    struct Aside : ::testing::EmptyTestEventListener {
        void OnTestEnd(const ::testing::TestInfo &) override { vq_host_set_aside(); }
    };
    static const bool added =
        (::testing::UnitTest::GetInstance()->listeners().Append(new Aside), true);
    (void)added;
}

} // namespace vqtest
