#pragma once

#include <SDL3/SDL_stdinc.h>

typedef enum SDL3L_PathType {
    SDL3L_PATHTYPE_NONE,
    SDL3L_PATHTYPE_FILE,
    SDL3L_PATHTYPE_DIRECTORY,
    SDL3L_PATHTYPE_OTHER
} SDL3L_PathType;

typedef struct SDL3L_PathInfo {
    SDL3L_PathType type;
    Uint64 size;
    SDL3L_Time create_time;
    SDL3L_Time modify_time;
    SDL3L_Time access_time;
} SDL3L_PathInfo;

typedef enum SDL3L_EnumerationResult {
    SDL3L_ENUM_CONTINUE,
    SDL3L_ENUM_SUCCESS,
    SDL3L_ENUM_FAILURE
} SDL3L_EnumerationResult;

/// `dirname` ends with a path separator; `fname` is the entry's name alone.
typedef SDL3L_EnumerationResult (*SDL3L_EnumerateDirectoryCallback)(void *userdata,
                                                                    const char *dirname,
                                                                    const char *fname);

typedef Uint32 SDL3L_GlobFlags;
#define SDL3L_GLOB_CASEINSENSITIVE (1u << 0)

/// The folder holding the program, ending with '/'; owned by the layer. Null on failure.
SDL3L_EXTERN_C const char *SDL3L_GetBasePath(void);
/// The per-user writable folder for org/app, created if missing, ending with '/'.
/// Free with SDL_free; null on failure.
SDL3L_EXTERN_C char *SDL3L_GetPrefPath(const char *org, const char *app);
/// The working folder ending with '/'; free with SDL_free.
SDL3L_EXTERN_C char *SDL3L_GetCurrentDirectory(void);
/// Creates the folder and any missing parents; true when it exists afterwards.
SDL3L_EXTERN_C bool SDL3L_CreateDirectory(const char *path);
/// Calls `callback` for each entry ("." and ".." left out) until it stops; false on failure
/// or when the callback returned SDL_ENUM_FAILURE.
SDL3L_EXTERN_C bool SDL3L_EnumerateDirectory(const char *path,
                                             SDL3L_EnumerateDirectoryCallback callback,
                                             void *userdata);
/// Removes a file or an empty folder; a missing path counts as removed.
SDL3L_EXTERN_C bool SDL3L_RemovePath(const char *path);
SDL3L_EXTERN_C bool SDL3L_RenamePath(const char *oldpath, const char *newpath);
/// Fills `info` (may be null); false (type NONE) when the path does not exist.
SDL3L_EXTERN_C bool SDL3L_GetPathInfo(const char *path, SDL3L_PathInfo *info);
/// Paths below `path` (relative to it, searched recursively) that match `pattern` ('*' any
/// run of characters but '/', '?' one character; null matches all). One allocation holding
/// the array and the strings, null-terminated; free with SDL_free. `count` may be null.
SDL3L_EXTERN_C char **SDL3L_GlobDirectory(const char *path, const char *pattern,
                                          SDL3L_GlobFlags flags, int *count);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_PathType SDL_PathType;
typedef SDL3L_PathInfo SDL_PathInfo;
typedef SDL3L_EnumerationResult SDL_EnumerationResult;
typedef SDL3L_EnumerateDirectoryCallback SDL_EnumerateDirectoryCallback;
typedef SDL3L_GlobFlags SDL_GlobFlags;
#define SDL_PATHTYPE_NONE SDL3L_PATHTYPE_NONE
#define SDL_PATHTYPE_FILE SDL3L_PATHTYPE_FILE
#define SDL_PATHTYPE_DIRECTORY SDL3L_PATHTYPE_DIRECTORY
#define SDL_PATHTYPE_OTHER SDL3L_PATHTYPE_OTHER
#define SDL_ENUM_CONTINUE SDL3L_ENUM_CONTINUE
#define SDL_ENUM_SUCCESS SDL3L_ENUM_SUCCESS
#define SDL_ENUM_FAILURE SDL3L_ENUM_FAILURE
#define SDL_GLOB_CASEINSENSITIVE SDL3L_GLOB_CASEINSENSITIVE
#define SDL_GetBasePath SDL3L_GetBasePath
#define SDL_GetPrefPath SDL3L_GetPrefPath
#define SDL_GetCurrentDirectory SDL3L_GetCurrentDirectory
#define SDL_CreateDirectory SDL3L_CreateDirectory
#define SDL_EnumerateDirectory SDL3L_EnumerateDirectory
#define SDL_RemovePath SDL3L_RemovePath
#define SDL_RenamePath SDL3L_RenamePath
#define SDL_GetPathInfo SDL3L_GetPathInfo
#define SDL_GlobDirectory SDL3L_GlobDirectory
#endif
