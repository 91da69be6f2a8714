// STAND-IN until the sound driver lands: the command the host's title loader sends.
#pragma once

/// Stops all music in both music banks.
void Orvo_Cmd_F0(void);
