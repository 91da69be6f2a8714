// Dialogue boxes: up to four open boxes find their message page in the
// scene's message block and show it page by page, with waits, timed pauses,
// number slots, the player's name and choice cursors; letters are sprites of
// the dialogue font from a per-slot pool, right-to-left lines go through the
// line layout.
#include "game/render/dialogue.h"

#include <cstdlib>
#include <cstring>

#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/render/text_encoding.h"
#include "game/render/text_layout.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "mods/host/lifecycle/vq_hook.h"

// Menu_DrawTextboxEntries draws the boxes once a frame: FirstDraw finds the page of a newly opened
// box, StartPen places the pen, and WalkText reads the text and links letter packets into the
// ordering table. The walk starts over from the box's text pointer each frame, so progress lives
// in that pointer, the state and the flag bits that count passed markers and paused frames.
// Render_SetupFogLayer has to run first, because it sets the message block and builds the band and
// cursor packets. Render_SetupColorTable then claims a closed box and copies the pending rectangle
// and movement setting into it. The choice cursor, its result and the letter pool are shared by
// all four boxes.
TextboxEntry g_TextboxEntries[TEXTBOX_COUNT];
const uint8_t *g_TextboxMessageSource;
const uint8_t *g_TextboxMessageLimit;
uint16_t g_TextboxPendingRect[4];
int8_t g_DialogueChoiceCursor;
uint8_t g_MenuEquipSlotIndex = 255;
int32_t g_PlayerMovementEnabled;
int32_t g_ScriptCollisionFlag;
uint8_t g_TextboxGlyphColorR, g_TextboxGlyphColorG, g_TextboxGlyphColorB;
uint8_t g_TextboxHighlightColorR, g_TextboxHighlightColorG, g_TextboxHighlightColorB;
uint8_t g_TextboxNameGlyphs[TEXTBOX_NAME_BYTES + 1];
// Band, cursor and letter packets exist once per draw slot, so filling one slot leaves the packets
// linked for the other untouched.
TextboxTilePair g_TextboxFogTilePackets[2];
TextboxSprtPair g_TextboxChoiceCursor[2];
TextboxSprtPair g_TextboxLetterPool[2][TEXTBOX_LETTER_POOL];
int32_t g_TextboxDrawnThisFrame;

namespace
{

enum : uint8_t {
    CODE_NEW_LINE = 0xF7,
    CODE_PAGE_BREAK = 0xF8,
    CODE_CLOSE = 0xF9,
    CODE_NAME = 0xFA,
    CODE_ESCAPE = 0xFB,
    CODE_HEADER = 0xFE,
    CODE_END = 0xFF,
};
enum : uint8_t {
    ESC_RED = 4,
    ESC_NORMAL = 5,
    ESC_WAIT = 6,
    ESC_PAUSE = 7,
    ESC_NUMBER = 8,
    ESC_CHOICE = 9,
};
// The three shifts must agree with the flag masks of the header: 8 for TEXTBOX_PAUSE_COUNT, 16 for
// TEXTBOX_PASSED_MARKERS and 22 for TEXTBOX_CHOICE_COUNT.
enum {
    BOTTOM_X = 20,
    BOTTOM_Y = 174,
    LINE_HEIGHT = 12,
    RIGHT_EDGE = 300,
    SCREEN_W = 320,
    BAND_ENTRY = 2,
    LETTER_ENTRY = 1,
    PASSED_SHIFT = 16,
    COUNT_SHIFT = 8,
    CHOICE_SHIFT = 22,
    CURSOR_PAGE = 3,
    CURSOR_U = 112,
    CURSOR_W = 24,
};
constexpr uint32_t kConfirm = 0x100;

// Collects one right-to-left line. The boxes share it, so it is restarted before each box is
// walked and after each flush.
VqTextLine s_TextboxLine;

// How one walk ended: the box's frame is done, or the whole call is.
enum class Walk { Stop, EndCall };

// One frame's drawing state shared by the boxes.
struct Frame {
    int slot;
    PrimTag *table;
    // The pool pointer moves on with each letter and is not rewound between boxes, so the boxes of
    // one frame share the 329 packets of the slot.
    TextboxSprtPair *pool, *pool_end;
    bool band_linked;
    bool cursor_linked;
};

// Where the next letter goes: a new line returns x to start_x, right-to-left lines end at right,
// and colour is packed as 0xRRGGBB.
struct Pen {
    int x, y, start_x, right;
    bool rtl;
    uint32_t colour;
};

uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// The letters take their colour from the pen; the globals are set along with it so that both hold
// the same value.
void SetGlyphColour(uint8_t r, uint8_t g, uint8_t b, Pen *pen)
{
    g_TextboxGlyphColorR = r;
    g_TextboxGlyphColorG = g;
    g_TextboxGlyphColorB = b;
    pen->colour = Rgb(r, g, b);
}

bool Pressed(uint32_t bit)
{
    return (g_FieldPadPressed & bit) != 0;
}

// Bytes of the block from p to its end; -1 (no bound) for a text a mod
// placed elsewhere.
int BytesLeft(const uint8_t *p)
{
    // A pointer exactly at the limit still counts as inside and gives 0, which WalkText takes as
    // the end of the text.
    if (!g_TextboxMessageSource || !g_TextboxMessageLimit || p < g_TextboxMessageSource ||
        p > g_TextboxMessageLimit)
        return -1;
    return int(g_TextboxMessageLimit - p);
}

// The text of `page`: after [0xFF or 0xF9] 0xFE page. Null when the block
// does not hold it before the end of its area.
const uint8_t *FindPage(int page)
{
    const uint8_t *b = g_TextboxMessageSource;
    if (!b || !g_TextboxMessageLimit) return nullptr;
    const ptrdiff_t size = g_TextboxMessageLimit - b;
    // The bound keeps b[at + 2] inside the area. For the bytes FF FE 05 41, page 5 is found at 0
    // and its text starts at offset 3. The page is compared with one byte, so -1 or a number above
    // 255 matches nothing.
    for (ptrdiff_t at = 0; at + 2 < size;) {
        const bool end = b[at] == CODE_END || b[at] == CODE_CLOSE;
        if (end && b[at + 1] == CODE_HEADER && b[at + 2] == page) return b + at + 3;
        at += end ? 3 : 1;
    }
    return nullptr;
}

void LinkBand(Frame *f)
{
    // The band can be asked for by the script flag and by several style-0 boxes in one frame, but
    // its single packet may enter the table just once.
    if (f->band_linked) return;
    AddPrim(&f->table[BAND_ENTRY], &g_TextboxFogTilePackets[f->slot].mode);
    f->band_linked = true;
}

// Draws the finished right-to-left line against the right edge.
bool FlushLine(Frame *f, const Pen &pen)
{
    VqTextLine &line = s_TextboxLine;
    if (!pen.rtl || line.count == 0) return true;
    const int width = VqText_LineFinish(&line, 1);
    bool fitted = true;
    // The laid-out line is shifted left by its width so that it ends at pen.right. Each letter is
    // drawn in the colour kept in its tag, so a colour change within the line survives the layout.
    for (uint32_t i = 0; i < line.count && fitted; ++i)
        fitted = Textbox_EmitLetter(&line.letters[i], pen.right - width, pen.y, line.tags[i],
                                    &f->pool, f->pool_end, &f->table[LETTER_ENTRY]) == 0;
    VqText_LineStart(&line);
    return fitted;
}

// Draws or collects the letters of one reading; false when the pool ran out.
bool PutLetters(Frame *f, Pen *pen, int font, const VqTextRead &read)
{
    // VqText_LineRead has already collected these letters; FlushLine draws them once the line is
    // complete.
    if (pen->rtl) return true;
    for (uint32_t i = 0; i < read.count; ++i)
        if (Textbox_EmitLetter(&read.letters[i], pen->x, pen->y, pen->colour, &f->pool, f->pool_end,
                               &f->table[LETTER_ENTRY]) < 0)
            return false;
    (void)font;
    // The pen moves once per reading: all letters of a reading are drawn from the same pen
    // position plus their own offsets.
    pen->x += read.advance;
    return true;
}

// Reads one code in `font`; the bytes used (0 for a control), -1 when the
// call must end (a missing glyph or a full pool).
int ReadLetter(Frame *f, Pen *pen, int font, const uint8_t *p, int len)
{
    // One buffer serves all calls, so a reading has to be used up before the next one starts.
    static VqTextRead read;
    int used;
    if (pen->rtl)
        used = VqText_LineRead(&s_TextboxLine, font, p, len, pen->colour, &read);
    else
        used = VqText_Read(font, p, len, 1, &read);
    if (used > 0 && read.missing) return -1;
    if (used > 0 && !PutLetters(f, pen, font, read)) return -1;
    return used;
}

// The player's name in the name font; false ends the call.
bool PutName(Frame *f, Pen *pen)
{
    const int length = g_TextboxNameGlyphs[TEXTBOX_NAME_BYTES];
    for (int at = 0; at < length;) {
        // The stored length is not limited to the 17 name bytes; a larger one ends the call here
        // instead of reading past them.
        if (at >= TEXTBOX_NAME_BYTES) return false;
        const int used =
            ReadLetter(f, pen, VQ_FONT_NAME, g_TextboxNameGlyphs + at, TEXTBOX_NAME_BYTES - at);
        if (used < 0) return false;
        // A byte that reads as a control uses 0 bytes, so it is stepped over by hand or the loop
        // would not end.
        at += used > 0 ? used : 1;
    }
    return true;
}

// Number slot `slot`, most significant digit first; false ends the call.
bool PutNumber(Frame *f, Pen *pen, const TextboxEntry &box, int slot)
{
    // The slot is the running number of the code on the page, so a sixth number code ends the
    // whole call.
    if (slot >= TEXTBOX_NUMBER_SLOTS) return false;
    const uint8_t *digits = box.numbers[slot];
    const int count = digits[5];
    if (count > 5) return false;
    // Digits are stored least significant first: 305 is held as 5, 0, 3 and drawn from index 2
    // down to 0.
    for (int k = count - 1; k >= 0; --k) {
        VqTextLetter letter;
        VqText_DialogueDigit(digits[k], &letter);
        if (pen->rtl) {
            VqText_LineAdd(&s_TextboxLine, VQ_FONT_DIALOGUE, &letter, pen->colour);
            continue;
        }
        if (Textbox_EmitLetter(&letter, pen->x, pen->y, pen->colour, &f->pool, f->pool_end,
                               &f->table[LETTER_ENTRY]) < 0)
            return false;
        pen->x += letter.advance;
    }
    return true;
}

// Runs on every walk that reaches the choice code. It moves the shared cursor within 0 to options
// - 1, records a confirmed option and puts the cursor sprite at the pen. It does not close the
// box; an end code reached later in the same walk can do that on the same press.
void RunChoice(Frame *f, TextboxEntry *box, const Pen &pen, int options)
{
    box->flags =
        (box->flags & ~TEXTBOX_CHOICE_COUNT) | TEXTBOX_CHOICE | (uint32_t(options) << CHOICE_SHIFT);
    if (Pressed(GAME_BUTTON_DOWN) && g_DialogueChoiceCursor < options - 1) ++g_DialogueChoiceCursor;
    if (Pressed(GAME_BUTTON_UP) && g_DialogueChoiceCursor > 0) --g_DialogueChoiceCursor;
    if (Pressed(kConfirm)) g_MenuEquipSlotIndex = uint8_t(g_DialogueChoiceCursor);
    Sprt &s = g_TextboxChoiceCursor[f->slot].sprt;
    s.x0 = int16_t(pen.x);
    // Option 0 is level with the pen and each further option is 12 pixels lower, so option 2 lies
    // at pen.y + 24.
    s.y0 = int16_t(pen.y + LINE_HEIGHT * g_DialogueChoiceCursor);
    // One cursor packet per slot: linking it twice would loop the table.
    if (f->cursor_linked) return;
    AddPrim(&f->table[LETTER_ENTRY], &g_TextboxChoiceCursor[f->slot].mode);
    f->cursor_linked = true;
}

int Passed(const TextboxEntry &box)
{
    return int((box.flags & TEXTBOX_PASSED_MARKERS) >> PASSED_SHIFT);
}

// Stops at 15, the largest value of the four-bit field: 16 << 16 would set bit 20, which is
// TEXTBOX_HIGHLIGHT.
void MarkPassed(TextboxEntry *box)
{
    const int n = Passed(*box);
    if (n < 15)
        box->flags = (box->flags & ~TEXTBOX_PASSED_MARKERS) | (uint32_t(n + 1) << PASSED_SHIFT);
}

// Walks the box's text from its text pointer until a stop.
Walk WalkText(Frame *f, TextboxEntry *box, Pen *pen)
{
    const uint8_t *p = box->text;
    // slot and marker count the number codes and the wait or pause markers met in this walk.
    // Markers below the passed count are walked over: with one passed, marker 0 is skipped and
    // marker 1 can stop the walk.
    int slot = 0, marker = 0;
    for (;;) {
        const int left = BytesLeft(p);
        // A text that runs into the end of its area ends there.
        if (left == 0) return Walk::Stop;
        // Every byte is first tried as a letter; a result of 0 means a control code, which is
        // handled below.
        const int used = ReadLetter(f, pen, VQ_FONT_DIALOGUE, p, left);
        if (used < 0) return Walk::EndCall;
        if (used > 0) {
            p += used;
            continue;
        }
        const uint8_t c = *p;
        if (c == CODE_NEW_LINE) {
            // The line has to be flushed before y changes, because FlushLine draws at the current
            // pen height.
            if (!FlushLine(f, *pen)) return Walk::EndCall;
            pen->y += LINE_HEIGHT;
            pen->x = pen->start_x;
            ++p;
        } else if (c == CODE_PAGE_BREAK) {
            //! The passed-marker count is kept: markers of the next page count on from it.
            if (box->state == TEXTBOX_SHOWN && Pressed(kConfirm)) box->text = p + 1;
            return Walk::Stop;
        } else if (c == CODE_CLOSE) {
            // Closes without a button press; the text read so far is still drawn in this frame.
            box->state = TEXTBOX_CLOSED;
            return Walk::Stop;
        } else if (c == CODE_END) {
            // Asking for TEXTBOX_SHOWN keeps a press made in the box's first drawn frame from
            // closing it at once.
            if (box->state == TEXTBOX_SHOWN && Pressed(kConfirm) &&
                !(box->flags & TEXTBOX_STAY_OPEN))
                box->state = TEXTBOX_CLOSED;
            return Walk::Stop;
        } else if (c == CODE_NAME) {
            if (!PutName(f, pen)) return Walk::EndCall;
            ++p;
        } else if (c == CODE_ESCAPE && left != 1) {
            // An escape byte that is the last one of the area has no second byte to read; it drops
            // to the final branch, and the walk then ends at the limit.
            const uint8_t sub = p[1];
            if (sub == ESC_RED) {
                SetGlyphColour(255, 0, 0, pen);
                p += 2;
            } else if (sub == ESC_NORMAL) {
                SetGlyphColour(128, 128, 128, pen);
                p += 2;
            } else if (sub == ESC_WAIT) {
                if (marker++ >= Passed(*box)) {
                    // The walk stops even on the press, so the text behind the marker shows from
                    // the next frame and one press passes a single marker of the box.
                    if (Pressed(kConfirm)) MarkPassed(box);
                    return Walk::Stop;
                }
                p += 2;
            } else if (sub == ESC_PAUSE) {
                // The length byte has to lie inside the area too; a left of -1 means there is no
                // bound to check.
                if (left >= 0 && left < 3) return Walk::Stop;
                const uint32_t length = p[2];
                box->flags = (box->flags & ~TEXTBOX_PAUSE_LENGTH) | length;
                if (marker++ >= Passed(*box)) {
                    const uint32_t count = (box->flags & TEXTBOX_PAUSE_COUNT) >> COUNT_SHIFT;
                    // A pause of length 2 stops the walk in two frames, counting 0 to 1 and 1 to
                    // 2. In the third frame the count is cleared for the next pause, the marker is
                    // passed and the text goes on. The count cannot exceed 255, so it fits its
                    // eight bits.
                    if (count < length) {
                        box->flags = (box->flags & ~TEXTBOX_PAUSE_COUNT) | (count + 1)
                                                                               << COUNT_SHIFT;
                        return Walk::Stop;
                    }
                    box->flags &= ~TEXTBOX_PAUSE_COUNT;
                    MarkPassed(box);
                }
                p += 3;
            } else if (sub == ESC_NUMBER) {
                if (!PutNumber(f, pen, *box, slot++)) return Walk::EndCall;
                p += 2;
            } else if (sub == ESC_CHOICE) {
                if (left >= 0 && left < 3) return Walk::Stop;
                // The mask keeps the option count within the three bits of TEXTBOX_CHOICE_COUNT.
                RunChoice(f, box, *pen, p[2] & 7);
                p += 3;
            } else {
                // Only the escape byte is skipped for an unknown second byte, which is then read
                // as a code of its own.
                ++p;
            }
        } else {
            ++p;
        }
    }
}

// Opens the box's page on its first frame; false when the block lacks it.
bool FirstDraw(TextboxEntry *box)
{
    // Progress left from an earlier use would make the walk pass over markers of the new page.
    box->flags &= ~(TEXTBOX_PAUSE_LENGTH | TEXTBOX_PAUSE_COUNT | TEXTBOX_PASSED_MARKERS);
    box->text = FindPage(box->page);
    if (!box->text) return false;
    struct {
        const uint8_t *block;
        int32_t page;
        int32_t zero;
        // The hook receives the address of the text pointer and so can put another text in its
        // place. It is reached just for pages the block holds, and a pointer left null makes the
        // caller close the box.
        const uint8_t **text;
    } payload = {g_TextboxMessageSource, box->page, 0, &box->text};
    vq_hook_dispatch(VQ_HOOK_TEXT_PAGE, &payload);
    return box->text != nullptr;
}

Pen StartPen(Frame *f, const TextboxEntry &box)
{
    Pen pen = {};
    // 128 leaves a texture at its own brightness. Setting it for each box also undoes a colour
    // code from the box before.
    SetGlyphColour(128, 128, 128, &pen);
    pen.x = BOTTOM_X;
    pen.y = BOTTOM_Y;
    pen.right = RIGHT_EDGE;
    if (box.style == 0) {
        if (box.free_movement && !g_ScriptCollisionFlag) LinkBand(f);
    } else if (box.style == 3) {
        SetGlyphColour(g_TextboxHighlightColorR, g_TextboxHighlightColorG, g_TextboxHighlightColorB,
                       &pen);
    } else {
        pen.x = box.rect[0];
        pen.y = box.rect[1] + ((box.flags & TEXTBOX_STAY_OPEN) ? 0 : 6);
        const int right = box.rect[0] + box.rect[2];
        // The rectangle's right edge counts only if it is on the screen and more than 12 pixels
        // from the left. With x 40 and width 200 it becomes 240; with x 200 and width 160 the sum
        // is 360, so 300 stays.
        if (right <= SCREEN_W && right > pen.x + 12) pen.right = right;
        if (box.style == 1) {
            // The gradient call passes just a size, so the position is set beforehand.
            Draw_SetCursor(box.rect[0], box.rect[1]);
            Draw_AllocColorGradient(box.rect[2], box.rect[3], nullptr, 0);
        }
    }
    pen.start_x = pen.x;
    return pen;
}

// Page, style, rectangle and the remaining flag bits are kept; callers that want those reset do it
// themselves.
void CloseBox(TextboxEntry *box)
{
    box->state = TEXTBOX_CLOSED;
    box->text = nullptr;
    box->flags &= ~(TEXTBOX_PAUSE_LENGTH | TEXTBOX_PAUSE_COUNT | TEXTBOX_PASSED_MARKERS);
}

} // namespace

void Draw_InitDrawModeSprtPacket(TextboxSprtPair *pair, int page)
{
    SetDrawTPage(&pair->mode, 0, 1, page);
    SetSprt(&pair->sprt);
    // MargePrim joins two packets that follow each other in memory, which the pair struct
    // provides. One AddPrim of the mode then links both.
    MargePrim(&pair->mode, &pair->sprt);
}

void Draw_InitDrawModeTilePacket(TextboxTilePair *pair, int page)
{
    SetDrawTPage(&pair->mode, 0, 1, page);
    SetTile(&pair->tile);
    MargePrim(&pair->mode, &pair->tile);
}

int Textbox_EmitLetter(const VqTextLetter *letter, int x, int y, uint32_t colour,
                       TextboxSprtPair **cursor, TextboxSprtPair *end, PrimTag *entry)
{
    // Checked before anything is written, so a full pool leaves the cursor and the table as they
    // were.
    if (*cursor >= end) return -1;
    // Only the four dialogue font pages are drawn here.
    const FieldFontImage &page = VqText_FontPageImage(letter->page);
    TextboxSprtPair *pair = (*cursor)++;
    Draw_InitDrawModeSprtPacket(pair, page.tpage);
    Sprt &s = pair->sprt;
    s.x0 = int16_t(x + letter->x);
    s.y0 = int16_t(y + letter->y);
    s.u0 = letter->u;
    s.v0 = letter->v;
    // A non-zero quad_width replaces the letter's own width for the sprite.
    s.w = letter->quad_width ? letter->quad_width : letter->w;
    s.h = letter->h;
    s.r0 = uint8_t(colour >> 16);
    s.g0 = uint8_t(colour >> 8);
    s.b0 = uint8_t(colour);
    s.clut = page.clut;
    AddPrim(entry, &pair->mode);
    return 0;
}

// Textbox_EmitLetter reads these words for each letter, but Render_SetupFogLayer copies them into
// the cursor packets, so they must be up to date before that setup runs.
void Render_UpdateFieldFontWords(void)
{
    for (FieldFontImage &image : g_FieldFontTextureState.images) {
        image.tpage = GetTPage(0, 1, image.x, image.y);
        image.clut = GetClut(image.clut_x, image.clut_y);
    }
}

void Render_SetDialogueFontImage(int x, int y, int clut_x, int clut_y)
{
    FieldFontImage &font = g_FieldFontTextureState.images[kFieldFontPageImage[VQ_PAGE_MAIN]];
    font.x = int16_t(x);
    font.y = int16_t(y);
    font.clut_x = int16_t(clut_x);
    font.clut_y = int16_t(clut_y);
    Render_UpdateFieldFontWords();
}

void Render_SetupFogLayer(void *message_block)
{
    for (TextboxEntry &box : g_TextboxEntries) {
        CloseBox(&box);
        box.flags = 0;
        box.style = 0;
        box.free_movement = 0;
        // Zero could be a real page, so -1 marks a box that has shown none since the setup.
        box.page = -1;
    }
    g_DialogueChoiceCursor = 0;
    g_PlayerMovementEnabled = 0;
    g_ScriptCollisionFlag = 0;
    g_TextboxMessageSource = static_cast<const uint8_t *>(message_block);
    // The block has no size of its own: it ends with the room pack it lies in.
    const uint8_t *pack = g_GameState.work_areas.room_pack;
    const bool in_pack =
        pack && g_TextboxMessageSource >= pack && g_TextboxMessageSource < pack + WORK_ROOM_PACK;
    // A block outside the room pack gets a limit equal to its start, an empty area: FindPage finds
    // nothing and a box opened on it closes at its first draw.
    g_TextboxMessageLimit = in_pack ? pack + WORK_ROOM_PACK : g_TextboxMessageSource;
    for (int slot = 0; slot < 2; ++slot) {
        TextboxTilePair &band = g_TextboxFogTilePackets[slot];
        Draw_InitDrawModeTilePacket(&band, GetTPage(0, 0, 0, 0));
        SetSemiTrans(&band.tile, 1);
        band.tile.x0 = 0;
        // The band covers y 170 to 223, enough for four lines of 12 pixels starting at 174.
        band.tile.y0 = 170;
        band.tile.w = 320;
        band.tile.h = 54;
        band.tile.r0 = band.tile.g0 = band.tile.b0 = 2;
        const FieldFontImage &font = VqText_FontPageImage(CURSOR_PAGE);
        TextboxSprtPair &cursor = g_TextboxChoiceCursor[slot];
        Draw_InitDrawModeSprtPacket(&cursor, font.tpage);
        // Shading off: the cursor shows its texture colours whatever the packet's colour is.
        SetShadeTex(&cursor.sprt, 1);
        cursor.sprt.u0 = CURSOR_U;
        // Texture pages are 256 lines high, so the low byte of the VRAM y is the line within the
        // page.
        cursor.sprt.v0 = uint8_t(font.y);
        cursor.sprt.w = CURSOR_W;
        cursor.sprt.h = LINE_HEIGHT;
        cursor.sprt.clut = font.clut;
    }
}

void Menu_DrawTextboxEntries(void)
{
    // Cleared ahead of the early returns, so a frame hidden by a menu reports no box.
    g_TextboxDrawnThisFrame = 0;
    vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr);
    // A menu opened over a dialogue (Triangle in the field) covers it with
    // translucent panels: the letters and the band would show through them,
    // and its confirm presses would turn the dialogue's pages. The boxes keep
    // their state until the menu closes.
    if (g_GameStateBlock & STATE_FIELD_MENU) return;
    const int slot = g_ActiveDrawSlot;
    if (slot != 0 && slot != 1) return;
    PrimTag *table = g_GameState.work_areas.ordering_tables[slot];
    if (!table) return;
    Frame f = {
        slot,  table, g_TextboxLetterPool[slot], g_TextboxLetterPool[slot] + TEXTBOX_LETTER_POOL,
        false, false};
    // Marked before the pages are looked up, so a box that closes during this frame still counts
    // as drawn.
    for (const TextboxEntry &box : g_TextboxEntries)
        if (box.state != TEXTBOX_CLOSED) g_TextboxDrawnThisFrame = 1;
    if (g_ScriptCollisionFlag) LinkBand(&f);
    for (TextboxEntry &box : g_TextboxEntries) {
        if (box.state == TEXTBOX_CLOSED) continue;
        if (box.state == TEXTBOX_OPENED && !FirstDraw(&box)) {
            //! A page the block does not hold closes its box.
            CloseBox(&box);
            continue;
        }
        Pen pen = StartPen(&f, box);
        // Set after StartPen, which returns a fresh pen with rtl false.
        pen.rtl = VqText_RightToLeft() != 0;
        VqText_LineStart(&s_TextboxLine);
        const Walk walk = WalkText(&f, &box, &pen);
        // The last line has no new-line code behind it, so whatever stopped the walk, the
        // collected letters are drawn here.
        const bool flushed = FlushLine(&f, pen);
        // The remaining boxes are left out of this frame. A box that was still TEXTBOX_OPENED
        // stays so, and its page is looked up again next time.
        if (walk == Walk::EndCall || !flushed) return;
        // The test matters because the walk may have closed the box in its first frame.
        if (box.state == TEXTBOX_OPENED) box.state = TEXTBOX_SHOWN;
    }
}

void Menu_SetEquipSlotIndex(int flag)
{
    g_TextboxKernGlyph0F = flag;
}

void Script_SetCollisionFlag(int on)
{
    g_ScriptCollisionFlag = on != 0;
}

void Render_SetupColorTable(int page, int style, const int16_t *numbers)
{
    TextboxEntry *box = nullptr;
    for (TextboxEntry &b : g_TextboxEntries)
        if (b.state == TEXTBOX_CLOSED) {
            box = &b;
            break;
        }
    if (!box) return;
    box->state = TEXTBOX_OPENED;
    box->page = int16_t(page);
    box->style = uint8_t(style);
    box->free_movement = 0;
    // TEXTBOX_STAY_OPEN is not among the cleared bits, so it carries over from the box's earlier
    // use.
    box->flags &= ~(TEXTBOX_HIGHLIGHT | TEXTBOX_CHOICE);
    g_DialogueChoiceCursor = 0;
    g_MenuEquipSlotIndex = 255;
    if (style != 0) {
        // The box takes a copy, so a later Menu_SetTextCursorRect does not move it.
        std::memcpy(box->rect, g_TextboxPendingRect, sizeof box->rect);
        if (style == 3) box->flags |= TEXTBOX_HIGHLIGHT;
    } else {
        box->free_movement = g_PlayerMovementEnabled ? 1 : 0;
    }
    // -1 ends the list and so cannot be shown as a value itself.
    for (int s = 0; s < TEXTBOX_NUMBER_SLOTS && numbers && numbers[s] != -1; ++s) {
        uint8_t *slot = box->numbers[s];
        int value = numbers[s];
        int count = 0;
        // Digits of the magnitude: a negative value shows without its sign.
        for (;;) {
            // For -305 the remainders are -5, 0 and -3, stored as 5, 0, 3 with a count of 3. A
            // 16-bit value has at most five digits, so the count byte at index 5 is not
            // overwritten by one.
            slot[count++] = uint8_t(std::abs(value % 10));
            if (value >= -9 && value <= 9) break;
            value /= 10;
        }
        slot[5] = uint8_t(count);
    }
}

void Draw_CloseTextboxPage(int page)
{
    for (TextboxEntry &box : g_TextboxEntries)
        if (box.state != TEXTBOX_CLOSED && box.page == page) {
            CloseBox(&box);
            return;
        }
}

int Draw_GetTextboxPageState(int page)
{
    for (const TextboxEntry &box : g_TextboxEntries)
        if (box.page == page) return box.state;
    return 0;
}

void Draw_ResetTextboxes(void)
{
    for (TextboxEntry &box : g_TextboxEntries) {
        CloseBox(&box);
        // CloseBox leaves this bit set, so it is cleared separately.
        box.flags &= ~TEXTBOX_STAY_OPEN;
    }
}

void Menu_SetTextCursorRect(int x, int y, int w, int h)
{
    g_TextboxPendingRect[0] = uint16_t(x);
    g_TextboxPendingRect[1] = uint16_t(y);
    g_TextboxPendingRect[2] = uint16_t(w);
    g_TextboxPendingRect[3] = uint16_t(h);
}

// StartPen reads the colour each frame, so a change also shows in style-3 boxes that are already
// open.
void Menu_SetHighlightColor(int, int r, int g, int b)
{
    g_TextboxHighlightColorR = uint8_t(r);
    g_TextboxHighlightColorG = uint8_t(g);
    g_TextboxHighlightColorB = uint8_t(b);
}

int Menu_GetEquipSlotIndex(void)
{
    return g_MenuEquipSlotIndex;
}

// Read when a style-0 box opens; boxes already open keep the value they were given.
void Script_EnableMovement(void)
{
    g_PlayerMovementEnabled = 1;
}

void Script_DisableMovement(void)
{
    g_PlayerMovementEnabled = 0;
}

// out needs room for nine values and is left untouched when the result is -1.
int Draw_DescribeTextbox(int box, int32_t *out)
{
    if (box < 0 || box >= TEXTBOX_COUNT) return -1;
    const TextboxEntry &b = g_TextboxEntries[box];
    const int32_t v[9] = {b.state,   b.page,    b.style,   b.free_movement, int32_t(b.flags),
                          b.rect[0], b.rect[1], b.rect[2], b.rect[3]};
    std::memcpy(out, v, sizeof v);
    return 0;
}
