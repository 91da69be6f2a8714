// The platform's pad side that the kernel calls.
#pragma once

/// Starts pad input (gamepads and keyboard bindings). Game thread.
void MyPadInit(void);
/// Reads the host pads and hands one frame per port to Lumo_PadsSet. Game thread.
void Lumo_PadsPoll(void);
