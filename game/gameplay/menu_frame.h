// The menu frame and its input queue (the draw buffers are in game/render/draw2d.h).
#pragma once

#include <cstdint>

/// The signed 16-bit result of the last field-menu frame. Game thread.
extern int16_t g_MenuFrameCommand;

/// Start-up of the menus, once, after the resident data pack is loaded.
void Menu_FullInit(void);
/// One field-menu frame; a 16-bit command, non-zero when the menu closes.
int32_t Menu_RunFrameWithArg(void *record);
