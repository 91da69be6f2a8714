// The credits display: the music stream read straight from the disc, the
// scrolling credit lines, the slide show of small pictures and the closing
// picture, in one blocking loop. Two ways of drawing (GPU sprites, or a
// 24-bit frame composed in memory) sit behind one table of operations.
#include "game/title/credits.h"

#include "game/render/credits_font.h"
#include "game/render/dialogue.h"
#include "game/runtime/loading/archive.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/boot.h"
#include "game/runtime/frame.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/sound/orvo_setup.h"
#include "game/title/movie_decode.h"
#include "host/disc/disc_image.h"
#include "lumo/kernel.h"
#include "lumo/libcd.h"
#include "lumo/libgpu.h"
#include "lumo/mdec.h"
#include "platform/sdl3_audio.h"

#include <algorithm>
#include <cstring>

// Runs a credits sequence as one blocking loop: each pass steps the background picture, draws the
// scrolling text or closing picture, presents the frame and counts it, until the done flag or a
// failure stops it. The loop works through a table of operations, one for GPU sprites and one for
// a 24-bit frame composed in memory. Pictures are decoded a step per frame into a hidden page
// while the other is shown, then the two swap roles. In sprite mode a music stream runs beside the
// loop: a read callback supplies sectors and a vblank watch reports its end or failure through
// shared variables.
int g_BootDisplayPlaybackActive;
CreditsPictureBuffer g_BootDisplayImageBuffers[2];
int32_t g_BootDisplayBufferIndex;
// Holds the CREDITS_PICTURE_* step of the picture being prepared, or a negative value after a
// failure.
int32_t g_BootDisplayState;
// Zero keeps the loop running, positive ends it normally and negative ends it as a failure.
int32_t g_BootDisplayDone;
// Used as a picture index, not a time: it names the picture being decoded. After a switch it is
// already one ahead of the picture on screen.
int32_t g_BootDisplayStateTimer;
// During the upload this is the VRAM x of the next column. WaitOutput sets it to the left edge of
// the receiving page.
int32_t g_BootDisplayTransferProgress;
const uint8_t *g_BootDisplayTransferCursor;
int32_t g_BootDisplayImageBrightness;
// 0 fades the picture in, 2 fades it out, and 1 holds the brightness where it is.
int32_t g_BootDisplayTransition;
int32_t g_BootDisplayFrameCounter;
// Despite the name this is the vertical position of the first text line, in 1/256 pixel. The step
// below it is added once per frame.
int32_t g_BootDisplayTextScrollX;
int32_t g_BootDisplayTextScrollStepX;
int32_t g_BootDisplayFontStyle;
// Set by the vblank watch while the loop polls it, hence volatile. It also gates leaving the
// closing picture.
volatile int32_t g_BootDisplayPlaybackEnded;

namespace
{

enum : uint32_t {
    STATE_IMAGE_MODE = 0x10000,
    STATE_SLIDE_SHOW = 0x20000,
};

enum : uint32_t {
    BUTTON_L2 = 0x1000000,
    BUTTON_R2 = 0x2000000,
    BUTTON_L1 = 0x4000000,
    BUTTON_R1 = 0x8000000,
    BUTTON_TRIANGLE = 0x10000000,
    BUTTON_CIRCLE = 0x20000000,
    BUTTON_CROSS = 0x40000000,
    BUTTON_SQUARE = 0x80000000u,
    CLOSING_BUTTONS =
        BUTTON_TRIANGLE | BUTTON_CIRCLE | BUTTON_CROSS | BUTTON_SQUARE | GAME_BUTTON_START,
};

// The credits data block's archive entry and its font.
constexpr int kCreditsEntry = 71;
constexpr size_t kFontAt = 23340;

// Work-area layout (bytes from its start).
constexpr size_t kFrame0 = 0, kRing = 215040, kRunLength = 231424, kCodeTable = 274432,
                 kFrame1 = 344064, kOrderingTables = 377664, kWorkBytes = kOrderingTables + 512;
// 43008 bytes, or 10752 words: one header word plus at most 10751 data words, which matches
// kMaxPictureSize.
constexpr size_t kRunLengthBytes = kCodeTable - kRunLength;
// Sprite mode reuses the space at kFrame1 for two primitive areas. At 56 bytes a packet, 16800
// bytes give 300 sprites per frame, letters and pictures together; one more sets the failure state
// and ends the credits.
constexpr size_t kPrimitiveSlot = 16800, kOrderingSlot = 256;
constexpr int kOrderingEntries = 16;
constexpr int kRingSlots = 8;

// Limits of the two modes' data blocks.
constexpr uint32_t kSpriteBlockLimit = 670401; // bytes
constexpr int kImageBlockSectors = 240;
constexpr int kStreamBlockSectors = 400;

constexpr int kPictures = CREDITS_IMAGES;
constexpr int kMaxPictureSize = 10751;
constexpr int kLineStep = 18, kScreenHeight = 224, kFirstVisibleY = -7;
constexpr int kSectorRaw = 2352, kUserData = 24;
// A 24-bit pixel takes three bytes, so 320 pixels span 960 bytes, which is 480 VRAM halfwords.
// Rectangles for VRAM transfers use the halfword width.
constexpr int kFrameWidth = 320, kFrameHalfwords = 480;
constexpr size_t kFrameBytes = size_t(kFrameWidth) * kScreenHeight * 3;

// The stream: shared with the read callback (audio thread) and the watch
// (vblank), so every field is changed under the audio lock.
struct CreditsStream {
    DiscImage *source; // null while detached
    int error, end, active;
    DiscFile file;
    uint32_t start, stop, current;
    int ring_index;
    uint8_t *ring;
};
CreditsStream s_stream;

// Display resources of the running credits.
struct CreditsDisplay {
    uint8_t *load_area;
    uint32_t block_bytes; // sectors x 2048: the work area follows
    uint8_t *work;
    uint16_t font_tpage, font_clut;
    const uint8_t *font_pixels; // image mode: 4-bit texels, 128 bytes a row
    const uint16_t *font_palette;
    uint8_t *prim_cursor, *prim_end;
    PrimTag *ordering;
};
CreditsDisplay s_display;

// Marks both variables because each is also written by normal steps. The loop, for example, clears
// or recomputes the done flag, and the negative state still makes Failed() true afterwards.
void Fail()
{
    g_BootDisplayState = -1;
    g_BootDisplayDone = -1;
}

bool Failed()
{
    return g_BootDisplayState < 0 || g_BootDisplayDone < 0;
}

// The load area and the block's size; false when either is missing.
bool PlaceWorkArea()
{
    s_display = CreditsDisplay{};
    uint8_t *area = g_GameState.work_areas.room_background;
    const int sectors = Archive_EntrySectors(kCreditsEntry);
    if (!area || sectors < 1) return false;
    const size_t block = size_t(sectors) * 2048;
    if (block + kWorkBytes > WORK_ROOM_BACKGROUND) return false;
    s_display.load_area = area;
    s_display.block_bytes = uint32_t(block);
    s_display.work = area + block;
    return true;
}

// The text starts at y = 224, just below the screen, and the step of -256 moves it up one pixel
// per frame. Transition 1 with brightness 0 keeps the picture black until the first switch starts
// a fade.
void ResetProgress(int buffer_index)
{
    g_BootDisplayTextScrollX = kScreenHeight << 8;
    g_BootDisplayTextScrollStepX = -256;
    g_BootDisplayTransition = 1;
    g_BootDisplayImageBrightness = 0;
    g_BootDisplayStateTimer = 0;
    g_BootDisplayBufferIndex = buffer_index;
    g_BootDisplayState = g_BootDisplayDone = g_BootDisplayTransferProgress = 0;
    g_BootDisplayTransferCursor = nullptr;
    g_BootDisplayFontStyle = 0;
}

// The two entries hold the same pages with the roles exchanged, so flipping the buffer index turns
// the hidden page into the shown one without copying anything.
void SetBuffers(uint8_t *frame0, uint8_t *frame1)
{
    g_BootDisplayImageBuffers[0] = {512, 0, frame0, 512, 256, frame1};
    g_BootDisplayImageBuffers[1] = {512, 256, frame1, 512, 0, frame0};
}

void ClearVram()
{
    Rect all = {0, 0, 1023, 511};
    ClearImage(&all, 0, 0, 0);
}

// The font TIM when it lies whole inside the block; else null.
const uint8_t *FontTim()
{
    if (s_display.block_bytes <= kFontAt) return nullptr;
    const uint8_t *tim = s_display.load_area + kFontAt;
    if (Asset_CheckTim(tim, s_display.block_bytes - kFontAt) < 0) return nullptr;
    const Rect *image = Asset_GetTimImageRect(tim);
    if (!image || !Asset_GetTimClutRect(tim) || image->w * 4 < 256 || image->h < 152)
        return nullptr;
    return tim;
}

// Picture k's bitstream and its byte count up to the end of the block, or
// null when the picture is missing or its size word is out of range.
const uint8_t *Picture(int k, size_t *bytes)
{
    if (k < 0 || k >= kPictures) return nullptr;
    const uint8_t *p = g_CreditsImages[k];
    const uint8_t *end = s_display.load_area + s_display.block_bytes;
    if (!p || p < s_display.load_area || p + 8 > end) return nullptr;
    const int size = p[0] | p[1] << 8;
    if (size < 1 || size > kMaxPictureSize) return nullptr;
    *bytes = size_t(end - p);
    return p;
}

// States 0 and 1: the picture's bitstream into run-length words, a part per call.
void DecodeStep(int divisor)
{
    uint8_t *rl = s_display.work + kRunLength;
    const uint8_t *table = s_display.work + kCodeTable;
    int r;
    if (g_BootDisplayState == CREDITS_PICTURE_START) {
        size_t bytes = 0;
        const uint8_t *p = Picture(g_BootDisplayStateTimer, &bytes);
        if (!p) return Fail();
        DecDCTvlcSize2((p[0] | p[1] << 8) / divisor);
        r = DecDCTvlc2(p, rl, table, bytes);
        if (r == 1) g_BootDisplayTransferProgress = 0;
    } else {
        r = DecDCTvlc2(nullptr, rl, table, 0);
    }
    if (r == 0)
        g_BootDisplayState = CREDITS_PICTURE_OUTPUT;
    else if (r == 1)
        g_BootDisplayState = CREDITS_PICTURE_DECODING;
    else
        Fail();
}

// The low half of the first run-length word counts the data words behind it, so one is added for
// the header itself. A count that would reach past the run-length area fails here, before the
// decoder is given the buffer.
void StartOutput(int depth24, uint8_t *target, int words)
{
    uint32_t *rl = reinterpret_cast<uint32_t *>(s_display.work + kRunLength);
    const size_t count = 1 + (rl[0] & 0xFFFF);
    if (count * 4 > kRunLengthBytes) return Fail();
    DecDCTin(rl, depth24, count);
    DecDCTout(reinterpret_cast<uint32_t *>(target), words);
    g_BootDisplayState = CREDITS_PICTURE_WAIT_OUTPUT;
}

// Polls the decoder instead of blocking; while it is still busy the state stays put and the next
// frame asks again.
void WaitOutput()
{
    const int r = DecDCToutSync(1);
    if (r < 0) return Fail();
    if (r == 0) {
        g_BootDisplayState = CREDITS_PICTURE_UPLOAD;
        g_BootDisplayTransferProgress =
            g_BootDisplayImageBuffers[g_BootDisplayBufferIndex].receive_x;
    }
}

// State 4: one column of the decoded picture a frame (`step` source bytes
// apart) into the receiving page, `span` halfwords from x `first`; then the
// picture is shown.
void UploadColumn(int first, int span, int width, int height, int y, const uint8_t *source,
                  size_t step)
{
    // WaitOutput starts at the page's left edge, but image mode centres the picture 120 halfwords
    // further right, so the start is raised here.
    if (g_BootDisplayTransferProgress < first) g_BootDisplayTransferProgress = first;
    if (g_BootDisplayTransferProgress >= first + span) {
        g_BootDisplayState = CREDITS_PICTURE_SHOWN;
        return;
    }
    const int column = (g_BootDisplayTransferProgress - first) / width;
    const Rect r = {int16_t(g_BootDisplayTransferProgress), int16_t(y), int16_t(width),
                    int16_t(height)};
    g_BootDisplayTransferCursor = source + size_t(column) * step;
    LoadImage(&r, reinterpret_cast<const uint16_t *>(g_BootDisplayTransferCursor));
    g_BootDisplayTransferProgress += width;
}

// --- Sprite mode ---

// The next 56-byte packet of the primitive area, or null (and the failure set).
TextboxSprtPair *NextPacket()
{
    uint8_t *cursor = s_display.prim_cursor, *end = s_display.prim_end;
    if (Failed() || !cursor || !end || (reinterpret_cast<uintptr_t>(cursor) & 7) || end < cursor ||
        size_t(end - cursor) < sizeof(TextboxSprtPair)) {
        Fail();
        return nullptr;
    }
    s_display.prim_cursor = cursor + sizeof(TextboxSprtPair);
    return reinterpret_cast<TextboxSprtPair *>(cursor);
}

// The draw-mode command and the sprite are linked as one packet, so each sprite carries its own
// texture page. Higher entries are drawn first: the picture at 14 lies behind the letters and the
// closing picture at 11.
void QueueSprite(int tpage, bool translucent, int x, int y, int u, int v, int w, int h, int level,
                 uint16_t clut, int entry)
{
    TextboxSprtPair *pair = NextPacket();
    if (!pair) return;
    Draw_InitDrawModeSprtPacket(pair, tpage);
    Sprt &s = pair->sprt;
    SetSemiTrans(&s, translucent ? 1 : 0);
    s.x0 = int16_t(x);
    s.y0 = int16_t(y);
    s.u0 = uint8_t(u);
    s.v0 = uint8_t(v);
    s.w = int16_t(w);
    s.h = int16_t(h);
    s.r0 = s.g0 = s.b0 = uint8_t(level);
    s.clut = clut;
    AddPrim(&s_display.ordering[entry], &pair->mode);
}

// Sprite mode steps the picture states with the fades and the 15-bit output.
void StepPictureStates15()
{
    CreditsPictureBuffer &b = g_BootDisplayImageBuffers[g_BootDisplayBufferIndex];
    const int frame = g_BootDisplayFrameCounter;
    switch (g_BootDisplayState) {
    case CREDITS_PICTURE_START:
    case CREDITS_PICTURE_DECODING:
        DecodeStep(4);
        break;
    case CREDITS_PICTURE_OUTPUT:
        // 160 x 128 pixels of 2 bytes are 40960 bytes, or 10240 words.
        StartOutput(0, s_display.work + kFrame0, 10240);
        break;
    case CREDITS_PICTURE_WAIT_OUTPUT:
        WaitOutput();
        break;
    case CREDITS_PICTURE_UPLOAD:
        UploadColumn(b.receive_x, 160, 16, 128, b.receive_y, s_display.work + kFrame0, 4096);
        break;
    case CREDITS_PICTURE_SHOWN:
        // The next picture waits here, hidden, until the frame count reaches a multiple of 450.
        // The loop starts counting at 420, so the first picture appears about 30 frames in. The
        // fade-out begins at 357 within each period and takes 32 frames, so the old picture is
        // black well before the switch. A picture that is not ready at the multiple waits for the
        // next one.
        if (frame % 450 == 0) {
            g_BootDisplayState = CREDITS_PICTURE_SWITCH;
            g_BootDisplayTransition = 0;
        } else if (frame % 450 == 357) {
            g_BootDisplayTransition = 2;
        }
        break;
    // The index flips after this frame's sprite was queued, so the new page first appears in the
    // next frame. Picture 29 is the last one decoded: the switch that shows it raises the index to
    // 30 and stops the decoding.
    case CREDITS_PICTURE_SWITCH:
        g_BootDisplayBufferIndex ^= 1;
        g_BootDisplayTransition = 0;
        g_BootDisplayState =
            g_BootDisplayStateTimer + 1 > 29 ? CREDITS_PICTURE_NO_MORE : CREDITS_PICTURE_START;
        g_BootDisplayStateTimer += 1;
        break;
    case CREDITS_PICTURE_NO_MORE:
        if (frame % 450 == 357) g_BootDisplayTransition = 2;
        break;
    default:
        Fail();
        break;
    }
}

// --- Image mode ---

// Adds the non-zero texels of a font region to the software frame at (x, y).
void Brighten(int x, int y, int u, int v, int w, int h)
{
    const CreditsPictureBuffer &b = g_BootDisplayImageBuffers[g_BootDisplayBufferIndex];
    if (!b.frame || !s_display.font_pixels || !s_display.font_palette) return Fail();
    for (int row = 0; row < h; ++row) {
        const int py = y + row;
        if (py < 0) continue;
        if (py >= kScreenHeight) break;
        const uint8_t *texels = s_display.font_pixels + size_t(v + row) * 128;
        for (int col = 0; col < w; ++col) {
            const int t = u + col;
            const int index = (texels[t / 2] >> (4 * (t & 1))) & 0xF;
            if (!index) continue;
            const int add = (s_display.font_palette[index] % 32) * 8;
            const long at = (long(py) * kFrameWidth + x + col) * 3;
            for (int c = 0; c < 3; ++c) {
                if (at + c < 0 || size_t(at + c) >= kFrameBytes) continue;
                uint8_t &byte = b.frame[at + c];
                byte = uint8_t(std::min(255, byte + add));
            }
        }
    }
}

void StepPictureStates24()
{
    CreditsPictureBuffer &b = g_BootDisplayImageBuffers[g_BootDisplayBufferIndex];
    switch (g_BootDisplayState) {
    case CREDITS_PICTURE_START:
        if (g_BootDisplayStateTimer > 30) return Fail();
        DecodeStep(16);
        break;
    case CREDITS_PICTURE_DECODING:
        DecodeStep(16);
        break;
    case CREDITS_PICTURE_OUTPUT:
        if (!b.decode_target) return Fail();
        // The decoder works in 16-pixel blocks, so 160 x 128 pixels of 3 bytes are received, 61440
        // bytes or 15360 words, although only 120 rows are uploaded.
        StartOutput(1, b.decode_target, 15360);
        break;
    case CREDITS_PICTURE_WAIT_OUTPUT:
        WaitOutput();
        break;
    case CREDITS_PICTURE_UPLOAD:
        // The picture is centred: its columns go from x + 120 on, 52 rows down.
        UploadColumn(b.receive_x + 120, 240, 24, 120, b.receive_y + 52, b.decode_target, 6144);
        break;
    case CREDITS_PICTURE_SHOWN:
        if (g_BootDisplayFrameCounter % 450 == 0) g_BootDisplayState = CREDITS_PICTURE_SWITCH;
        break;
    case CREDITS_PICTURE_SWITCH: // the present switches the pages
    case CREDITS_PICTURE_NO_MORE:
        break;
    default:
        Fail();
        break;
    }
}

// --- Stream ---

void DetachPlayback()
{
    Lumo_AudioLock();
    if (s_stream.source || s_stream.active) Lumo_CdSetReadCB(nullptr);
    s_stream.source = nullptr;
    s_stream.active = 0;
    Lumo_AudioUnlock();
}

bool Command(uint8_t command, const uint8_t *param)
{
    uint8_t result[8] = {};
    return CdControlB(command, param, result) >= 1;
}

} // namespace

// --- Sprite-mode operations ---

void BootDisplay_InitDisplayResources(void)
{
    if (!PlaceWorkArea() || s_display.block_bytes >= kSpriteBlockLimit) return Fail();
    const uint8_t *font = FontTim();
    if (!font) return Fail();
    ResetGraph(1);
    SetGraphDebug(0);
    SetDispMask(0);
    ResetProgress(1);
    SetBuffers(nullptr, nullptr);
    ClearVram();
    Asset_LoadTimImage(font);
    const Rect *image = Asset_GetTimImageRect(font);
    const Rect *clut = Asset_GetTimClutRect(font);
    s_display.font_tpage = GetTPage(0, 0, image->x, image->y);
    s_display.font_clut = GetClut(clut->x, clut->y);
    DecDCTReset(0);
    MdecDiag_ExpandDecoderTable(s_display.work + kCodeTable);
    SetDispMask(1);
}

// Must run before anything is queued in a frame. Each draw slot has its own packets and ordering
// table, so building this frame does not overwrite the list the GPU may still be drawing from the
// other slot.
void BootDisplay_SelectFrameBuffers(void)
{
    const size_t slot = size_t(g_ActiveDrawSlot & 1);
    s_display.prim_cursor = s_display.work + kFrame1 + kPrimitiveSlot * slot;
    s_display.prim_end = s_display.prim_cursor + kPrimitiveSlot;
    s_display.ordering =
        reinterpret_cast<PrimTag *>(s_display.work + kOrderingTables + kOrderingSlot * slot);
    ClearOTagR(s_display.ordering, kOrderingEntries);
}

void BootDisplay_QueueTintedSprite(int x, int y, int character)
{
    // Cells lie 16 to a row in the font: cell 35 is at u = 3 * 16 = 48, v = 2 * 16 = 32.
    const int cell = VqText_CreditCell(g_BootDisplayFontStyle, character);
    QueueSprite(s_display.font_tpage, true, x, y, (cell % 16) * 16, (cell / 16) * 16, 16, 16, 255,
                s_display.font_clut, 11);
}

void BootDisplay_QueueFadeSprite(int level)
{
    QueueSprite(s_display.font_tpage, true, 120, 110, 0, 128, 96, 24, level & 0xFF,
                s_display.font_clut, 11);
}

void BootDisplay_StepImageSprite(void)
{
    // The places are shifted by one because the index is already one ahead of the picture shown.
    // Picture 0 is displayed with index 1 and goes to (0, 0), picture 1 to (160, 105), picture 2
    // to (0, 105) and picture 3 to (160, 0).
    static const int16_t kPlaces[4][2] = {{160, 0}, {0, 0}, {160, 105}, {0, 105}};
    const CreditsPictureBuffer &b = g_BootDisplayImageBuffers[g_BootDisplayBufferIndex];
    const int16_t *at = kPlaces[g_BootDisplayStateTimer & 3];
    QueueSprite(GetTPage(2, 0, b.shown_x, b.shown_y), false, at[0], at[1], 0, 0, 160, 120,
                g_BootDisplayImageBrightness, 0, 14);
    if (Failed()) return;
    // Steps of 4 make each fade 32 frames long. 128 is the level at which the GPU shows a texture
    // at its own brightness.
    if (g_BootDisplayTransition == 0) {
        g_BootDisplayImageBrightness += 4;
        if (g_BootDisplayImageBrightness >= 128) {
            g_BootDisplayImageBrightness = 128;
            g_BootDisplayTransition = 1;
        }
    } else if (g_BootDisplayTransition == 2) {
        g_BootDisplayImageBrightness -= 4;
        if (g_BootDisplayImageBrightness <= 0) {
            g_BootDisplayImageBrightness = 0;
            g_BootDisplayTransition = 1;
        }
    }
    StepPictureStates15();
}

// Waits for the previous list to finish, then for the vblank, before switching the display and
// starting the new list. Drawing starts at the last ordering entry because ClearOTagR links the
// table from high to low.
void BootDisplay_PresentSpriteFrame(void)
{
    const int slot = g_ActiveDrawSlot & 1;
    DrawSync(0);
    VSync(2);
    ResetGraph(1);
    PutDispEnv(&g_RenderDispEnvArray[slot]);
    if (s_display.ordering)
        DrawOTagEnv(&s_display.ordering[kOrderingEntries - 1], &g_RenderDrawEnvArray[slot]);
    g_ActiveDrawSlot = slot ^ 1;
}

void BootDisplay_DisplayNoOp(void) {}

// --- Image-mode operations ---

void BootDisplay_InitDisplayBuffers(void)
{
    if (!PlaceWorkArea() || s_display.block_bytes >= uint32_t(kImageBlockSectors) * 2048)
        return Fail();
    const uint8_t *font = FontTim();
    if (!font) return Fail();
    ResetProgress(0);
    SetBuffers(s_display.work + kFrame0, s_display.work + kFrame1);
    ClearVram();
    DecDCTReset(0);
    MdecDiag_ExpandDecoderTable(s_display.work + kCodeTable);
    s_display.font_pixels = reinterpret_cast<const uint8_t *>(Asset_GetTimImagePixels(font));
    s_display.font_palette = Asset_GetTimClutPixels(font);
    // Slot 0 displays the page at y = 224 and slot 1 the page at y = 0. BootDisplay_PresentFrame
    // uploads to the same rows, so the two places must agree.
    for (int slot = 0; slot < 2; ++slot) {
        DispEnv &disp = g_RenderDispEnvArray[slot];
        SetDefDispEnv(&disp, 0, slot == 0 ? kScreenHeight : 0, kFrameWidth, kScreenHeight);
        disp.isrgb24 = 1;
        disp.screen.y = 8;
        disp.screen.h = kScreenHeight;
        DrawEnv &draw = g_RenderDrawEnvArray[slot];
        SetDefDrawEnv(&draw, 0, slot == 0 ? 0 : kScreenHeight, kFrameHalfwords, kScreenHeight);
        draw.clip.w = kFrameWidth;
        draw.dtd = 0;
        draw.isbg = 0;
    }
    PutDispEnv(&g_RenderDispEnvArray[g_ActiveDrawSlot & 1]);
    SetDispMask(1);
}

// Each frame begins by reading the clean picture page back from VRAM, which removes the text added
// in the frame before. The wait after StoreImage matters because the letters are then added to
// those bytes in memory.
void BootDisplay_StepImageDisplay(void)
{
    CreditsPictureBuffer &b = g_BootDisplayImageBuffers[g_BootDisplayBufferIndex];
    if (!b.frame) return Fail();
    const Rect shown = {int16_t(b.shown_x), int16_t(b.shown_y), kFrameHalfwords, kScreenHeight};
    StoreImage(&shown, reinterpret_cast<uint16_t *>(b.frame));
    DrawSync(0);
    // The picture viewer: Square held, L2 and R2 step through the pictures.
    if (g_FieldPadBits & BUTTON_SQUARE) {
        int k = g_BootDisplayStateTimer;
        if ((g_FieldPadPressed & BUTTON_L2) && k > 0) --k;
        if ((g_FieldPadPressed & BUTTON_R2) && k < 30) ++k;
        if (k != g_BootDisplayStateTimer) {
            DecDCTvlcSize2(0);
            g_BootDisplayStateTimer = k;
            g_BootDisplayState = CREDITS_PICTURE_START;
        }
    }
    StepPictureStates24();
}

void BootDisplay_BrightenGlyph(int x, int y, int character)
{
    const int cell = VqText_CreditCell(g_BootDisplayFontStyle, character);
    Brighten(x, y, (cell % 16) * 16, (cell / 16) * 16, 16, 16);
}

void BootDisplay_BrightenImageRegion(int)
{
    Brighten(120, 110, 0, 128, 96, 24);
}

// Uploads the composed frame to the page that is not yet displayed and shows it after the vblank.
// The picture switch happens here, after the text was composed, so letters and background of one
// frame always come from the same buffer.
void BootDisplay_PresentFrame(void)
{
    const int slot = g_ActiveDrawSlot & 1;
    const CreditsPictureBuffer &b = g_BootDisplayImageBuffers[g_BootDisplayBufferIndex];
    if (!b.frame) return Fail();
    const Rect out = {0, int16_t(slot == 0 ? kScreenHeight : 0), kFrameHalfwords, kScreenHeight};
    LoadImage(&out, reinterpret_cast<const uint16_t *>(b.frame));
    if (g_BootDisplayState == CREDITS_PICTURE_SWITCH) {
        g_BootDisplayStateTimer += 1;
        g_BootDisplayBufferIndex ^= 1;
        g_BootDisplayState =
            g_BootDisplayStateTimer > 30 ? CREDITS_PICTURE_NO_MORE : CREDITS_PICTURE_START;
    }
    DrawSync(0);
    VSync(2);
    PutDispEnv(&g_RenderDispEnvArray[slot]);
    PutDrawEnv(&g_RenderDrawEnvArray[slot]);
    g_ActiveDrawSlot = slot ^ 1;
}

void BootDisplay_CallInitSystem(void)
{
    Boot_InitSystem();
}

const CreditsCallbackTable g_BootDisplaySpriteCallbacks = {
    BootDisplay_InitDisplayResources, BootDisplay_SelectFrameBuffers,
    BootDisplay_StepImageSprite,      BootDisplay_QueueTintedSprite,
    BootDisplay_QueueFadeSprite,      BootDisplay_PresentSpriteFrame,
    BootDisplay_DisplayNoOp,
};
// There is no frame-begin step since no packets are built; the loop tests that entry and the
// picture step for null. It calls init, closing picture, present and shutdown untested, so those
// must be set in both tables.
const CreditsCallbackTable g_BootDisplayImageCallbacks = {
    BootDisplay_InitDisplayBuffers,  nullptr,
    BootDisplay_StepImageDisplay,    BootDisplay_BrightenGlyph,
    BootDisplay_BrightenImageRegion, BootDisplay_PresentFrame,
    BootDisplay_CallInitSystem,
};

// --- Stream ---

int BootDisplay_InitPlaybackFile(void)
{
    DiscImage *image = g_CdImage;
    if (!image || !g_CreditsName) return -1;
    DiscFile file{};
    if (!vq_disc_find(image, g_CreditsName, &file)) return -1;
    const int sectors = Archive_EntrySectors(kCreditsEntry);
    uint8_t *area = g_GameState.work_areas.room_background;
    if (file.directory || file.size <= 2047 ||
        uint64_t(file.sector) + file.size / 2048 > uint64_t(INT32_MAX) || !area || sectors < 0 ||
        sectors >= kStreamBlockSectors)
        return -2;
    Lumo_AudioLock();
    s_stream.file = file;
    s_stream.start = file.sector;
    s_stream.stop = file.sector + file.size / 2048;
    s_stream.current = s_stream.start;
    s_stream.ring_index = 0;
    s_stream.ring = area + size_t(sectors) * 2048 + kRing;
    Lumo_AudioUnlock();
    return 0;
}

// The callback is attached before the read command, so the first sector already finds its source.
// The image needs raw 2352-byte sectors because the callback delivers them whole. Any refused
// command stops the drive and detaches again, which leaves nothing registered.
int BootDisplay_StartPlayback(void)
{
    if (g_BootDisplayPlaybackActive) BootDisplay_WaitForCdAndRestoreCallbacks();
    DiscImage *image = g_CdImage;
    if (!image || !image->file || image->sector_size != uint32_t(kSectorRaw) || !s_stream.ring ||
        s_stream.start >= s_stream.stop)
        return -1;
    Lumo_AudioInit(); // without a device the sound is consumed silently
    CdControlB(CdlStop, nullptr, nullptr);
    Lumo_AudioLock();
    s_stream.source = image;
    s_stream.error = s_stream.end = s_stream.active = 0;
    g_BootDisplayPlaybackEnded = 0;
    Lumo_CdSetReadCB(BootDisplay_StepPlaybackTransfer);
    Lumo_AudioUnlock();

    const uint8_t mode = CdlModeSpeed | CdlModeRT | CdlModeSF;
    const uint8_t filter[2] = {1, 0};
    // The commands block, so the mounted image is compared again afterwards; a disc changed in the
    // meantime ends the start.
    bool ok = Command(CdlSetmode, &mode) && Command(CdlSetfilter, filter) && g_CdImage == image;
    if (ok) {
        CdPos pos{};
        CdIntToPos(int(s_stream.start), &pos);
        ok = Command(CdlSetloc, &pos.minute);
    }
    if (ok) {
        Lumo_AudioLock();
        s_stream.current = s_stream.start;
        Lumo_AudioUnlock();
        ok = Command(CdlReadS, nullptr);
    }
    if (!ok) {
        CdControlB(CdlStop, nullptr, nullptr);
        DetachPlayback();
        return -2;
    }
    Lumo_AudioLock();
    s_stream.active = 1;
    Lumo_AudioUnlock();
    g_BootDisplayPlaybackActive = 1;
    VSyncCallback(BootDisplay_CheckPlaybackTime);
    return 0;
}

// Runs for each sector the drive wants and returns 2352 bytes or -1. It only records the end or an
// error; acting on them is left to the vblank watch. The file is read by relative sector, hence
// the subtraction of start, which the check before it keeps from wrapping.
int BootDisplay_StepPlaybackTransfer(CdReadRequest *request)
{
    Lumo_AudioLock();
    int result = -1;
    CreditsStream &s = s_stream;
    if (!s.source) {
        // detached: nothing to read
    } else if (!request || request->size != kSectorRaw || !request->buffer ||
               s.source != g_CdImage) {
        s.error = 1;
    } else if (request->sector >= s.stop) {
        s.end = 1;
    } else if (request->sector < s.start ||
               !vq_disc_read_raw(s.source, &s.file, request->sector - s.start, request->buffer)) {
        s.error = 1;
    } else {
        // XA audio goes to the CD audio decoder as it is; data into the ring.
        if ((request->buffer[18] & 0x44) != 0x44 && s.ring) {
            std::memcpy(s.ring + size_t(s.ring_index) * 2048, request->buffer + kUserData, 2048);
            s.ring_index = (s.ring_index + 1) % kRingSlots;
        }
        s.current = request->sector + 1;
        result = kSectorRaw;
    }
    Lumo_AudioUnlock();
    return result;
}

// Looks at the stream on every 32nd vblank, so an end or error is noticed with that much delay. An
// error fails the whole display, while a normal end only sets the flag and silences the voice
// volume.
void BootDisplay_CheckPlaybackTime(void)
{
    if (VSync(-1) % 32 != 0) return;
    Lumo_AudioLock();
    CreditsStream &s = s_stream;
    if (!s.active) return Lumo_AudioUnlock();
    if (s.error || s.source != g_CdImage || !s.source) {
        Fail();
        g_BootDisplayPlaybackEnded = 1;
        return Lumo_AudioUnlock();
    }
    if (s.end || s.current >= s.stop) {
        g_BootDisplayPlaybackEnded = 1;
        Lumo_AudioUnlock();
        Spu_SetVoiceVolume(0);
        return;
    }
    // The lock is released around the blocking drive command so the read callback can run
    // meanwhile. Playback may be detached in that gap, so active is tested again before the answer
    // is used.
    Lumo_AudioUnlock();
    uint8_t result[8] = {};
    const int ok = CdControlB(CdlGetlocL, nullptr, result);
    Lumo_AudioLock();
    if (s.active) {
        if (ok < 1) {
            Fail();
            g_BootDisplayPlaybackEnded = 1;
        } else {
            CdPos pos{result[0], result[1], result[2], 0};
            const int at = CdPosToInt(&pos);
            if (at != 0) s.current = uint32_t(at);
        }
    }
    Lumo_AudioUnlock();
}

int BootDisplay_WaitForCdAndRestoreCallbacks(void)
{
    // active has to be read before DetachPlayback clears it, since it decides whether the drive
    // needs a stop command. The normal vblank callback is put back in every case, even when the
    // stop fails.
    Lumo_AudioLock();
    const int active = s_stream.active;
    Lumo_AudioUnlock();
    DetachPlayback();
    int result = 0;
    if (active && CdControlB(CdlStop, nullptr, nullptr) < 1) result = -1;
    g_BootDisplayPlaybackActive = 0;
    VSyncCallback(Boot_VsyncCallback);
    return result;
}

int BootDisplay_SetCdFilter(int channel)
{
    if (channel < 0 || channel > 255) return -1;
    const uint8_t filter[2] = {1, uint8_t(channel)};
    return Command(CdlSetfilter, filter) ? 0 : -1;
}

// --- Text and the loop ---

namespace
{
// Normally points at a static table. While the credits run it points at a local copy in
// BootDisplay_RunDisplay, so every return there must set it back.
const CreditsCallbackTable *s_ops = &g_BootDisplaySpriteCallbacks;
}

int BootDisplay_DrawTextBlock(void)
{
    int y = g_BootDisplayTextScrollX >> 8;
    int counted = 0;
    for (int i = 0; i < CREDITS_LINES; ++i) {
        const uint8_t *line = g_CreditsLines[i];
        if (!line || line[0] == 0xFF) break;
        if (y >= kFirstVisibleY) {
            if (y > kScreenHeight) break;
            CreditLineState state = {uint16_t(g_BootDisplayFontStyle), 24};
            const char *text = reinterpret_cast<const char *>(line);
            for (size_t k = 0; text[k]; ++k) {
                VqTextLetter letter{};
                if (VqText_ReadCredit(&state, text + k, &letter) == 1 && s_ops->glyph)
                    s_ops->glyph(letter.x, y, uint8_t(text[k]));
            }
            ++counted;
        }
        y += kLineStep;
    }
    g_BootDisplayTextScrollX += g_BootDisplayTextScrollStepX;
    return counted == 0;
}

// Returns 0 when finished, -1 if the display could not be set up, -2 if the stream did not start,
// -3 for a failure during the loop and -4 if only the final drive stop failed. Image mode runs
// without a stream.
int BootDisplay_RunDisplay(int)
{
    const uint32_t flags = g_GameStateBlock;
    const bool image_mode = flags & STATE_IMAGE_MODE;
    const bool slide_show = flags & STATE_SLIDE_SHOW;
    // A local copy, so the picture step can be removed for the text-only credits without changing
    // the shared table.
    CreditsCallbackTable ops =
        image_mode ? g_BootDisplayImageCallbacks : g_BootDisplaySpriteCallbacks;
    if (!image_mode && !slide_show) ops.picture_step = nullptr;
    s_ops = &ops;

    int result = 0;
    ops.init();
    if (Failed()) {
        s_ops = &g_BootDisplaySpriteCallbacks;
        return -1;
    }
    g_BootDisplayPlaybackEnded = 0;
    if (!image_mode) {
        if (BootDisplay_InitPlaybackFile() < 0 || BootDisplay_StartPlayback() < 0) result = -2;
        if (result == 0) {
            if (slide_show) {
                Spu_SetVoiceVolume(144);
                BootDisplay_SetCdFilter(1);
            } else {
                Spu_SetVoiceVolume(218);
            }
        }
    }
    g_BootDisplayFrameCounter = 420;
    g_BootDisplayDone = 0;
    int phase = 0, level = 0;
    while (result == 0) {
        if (ops.frame_begin) ops.frame_begin();
        if (ops.picture_step) ops.picture_step();
        if (Failed()) {
            result = -3;
            break;
        }
        // Phase 0 scrolls the text, 1 fades the closing picture in, 2 holds it, 3 fades it out and
        // 4 sets the done flag. Without the slide show the text leads straight to phase 4.
        switch (phase) {
        case 0:
            if (BootDisplay_DrawTextBlock()) {
                level = 0;
                phase = slide_show ? 1 : 4;
            }
            break;
        case 1:
            ops.closing_picture(level % 256);
            // Draws levels 0, 4, up to 252, which takes 64 frames.
            if (level < 252) {
                level += 4;
            } else {
                level = 0;
                phase = 2;
            }
            break;
        case 2:
            ops.closing_picture(255);
            // Both are needed: a button pressed before the music has ended does nothing.
            if (g_BootDisplayPlaybackEnded && (g_FieldPadBits & CLOSING_BUTTONS)) {
                level = 255;
                phase = 3;
            }
            break;
        case 3: {
            ops.closing_picture(level % 256);
            const int before = level;
            level -= 4;
            // Tests the level just drawn: from 255 down in steps of 4 the last one is 3, so the
            // fade-out also takes 64 frames.
            if (before < 4) phase = 4;
            break;
        }
        default:
            // With either mode flag the credits end at once; the text-only credits keep running
            // until the music is over.
            g_BootDisplayDone = (flags & (STATE_IMAGE_MODE | STATE_SLIDE_SHOW))
                                    ? 1
                                    : int32_t(g_BootDisplayPlaybackEnded);
            break;
        }
        if (Failed()) {
            result = -3;
            break;
        }
        Field_HandleStateTransition();
        if (image_mode) {
            if (g_FieldPadPressed & BUTTON_L1) BootDisplay_SetCdFilter(0);
            if (g_FieldPadPressed & BUTTON_R1) BootDisplay_SetCdFilter(1);
        }
        ops.present();
        // The vblank watch can report a failure at any moment, so the state is checked after each
        // stage of the frame.
        if (Failed()) {
            result = -3;
            break;
        }
        g_BootDisplayFrameCounter += 1;
        if (g_BootDisplayDone != 0) break;
    }
    // The stream is detached before the mode's shutdown runs, and a failed stop is reported only
    // if nothing went wrong earlier.
    const int r = BootDisplay_WaitForCdAndRestoreCallbacks();
    if (result == 0 && r < 0) result = -4;
    ops.shutdown();
    g_GameStateBlock &= ~uint32_t(STATE_IMAGE_MODE);
    s_ops = &g_BootDisplaySpriteCallbacks;
    return result;
}
