// Text profile files kept across games in the mod data folder (the
// bestiary's and the wardrobe's): the key alphabet, a line reader that opens
// only regular files and keeps at most 255 characters of a line, and the
// program's replace-a-file road for writing them (a temporary sibling
// "<file>.tmp.<pid>" created exclusively, synced, renamed over the file,
// folder synced). Game thread only.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include "platform/lumo_replace.h"

enum { VQ_PROFILE_KEY_MAX = 63, VQ_PROFILE_LINE_MAX = 255 };

/// 1 when key is 1 to 63 characters of letters, digits, "_", "-", "/" and
/// "."; 0 otherwise (also for NULL). Only such keys are stored, so a key
/// written with "%s" can neither split nor add a line.
int vq_profile_key_ok(const char *key);

/// An open profile file being read line by line.
typedef struct VqProfileReader {
    FILE *file;
    char line[VQ_PROFILE_LINE_MAX + 1]; /* the current line, no line end */
    const char *why;                    /* why it could not be read, for a message */
} VqProfileReader;

/// What vq_profile_open found. Only a file that is not there is new: one
/// that is there but cannot be read is the user's, to be left as it is.
enum { VQ_PROFILE_OPENED = 0, VQ_PROFILE_MISSING = -1, VQ_PROFILE_UNREADABLE = -2 };

/// Opens path for reading when it is a regular file (a folder, device or
/// pipe is refused without blocking). VQ_PROFILE_OPENED, VQ_PROFILE_MISSING
/// (nothing there), or VQ_PROFILE_UNREADABLE with the reason in r->why.
int vq_profile_open(VqProfileReader *r, const char *path);
/// Reads the next line into r->line; the rest of a line longer than 255
/// characters is dropped. 1 read, 0 at the end (or a read error).
int vq_profile_next(VqProfileReader *r);
/// Closes the file: 0, or VQ_PROFILE_UNREADABLE when a read failed (the
/// reason in r->why).
int vq_profile_close(VqProfileReader *r);
/// 1 when path names a regular file.
int vq_profile_is_file(const char *path);
/// After a listing of `folder` failed: logs under `mod`, naming it, when
/// something is there that is not a folder or cannot be listed. 1 when
/// logged, 0 when nothing is there (nothing to say).
int vq_profile_folder_unlisted(const char *mod, const char *folder);

/// Writes text to the synced temporary "<path>.tmp.<pid>" (the prepare
/// step); refused when something other than a regular file is at path.
/// 0, or -1 with errno (no temporary file left).
int vq_profile_prepare(LumoReplace *r, const char *path, const char *text, size_t size);
/// Moves a prepared temporary over the file and syncs the folder. 0 or -1
/// (before the rename: the temporary gone, the file untouched).
int vq_profile_commit(LumoReplace *r);
/// Prepare and commit in one: 1 written, 0 failed (the old file intact).
int vq_profile_write(const char *path, const char *text, size_t size);
