// The presentation settings behind the Lumo_Video setters, and the two
// widescreen picture slots. Several settings are held twice: the requested
// value the setter stores and the applied value that the scaled-target
// rebuild copies over. Game thread only.
#pragma once

#include <cstdint>

/// A background wider than the 4:3 view, keyed by the display y of its frame buffer.
struct WidescreenPicture {
    int32_t id;          // -1: empty
    int32_t left, right; // extent in display pixels
    int32_t offset;      // whole-pixel shift of the 16:9 view that keeps it inside the picture
    bool shifted;        // scrolls with a sub-pixel shift
    bool bounded;        // at least as wide as the 16:9 view
    float shift_x, shift_y;
    int32_t base;
};

/// A slot's values averaged with its partner's, for the in-between frame.
struct WidescreenMidpoint {
    float snapped_x, snapped_y, offset, shift_x, shift_y, left, right;
};

struct VideoSettings {
    uint32_t speed;           // 1..4
    uint32_t requested_scale; // 1..8
    uint32_t physical_scale;  // of the scaled target in use (doubled under antialiasing)
    bool aa_requested, aa_applied;
    bool geometry_requested, geometry_applied;
    bool effect_requested, effect_applied;
    bool filtering_requested, filtering_applied;
    bool dynamic_lighting;
    uint32_t dithering_mode; // 0 dither as the console does, 1 never
    bool widescreen, widescreen_centred, widescreen_field;
    uint32_t aspect_mode; // 0 from the display ranges, 1 square pixels
    WidescreenPicture pictures[2];
    WidescreenMidpoint midpoints[2];
};
extern VideoSettings g_Video;

/// Stores a picture in its slot (see the slot rule in the source) and
/// works out its view offset, shifts and midpoints.
void SetWidescreenPicture(int32_t id, int32_t left, int32_t right, bool shifted, int32_t base,
                          float dx, float dy);
/// The snapped x and y shift of a stored slot at `scale`; zero for an empty
/// or unshifted slot.
void WidescreenFieldStep(int slot, uint32_t scale, float *x, float *y);
/// Empties the slots keyed by `id`.
void DropWidescreenPicture(int32_t id);
/// PGXP on when any precision setting is (or frame interpolation is in
/// effect), never in software mode; precise culling follows geometry
/// correction. `applied` picks the applied values, else the requested ones.
void ApplyPgxpActivation(bool applied);
/// Restores the defaults (tests).
void VideoSettings_Reset(void);
