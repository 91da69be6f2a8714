// Screenshots and their upload.
#pragma once

/// Waits for the upload thread when one is running (program exit).
void Host_ScreenshotJoinUpload(void);
