// The steps of the replace-a-file road by name, for tests that make each one
// fail in turn (lumo_replace_fail_at).
#pragma once

#include "platform/lumo_replace.h"

namespace vqtest
{

struct ReplaceStep {
    const char *name;
    int step;
};

/// Every step up to the rename, in road order.
inline constexpr ReplaceStep kReplaceSteps[] = {
    {"create", LUMO_REPLACE_OPEN}, {"write", LUMO_REPLACE_WRITE},   {"sync", LUMO_REPLACE_SYNC},
    {"close", LUMO_REPLACE_CLOSE}, {"rename", LUMO_REPLACE_RENAME},
};

} // namespace vqtest
