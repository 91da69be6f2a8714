// The in-game movie player, started by the scripts and stepped once per game
// frame by the frame loop.
#pragma once

/// Binds the in-game movie buffers for `layout` (1) at `buffer` and saves the
/// display state; non-zero on success.
int MenuCardFirst_InitVideoBuffers(int layout, void *buffer);
/// Opens in-game movie 0-46 from the disc, decodes its first frame and starts
/// its audio; non-zero when started.
int MenuCardFirst_OpenVideo(int movie);
/// Requests the display depth switch the movie needs.
void MenuCardFirst_RequestVideoDepthFlip(int on);
/// Decodes the next movie frame: non-zero when a frame is shown.
int MenuCardFirst_StepVideo(void);
/// Stops the playing movie.
void MenuCardFirst_StopVideo(void);
/// Gives the display back to the field after a movie.
void MenuCardFirst_ResetDisplayState(void);

/// Plays title movie `movie` (0-46) to its end in its own loop: 1 when the
/// player skipped it before its frame 1400, else 0 (also when it cannot open).
int MenuCard_PlayVideo(int movie);
