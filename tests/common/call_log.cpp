// The record of calls that the tests' fakes receive.
#include "call_log.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// A whole game run may record too: past this size the older calls are dropped.
constexpr size_t kMaxCallBytes = 1 << 16;
std::string s_calls;
} // namespace

void CallLog_Record(const char *format, ...)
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

std::string CallLog_Take(void)
{
    std::string calls;
    calls.swap(s_calls);
    return calls;
}

void CallLog_Reset(void)
{
    s_calls.clear();
}
