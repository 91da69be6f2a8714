// Item rows of the menu screens and the one-line item message of battle
// thefts and drops. Game thread.
#pragma once

#include <cstdint>

enum { INV_ITEM_MESSAGE_BYTES = 32 };
/// The item message (a game text ending with 0xFF, at most 32 bytes).
extern uint8_t g_InvItemMessageBuffer[INV_ITEM_MESSAGE_BYTES];

/// Draws one item row at the 2D cursor: the full-magazine mark, the icon,
/// the name (after hook 14; null draws none) and, for weapons and pools,
/// the pool sprite and the rounds.
void Menu_DrawSlotRow(const uint8_t *data, const uint8_t *name);
/// The row of an item with its own name (the custom name when it has one).
void Menu_CursorRenderData(const uint8_t *data);
/// Draws active-list slot n's row, then hook 46: its result; 0 (nothing
/// drawn, no hook) outside the list or without data.
int Menu_DrawActiveListSlot(int n);
/// Draws entry n of the storage list being shown (dimmed when it may not be
/// picked), then hook 46: its result; 0 for an empty entry.
int Menu_DrawArmorItemDetail(int n);
/// Draws found entry n's row; nothing outside the found items or without
/// data.
void Inv_ShowItemDescriptionPanel(int n);

/// Builds the item message: item 0 gives menu text 19; how 2 (bag full) or
/// more menu text 18; how 0 (stolen) or 1 (obtained) joins menu text 16 +
/// how and the item's name. A message that does not fit is empty. Returns
/// the buffer.
const uint8_t *Inv_GetItemEffectData(int item, int how);
/// Appends a game text to the item message: 1 when it fits whole, else 0
/// (also when the buffer has no end byte or the text lies neither in the
/// resident pack nor is a mod's replacement text).
int AppendText(const uint8_t *text);
/// Copies a game text up to and including its 0xFF; the caller gives room.
void Text_CopyFFTerminatedBytes(uint8_t *out, const uint8_t *text);
/// Copies a game text after the first 0xFF of out; the caller gives room.
void Text_AppendFFTerminatedBytes(uint8_t *out, const uint8_t *text);
