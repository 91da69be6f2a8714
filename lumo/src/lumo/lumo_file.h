// Console file calls on the host: card device paths ("bu00:NAME", "bu10:NAME")
// mapped to host folders, card-folder listing and formatting, and plain file
// access. Game thread only; one folder listing is open at a time.
#pragma once

#include <cstdint>

/// Maps a console path to a host path in `out` (NUL-terminated, `out_size` bytes).
/// Returns a negative value when it does not handle the path.
typedef int (*LumoAdjustPathFn)(char *out, const char *console_path, int out_size);

/// Installs the host's path mapping (null removes it); returns `cb`.
LumoAdjustPathFn Lumo_AdjustPathCB(LumoAdjustPathFn cb);
/// Writes the host path of `console_path` into `out`: the installed mapping,
/// else "buXY:" becomes the folder "buXY/" of the working folder (created on
/// demand); the last path component is cut to 20 characters.
void Lumo_AdjustPath(char *out, const char *console_path, int out_size);
/// Appends `name` to the path in `dir` (a buffer of `size` bytes) with exactly
/// one '/' between them. Returns `dir`, or null when `dir` is already full.
char *Lumo_JoinPath(char *dir, const char *name, int size);

/// The console SDK's directory entry, filled by firstfile/nextfile.
struct CardDirEntry {
    char name[20];      // 0: file name cut to 20, NUL-terminated only when shorter
    int32_t attr;       // 20: always 0x50
    int32_t size;       // 24: file size in bytes
    CardDirEntry *next; // 32: always null
    int32_t head;       // 40: only its first byte is written (0)
    char system[4];     // 44: not written
};
static_assert(sizeof(CardDirEntry) == 48, "CardDirEntry layout");

/// The first regular file (no dot-files) of the mapped folder, by name; null when none.
CardDirEntry *firstfile(const char *path, CardDirEntry *entry);
/// The next file of the open listing; null at the end (the listing is then closed).
CardDirEntry *nextfile(CardDirEntry *entry);
/// Removes every regular file (dot-files too) of the mapped folder: 1, or 0 on failure.
long format(const char *path);

enum {
    LUMO_O_RDONLY = 0x001,
    LUMO_O_WRONLY = 0x002,
    LUMO_O_RDWR = 0x003,
    LUMO_O_APPEND = 0x100,
    LUMO_O_CREAT = 0x200,
    LUMO_O_TRUNC = 0x400,
};
/// Opens a mapped console path with console flags (LUMO_O_*); with LUMO_O_CREAT the
/// file is created or truncated, write-only. A host descriptor, or -1.
int lumo_open(const char *path, int flags);
long lumo_read(int fd, void *buf, long size);
long lumo_lseek(int fd, long offset, int whence);
int lumo_close(int fd);
