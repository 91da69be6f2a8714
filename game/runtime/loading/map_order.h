// The randomised map order: a seeded shuffle of map records over 69 floors
// (every tenth floor fixed), the active record read from archive entry 79,
// and the equip-slot state the boot and soft reset consume and reset.
#pragma once

#include <cstdint>

enum { MAP_ORDER_ENTRY = 79, MAP_ORDER_RECORD_BYTES = 328, MAP_ORDER_FLOORS = 69 };

/// The map-order state (g_FontSelectionState). Game thread.
struct FontSelectionState {
    uint8_t active;     // 0 or 1
    uint8_t code_index; // floor index, 1 to 70
    uint8_t code;       // record number loaded
    uint8_t selected;   // list entry chosen, 255 none
    uint8_t load_failed;
    uint32_t seed;        // 1 to 32766, 0 none
    const uint8_t *table; // the active-record buffer, null when inactive
};

/// The map-order state. Game thread.
extern FontSelectionState g_FontSelectionState;
/// Entries 2 to 70: the record numbers of floors 1 to 69. Game thread.
extern uint8_t g_FontGlyphCodeSequence[71];
/// Byte 0: the entry's record count; bytes 1 to 328: the active record.
/// Game thread.
extern uint8_t g_FontActiveGlyphTable[1 + MAP_ORDER_RECORD_BYTES];

/// Reads entry 79 and copies record `record` into the active-record buffer.
/// 0, or -1 when the entry cannot be read, holds fewer than 9 records, is
/// shorter than its count says or has no record `record`.
int Render_LoadFontGlyph(int record);
/// Starts a new run on the first floor: the code of the entry selected, or
/// 255 when the run is over (entry 79 refused).
int Render_LoadFontGlyphAlt(void);
/// Goes to floor index `n`: its selected code, or 255.
int Render_SetFontGlyphByCode(int n);
/// Moves within or between floors (direction 20 to 23): a code, or 255.
int Render_GetOrLoadFontGlyph(int direction);
/// Takes the pending slot flag: 0 when a run was left past its end (and
/// clears it), else 255.
int Menu_ConsumeEquipSlotFlag(void);
/// Non-zero while a randomised order is active.
int Menu_IsEquipSlotActive(void);
/// The floor index while active, else 1.
int Menu_GetEquipSlotStateOrIndex(void);
/// Drops the active order (soft reset); the seed stays.
void Menu_ResetEquipSlotState(void);
/// 0 when a seed was set (and drops it), else 255.
int Render_ConsumeFontShuffleSeed(void);
