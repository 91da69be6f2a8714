// The menu frame, its input queue and the menu draw buffers.
#pragma once

/// Start-up of the menus, once, after the resident data pack is loaded.
void Menu_FullInit(void);
/// Sets up the menu draw buffers of both draw slots.
void Draw_InitBuffers(void);
