// The HD title composite over a 24-bit display, built from the RGB24
// backdrop. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

/// An RGBA picture, 8 bits per channel, rows top to bottom.
struct TitleComposite {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    uint32_t generation = 0; // advanced whenever the picture changes
};

/// True when a backdrop picture is loaded.
bool Backdrop_Loaded(void);
/// The composite for the 24-bit display area `pixels` (RGB888, display
/// width x height): the HD picture where the display matches the reference
/// strip, the display's own pixels as blocks elsewhere. Null when HD
/// atlases are off, no backdrop is set or the display size is not the one
/// it was set for. The picture stays owned by the backdrop.
const TitleComposite *BuildTitleDisplay(const unsigned char *pixels);
