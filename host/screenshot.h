// Screenshots and their upload.
#pragma once

struct SDL_Window;

/// Waits for the upload thread when one is running (program exit).
void Host_ScreenshotJoinUpload(void);
/// Takes a screenshot of the game window (the Screenshot binding). Game thread.
void Host_TakeScreenshot(SDL_Window *window);
