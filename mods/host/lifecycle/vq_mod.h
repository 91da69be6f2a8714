// The mod table, the host's one-time start and its stop at exit, the mod host
// log and play log, the call trace of running mod code and the mods section
// of a crash report. Everything runs on the game thread and takes no lock;
// only vq_mod_crash_describe is called from the crash reporter's thread.
#pragma once

#include <stddef.h>

#if defined(__GNUC__)
#define VQ_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define VQ_PRINTF(f, a)
#endif

#define VQ_MOD_API_VERSION 1
#define VQ_MOD_MAX 32

/// One built-in mod (read-only data).
typedef struct VqModDescriptor {
    const char *id;    /* owner name of everything the mod registers */
    const char *title; /* shown in the panel and in logs */
    const char *version;
    const char *const *required; /* NULL-terminated ids of needed mods, or NULL */
    int (*init)(const char *id); /* 0 success, anything else failure */
    void (*shutdown)(void);      /* or NULL; runs at exit when the mod ran */
} VqModDescriptor;

/// Hands the host the NULL-terminated table of mods in start order; the host
/// keeps its first VQ_MOD_MAX entries. main passes the built-in table once,
/// before vq_host_init; without a table no mod runs. Game thread.
void vq_host_set_mods(const VqModDescriptor *const *mods);

typedef struct VqHostConfig {
    int interactive;              /* non-zero: windowed run, 0: headless */
    const char *preferences_path; /* the preferences file, or NULL */
} VqHostConfig;

/// Start states of a mod, in the order of their texts.
enum {
    VQ_MOD_RUNNING = 0,
    VQ_MOD_OFF = 1,
    VQ_MOD_BLOCKED = 2,
    VQ_MOD_FAILED = 3,
    VQ_MOD_MASTER_OFF = 4,
};

typedef struct VqCallTraceEntry {
    const char *mod;    /* mod id; NULL, "host" or "menu" mean the host */
    const char *what;   /* "start", "hook", "event", "shutdown", "per-frame tick", "F1 row" */
    const char *detail; /* hook or event name, row label, or NULL */
} VqCallTraceEntry;

/// Starts the mod host once (config may be NULL: headless, no data folder);
/// a second call returns at once (bringing back a host set aside). Returns 0.
/// Game thread.
int vq_host_init(const VqHostConfig *config);
/// Stops the running mods in reverse start order and closes vq_mods.log;
/// registered with atexit by vq_host_init.
void vq_shutdown_mods(void);

/// 1 when id is NULL or the host has not started; 0 when the mod was tried and
/// does not run; 1 otherwise (also for ids that are not mods).
int vq_mod_active(const char *id);
/// 1 when the mod is in the running list, else 0 (also for NULL).
int vq_mod_is_running(const char *id);
/// 0 when the mod was tried at start and does not run; otherwise 1 exactly when
/// its saved data is available. Hooks, ticks, services and live rows of a mod
/// without available data are withheld.
int vq_mod_data_available(const char *id);
/// The id of the mod whose init is running, else NULL.
const char *vq_mod_current(void);
/// 1 when the mod will run at the next start by the current toggles; 0 for
/// NULL or an id that is not in the table.
int vq_mod_requested(const char *id);
/// The interactive flag given to vq_host_init.
int vq_mod_interactive(void);
/// Writes the mod data folder followed by name into buf; 0 when the text is
/// not empty and fits, else -1.
int vq_mod_path(char *buf, size_t size, const char *name);

/// One host log line: "[mods] <mod>: <text>" on stderr and "<mod>: <text>" in
/// vq_mods.log (mod NULL stands for "host"); the text is cut to 511 characters.
void vq_mod_log(const char *mod, const char *fmt, ...) VQ_PRINTF(2, 3);
/// One line "<tag> <text>" of vq_play.log, then the named event "play.log"
/// with {tag, text}. 0 when the line reached the play log, else -1.
int vq_log(const char *tag, const char *fmt, ...) VQ_PRINTF(2, 3);
/// Shows a one-line message to the user; logged as "toast: <text>".
void vq_toast(const char *text);

/// Push and pop a call-trace entry around a call into mod code; the end call
/// returns its argument unchanged.
void vq_mod_call_begin(const char *mod, const char *what, const char *detail);
int vq_mod_call_end(int result);

/// Rewrites the help notes of the "Manage mods" rows; nothing before they exist.
void vq_mod_manage_refresh(void);
/// Writes the mods section of a crash report into buf (NUL-terminated, lines
/// ending in CR LF). May run on the crash reporter's thread while the game
/// thread is stopped. Returns the length written.
int vq_mod_crash_describe(char *buf, size_t size, int on_game_thread);
/// Captures the mods' data for a room snapshot; -1 while mod code or a
/// dispatch runs, before the start, while the registry refuses use, or when
/// nothing can be captured.
int vq_mod_snapshot_recovery(const void *data, size_t length, void *out);

/// Dispatches the named event "save.committed" with the card file path.
void vq_announce_save_committed(const char *card_path);
/// Called once a card file is in place; vq_host_init points it at
/// vq_announce_save_committed.
extern void (*vq_save_committed_listener)(const char *card_path);
