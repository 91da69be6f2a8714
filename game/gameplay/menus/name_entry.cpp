// The names the player gives, the dialogue's copy of the player's name, and
// the runtime state a new game starts from.
#include "game/gameplay/menus/name_entry.h"

#include <string.h>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/game_timers.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_command.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/saves/save.h"
#include "game/render/dialogue.h"
#include "game/render/menu_window.h"
#include "game/runtime/frame.h"
#include "game/runtime/loading/resident.h"

// Edits names in place inside g_SaveRuntimeState, where a name is game text ending with 0xFF, and
// fills that state for a new game. Save_SelectMetadataWindow points the cursor at one name field;
// loading the default, appending, deleting and counting then work through that cursor and do
// nothing while it is null. The field's byte limit is not stored but found again from the cursor's
// address, so the cursor has to stay on the field's first byte. Letters and bytes are limited
// separately, because a letter may take two bytes.
void *g_SaveMetadataSourceRecord;
uint8_t *g_SaveMetadataCursor;
int32_t g_SaveMetadataWindowLength = NAME_LETTERS_MAX;

namespace
{

namespace sv = vq::save;

constexpr uint8_t kEnd = 0xFF;
constexpr uint8_t kFirstPrefix = 0xFA; // 0xFA..0xFE start a two-byte letter
constexpr uint8_t kFirstLetterPrefix = 0xFB;
// A prefix byte is not below 250, so a two-byte letter counts once, through its second byte: FB 10
// 20 FF measures as 2 letters in 3 bytes.
constexpr int kLetterBelow = 250; // bytes below it count as letters
constexpr int kScanBytes = 16;    // the longest field
// The save constants are positions in the save layout; subtracting kRuntimeState turns them into
// offsets for Field.
constexpr size_t kFirstItemName = sv::kWeaponName - sv::kRuntimeState;
constexpr size_t kSecondItemName = sv::kArmorName - sv::kRuntimeState;
constexpr size_t kShortName = 0;
constexpr size_t kPlayerName = sv::kCharacterName - sv::kRuntimeState;
constexpr int kDefaultNameText = 30; // menu text of the player's default name
constexpr int kArmorKind = 9;
constexpr uint16_t kNewGameSpecialItem = 515;
constexpr uint32_t kNewGameWindowColour = 0x404040;
constexpr int kNewGameBaseY = 8;

uint8_t *Field(size_t at)
{
    return g_SaveRuntimeState + at;
}

// The edited field's byte limit before the terminator.
int ByteLimit(const uint8_t *name)
{
    // The address alone decides. A pointer that is neither the short name nor the player's name
    // gets the item limit of 15, even if it points into the middle of a field.
    if (name == Field(kShortName)) return NAME_SHORT_BYTES_MAX;
    if (name == Field(kPlayerName)) return NAME_PLAYER_BYTES_MAX;
    return NAME_ITEM_BYTES_MAX;
}

struct NameSize {
    int letters, bytes;
};

// Letters and bytes before the terminator, looking no further than the field.
NameSize Measure(const uint8_t *name)
{
    // The terminator's byte is included in the scan, so a field without a terminator measures
    // limit + 1 bytes and the loop still ends inside it.
    const int field = ByteLimit(name) + 1;
    NameSize n = {0, 0};
    while (n.bytes < field && name[n.bytes] != kEnd) {
        if (name[n.bytes] < kLetterBelow) ++n.letters;
        ++n.bytes;
    }
    return n;
}

// Removes the last letter (its byte and a prefix byte before it).
bool RemoveLast(uint8_t *name)
{
    int bytes = Measure(name).bytes;
    if (bytes == 0) return false;
    --bytes;
    // The test for bytes > 0 keeps the look back inside the field. For 05 FB 10 FF the count goes
    // from 3 to 2, the FB before it is a prefix, and the terminator lands at index 1.
    if (bytes > 0 && name[bytes - 1] >= kFirstPrefix && name[bytes - 1] != kEnd) --bytes;
    name[bytes] = kEnd;
    return true;
}

// Copies a default name into a field of `limit` bytes plus the terminator:
//! a longer text (a mod's replacement) is cut after its last whole letter.
void CopyWithinField(uint8_t *field, const uint8_t *text, int limit)
{
    int at = 0;
    while (text != nullptr && text[at] != kEnd) {
        // A prefix directly before the end byte counts as one byte; taking two would copy the end
        // byte and read on past the text.
        const int size = text[at] >= kFirstPrefix && text[at + 1] != kEnd ? 2 : 1;
        // Checked before writing, so `at` stays within limit and the terminator fits. With limit
        // 12 and 11 bytes copied, a two-byte letter would need 13 and is dropped whole.
        if (at + size > limit) break;
        for (int i = 0; i < size; ++i)
            field[at + i] = text[at + i];
        at += size;
    }
    field[at] = kEnd;
}

// With a record, its byte 4 picks the default text, counted from 1. The record is read here, not
// at selection, so it must still exist when the default is loaded.
const uint8_t *DefaultName(void)
{
    const auto *record = static_cast<const uint8_t *>(g_SaveMetadataSourceRecord);
    if (record != nullptr) return Text_LookupEditableName(8, record[4] - 1);
    return Text_LookupEditableName(4, kDefaultNameText);
}

} // namespace

void Save_ResetMetadataWindow(void)
{
    g_SaveMetadataWindowIndex = 1;
}

void Save_SelectMetadataWindow(void *record)
{
    g_SaveMetadataSourceRecord = record;
    const auto *r = static_cast<const uint8_t *>(record);
    if (r == nullptr)
        g_SaveMetadataCursor = Field(kPlayerName);
    else
        g_SaveMetadataCursor = Field(r[6] == kArmorKind ? kSecondItemName : kFirstItemName);
    g_SaveMetadataWindowLength = NAME_LETTERS_MAX;
}

void Save_LoadMetadataWindowText(void)
{
    if (g_SaveMetadataCursor == nullptr) return;
    // Eight bytes fit even the short name's field of 7 + 1. The copy then sets its own terminator,
    // and a null default leaves the name empty.
    memset(g_SaveMetadataCursor, kEnd, NAME_LETTERS_MAX);
    CopyWithinField(g_SaveMetadataCursor, DefaultName(), ByteLimit(g_SaveMetadataCursor));
}

void Save_AppendMetadataLetter(const uint8_t *letter, int length)
{
    uint8_t *name = g_SaveMetadataCursor;
    if (name == nullptr || letter == nullptr || (length != 1 && length != 2)) return;
    const int limit = ByteLimit(name);
    NameSize n = Measure(name);
    // Either limit can make a name full: eight letters, or too few bytes left for the new letter.
    if (n.letters >= g_SaveMetadataWindowLength || n.bytes + length > limit) {
        // A full name: the new letter takes the last one's place.
        uint8_t kept[kScanBytes];
        const size_t field = size_t(limit) + 1; // the last field ends the state
        // The whole field is kept because RemoveLast overwrites part of the last letter, which
        // must come back if the new one does not fit.
        memcpy(kept, name, field);
        RemoveLast(name);
        n = Measure(name);
        // A player's name of 8 letters in 12 bytes that ends in a one-byte letter has 11 bytes
        // after the removal. A two-byte letter would need 13, so the old name is restored; a
        // one-byte letter fits.
        if (n.bytes + length > limit) {
            memcpy(name, kept, field);
            return;
        }
    }
    memcpy(name + n.bytes, letter, size_t(length));
    name[n.bytes + length] = kEnd;
}

int Save_DeleteMetadataChar(void)
{
    return g_SaveMetadataCursor != nullptr && RemoveLast(g_SaveMetadataCursor) ? 1 : 0;
}

int Save_GetMetadataRemainingChars(void)
{
    if (g_SaveMetadataCursor == nullptr) return 0;
    // A default name is cut by bytes, not letters, so an item name can hold up to 15 one-byte
    // letters. That gives 8 - 15 = -7, returned as 0.
    const int left = NAME_LETTERS_MAX - Measure(g_SaveMetadataCursor).letters;
    return left > 0 ? left : 0;
}

uint8_t *Save_GetMetadataCursor(void)
{
    return g_SaveMetadataCursor;
}

uint8_t *Save_GetActiveMetadataBuffer(void)
{
    return Field(kPlayerName);
}

int Save_GetMetadataWindowIndex(void)
{
    return g_SaveMetadataWindowIndex;
}

void Menu_CopyPromptCodes(const uint8_t *name)
{
    constexpr int kRoom = TEXTBOX_NAME_BYTES - 1; // 16 bytes of name
    int at = 0;
    while (name != nullptr && at < kRoom && name[at] != kEnd) {
        if (name[at] >= kFirstLetterPrefix && name[at + 1] != kEnd) {
            // With 15 bytes copied, a two-byte letter would reach 17 of the 16 allowed, so the
            // copy ends at 15 rather than storing half a letter.
            if (at + 2 > kRoom) break;
            g_TextboxNameGlyphs[at] = name[at];
            g_TextboxNameGlyphs[at + 1] = name[at + 1];
            at += 2;
            continue;
        }
        g_TextboxNameGlyphs[at] = name[at];
        ++at;
    }
    g_TextboxNameGlyphs[at] = kEnd;
    // The length has its own byte at index TEXTBOX_NAME_BYTES, just after the last place the
    // terminator can take. A null name stores length 0.
    g_TextboxNameGlyphs[TEXTBOX_NAME_BYTES] = uint8_t(at);
}

void Save_InitMetadataState(void)
{
    // Has to come first: the names and values below are written into this same block.
    memset(g_SaveRuntimeState, 0, sizeof g_SaveRuntimeState);
    CopyWithinField(Field(kPlayerName), Text_LookupEditableName(4, kDefaultNameText),
                    NAME_PLAYER_BYTES_MAX);
    // The dialogue's copy is taken from the menu text, not from the field just filled, so the
    // field's 12-byte cut does not apply to it.
    Menu_CopyPromptCodes(Text_LookupTable4(kDefaultNameText));
    Inv_InitNewGameInventory();
    vq::WriteU16(Field(sv::kVault - sv::kRuntimeState), kNewGameSpecialItem);
    vq::WriteU32(Field(sv::kMenuTint - sv::kRuntimeState), kNewGameWindowColour);
    // The colour is both stored in the state and passed to the drawing code, as is the base Y
    // below; change the two uses together.
    Draw_BlendColor(kNewGameWindowColour);
    for (GameTimer &t : g_GameTimers.timer)
        t.current = 0;
    Field(sv::kDrawBaseY - sv::kRuntimeState)[0] = kNewGameBaseY;
    Draw_SetBaseY(kNewGameBaseY);
    MenuWidget_SetColumnLayoutMode(0);
    Menu_InitStateBuffer();
    Menu_SetActionSubmenuSelection(1);
    // After the clear these fields hold zeros, which count as letters. Without the end byte an
    // item name would measure 16 letters instead of none.
    Field(kFirstItemName)[0] = kEnd;
    Field(kSecondItemName)[0] = kEnd;
}
