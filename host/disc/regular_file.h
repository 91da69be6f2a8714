// Opening files that a user names (disc images, CUE sheets, preferences)
// without hanging on a FIFO or a device: only regular files are opened.
#pragma once

#include <cstdio>

/// Why Disc_OpenRegular gave no stream.
enum DiscOpenFailure {
    DISC_OPEN_OK = 0,
    DISC_OPEN_FAILED,      // missing, no permission, or another system error
    DISC_OPEN_TOO_LONG,    // the path (or one of its names) is longer than the system takes
    DISC_OPEN_NOT_REGULAR, // a folder, FIFO, socket or device
};

/// Opens `path` for binary reading when it names a regular file. The stream,
/// or null with the reason in *failure (which may be null). Any thread.
FILE *Disc_OpenRegular(const char *path, DiscOpenFailure *failure);
