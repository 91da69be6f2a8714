// Item rows and the item message.
#include "game/gameplay/inventory/inventory_rows.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/saves/save.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <cstring>

// Draws item rows for the menu lists and builds the one-line item message in a fixed buffer. The
// row functions find an item's data, choose its name and pass both to Menu_DrawSlotRow; those for
// the active and storage lists then report the drawn slot to a hook and return its answer. The
// message starts as a lone end byte and grows by whole texts through AppendText, which relies on
// that byte to find where to write. If one part fails, the message is emptied.
uint8_t g_InvItemMessageBuffer[INV_ITEM_MESSAGE_BYTES];

namespace
{

enum : uint8_t { kEnd = 0xFF };
enum : int {
    kFullMagazineSprite = 105,
    kPoolSprite0 = 31,
    kIconShift = 18,
    kPoolShift = 86,
    kMaxRounds = 999,
    kTextStolen = 16,
    kTextBagFull = 18,
    kTextNothing = 19,
};

struct SlotDrawnPayload {
    const void *list;
    int32_t n;
    int32_t zero;
};

// Weapon kinds share a sprite with the pool they draw from: 1 to 5 with 19, 6 with 20, 7 with 21.
// Later kinds follow on, so kind 22 gives 34, next after the 33 of kind 21.
int PoolSprite(int kind)
{
    if ((kind >= 1 && kind <= 5) || kind == 19) return kPoolSprite0;
    if (kind == 6 || kind == 20) return kPoolSprite0 + 1;
    if (kind == 7 || kind == 21) return kPoolSprite0 + 2;
    return kind + 12;
}

const uint8_t *OwnName(const uint8_t *data)
{
    // The save state holds one custom name for armor and one for weapons, so all named items of a
    // class show the same one. Base ids start at 1 and the table at 0, hence the minus 1.
    if (data[ITEM_FLAGS] & ITEM_FLAG_NAMED)
        return g_SaveRuntimeState + (data[ITEM_KIND] == 9 ? INV_RS_ARMOR_NAME : INV_RS_WEAPON_NAME);
    return Text_LookupTable8(data[ITEM_BASE_ID] - 1);
}

int SlotDrawn(const void *list, int n)
{
    SlotDrawnPayload payload = {list, n, 0};
    return vq_hook_dispatch(VQ_HOOK_SLOT_DRAWN, &payload);
}

// How many bytes of text may be read: up to the pack's end for a text of
// the resident pack, `room` for a mod's replacement, 0 for anything else.
size_t ReadableBytes(const uint8_t *text, size_t room)
{
    if (!text) return 0;
    const auto at = reinterpret_cast<uintptr_t>(text);
    const auto pack = reinterpret_cast<uintptr_t>(g_ResidentDataPack);
    // Compared as integers, because ordering pointers into different objects has no defined
    // result. A text 10 bytes before the pack's end with 32 bytes of room gives 10.
    if (at >= pack && at < pack + RESIDENT_PACK_BYTES) {
        const size_t left = pack + RESIDENT_PACK_BYTES - at;
        return left < room ? left : room;
    }
    return Text_IsLookupReplacement(text) ? room : 0;
}

} // namespace

void Menu_DrawSlotRow(const uint8_t *data, const uint8_t *name)
{
    if (!data) return;
    // The cursor shifts below last until the matching pop, so the next row starts from the
    // caller's cursor.
    Draw_StatePush();
    const int kind = data[ITEM_KIND];
    if (kind <= 7) {
        const int cap = Inv_ItemStat(data, 2);
        const int ammo = Inv_ListGet(data + ITEM_AMMO, 0);
        // The magazine's capacity is capped at 999 before the comparison: an item with capacity
        // 1200 gets the mark at 999 rounds.
        if (ammo == (cap > kMaxRounds ? kMaxRounds : cap)) Draw_AllocSprite(kFullMagazineSprite);
    }
    Draw_AllocSprite(data[ITEM_ICON] - 1);
    Draw_OffsetCursor(kIconShift, 0);
    // The hook receives the address of name, so it can replace the text or set it to null to draw
    // none.
    vq_hook_dispatch(VQ_HOOK_SLOT_ROW, &name);
    if (name) Draw_PrintRawText(name);
    if ((kind >= 1 && kind <= 7) || kind > 18) {
        Draw_OffsetCursor(kPoolShift, 0);
        Draw_AllocSprite(PoolSprite(kind));
        Draw_OffsetCursor(0, 5);
        Draw_PrintNumberWidth3Unk(Inv_ListGet(data + ITEM_AMMO, 0));
    }
    Draw_StatePop();
}

void Menu_CursorRenderData(const uint8_t *data)
{
    if (data) Menu_DrawSlotRow(data, OwnName(data));
}

int Menu_DrawActiveListSlot(int n)
{
    const uint8_t *data = Inv_LookupActiveListData(n);
    if (!data) return 0;
    Menu_DrawSlotRow(data, Inv_LookupActiveListDisplayData(n));
    return SlotDrawn(g_InvItemPtr, n);
}

int Menu_DrawArmorItemDetail(int n)
{
    const uint8_t *data = Inv_LookupItemData(n);
    if (!data || Inv_ListGet(g_InvActiveItemList, n) == 0) return 0;
    // Dimming is a drawing setting that stays on, so it is switched off again after the row to
    // keep later text normal.
    Draw_SetTextDimmed(Inv_TestSelectionBit(n) ? 0 : 1);
    Menu_CursorRenderData(data);
    Draw_SetTextDimmed(0);
    return SlotDrawn(g_InvActiveItemList, n);
}

void Inv_ShowItemDescriptionPanel(int n)
{
    if (n < 0 || n >= INV_FOUND_SLOTS || n >= g_InvActiveListCount) return;
    const int id = Inv_ListGet(g_InvActiveListItems, n);
    const uint8_t *data = Inv_LookupData(id);
    if (!data) return;
    // Ids below ITEM_ID_CATEGORY take the plain table name and skip the custom-name test; the
    // others go through OwnName.
    if (id < ITEM_ID_CATEGORY)
        Menu_DrawSlotRow(data, Text_LookupTable8(data[ITEM_BASE_ID] - 1));
    else
        Menu_CursorRenderData(data);
}

int AppendText(const uint8_t *text)
{
    uint8_t *buffer = g_InvItemMessageBuffer;
    const auto *end = static_cast<uint8_t *>(std::memchr(buffer, kEnd, INV_ITEM_MESSAGE_BYTES));
    if (!end) return 0;
    const size_t at = size_t(end - buffer);
    // The old end byte is overwritten, so its place counts as room. With the end at 10 there are
    // 22 bytes, enough for 21 characters and the new end byte.
    const size_t room = INV_ITEM_MESSAGE_BYTES - at;
    const size_t readable = ReadableBytes(text, room);
    const auto *stop =
        readable ? static_cast<const uint8_t *>(std::memchr(text, kEnd, readable)) : nullptr;
    // Nothing has been written yet, so a failed append leaves the message as it was.
    if (!stop) return 0; // not a valid source, or it does not fit
    std::memcpy(buffer + at, text, size_t(stop - text) + 1);
    return 1;
}

const uint8_t *Inv_GetItemEffectData(int item, int how)
{
    uint8_t *buffer = g_InvItemMessageBuffer;
    buffer[0] = kEnd;
    bool ok;
    // Tested before how, so item 0 gives the same text whatever how is.
    if (item == 0) {
        ok = AppendText(Text_LookupTable4(kTextNothing));
    } else if (how >= 2 || how < 0) {
        ok = AppendText(Text_LookupTable4(kTextBagFull));
    } else {
        // Each text is looked up just before it is copied, so that a mod's
        // replacement is still the latest one when it is checked.
        auto text = [how] { return Text_LookupTable4(kTextStolen + how); };
        auto name = [item] { return Text_LookupTable8(item - 1); };
        // The setting decides the word order: text then name when it is non-zero, name then text
        // otherwise. The && skips the second part once the first has failed.
        if (g_SaveMetadataWindowIndex != 0)
            ok = AppendText(text()) && AppendText(name());
        else
            ok = AppendText(name()) && AppendText(text());
    }
    if (!ok) buffer[0] = kEnd;
    return buffer;
}

void Text_CopyFFTerminatedBytes(uint8_t *out, const uint8_t *text)
{
    size_t n = 0;
    // The search has no limit: text must contain 0xFF, and it must not overlap out because of the
    // memcpy.
    while (text[n] != kEnd)
        ++n;
    std::memcpy(out, text, n + 1);
}

void Text_AppendFFTerminatedBytes(uint8_t *out, const uint8_t *text)
{
    // out must already hold a text with its end byte; that byte is replaced by the first byte of
    // the new text.
    while (*out != kEnd)
        ++out;
    Text_CopyFFTerminatedBytes(out, text);
}
