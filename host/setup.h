// The first-start setup window: storage, disc images and first settings.
#pragma once

/// Runs the setup window: 1 accepted (storage and discs chosen), 0 quit by
/// the user.
int Host_RunSetupWindow(void);
/// Moves the storage to the kind chosen in the setup window: 0, or -1.
int Welcome_SwitchStorage(void);
/// The dialog that picks both disc images into paths[0] and paths[1]: 1
/// chosen, 0 cancelled, -1 error.
int Host_ChooseDiscs(const char **paths);
/// The dialog that picks one image for disc `disc` into `out` (4096 bytes):
/// 1 chosen, 0 cancelled, -1 error.
int Host_SelectImage(int disc, char *out);
/// The file dialog's callback: `state` is a HostDialogState.
void Host_DiscChosen(void *state, const char *const *files, int filter);

/// What a disc dialog hands back: up to two paths and whether it is done.
struct HostDialogState {
    int done;   // set atomically by the callback
    int result; // 1 chosen, 0 cancelled, -1 error
    int count;
    char paths[2][4096];
};
