// The menu screens' hooks into the menu frame: state flags, the deferred
// step after a weapon change and the bag screen's pending swap return.
#pragma once

/// Clears the menu screens' state flags.
void Menu_ResetStateFlags(void);
/// First step of each menu frame: resumes input polling after a weapon change.
void Menu_DeferredExec(int a, int b);
/// Finishes a bag swap that waits for its return.
void Menu_ProcessSwapReturnIfPending(void);
/// Raises the bag screen's return flag after a move between bag and storage.
void Menu_SetSwapReturnFlag(void);
