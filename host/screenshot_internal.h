// Inside screenshots: the parts the save and the upload share, and the
// clock seam the tests use.
#pragma once

#include "host/screenshot.h"

#include <ctime>

/// Host_ScreenshotSave with the wall clock read as `now` (-1: the clock
/// cannot be read, names use SDL's ticks).
int Host_ScreenshotSaveAt(const ScreenshotShot *shot, int tag, const char *note, time_t now);
/// Writes the upload target (scheme, host and port only) of `url` into `out`;
/// 1 when the URL parsed and may carry screenshots: https, or http to 127.0.0.1.
int Host_ScreenshotTarget(const char *url, char *out, size_t size);
/// Starts the upload of one saved screenshot (joining a previous one first);
/// prints the refusal or thread failure itself.
void Host_ScreenshotStartUpload(const char *url, const char *png, const char *json,
                                const char *content);
