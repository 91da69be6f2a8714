// Title images: the checked pictures of the title data block, the image node
// pool and its callbacks, the software compositor and the HD backdrop.
#include "game/title/title_images.h"

#include "game/runtime/loading/archive.h"
#include "game/runtime/game_state.h"
#include "lumo/src/lumo/kernel.h"
#include "platform/lumo_video.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Composes the title's sliding and fading pictures over a backdrop in main memory and uploads the
// changed rectangle to one of two 24-bit screens. Pictures are read in place from
// g_StrFileDirBuffer, so that block must stay loaded while nodes point into it. A new node waits
// on the pending list until MenuCard_RetireImageNodes makes it active. MenuCard_RedrawImageNodes
// then updates it, restores the backdrop beneath and draws it, and MenuCard_PresentScreen uploads
// and shows the result. Redraw and present both act on the current screen, so
// MenuCard_SelectScreen must come before the pair, not between them.
TitleScreenBuffer g_MemcardScreenStorage;
static TitleScreenBuffer s_second_screen;
TitleScreenBuffer *g_MemcardScreenBuffers[2] = {&g_MemcardScreenStorage, &s_second_screen};
int32_t g_MemcardScreenPage;
TitleScreenBuffer *g_MemcardCurrentScreen = &g_MemcardScreenStorage;
TitleImageNode g_MemcardImageNodePool[TITLE_NODE_POOL];
// A pool node is on one list at a time, all linked through its single `next`: free, pending or
// active.
TitleImageNode *g_MemcardFreeImageNodes;
TitleImageNode *g_MemcardActiveNodeHead, *g_MemcardActiveNodeTail;
TitleImageNode *g_MemcardPendingNodeHead, *g_MemcardPendingNodeTail;

// Private copy of the backdrop as uploaded, so that MenuCard_RefreshHdBackground can work without
// reading the title data block again.
static uint8_t s_title_reference[TITLE_BACKDROP_BYTES];
static uint8_t s_title_reference_valid;

namespace
{

constexpr int IMAGE_6_W = 84, IMAGE_6_H = 24, SLIDE = 16;

// Copies bytes because offsets taken from the file need not be aligned for a direct 32-bit load.
uint32_t Read32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t Read16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// The bytes of the title data block that the loader read (whole sectors of
// archive entry 70, at most the buffer it reads into).
uint32_t BlockBytes()
{
    if (!g_StrFileDirBuffer) return 0;
    const uint32_t first = g_VqImageSectorTable[70], end = g_VqImageSectorTable[71];
    // Also keeps the unsigned subtraction below from wrapping to a huge size.
    if (end <= first) return 0;
    return std::min<uint32_t>((end - first) * 2048u, WORK_ROOM_PACK);
}

// Start of TIM k, with at least `need` bytes after it inside the block.
const uint8_t *TimAt(int k, uint32_t need, uint32_t *room)
{
    // `k` must be 0 to 8: the 36 bytes checked next are nine 4-byte directory entries.
    const uint32_t bytes = BlockBytes();
    if (bytes < TITLE_IMAGE_DIRECTORY + 36) return nullptr;
    const uint8_t *block = g_StrFileDirBuffer;
    // The sum is 64-bit, so two large file offsets cannot wrap round and pass the range check.
    const uint64_t at =
        uint64_t(Read32(block + TITLE_IMAGE_BASE)) + Read32(block + TITLE_IMAGE_DIRECTORY + 4 * k);
    if (at + need > bytes) return nullptr;
    *room = uint32_t(bytes - at);
    return block + at;
}

struct Placement {
    int32_t x, y, fire;
};

// `k` is not checked here and must be 0 to 7; the size test covers all eight 12-byte records at
// once.
bool PlacementOf(int k, Placement *out)
{
    if (BlockBytes() < TITLE_PLACEMENTS + 12 * 8) return false;
    const uint8_t *p = g_StrFileDirBuffer + TITLE_PLACEMENTS + 12 * k;
    out->x = int32_t(Read32(p));
    out->y = int32_t(Read32(p + 4));
    out->fire = int32_t(Read32(p + 8));
    return true;
}

// Whether image k at its placement stays on the screen through its slides
// (16 rows above and below its resting y), so that the compositor never
// leaves the screen's composition area.
bool FitsScreen(int k, const TitleImage &image, const Placement &at)
{
    if (!image.pixels || at.x < 0 || at.x > TITLE_SCREEN_W - image.w) return false;
    if (k == 6) // rolls in between rows 80 and 164, whatever its placement's y
        return image.w == IMAGE_6_W && image.h == IMAGE_6_H;
    // For a picture 24 rows high this allows y from 16 to 200: 16 rows up reaches row 0, and 16
    // down ends at row 240.
    return at.y >= SLIDE && at.y <= TITLE_SCREEN_H - SLIDE - image.h;
}

// Clears the node as it leaves the free list, so it starts with intensity 0, no callbacks and
// `done` unset whatever its last use left behind.
TitleImageNode *TakeFreeNode()
{
    TitleImageNode *node = g_MemcardFreeImageNodes;
    if (!node) return nullptr;
    g_MemcardFreeImageNodes = node->next;
    std::memset(node, 0, sizeof *node);
    return node;
}

// Links the chain `first`..`last` after the list's tail.
void AppendChain(TitleImageNode **head, TitleImageNode **tail, TitleImageNode *first,
                 TitleImageNode *last)
{
    if (*tail)
        (*tail)->next = first;
    else
        *head = first;
    *tail = last;
}

void AppendPending(TitleImageNode *node)
{
    node->next = nullptr;
    AppendChain(&g_MemcardPendingNodeHead, &g_MemcardPendingNodeTail, node, node);
}

int CountFree()
{
    int n = 0;
    for (TitleImageNode *node = g_MemcardFreeImageNodes; node; node = node->next)
        ++n;
    return n;
}

// A node of image k from the free list (checked by the caller), placed and
// sized; null when the image is missing or does not fit.
TitleImageNode *PlacedNode(int k)
{
    const TitleImage image = TitleImages_Image(k);
    Placement at{};
    // Both checks come before a node is taken, so a rejected picture costs nothing from the pool.
    if (!PlacementOf(k, &at) || !FitsScreen(k, image, at)) return nullptr;
    TitleImageNode *node = TakeFreeNode();
    if (!node) return nullptr;
    node->kind = k;
    node->image = image.pixels;
    node->x = int16_t(at.x);
    node->y = int16_t(at.y);
    node->w = int16_t(image.w);
    node->h = int16_t(image.h);
    node->fire_frame = at.fire;
    return node;
}

// Starts the node 16 rows above its resting y and invisible; MenuCard_UpdateFadeCounter brings it
// down and up to full intensity.
void SlideIn(TitleImageNode *node)
{
    node->update = MenuCard_UpdateFadeCounter;
    node->draw = MenuCard_BlendImage;
    node->target = node->y;
    node->step = -SLIDE;
}

// Keeps the brighter of the two bytes, so black source pixels leave the backdrop visible and
// overlapping pictures give the same result in either order. Intensity must be 0 to 256: at 128 a
// source byte of 200 becomes 100, and at 256 it is unchanged.
inline void BlendByte(uint8_t *destination, uint8_t source, int32_t intensity)
{
    const uint8_t v = uint8_t((source * intensity) >> 8);
    if (v > *destination) *destination = v;
}

void BlendPixels(uint8_t *destination, const uint8_t *source, int pixels, int32_t intensity)
{
    for (int i = 0; i < 3 * pixels; ++i)
        BlendByte(destination + i, source[i], intensity);
}

void ApplyHdBackdrop()
{
    const char *folder = std::getenv("VQ_HD_BACKGROUNDS");
    if (!folder || !*folder) return;
    // WebP is tried first, and the first file the video layer accepts ends the search. A path too
    // long for the buffer is skipped rather than used cut short.
    for (const char *type : {"webp", "png"}) {
        char path[4096];
        const int n = std::snprintf(path, sizeof path, "%s/title.%s", folder, type);
        if (n < 0 || n >= int(sizeof path)) continue;
        if (Lumo_VideoSetRgb24Backdrop(path, s_title_reference, TITLE_BACKDROP_W, TITLE_BACKDROP_H,
                                       TITLE_BACKDROP_TOP, 16) == 1)
            return;
    }
}

} // namespace

TitleImage TitleImages_Image(int k)
{
    TitleImage out{};
    if (k < 0 || k > 7) return out;
    uint32_t room = 0;
    const uint8_t *tim = TimAt(k, 20, &room);
    if (!tim) return out;
    // The stored width counts 16-bit units, and a 24-bit pixel takes one and a half of them: 480
    // units give 320 pixels.
    const int w = Read16(tim + 16) * 2 / 3, h = Read16(tim + 18);
    // The compositor reads w * 3 / 4 words per row.
    const uint64_t need = 20 + uint64_t(h) * (uint32_t(w) * 3 / 4) * 4;
    if (w < 1 || h < 1 || w > TITLE_SCREEN_W || h > TITLE_SCREEN_H || need > room) return out;
    // The backdrop is copied with fixed sizes elsewhere, so another size counts as missing.
    if (k == 0 && (w != TITLE_BACKDROP_W || h != TITLE_BACKDROP_H)) return out;
    out.pixels = tim + 20;
    out.w = w;
    out.h = h;
    return out;
}

// The returned pointers lead into the title data block. On -1 some outputs may already have been
// written and must not be used.
int TitleImages_Logo(Rect *palette_rect, const uint16_t **palette, Rect *image_rect,
                     const uint16_t **image)
{
    uint32_t room = 0;
    const uint8_t *tim = TimAt(TITLE_LOGO_IMAGE, 20, &room);
    if (!tim) return -1;
    // Two blocks of {u32 length, Rect, data}; each must hold its rectangle.
    auto block = [&](uint32_t at, Rect *rect, const uint16_t **data) -> uint32_t {
        if (uint64_t(at) + 12 > room) return 0;
        const uint32_t length = Read32(tim + at);
        std::memcpy(rect, tim + at + 4, sizeof *rect);
        // The length covers its own 12-byte header: a 16 by 1 palette needs 12 + 32 = 44 bytes.
        // The rectangle must also lie inside the 1024 by 512 video memory.
        const uint64_t pixels = uint64_t(uint16_t(rect->w)) * uint16_t(rect->h) * 2;
        if (rect->w < 1 || rect->h < 1 || rect->x < 0 || rect->y < 0 || rect->x + rect->w > 1024 ||
            rect->y + rect->h > 512 || length < 12 + pixels || uint64_t(at) + length > room)
            return 0;
        *data = reinterpret_cast<const uint16_t *>(tim + at + 12);
        return length;
    };
    const uint32_t palette_length = block(8, palette_rect, palette);
    if (!palette_length) return -1;
    // The image block follows the palette block, whose length is rounded down to a whole word: a
    // length of 44 puts it at byte 52.
    return block(8 + (palette_length & ~3u), image_rect, image) ? 0 : -1;
}

// Rebuilds only the links and list ends; TakeFreeNode clears the other fields when a node is
// handed out.
void MenuCard_ResetImageNodes(void)
{
    for (int i = 0; i < TITLE_NODE_POOL; ++i)
        g_MemcardImageNodePool[i].next =
            i + 1 < TITLE_NODE_POOL ? &g_MemcardImageNodePool[i + 1] : nullptr;
    g_MemcardFreeImageNodes = &g_MemcardImageNodePool[0];
    g_MemcardActiveNodeHead = g_MemcardActiveNodeTail = nullptr;
    g_MemcardPendingNodeHead = g_MemcardPendingNodeTail = nullptr;
}

// Nodes change lists here, outside the redraw walk, so callbacks can create nodes or set `done`
// during a pass without disturbing the list being walked. Kept nodes hold their order, and pending
// ones follow them.
void MenuCard_RetireImageNodes(void)
{
    TitleImageNode *kept_head = nullptr, *kept_tail = nullptr;
    for (TitleImageNode *node = g_MemcardActiveNodeHead, *next; node; node = next) {
        // Read before the node is relinked, because both branches overwrite `node->next`.
        next = node->next;
        if (node->done) {
            node->next = g_MemcardFreeImageNodes;
            g_MemcardFreeImageNodes = node;
            continue;
        }
        node->next = nullptr;
        AppendChain(&kept_head, &kept_tail, node, node);
    }
    if (g_MemcardPendingNodeHead)
        AppendChain(&kept_head, &kept_tail, g_MemcardPendingNodeHead, g_MemcardPendingNodeTail);
    g_MemcardActiveNodeHead = kept_head;
    g_MemcardActiveNodeTail = kept_tail;
    g_MemcardPendingNodeHead = g_MemcardPendingNodeTail = nullptr;
}

TitleImageNode *MenuCard_FindActiveNode(int kind)
{
    for (TitleImageNode *node = g_MemcardActiveNodeHead; node; node = node->next)
        if (node->kind == kind) return node;
    return nullptr;
}

// The returned node is still pending, so MenuCard_FindActiveNode does not see it until the next
// MenuCard_RetireImageNodes.
TitleImageNode *MenuCard_CreateImageNode(int k)
{
    if (k < 0 || k > 7 || !g_MemcardFreeImageNodes) return nullptr;
    TitleImageNode *node = PlacedNode(k);
    if (!node) return nullptr;
    SlideIn(node);
    AppendPending(node);
    return node;
}

// Ignores its argument; the parameter lets it serve as a node's `finish` callback.
void MenuCard_CreateFadeImageNode(TitleImageNode *)
{
    MenuCard_CreateImageNode(2);
}

// Queues five pictures together. Image 7 gets no update and stays at intensity 0 until image 5's
// finish call, MenuCard_InitFadeForNode, lights it.
void MenuCard_CreateImageGroup(TitleImageNode *)
{
    // Requires room for all five first, so a short pool never yields part of the group.
    if (CountFree() < 5) return;
    for (int k : {7, 3, 4, 5, 6}) {
        TitleImageNode *node = PlacedNode(k);
        if (!node) continue; // a picture that does not fit is left out; the rest still run
        node->draw = MenuCard_BlendImage;
        switch (k) {
        case 3:
            SlideIn(node);
            break;
        case 4:
            // Stays invisible and still until `target` is given a non-zero fade speed.
            node->update = MenuCard_AdvanceFade;
            break;
        case 5:
            SlideIn(node);
            node->finish = MenuCard_InitFadeForNode;
            break;
        case 6:
            // Waits unrolled at 0 and invisible: `target` must be made non-zero to start the roll
            // and `step` to start the fade.
            node->update = MenuCard_UpdateFadeDisplay;
            node->draw = MenuCard_BlendRotatedImage;
            break;
        default:
            break;
        }
        AppendPending(node);
    }
}

// Replacing the update freezes the prompt at its present y while it fades. Nothing happens when
// image 2 is not active.
void MenuCard_AttachFadePayload(TitleImageNode *)
{
    if (TitleImageNode *prompt = MenuCard_FindActiveNode(2))
        prompt->update = MenuCard_StepFadeToImages;
}

void MenuCard_InitFadeForNode(TitleImageNode *node)
{
    node->y = 180;
    // Cleared so that the call happens once; dropping the update as well keeps the node at its new
    // row.
    node->finish = nullptr;
    node->update = nullptr;
    node->target = 0;
    if (TitleImageNode *cursor = MenuCard_FindActiveNode(7)) cursor->intensity = 256;
}

// `target` is the resting row and `step` the distance from it. At step -8 the picture is 8 rows
// high of its place at intensity 128; at 0 it rests at 256. Setting `step` to 1 starts the
// slide-out, which sinks and fades until the step reaches 16.
void MenuCard_UpdateFadeCounter(TitleImageNode *node)
{
    node->y = int16_t(node->target + node->step);
    node->intensity = 256 - 16 * std::abs(node->step);
    // Counts up: a slide-in's -16 rises to 0 and rests, a slide-out runs on to 16.
    if (node->step != 0) ++node->step;
    // Tested after the increment. A node resting at step 0 with fire frame 0 would call this every
    // pass, so `finish` has to clear itself.
    if (node->finish && node->step == node->fire_frame) node->finish(node);
    if (node->step >= 16) node->done = 1;
}

// `target` is the signed intensity change per pass. The limits are tested before the addition, so
// the pass that reaches 0 or 256 still applies its change and the next one clears the speed.
void MenuCard_AdvanceFade(TitleImageNode *node)
{
    if ((node->intensity <= 0 && node->target < 0) || (node->intensity >= 256 && node->target > 0))
        node->target = 0;
    node->intensity += node->target;
}

void MenuCard_UpdateFadeDisplay(TitleImageNode *node)
{
    // The roll counter stays at 0 until something starts it, then runs to 84 and stops.
    if (node->target != 0 && node->target < 84) ++node->target;
    // `step` is the fade direction here. With step 1 the picture takes 32 passes from 0 to 256,
    // after which this branch no longer runs.
    if (node->intensity <= 255) {
        node->intensity += 8 * node->step;
        if (node->intensity == 0 || node->intensity == 256) node->step = 0;
    }
    // The bottom edge stays at row 164 while the top comes down: counter 0 gives y 80 and height
    // 84, counter 60 gives y 140 and height 24, where it remains.
    if (node->target < 61) {
        node->y = int16_t(node->target + 80);
        node->h = int16_t(84 - node->target);
    } else {
        node->y = 140;
        node->h = 24;
    }
}

// Stops at exactly 0, and clears fade speed and step there so that no earlier motion resumes.
void MenuCard_DecreaseFade(TitleImageNode *node)
{
    node->intensity = std::max(node->intensity - 16, 0);
    if (node->intensity == 0) node->target = node->step = 0;
}

void MenuCard_StepFadeToImages(TitleImageNode *node)
{
    node->intensity -= 16;
    // An exact match makes this happen once, but only for a fade that starts above 128 on a
    // multiple of 16. From 256 the group is queued on the eighth pass and the node is done on the
    // sixteenth.
    if (node->intensity == 128) MenuCard_CreateImageGroup(node);
    if (node->intensity <= 0) node->done = 1;
}

void MenuCard_BlendImage(TitleImageNode *node, uint32_t *destination, int skip_words, int)
{
    // Four 24-bit pixels fill three words, so an 84-pixel row is 63 words.
    const int words = node->w * 3 / 4;
    const uint8_t *source = node->image;
    for (int row = 0; row < node->h; ++row) {
        for (int i = 0; i < words; ++i, source += 4, ++destination) {
            uint32_t word;
            std::memcpy(&word, source, 4);
            if (!word) continue; // black surroundings cost one test
            uint8_t *out = reinterpret_cast<uint8_t *>(destination);
            for (int b = 0; b < 4; ++b)
                BlendByte(out + b, source[b], node->intensity);
        }
        destination += skip_words;
    }
}

// Draws image 6 partly unrolled: `o` columns lie flat and the rest stands upright, the two meeting
// along a diagonal. It needs the full row stride instead of the skip, because it writes columns as
// well as rows. The fixed 84 by 24 size is ensured by FitsScreen.
void MenuCard_BlendRotatedImage(TitleImageNode *node, uint32_t *destination, int, int row_words)
{
    const int o = node->target, m = node->intensity;
    const int row_bytes = 4 * row_words, source_row = IMAGE_6_W * 3;
    uint8_t *top = reinterpret_cast<uint8_t *>(destination);
    // Flat part: the rows that have unrolled onto row 140.
    uint8_t *flat = top + (o < 61 ? (60 - o) * row_bytes : 0);
    for (int i = 0; i < IMAGE_6_H; ++i) {
        // Each flat row ends one pixel before the row above it, which forms the diagonal. At
        // counter 0 row 0 shows 24 pixels and row 23 shows one; at 84 every row is complete.
        const int n = std::min(o + IMAGE_6_H - i, int(IMAGE_6_W));
        if (n >= 1) BlendPixels(flat + i * row_bytes, node->image + i * source_row, n, m);
    }
    // Turned part: the rest stands a quarter turn up from the flat part.
    if (o > 83) return;
    for (int j = 0; j <= 83 - o; ++j) {
        // Upright row j takes source column 83 - j, read from the bottom source row upward. Its
        // width shrinks near the fold, so o + n stays within the picture's 84 columns.
        const int n = std::min(std::max(84 - o - j, 1), int(IMAGE_6_H));
        uint8_t *out = top + j * row_bytes + 3 * o;
        for (int k = 0; k < n; ++k)
            BlendPixels(out + 3 * k, node->image + (23 - k) * source_row + 3 * (83 - j), 1, m);
    }
}

void MenuCard_SelectScreen(int page)
{
    g_MemcardScreenPage = page & 1;
    g_MemcardCurrentScreen = g_MemcardScreenBuffers[g_MemcardScreenPage];
}

void MenuCard_RedrawImageNodes(void)
{
    TitleScreenBuffer *screen = g_MemcardCurrentScreen;
    // Start values for an empty list: with no nodes the box gets a negative width, which the tests
    // below read as no area.
    int x0 = 32767, y0 = 32767, x1 = 0, y1 = 0;
    for (TitleImageNode *node = g_MemcardActiveNodeHead; node; node = node->next) {
        // Updates run before the box is measured because they move and resize nodes. A node that
        // becomes done here is still drawn in this pass.
        if (node->update) node->update(node);
        x0 = std::min<int>(x0, node->x);
        y0 = std::min<int>(y0, node->y);
        x1 = std::max(x1, node->x + node->w);
        y1 = std::max(y1, node->y + node->h);
    }
    const Rect box{int16_t(x0), int16_t(y0), int16_t(x1 - x0), int16_t(y1 - y0)};
    Rect r = box;
    // Adds the area this screen drew last time, so pictures that moved or vanished are erased. It
    // is kept per screen because the two pages hold different earlier frames. When the last node
    // has gone, this area alone is restored and uploaded.
    if (screen->previous.w >= 1) {
        const Rect &p = screen->previous;
        const int rx0 = std::min<int>(x0, p.x), ry0 = std::min<int>(y0, p.y);
        const int rx1 = std::max(x1, p.x + p.w), ry1 = std::max(y1, p.y + p.h);
        r = Rect{int16_t(rx0), int16_t(ry0), int16_t(rx1 - rx0), int16_t(ry1 - ry0)};
    }
    if (r.w > 0 && r.h > 0) {
        const int row_words = r.w * 3 / 4;
        if (r.w != 1) {
            // Rows outside the backdrop (the bands above and below it) are black.
            const TitleImage backdrop = TitleImages_Image(0);
            const int words = std::max(1, row_words);
            for (int row = 0; row < r.h; ++row) {
                uint32_t *out = screen->composition + size_t(row) * row_words;
                const int y = r.y + row;
                // Byte offset into the backdrop, rounded to a whole word. The 19200 is the 20 rows
                // above it at 960 bytes each, so x 0 on screen row 21 gives 960.
                const int at = ((r.x + y * TITLE_SCREEN_W) * 3 - 19200) / 4 * 4;
                if (backdrop.pixels && y >= TITLE_BACKDROP_TOP &&
                    y < TITLE_BACKDROP_TOP + TITLE_BACKDROP_H && at >= 0 &&
                    at + 4 * words <= TITLE_BACKDROP_BYTES)
                    std::memcpy(out, backdrop.pixels + at, 4 * size_t(words));
                else
                    std::memset(out, 0, 4 * size_t(words));
            }
        }
        for (TitleImageNode *node = g_MemcardActiveNodeHead; node; node = node->next) {
            if (!node->draw) continue;
            // Converts the pixel offset within the area to words. In an area 84 wide, a node 2
            // rows down and 8 pixels in starts at (168 + 8) * 3 / 4 = word 132, which is two
            // 63-word rows plus 6.
            const int at = ((node->y - r.y) * r.w + node->x - r.x) * 3 / 4;
            node->draw(node, screen->composition + at, (r.w - node->w) * 3 / 4, row_words);
        }
    }
    // Stores the nodes' own box, not the union, so the area does not keep growing from pass to
    // pass.
    screen->previous = box;
    screen->upload = r;
}

void MenuCard_UploadPendingArea(void)
{
    const TitleScreenBuffer *screen = g_MemcardCurrentScreen;
    const Rect &u = screen->upload;
    if (u.w <= 0 || u.h <= 0) return;
    // Video memory is addressed in 16-bit units, so x and width grow by half: x 40 and width 84
    // become 60 and 126. Page 0 lies 240 rows down, page 1 at the top.
    const Rect vram{int16_t(u.x + u.x / 2), int16_t(u.y + (g_MemcardScreenPage == 0 ? 240 : 0)),
                    int16_t(u.w + u.w / 2), u.h};
    LoadImage(&vram, reinterpret_cast<const uint16_t *>(screen->composition));
}

// The upload goes in before the vertical blank wait, and the display environment is put after it,
// so the screen is filled by the time it is switched to.
void MenuCard_PresentScreen(int vsync)
{
    DrawSync(0);
    MenuCard_UploadPendingArea();
    VSync(vsync);
    ResetGraph(1);
    PutDrawEnv(&g_MemcardCurrentScreen->draw);
    PutDispEnv(&g_MemcardCurrentScreen->disp);
}

void MenuCard_FlipScreenPages(void)
{
    const TitleImage backdrop = TitleImages_Image(0);
    if (backdrop.pixels)
        std::memcpy(s_title_reference, backdrop.pixels, TITLE_BACKDROP_BYTES);
    else
        std::memset(s_title_reference, 0, TITLE_BACKDROP_BYTES);
    s_title_reference_valid = 1;
    ApplyHdBackdrop();
    for (int i = 0; i < 2; ++i) {
        // Toggling twice covers both pages and ends on the page that was current at the start.
        MenuCard_SelectScreen(g_MemcardScreenPage ^ 1);
        const Rect area{0, int16_t(TITLE_BACKDROP_TOP + (g_MemcardScreenPage == 0 ? 240 : 0)),
                        TITLE_BACKDROP_W * 3 / 2, TITLE_BACKDROP_H};
        LoadImage(&area, reinterpret_cast<const uint16_t *>(s_title_reference));
        MenuCard_PresentScreen(0);
    }
}

void MenuCard_RefreshHdBackground(void)
{
    // Before MenuCard_FlipScreenPages has run, the reference is not filled yet and there is
    // nothing to match the HD picture to.
    if (s_title_reference_valid) ApplyHdBackdrop();
}
