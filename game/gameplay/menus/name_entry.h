// Name entry (the player's, a weapon's or an armor's name) and the new-game
// runtime state with its default name.
#pragma once

#include <cstdint>

enum {
    NAME_LETTERS_MAX = 8,       // letters a name may have
    NAME_PLAYER_BYTES_MAX = 12, // bytes before the terminator, player's name
    NAME_SHORT_BYTES_MAX = 7,   // the short name
    NAME_ITEM_BYTES_MAX = 15,   // weapon and armor names
};

/// The record whose item name is edited; null for the player's name. Game thread.
extern void *g_SaveMetadataSourceRecord;
/// The name being edited (a field of the runtime state). Game thread.
extern uint8_t *g_SaveMetadataCursor;
/// The letter limit of the name being edited (8). Game thread.
extern int32_t g_SaveMetadataWindowLength;

/// The name window index back to 1.
void Save_ResetMetadataWindow(void);
/// The runtime state of a new game: cleared, the default name, the new-game
/// inventory, window colour, timers, base Y and options. Game thread.
void Save_InitMetadataState(void);
/// Selects the name to edit: the record's item name (by its kind), or the
/// player's name without a record; limit 8 letters.
void Save_SelectMetadataWindow(void *record);
/// Resets the edited name to its default (cut to the field at a letter).
void Save_LoadMetadataWindowText(void);
/// Appends a letter of `length` (1 or 2) bytes; with 8 letters, or no room,
/// the last letter is replaced when the new one then fits.
void Save_AppendMetadataLetter(const uint8_t *letter, int length);
/// Removes the last letter: 1, or 0 when the name was empty.
int Save_DeleteMetadataChar(void);
/// 8 minus the letters of the edited name, not below 0.
int Save_GetMetadataRemainingChars(void);
uint8_t *Save_GetMetadataCursor(void);
/// The player's name in the runtime state.
uint8_t *Save_GetActiveMetadataBuffer(void);
int Save_GetMetadataWindowIndex(void);
/// Copies up to 16 bytes of a name into the dialogue name buffer and stores
/// the copied length; a two-byte letter that would not fit ends the copy.
void Menu_CopyPromptCodes(const uint8_t *name);
