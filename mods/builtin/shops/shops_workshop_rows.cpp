// The Workshop's painting: its list rows in each mode, the info panel, the
// preview's placeholder and the help line, in the game's letters.
#include <stdio.h>
#include <string.h>

#include <vq/bytes_le.h>

#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/shops/shops.h"
#include "mods/builtin/shops/shops_workshop.h"

// Paints the rows, panels and help line of the screen whose state lives in g_vq_workshop, which it
// only reads. The menu widgets call a row painter with an index; it looks at the mode, fetches the
// record for that row or for the cursor, and prints it. Text is first converted to the game's
// letter bytes, ended by 0xFF, and then measured, so that long names are cut before they reach the
// value on their right. Nothing is bought or changed here, but refusals are looked up at each
// paint, so rows dim as soon as a purchase is blocked.
enum {
    NAME_BYTES = 24, /* most bytes of a game item name in a row */
    LETTER_QUESTION = 44,
    GLYPH_ESCAPE = 0xF1,
    COLOUR_NORMAL = 0x808080,
    COLOUR_WORN = 0x408080,
};

// vq_print, vq_info_row and vq_help each overwrite this buffer. It is static because vq_help hands
// out its address, which must outlast the call.
static uint8_t s_text[VQ_TEXT_BYTES];

// Null text gives just the end mark. The limit is VQ_TEXT_BYTES and not the size of out, so a
// smaller buffer is only fit for short text, such as the row values of at most 23 letters.
static void convert(const char *text, uint8_t *out)
{
    size_t n = 0;
    for (; text != nullptr && text[n] != 0 && n < VQ_TEXT_BYTES - 1; n++)
        out[n] = vq_letter(text[n]);
    out[n] = 0xFF;
}

void vq_print(const char *text)
{
    convert(text, s_text);
    Draw_PrintRawText(s_text);
}

/// The game's item name, at most 24 bytes (an escaped letter kept whole),
/// with the round count of the two bullet goods.
static void item_name(uint32_t id, uint8_t *out)
{
    // Ids start at 1 and the table at 0; id 0 has no entry and prints a question mark.
    const uint8_t *t = id != 0 ? Text_LookupTable8(int(id) - 1) : nullptr;
    size_t n = 0;
    while (t != nullptr && t[n] != 0xFF) {
        // An escaped letter takes four bytes. The tests run left to right and 0xFF fails each of
        // them, so the look-ahead doesn't read past the end mark.
        const size_t unit =
            t[n] == GLYPH_ESCAPE && t[n + 1] == 0xC5 && t[n + 2] < 240 && t[n + 3] < 240 ? 4 : 1;
        // Stops before a letter that would not fit whole: at byte 22 an escaped letter would end
        // at 26, so the name stays at 22 bytes.
        if (n + unit > NAME_BYTES) break;
        memcpy(out + n, t + n, unit);
        n += unit;
    }
    if (t == nullptr) out[n++] = LETTER_QUESTION;
    // The count is added after the cut, so it is kept even on a long name. Output is at most 24 +
    // 4 + 1 = 29 bytes.
    if (t != nullptr && (id == 2 || id == 3)) {
        const char *more = id == 2 ? " x15" : " x30";
        for (const char *p = more; *p != 0; p++)
            out[n++] = vq_letter(*p);
    }
    out[n] = 0xFF;
}

/// Bytes of the letter that ends at n: an escaped letter is cut only whole.
static size_t last_letter(const uint8_t *t, size_t n)
{
    if (n >= 4 && t[n - 4] == GLYPH_ESCAPE && t[n - 3] == 0xC5 && t[n - 2] < 240 && t[n - 1] < 240)
        return 4;
    return n > 0 ? 1 : 0;
}

/// The longest start of the name that fits in room; its last three letters
/// become dots, and while that is still too wide the letters before the dots
/// go, so the name keeps its three dots and stays clear of the value.
static void cut_with_dots(uint8_t *name, int room)
{
    size_t n = 0;
    while (name[n] != 0xFF)
        n++;
    // Drops whole letters from the end until the rest fits, moving the end mark each time so that
    // the next measure sees the shorter name.
    while (n > 0 && Draw_MeasureTextWidth(name) > room) {
        n -= last_letter(name, n);
        name[n] = 0xFF;
    }
    int letters = 0;
    for (size_t at = n; at > 0; letters++)
        at -= last_letter(name, at);
    // With two letters or fewer there is nothing to trade for three dots, so the short start
    // stands without them.
    if (letters <= 2) return;
    // Three letters take at least three bytes, so the dots written in their place never make the
    // text longer than it was. If five letters fit, two are left before the dots.
    for (int i = 0; i < 3; i++)
        n -= last_letter(name, n);
    for (;;) {
        for (size_t i = 0; i < 3; i++)
            name[n + i] = vq_letter('.');
        name[n + 3] = 0xFF;
        // Dots may be wider than the letters they replaced, so the width is measured again and one
        // more letter goes each round, until it fits or only dots remain.
        if (n == 0 || Draw_MeasureTextWidth(name) <= room) break;
        n -= last_letter(name, n);
    }
    // Dots alone still too wide: they go too, from the end.
    for (size_t end = n + 3; end > 0 && Draw_MeasureTextWidth(name) > room;)
        name[--end] = 0xFF;
}

// Prints a name on the left and a value against the right edge. A null name means the game's text
// for the item id is used; otherwise the id is ignored. A dimmed row dims both parts.
static void vq_priced_row(const char *name, uint32_t item, const char *value, int dimmed)
{
    // The row's width is read from this global at the start and serves as the base for both the
    // cut and the value's place.
    const int row_width = g_DrawTextPosX;
    uint8_t value_text[64], name_text[VQ_TEXT_BYTES];
    convert(value, value_text);
    const int value_width = Draw_MeasureTextWidth(value_text);
    if (name != nullptr)
        convert(name, name_text);
    else
        item_name(item, name_text);
    // The value starts at width minus its own width minus 4, so 12 here keeps 8 clear between
    // them. With a width of 200 and a value of 30, the name may take 158, and the value runs from
    // 166 to 196.
    const int room = row_width - value_width - 12;
    if (Draw_MeasureTextWidth(name_text) > room) cut_with_dots(name_text, room);
    Draw_SetTextDimmed(dimmed);
    Draw_PrintRawText(name_text);
    const int at = row_width - value_width - 4;
    Draw_OffsetCursor(at, 0);
    Draw_PrintRawText(value_text);
    // Moves the cursor back by the same amount, so the caller finds it where it was.
    Draw_OffsetCursor(-at, 0);
    Draw_SetTextDimmed(0);
}

// Draws stat i, 0 to 2, of a gear record: the base is the byte at 7 + i, the bonus a signed 16-bit
// number at 14 + 2 * i. A base of 120 with a bonus of -5 shows 115 and then -5.
static void vq_stat_row(const uint8_t *record, int i)
{
    const int base = record[7 + i], bonus = vq::ReadS16(record + 14 + 2 * i);
    // Only the sum is capped: 250 + 800 shows 999, while the bonus beside it still reads 800.
    const int value = base + bonus > 999 ? 999 : base + bonus;
    Draw_StatePush();
    Draw_AllocSprite((record[6] == 9 ? 127 : 124) + i);
    Draw_OffsetCursor(30, 0);
    Draw_PrintNumberWidth4(value);
    Draw_StatePop();
    if (bonus != 0) {
        Draw_StatePush();
        Draw_OffsetCursor(74, 0);
        Draw_PrintSignedNumberWidth4(bonus);
        Draw_StatePop();
    }
}

static const VqWorkshop &W = g_vq_workshop;

static void ward_row(int index)
{
    const VqWardrobeApi *ward = vq_ws_wardrobe();
    if (ward == nullptr || index >= ward->count()) return;
    const int state = ward->state(index);
    char value[16];
    if (state == 2) {
        Draw_SetColor(COLOUR_WORN);
        vq_priced_row(ward->name(index), 0, "worn", 0);
    } else if (state == 1) {
        vq_priced_row(ward->name(index), 0, "owned", 0);
    } else {
        snprintf(value, sizeof value, "%u", unsigned(ward->price(index)));
        // An outfit for sale is dimmed when the Junk is short, the same comparison that makes
        // wardrobe_cross refuse it.
        vq_priced_row(ward->name(index), 0, value,
                      state == 0 && vq_shopw_junk() < ward->price(index));
    }
    // The colour set for a worn outfit would otherwise stay on for whatever is drawn next.
    Draw_SetColor(COLOUR_NORMAL);
}

void vq_row(MenuWidgetNode *, int index)
{
    char value[24];
    switch (W.mode) {
    case WS_SERVICES:
        if (index < W.service_count) vq_print(vq_ws_service_name(W.services[index]));
        return;
    case WS_REQUISITION: {
        VqWsGoods g;
        if (!vq_ws_goods(index, &g)) return;
        snprintf(value, sizeof value, "%u", unsigned(g.price));
        vq_priced_row(g.name, g.code, g.owned ? "owned" : value, g.refusal != nullptr);
        return;
    }
    case WS_REBUILD: {
        VqWsRebuild r;
        if (!vq_ws_rebuild(index, &r, nullptr)) {
            // An empty list still has one row, and that row carries this message.
            if (index == 0) vq_print("Nothing dismantled yet");
            return;
        }
        snprintf(value, sizeof value, "%u", unsigned(r.price));
        vq_priced_row(nullptr, r.item, value, r.refusal != nullptr);
        return;
    }
    case WS_PERMITS: {
        const uint8_t *rec = index < W.gear_count ? vq_permit_record(W.gear[index]) : nullptr;
        if (rec == nullptr) {
            if (index == 0) vq_print("No guns or armor in the bag");
            return;
        }
        // Byte 20 of the record is its slot count, shown against the most it can have, as in 1/3.
        snprintf(value, sizeof value, "%u/%u", unsigned(rec[20]),
                 unsigned(vq_permit_slot_max(rec)));
        vq_priced_row(nullptr, rec[4], value, vq_permit_blocked(W.gear[index]) != nullptr);
        return;
    }
    default:
        ward_row(index);
    }
}

// Writes the text of one info line, or leaves it empty when there is none. Stat lines are drawn
// directly from here and leave the text empty, which makes vq_info_row stop. It follows the
// cursor's row, not the index, which only picks the line.
static void info_text(int index, char *text, size_t size)
{
    const int cursor = vq_ws_cursor();
    switch (W.mode) {
    case WS_SERVICES:
        if (index == 0) snprintf(text, size, "Junk %u", unsigned(vq_shopw_junk()));
        if (index == 1 && cursor < W.service_count)
            snprintf(text, size, "%s", vq_ws_service_help(W.services[cursor]));
        return;
    case WS_REQUISITION: {
        VqWsGoods g;
        if (!vq_ws_goods(cursor, &g)) {
            if (index == 0) snprintf(text, size, "Nothing for sale now");
        } else if (index == 0) {
            vq_shop_details(g.code, text, size);
        } else if (index == 1) {
            snprintf(text, size, "%s",
                     g.owned                ? "Already owned"
                     : g.refusal != nullptr ? g.refusal
                                            : "X: Buy");
        }
        return;
    }
    case WS_REBUILD: {
        VqWsRebuild r;
        uint8_t preview[32];
        if (!vq_ws_rebuild(cursor, &r, preview)) {
            if (index == 0) snprintf(text, size, "Dismantle gear to rebuild it here");
            return;
        }
        // A first byte of 0 means the preview could not be made, so no stats are drawn from the
        // zeroed record.
        if (index < 3 && preview[0] != 0) vq_stat_row(preview, index);
        const char *act = r.refusal != nullptr ? r.refusal : "X: Rebuild";
        if (index == 3 && r.bought_slots != 0)
            snprintf(text, size, "Slots %u (+%u)   %s", unsigned(preview[20]),
                     unsigned(r.bought_slots), act);
        else if (index == 3)
            snprintf(text, size, "Slots %u   %s", unsigned(preview[20]), act);
        return;
    }
    case WS_PERMITS: {
        const uint8_t *rec = cursor < W.gear_count ? vq_permit_record(W.gear[cursor]) : nullptr;
        if (rec == nullptr) {
            if (index == 0) snprintf(text, size, "Mod Permits: %u", unsigned(vq_permit_count()));
            return;
        }
        if (index < 3) vq_stat_row(rec, index);
        const char *why = vq_permit_blocked(W.gear[cursor]);
        if (index == 3)
            snprintf(text, size, "Slots %u/%u   %s", unsigned(rec[20]),
                     unsigned(vq_permit_slot_max(rec)), why != nullptr ? why : "X: Add a slot");
        return;
    }
    default: {
        const VqWardrobeApi *ward = vq_ws_wardrobe();
        if (ward == nullptr || cursor >= ward->count()) return;
        const int state = ward->state(cursor);
        const unsigned price = unsigned(ward->price(cursor));
        if (index == 0) snprintf(text, size, "%s", ward->name(cursor));
        if (index == 1 && state == 1) snprintf(text, size, "Owned   X: Wear");
        if (index == 1 && state == 2) snprintf(text, size, "Worn");
        if (index == 1 && state != 1 && state != 2)
            snprintf(text, size,
                     vq_shopw_junk() < price ? "%u Junk   Not enough Junk"
                                             : "%u Junk   X: Buy and wear",
                     price);
        // Offered only while a model is shown, since vq_input answers triangle with the error
        // sound otherwise.
        if (index == 2 && W.preview_shown) snprintf(text, size, "Triangle: Full view");
    }
    }
}

void vq_info_row(MenuWidgetNode *, int index)
{
    char text[96] = "";
    info_text(index, text, sizeof text);
    if (text[0] == 0) return;
    // A long service text would run past the panel's frame: it ends in
    // dots at the row's end, as a long name does before its price.
    convert(text, s_text);
    const int room = g_DrawTextPosX - 4;
    if (Draw_MeasureTextWidth(s_text) > room) cut_with_dots(s_text, room);
    Draw_PrintRawText(s_text);
}

void vq_frame_row(MenuWidgetNode *, int index)
{
    if (index == 2 && !W.preview_shown) vq_print("No preview");
}

// Replaces the game's help line by pointing *line at s_text. It does so only while the Workshop's
// own list is the current node, so other menus keep their help.
int vq_help(void *payload, void *)
{
    const uint8_t **line = static_cast<const uint8_t **>(payload);
    if (line == nullptr || !W.open || W.screen.list == nullptr ||
        MenuWidget_GetCurrentNode() != W.screen.list)
        return 0;
    char text[96];
    const unsigned junk = unsigned(vq_shopw_junk());
    // Indexed by mode, so the order must match the enum. A hint may hold at most one %u; the
    // services hint has none, and the extra argument is then ignored.
    static const char *const kHints[WS_MODES] = {
        "Workshop   X: Open   O: Back to Diraz", "Requisition   Junk %u   X: Buy   O: Back",
        "Rebuild   Junk %u   X: Rebuild   O: Back", "Wardrobe   Junk %u   X: Buy or wear   O: Back",
        "Mod Permits %u   X: Add a slot   O: Back"};
    // A status takes the place of the hint until it is cleared; 63 is the most that W.status can
    // hold.
    if (W.status[0] != 0)
        snprintf(text, sizeof text, "%.63s", W.status);
    else
        snprintf(text, sizeof text, kHints[W.mode],
                 W.mode == WS_PERMITS ? unsigned(vq_permit_count()) : junk);
    convert(text, s_text);
    *line = s_text;
    return 0;
}
