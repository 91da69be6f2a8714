// The save and card dialogs' operations that the save file's load calls.
#pragma once

/// Destroys the card progress window (window 39).
void Menu_DestroyMemCardProgressWidget(void);
/// Closes the card windows and ends the menu as "the game was loaded"; the
/// deferred callback of the load-complete notification.
void Save_CancelUiFlow(void);
