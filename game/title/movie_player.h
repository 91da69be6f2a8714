// The in-game movie player, stepped once per game frame by the frame loop.
#pragma once

/// Decodes the next movie frame: non-zero when a frame is shown.
int MenuCardFirst_StepVideo(void);
/// Stops the playing movie.
void MenuCardFirst_StopVideo(void);
/// Gives the display back to the field after a movie.
void MenuCardFirst_ResetDisplayState(void);
