// The overlay font over stb_truetype, compiled once for both overlays (the
// mod host's surface and the host's settings overlay), which draw with the
// embedded IBM Plex Sans. Game thread.
#pragma once

#include <stb_truetype.h>

/// The embedded IBM Plex Sans Regular (TrueType bytes).
extern const unsigned char ibm_plex_sans_ttf[];
extern const unsigned int ibm_plex_sans_ttf_len;

/// Sets up `font` over `length` TrueType bytes, which must outlive it.
/// Returns the font's units per em, or 0 when the bytes are not a usable
/// font (too short, a collection, or a head table outside the bytes).
int vq_font_open(stbtt_fontinfo *font, const unsigned char *bytes, unsigned int length);
