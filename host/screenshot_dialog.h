// The screenshot dialog's modal loop over the settings overlay's state: the
// overlay paints it and its input handler edits it; this module opens it for
// a captured picture and saves what it confirmed.
#pragma once

#include "host/screenshot.h"

/// Opens the dialog in the overlay's state for `shot`: Note selected, tag 0,
/// empty note, the background line filled. Game thread.
void Host_ScreenshotDialogOpen(const ScreenshotShot *shot);
/// After the dialog closed: clears the overlay's state, saves `shot` when
/// the dialog's result is save (Host_ScreenshotSave), then frees the
/// picture. A cancel writes nothing and leaves the preferences alone.
/// Returns the quit request the dialog left. Game thread.
int Host_ScreenshotDialogFinish(ScreenshotShot *shot);
