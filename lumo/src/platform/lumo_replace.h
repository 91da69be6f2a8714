// Replacing a file without ever leaving a half-written one: write an
// exclusively created temporary sibling, sync it, rename it over the target
// and sync the folder. A failure at any step removes the temporary file and
// leaves the target as it was (or, once the rename is done, as new).
// Any thread; each LumoReplace belongs to one caller.
#pragma once

#include <cstddef>

// Room for the longest companion-file path the mod host stages (4224 bytes).
enum { LUMO_REPLACE_PATH_MAX = 4352 };

/// The steps of the road, in order; a test can make any one of them fail.
enum LumoReplaceStep {
    LUMO_REPLACE_OPEN = 1,
    LUMO_REPLACE_WRITE,
    LUMO_REPLACE_SYNC,
    LUMO_REPLACE_CLOSE,
    LUMO_REPLACE_RENAME,
    LUMO_REPLACE_SYNC_FOLDER,
};

struct LumoReplace {
    char target[LUMO_REPLACE_PATH_MAX];
    char temp[LUMO_REPLACE_PATH_MAX];
    int fd;     // -1 once closed
    int failed; // a write failed: commit refuses
};

/// Creates the temporary file `temp` (exclusive create, mode 0644), or
/// "<target>.tmp" when `temp` is null. 0, or -1 (nothing is left behind).
int lumo_replace_open(LumoReplace *r, const char *target, const char *temp);
/// As lumo_replace_open, with a temporary name of its own beside the target:
/// "<target's folder>/.<tag>-<nanoseconds>.tmp", a fresh number for each try
/// until the exclusive create succeeds. A temporary file that another writer
/// or a crash left behind is neither reused nor removed, so it never stops a
/// save. The name is in r->temp. 0, or -1 (nothing is left behind).
int lumo_replace_open_unique(LumoReplace *r, const char *target, const char *tag);
/// As lumo_replace_open, but whatever an earlier run left at the temporary
/// name (a file, a FIFO, a link) is removed first, never opened or followed:
/// for files only this program writes (preferences). A folder there refuses.
int lumo_replace_open_reusing(LumoReplace *r, const char *target, const char *temp);
/// Appends `size` bytes. 0, or -1 (the road is then cancelled).
int lumo_replace_write(LumoReplace *r, const void *data, size_t size);
/// Syncs and closes the temporary file, which stays in place for a caller
/// that moves it itself. 0, or -1 (the road is then cancelled).
int lumo_replace_finish_temp(LumoReplace *r);
/// Finishes the temporary file if needed, renames it over the target and
/// syncs the folder. 0, or -1: before the rename the temporary file is gone
/// and the target untouched; a failed folder sync after it still reports -1.
int lumo_replace_commit(LumoReplace *r);
/// Closes and removes the temporary file. Safe to call more than once.
void lumo_replace_cancel(LumoReplace *r);
/// The whole road for one buffer, with the default temporary name. 0 or -1.
int lumo_replace_file(const char *target, const void *data, size_t size);
/// Syncs the folder that holds `path`. 0 or -1.
int lumo_sync_parent_folder(const char *path);

/// Tests only: the next road fails at `step` (0 turns it off).
void lumo_replace_fail_at(int step);
