// The credits display: streamed audio, images and scrolling text.
#pragma once

#include <cstdint>

struct CdReadRequest;

/// Non-zero while the credits' CD reader is attached. Game thread.
extern int g_BootDisplayPlaybackActive;

/// Runs the credits with the credits loader's result: 0 at the end, -1 to -4
/// on failure.
int BootDisplay_RunDisplay(int value);
/// Detaches the credits' CD reader, pauses the CD, reinstalls the game's
/// VSync callback. 0, or -1 when stopping the CD failed.
int BootDisplay_WaitForCdAndRestoreCallbacks(void);
/// Stream filter channel: 0, or -1 for a channel above 255 or a refused command.
int BootDisplay_SetCdFilter(int channel);

/// The stream file: 0, or -1 (no disc, no path, not found) or -2 (not usable).
int BootDisplay_InitPlaybackFile(void);
/// Starts streaming the file: 0, or -1 (nothing to stream) or -2 (refused).
int BootDisplay_StartPlayback(void);
/// CD read callback of the stream (audio thread): 2352, or -1.
int BootDisplay_StepPlaybackTransfer(CdReadRequest *request);
/// VSync callback watching the stream every 32 vblanks.
void BootDisplay_CheckPlaybackTime(void);
/// Draws the visible credit lines and scrolls on; 1 when no line was visible.
int BootDisplay_DrawTextBlock(void);

/// One mode's drawing operations, in the order the frame loop uses them.
struct CreditsCallbackTable {
    void (*init)(void);
    void (*frame_begin)(void);
    void (*picture_step)(void);
    void (*glyph)(int x, int y, int character);
    void (*closing_picture)(int level);
    void (*present)(void);
    void (*shutdown)(void);
};
extern const CreditsCallbackTable g_BootDisplaySpriteCallbacks;
extern const CreditsCallbackTable g_BootDisplayImageCallbacks;

/// One of the two picture pages: the one shown and the one receiving the next picture.
struct CreditsPictureBuffer {
    uint16_t shown_x, shown_y;
    uint8_t *frame; // image mode: the software frame
    uint16_t receive_x, receive_y;
    uint8_t *decode_target; // image mode
};
extern CreditsPictureBuffer g_BootDisplayImageBuffers[2];
extern int32_t g_BootDisplayBufferIndex;

/// Picture states.
enum {
    CREDITS_PICTURE_START = 0,
    CREDITS_PICTURE_DECODING = 1,
    CREDITS_PICTURE_OUTPUT = 2,
    CREDITS_PICTURE_WAIT_OUTPUT = 3,
    CREDITS_PICTURE_UPLOAD = 4,
    CREDITS_PICTURE_SHOWN = 5,
    CREDITS_PICTURE_SWITCH = 6,
    CREDITS_PICTURE_NO_MORE = 7,
};

/// Display state. Game thread, except that the stream watch may set the
/// state, done and ended words to their error values.
extern int32_t g_BootDisplayState;
extern int32_t g_BootDisplayDone;
extern int32_t g_BootDisplayStateTimer; // picture counter
extern int32_t g_BootDisplayTransferProgress;
extern const uint8_t *g_BootDisplayTransferCursor;
extern int32_t g_BootDisplayImageBrightness;
extern int32_t g_BootDisplayTransition; // 0 fade in, 1 hold, 2 fade out
extern int32_t g_BootDisplayFrameCounter;
extern int32_t g_BootDisplayTextScrollX;     // 8.8 fixed point: the first line's y
extern int32_t g_BootDisplayTextScrollStepX; // 8.8 fixed point, per frame
extern int32_t g_BootDisplayFontStyle;
extern volatile int32_t g_BootDisplayPlaybackEnded;

/// The operations of the two modes (sprite mode, then image mode).
void BootDisplay_InitDisplayResources(void);
void BootDisplay_SelectFrameBuffers(void);
void BootDisplay_StepImageSprite(void);
void BootDisplay_QueueTintedSprite(int x, int y, int character);
void BootDisplay_QueueFadeSprite(int level);
void BootDisplay_PresentSpriteFrame(void);
void BootDisplay_DisplayNoOp(void);
void BootDisplay_InitDisplayBuffers(void);
void BootDisplay_StepImageDisplay(void);
void BootDisplay_BrightenGlyph(int x, int y, int character);
void BootDisplay_BrightenImageRegion(int level);
void BootDisplay_PresentFrame(void);
void BootDisplay_CallInitSystem(void);
