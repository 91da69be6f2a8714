// Title images: the title's pictures, composed in software into a 24-bit
// display, and its HD backdrop. Game thread only.
#pragma once

#include "lumo/src/lumo/libgpu.h"

#include <cstdint>

/// Byte offsets inside the title data block (archive entry 70).
constexpr uint32_t TITLE_IMAGE_BASE = 16996;      // u32 base D of the image directory
constexpr uint32_t TITLE_IMAGE_DIRECTORY = 17000; // u32 offset from D of image k, k = 0..8
constexpr uint32_t TITLE_PLACEMENTS = 269676;     // 12-byte placement of image k, k = 0..7
constexpr int TITLE_BACKDROP_W = 320;
constexpr int TITLE_BACKDROP_H = 204;
constexpr int TITLE_BACKDROP_BYTES = 320 * 204 * 3;
constexpr int TITLE_BACKDROP_TOP = 20; // screen row of the backdrop's first row
constexpr int TITLE_SCREEN_W = 320;
constexpr int TITLE_SCREEN_H = 240;
constexpr int TITLE_NODE_POOL = 8;
constexpr int TITLE_OT_ENTRIES = 4096;
constexpr int TITLE_PACKET_AREA = 16384;
constexpr int TITLE_COMPOSITION_WORDS = TITLE_SCREEN_W * TITLE_SCREEN_H * 3 / 4;
constexpr int TITLE_LOGO_IMAGE = 8;

/// One of the two title screens.
struct TitleScreenBuffer {
    DrawEnv draw;
    DispEnv disp;
    Rect upload;   // pending 24-bit area in screen pixels; none while w <= 0
    Rect previous; // node bounding box of this screen's last pass; none while w <= 0
    PrimTag ot[TITLE_OT_ENTRIES];
    uint8_t packets[TITLE_PACKET_AREA];
    uint32_t composition[TITLE_COMPOSITION_WORDS]; // the upload area's pixels, row after row
};

struct TitleImageNode;
using TitleNodeCall = void (*)(TitleImageNode *node);
/// Blends a node into the composition area: destination at the node's
/// top-left word, words skipped after each row, words per area row.
using TitleNodeDraw = void (*)(TitleImageNode *node, uint32_t *destination, int skip_words,
                               int row_words);

/// One animated picture of the title.
struct TitleImageNode {
    TitleImageNode *next;
    int16_t x, y, w, h;
    TitleNodeCall update;
    TitleNodeDraw draw;
    TitleNodeCall finish; // run when step reaches the fire frame
    const uint8_t *image; // the TIM's pixels
    int32_t intensity;    // 0..256
    int32_t target;       // resting y, fade speed or roll counter
    int32_t step;
    int32_t fire_frame;
    int32_t kind; // image number
    int32_t done; // returned to the free list at the end of the frame
};

/// A checked picture of the title data block.
struct TitleImage {
    const uint8_t *pixels; // null when the image is missing or does not fit
    int w, h;              // in pixels
};

extern TitleScreenBuffer g_MemcardScreenStorage;
extern TitleScreenBuffer *g_MemcardScreenBuffers[2];
extern int32_t g_MemcardScreenPage;
extern TitleScreenBuffer *g_MemcardCurrentScreen;
extern TitleImageNode g_MemcardImageNodePool[TITLE_NODE_POOL];
extern TitleImageNode *g_MemcardFreeImageNodes;
extern TitleImageNode *g_MemcardActiveNodeHead, *g_MemcardActiveNodeTail;
extern TitleImageNode *g_MemcardPendingNodeHead, *g_MemcardPendingNodeTail;

/// Image k (0..7, 24-bit) of the loaded title data block, checked against the
/// bytes loaded; null pixels when it is missing or does not fit.
TitleImage TitleImages_Image(int k);
/// The logo TIM (image 8): its palette and image blocks, each checked; 0, or
/// -1 when a block is missing or does not fit.
int TitleImages_Logo(Rect *palette_rect, const uint16_t **palette, Rect *image_rect,
                     const uint16_t **image);

/// All eight nodes free, no active or pending node.
void MenuCard_ResetImageNodes(void);
/// Moves done nodes to the free list and appends the pending list to the active one.
void MenuCard_RetireImageNodes(void);
/// The first active node of image `kind`, or null.
TitleImageNode *MenuCard_FindActiveNode(int kind);

TitleImageNode *MenuCard_CreateImageNode(int k);
void MenuCard_CreateFadeImageNode(TitleImageNode *node);
void MenuCard_CreateImageGroup(TitleImageNode *node);
void MenuCard_AttachFadePayload(TitleImageNode *node);
void MenuCard_InitFadeForNode(TitleImageNode *node);

void MenuCard_UpdateFadeCounter(TitleImageNode *node);
void MenuCard_AdvanceFade(TitleImageNode *node);
void MenuCard_UpdateFadeDisplay(TitleImageNode *node);
void MenuCard_DecreaseFade(TitleImageNode *node);
void MenuCard_StepFadeToImages(TitleImageNode *node);

void MenuCard_BlendImage(TitleImageNode *node, uint32_t *destination, int skip_words,
                         int row_words);
void MenuCard_BlendRotatedImage(TitleImageNode *node, uint32_t *destination, int skip_words,
                                int row_words);

/// Makes screen `page` (0 or 1) the current one.
void MenuCard_SelectScreen(int page);
/// One compositing pass on the current screen.
void MenuCard_RedrawImageNodes(void);
/// Uploads the current screen's pending 24-bit area, if any.
void MenuCard_UploadPendingArea(void);
/// Ends a frame of the title's loops on the current screen: its pending
/// area uploaded, `vsync` waited, its environments put.
void MenuCard_PresentScreen(int vsync);
/// Makes the HD reference, refreshes the HD backdrop and puts the backdrop
/// into both screens.
void MenuCard_FlipScreenPages(void);
/// Loads the title's HD backdrop from the folder in VQ_HD_BACKGROUNDS once
/// the title's reference picture exists; nothing without the folder.
void MenuCard_RefreshHdBackground(void);
