// The video side of VSync and the picture the video layer hands out.
#pragma once

/// mode 0: flush, present and pace one frame (advances the vblank counter);
/// mode 1: time since the last presented frame in 64 us units (16 bits);
/// mode < 0: the vblank counter. Game thread only.
int Lumo_VideoVSync(int mode);
/// Pauses (1) or resumes (0) the host clock; nestable. While paused the
/// vblank counter stands still; it goes on from there after the last resume.
/// A resume without a pause does nothing. Game thread.
void Lumo_PauseHostClock_SDL3(int pause);

/// Dithering mode: 0 dither as the console does, 1 never dither. 0, or -1
/// for another value (the old mode stays). Game thread.
int Lumo_VideoSetDitheringMode(unsigned mode);
unsigned Lumo_VideoGetDitheringMode(void);

// Presentation settings. Setters return 0, or -1 when they refuse (the old
// value stays); after a GPU failure the resolution, antialiasing, correction,
// filtering and lighting setters refuse. Getters return the requested value
// unless said otherwise. Game thread.

/// Emulation speed multiplier 1..4 (fast-forward); the vblank counter runs on
/// without a jump.
int Lumo_VideoSetSpeed(int speed);
int Lumo_VideoGetSpeed(void);
/// Internal resolution 1..8; 0 refuses silently, 9 and above with a warning.
int Lumo_VideoSetInternalResolution(int scale);
/// The effective internal resolution of the scaled target in use.
int Lumo_VideoGetInternalResolution(void);
int Lumo_VideoSetAntialiasing(int on);
int Lumo_VideoGetAntialiasing(void);
int Lumo_VideoSetGeometryCorrection(int on);
int Lumo_VideoGetGeometryCorrection(void);
int Lumo_VideoSetEffectGeometryCorrection(int on);
int Lumo_VideoGetEffectGeometryCorrection(void);
int Lumo_VideoSetModelFiltering(int on);
int Lumo_VideoGetModelFiltering(void);
int Lumo_VideoSetDynamicLighting(int on);
int Lumo_VideoGetDynamicLighting(void);
/// Never refuses; a change empties both widescreen pictures.
int Lumo_VideoSetWidescreen(int on);
int Lumo_VideoGetWidescreen(void);
/// Centres the widescreen view (ignoring the pictures' offsets); never refuses.
int Lumo_VideoSetWidescreenCentred(int on);
/// Applies the pictures' sub-pixel field shifts; never refuses.
int Lumo_VideoSetWidescreenField(int on);
/// A background wider than the 4:3 view for the frame buffer at display y
/// `id`, spanning `left` to `right` display pixels; 0.
int Lumo_VideoSetWidescreenPicture(int id, int left, int right);
/// The same for a background that scrolls by a sub-pixel shift (dx, dy) from
/// `base`; 0.
int Lumo_VideoSetWidescreenPictureShifted(int id, int left, int right, int base, float dx,
                                          float dy);
/// 0 aspect from the display ranges, 1 square pixels; -1 for another value.
int Lumo_VideoSetAspectMode(unsigned mode);

/// The display area exactly as VRAM holds it, as RGB888 rows (width x 3
/// bytes each), allocated with malloc and freed by the caller; null on
/// failure. Width and height are stored first. Game thread.
unsigned char *Lumo_VideoAllocCapturedFrame(int *width, int *height);
/// The frame as the player sees it; with the software renderer the captured
/// frame. Both sizes are 0 when null is returned. Game thread.
unsigned char *Lumo_VideoAllocRenderedFrame(int *width, int *height);
/// Sets (1), clears or fails to load (0) or refuses (-1) the HD backdrop of a
/// 24-bit display; all-zero arguments clear it. Game thread.
int Lumo_VideoSetRgb24Backdrop(const char *path, const unsigned char *reference, int width,
                               int rows, int top, int bottom);
