#pragma once

#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_video.h>

// The open-file dialog, shown with GTK 3. When the variable
// SDL3L_FILE_DIALOG_SCRIPT names a file, nothing is shown: each dialog takes
// the file's next line as its answer (paths separated by tabs; an empty line
// cancels; "!" fails), and when SDL3L_FILE_DIALOG_LOG names a file, each
// such dialog appends its title there as one line.
typedef struct SDL3L_DialogFileFilter {
    const char *name;
    const char *pattern; // extensions separated by ';', or "*"
} SDL3L_DialogFileFilter;

/// `filelist` null on error, an empty list when cancelled, else the chosen
/// paths, null-terminated; `filter` the chosen filter's index or -1.
typedef void (*SDL3L_DialogFileCallback)(void *userdata, const char *const *filelist, int filter);

/// Shows the dialog titled "Open File"; the callback runs once, possibly
/// before this returns.
SDL3L_EXTERN_C void SDL3L_ShowOpenFileDialog(SDL3L_DialogFileCallback callback, void *userdata,
                                             struct SDL_Window *window,
                                             const SDL3L_DialogFileFilter *filters, int nfilters,
                                             const char *default_location, bool allow_many);

/// The kinds of file dialog; only opening files is offered, the others are
/// refused through the callback.
typedef enum SDL3L_FileDialogType {
    SDL3L_FILEDIALOG_OPENFILE,
    SDL3L_FILEDIALOG_SAVEFILE,
    SDL3L_FILEDIALOG_OPENFOLDER
} SDL3L_FileDialogType;

// The dialog's settings in a property set.
#define SDL3L_PROP_FILE_DIALOG_FILTERS_POINTER "SDL.filedialog.filters"
#define SDL3L_PROP_FILE_DIALOG_NFILTERS_NUMBER "SDL.filedialog.nfilters"
#define SDL3L_PROP_FILE_DIALOG_WINDOW_POINTER "SDL.filedialog.window"
#define SDL3L_PROP_FILE_DIALOG_LOCATION_STRING "SDL.filedialog.location"
#define SDL3L_PROP_FILE_DIALOG_MANY_BOOLEAN "SDL.filedialog.many"
#define SDL3L_PROP_FILE_DIALOG_TITLE_STRING "SDL.filedialog.title"

/// Shows the dialog of `type` with the settings of `props` (which may be
/// released once this returns; a setting it lacks takes its default: no
/// filter, one file, the title "Open File"). Another type calls back null
/// with the error set.
SDL3L_EXTERN_C void SDL3L_ShowFileDialogWithProperties(SDL3L_FileDialogType type,
                                                       SDL3L_DialogFileCallback callback,
                                                       void *userdata, SDL3L_PropertiesID props);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_DialogFileFilter SDL_DialogFileFilter;
typedef SDL3L_DialogFileCallback SDL_DialogFileCallback;
typedef SDL3L_FileDialogType SDL_FileDialogType;
#define SDL_FILEDIALOG_OPENFILE SDL3L_FILEDIALOG_OPENFILE
#define SDL_PROP_FILE_DIALOG_FILTERS_POINTER SDL3L_PROP_FILE_DIALOG_FILTERS_POINTER
#define SDL_PROP_FILE_DIALOG_NFILTERS_NUMBER SDL3L_PROP_FILE_DIALOG_NFILTERS_NUMBER
#define SDL_PROP_FILE_DIALOG_WINDOW_POINTER SDL3L_PROP_FILE_DIALOG_WINDOW_POINTER
#define SDL_PROP_FILE_DIALOG_LOCATION_STRING SDL3L_PROP_FILE_DIALOG_LOCATION_STRING
#define SDL_PROP_FILE_DIALOG_MANY_BOOLEAN SDL3L_PROP_FILE_DIALOG_MANY_BOOLEAN
#define SDL_PROP_FILE_DIALOG_TITLE_STRING SDL3L_PROP_FILE_DIALOG_TITLE_STRING
#define SDL_ShowOpenFileDialog SDL3L_ShowOpenFileDialog
#define SDL_ShowFileDialogWithProperties SDL3L_ShowFileDialogWithProperties
#endif
