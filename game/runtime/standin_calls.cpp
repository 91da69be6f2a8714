// STAND-IN support: the record of calls received by the stand-ins of later
// modules; it goes with the last of them.
#include "game/runtime/standin_calls.h"

#include <cstdarg>
#include <cstdio>

StandinReplies g_StandinReplies;

namespace
{
// A whole game run records too: past this size the older calls are dropped.
constexpr size_t kMaxCallBytes = 1 << 16;
std::string s_calls;
} // namespace

void Standin_Record(const char *format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (s_calls.size() > kMaxCallBytes) s_calls.clear();
    if (!s_calls.empty()) s_calls += "; ";
    s_calls += line;
}

std::string Standin_TakeCalls(void)
{
    std::string calls;
    calls.swap(s_calls);
    return calls;
}

void Standin_Reset(void)
{
    s_calls.clear();
    g_StandinReplies = StandinReplies{};
}
