// Opening a user's file for reading: only a regular file is opened. A FIFO at
// the name would hold the open, or the first read, until a writer came, and a
// device such as /dev/zero never ends; either would hold the game's start.
// Any thread.
#pragma once

#include <cstdint>
#include <cstdio>

/// Why lumo_open_regular opened nothing.
enum LumoRegularFailure {
    LUMO_REGULAR_OK = 0,
    LUMO_REGULAR_FAILED,      // missing, no permission or another system error (errno tells)
    LUMO_REGULAR_TOO_LONG,    // the path, or one of its names, is longer than the system takes
    LUMO_REGULAR_NOT_REGULAR, // a folder, FIFO, socket or device (errno is EINVAL)
};

/// Opens `path` when it names a regular file, never waiting on a FIFO and
/// never opening a device. `flags` holds the access mode (O_RDONLY, O_RDWR)
/// and extra flags such as O_NOFOLLOW (a link is then refused too) or
/// O_CREAT (a missing file is created, mode 0644). A
/// blocking, close-on-exec descriptor with the file's size in *size; or -1
/// with the reason in *why and errno. `size` and `why` may be null.
int lumo_open_regular(const char *path, int flags, int64_t *size, LumoRegularFailure *why);
/// As lumo_open_regular for reading, as a binary stream; null when refused.
FILE *lumo_fopen_regular(const char *path, LumoRegularFailure *why);
/// The reason of a refusal in words, for a message naming the file: "not a
/// regular file", "path too long", or the system's text for `error`.
const char *lumo_regular_reason(LumoRegularFailure why, int error);
/// 1 when a refusal means nothing is at the path (the only case in which a
/// user's file may be taken as new), 0 when something is there that could
/// not be opened.
int lumo_regular_missing(LumoRegularFailure why, int error);

/// Tests only: while set, opening exactly `path` fails as a file the user
/// may not read (EACCES), which root could otherwise read. Null turns it off.
void lumo_regular_fail_path(const char *path);
