// What the reset tests of the room modules' statics share: spans of statics
// dirtied and checked byte by byte, the tables saved around each test, and
// the check that installing a room's table clears exactly its own statics.
#pragma once

#include "game/runtime/scripts/pm_runner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace roomtest
{

/// The bytes of one static.
struct Span {
    void *at;
    size_t bytes;
};

template <typename T> Span Of(T &x)
{
    return {&x, sizeof x};
}

/// Fills every span with 0xA5.
void Dirty(const std::vector<Span> &spans);
/// True when every byte of every span is 0.
bool Clear(const std::vector<Span> &spans);

/// One room table whose installation clears `own`.
struct InstallCase {
    const char *name;
    int room, slot;
    uint32_t address;
    std::vector<Span> own;
};

/// For each case: dirties its own spans, the other cases' (those it does
/// not share) and `shared`, installs the room's table through the registry
/// and expects only its own cleared; `reset` then puts the statics back.
void ExpectInstallsClearOwn(const std::vector<InstallCase> &cases, const std::vector<Span> &shared,
                            void (*reset)());

/// Saves the class handlers and task programs for each test, puts them
/// back afterwards and calls ResetStatics.
class RoomTablesSaved : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    virtual void ResetStatics() = 0;

  private:
    const PmClass *classes_[PM_CLASSES]{};
    const void *programs_[PM_TASK_PROGRAMS]{};
};

} // namespace roomtest
