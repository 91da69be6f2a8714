// STAND-IN until the game renderer lands: the HD refresh the host calls.
#pragma once

void Render_RefreshHdBackgrounds(void);
