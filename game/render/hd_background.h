// HD background replacement: the field background's entries drawn from the
// HD images of an installed pack.
#pragma once

/// Reloads the current room's HD images from the folder in VQ_HD_BACKGROUNDS,
/// or goes back to the game's own tiles. Game thread.
void Render_RefreshHdBackgrounds(void);
