// The title screen with its load dialog.
#pragma once

/// Runs the title: 1 new game, 2 a save was loaded (or a mod ended the
/// title), 3 the second new-game choice.
int MenuCard_RunListScreen(void);
