// The settings overlay's row tables and texts, shared by its actions, input
// and painting.
#pragma once

#include "host/screenshot.h"

/// A row of the Graphics and Audio pages: value index from HostOptions.
struct HostSettingsRow {
    const char *label;
    const char *help;
    int count;
    const char *const *names;
    int (*get)(void);
    void (*set)(int value);
};

extern const HostSettingsRow kGraphics[10];
extern const HostSettingsRow kAudio[1];
extern const char *const kPageNames[5];
extern const char *const kModsRowLabels[4];
/// The screenshot dialog's on-screen keyboard: 4 rows of 10 keys.
extern const char *const kScreenshotOskKeys[40];
/// The dialog's Auto-upload row when no upload address is set.
extern const char kScreenshotNoUploadMessage[];

/// Row help texts of the Controls, Discs and Mods pages and the fixed rows,
/// as painted: the selected row's help ("" for rows without one).
const char *Host_SettingsRowHelp(int page, int row);
/// The "Speed" row's help for the current device's binding and mode.
const char *Host_SpeedRowHelp(void);
/// Mods page row 0's value: "Local preview", "On" or "Off".
const char *Host_HdRowValue(void);
/// The binding array of the Controls page's device (keyboard or controller)
/// and its unbound value.
int *Host_DeviceBindings(int device, int *unbound);
