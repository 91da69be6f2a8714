// The record of calls that the tests' fakes receive, so a test can see what
// the code under test asked of them.
#pragma once

#include <string>

/// Appends one call, printf-formatted ("Menu_OpenEquipScreen(5)").
void CallLog_Record(const char *format, ...) __attribute__((format(printf, 1, 2)));
/// The calls recorded since the last take, joined by "; ", and forgets them.
std::string CallLog_Take(void);
/// Forgets the calls.
void CallLog_Reset(void);
