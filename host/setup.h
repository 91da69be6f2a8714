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
