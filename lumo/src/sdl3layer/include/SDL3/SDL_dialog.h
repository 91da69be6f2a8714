#pragma once

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_video.h>

// The open-file dialog, shown with GTK 3. When the variable
// SDL3L_FILE_DIALOG_SCRIPT names a file, nothing is shown: each dialog takes
// the file's next line as its answer (paths separated by tabs; an empty line
// cancels; "!" fails).
typedef struct SDL3L_DialogFileFilter {
    const char *name;
    const char *pattern; // extensions separated by ';', or "*"
} SDL3L_DialogFileFilter;

/// `filelist` null on error, an empty list when cancelled, else the chosen
/// paths, null-terminated; `filter` the chosen filter's index or -1.
typedef void (*SDL3L_DialogFileCallback)(void *userdata, const char *const *filelist, int filter);

/// Shows the dialog; the callback runs once, possibly before this returns.
SDL3L_EXTERN_C void SDL3L_ShowOpenFileDialog(SDL3L_DialogFileCallback callback, void *userdata,
                                             struct SDL_Window *window,
                                             const SDL3L_DialogFileFilter *filters, int nfilters,
                                             const char *default_location, bool allow_many);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_DialogFileFilter SDL_DialogFileFilter;
typedef SDL3L_DialogFileCallback SDL_DialogFileCallback;
#define SDL_ShowOpenFileDialog SDL3L_ShowOpenFileDialog
#endif
