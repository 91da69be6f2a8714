// The log call every Lumo source uses: level 0..3 (D, I, W, E), written to the
// SDL log as "[%c][%s:%d][%s] %s".
#pragma once

#if defined(__GNUC__)
#define LUMO_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define LUMO_PRINTF(f, a)
#endif

enum { LUMO_LOG_D = 0, LUMO_LOG_I = 1, LUMO_LOG_W = 2, LUMO_LOG_E = 3 };

/// Formats and writes one log line; levels above 3 are ignored. Any thread.
void lumo_log(int level, const char *source_file, int line, const char *function,
              const char *format, ...) LUMO_PRINTF(5, 6);

#define LUMO_LOGD(...) lumo_log(LUMO_LOG_D, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define LUMO_LOGI(...) lumo_log(LUMO_LOG_I, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define LUMO_LOGW(...) lumo_log(LUMO_LOG_W, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define LUMO_LOGE(...) lumo_log(LUMO_LOG_E, __FILE__, __LINE__, __func__, __VA_ARGS__)

/// Logs an error and yields -1, for "report where it happens" returns:
///   return lumo_fail("CdControlB: bad command %d", cmd);
#define lumo_fail(...) (LUMO_LOGE(__VA_ARGS__), -1)
