// The randomised map order of the floors.
#include "game/runtime/loading/map_order.h"

#include "game/runtime/loading/archive.h"
#include "lumo/kernel.h"

#include <cstdio>
#include <cstring>

// Builds a seeded order of map records, one per floor, and moves a selection through the list of
// the record currently loaded. Render_LoadFontGlyphAlt has to run first, since it fills the
// sequence that the floor jump and the step function index. Each floor change reads the archive
// entry again and copies one record into g_FontActiveGlyphTable. A failed load or a step past the
// last floor sets load_failed, which the next floor jump uses to choose where to place the
// selection.
FontSelectionState g_FontSelectionState = {0, 0, 0, 255, 0, 0, nullptr};
uint8_t g_FontGlyphCodeSequence[71];
uint8_t g_FontActiveGlyphTable[1 + MAP_ORDER_RECORD_BYTES];

namespace
{

enum {
    MIN_RECORDS = 9, // the seven fixed floors' records plus at least two to draw from
    FIXED_RECORDS = 7,
    // These offsets index g_FontActiveGlyphTable, so they are one more than the offset within a
    // record. The 24 codes fill bytes 4 to 27, and byte 3 says how many are used.
    CODES_AT = 4,
    LIST_COUNT_AT = 28,
    INDICES_AT = 29,
    KEYS_AT = 129,
    LIST_ENTRIES = 100,
    FINISHED = 255,
};

// Entry 79 as read: at most 255 records.
uint8_t s_scratch[41 * 2048];
uint8_t s_records; // N of the last good read

// Reads entry 79 and checks its count and length against `record`.
bool ReadEntry(int record)
{
    const long got =
        Archive_ReadEntry(MAP_ORDER_ENTRY, s_scratch, sizeof s_scratch, ARCHIVE_READ_TRIES);
    if (got < 1) {
        std::fprintf(stderr, "[floors] entry %d cannot be read\n", MAP_ORDER_ENTRY);
        return false;
    }
    // One byte, so at most 255 records: 1 + 255 * 328 = 83641 bytes, which fits the 83968-byte
    // scratch buffer.
    const uint32_t n = s_scratch[0];
    if (n < MIN_RECORDS || uint64_t(got) < 1 + uint64_t(MAP_ORDER_RECORD_BYTES) * n || record < 0 ||
        uint32_t(record) >= n) {
        std::fprintf(stderr, "[floors] entry %d refused: %u records, record %d\n", MAP_ORDER_ENTRY,
                     n, record);
        return false;
    }
    s_records = uint8_t(n);
    return true;
}

bool LoadRecord(int record)
{
    if (!ReadEntry(record)) return false;
    // Starts at byte 1 to keep the record count in byte 0. A refused entry leaves the previous
    // record in place.
    std::memcpy(g_FontActiveGlyphTable + 1, s_scratch + 1 + MAP_ORDER_RECORD_BYTES * record,
                MAP_ORDER_RECORD_BYTES);
    return true;
}

// The run cannot go on: it counts as finished.
int Finish()
{
    g_FontSelectionState.load_failed = 1;
    return FINISHED;
}

const uint8_t *Codes()
{
    return g_FontActiveGlyphTable + CODES_AT;
}
int ListCount()
{
    const int n = g_FontActiveGlyphTable[LIST_COUNT_AT];
    // Clamped so that a larger count byte cannot lead reads past the 100 indices or keys.
    return n < LIST_ENTRIES ? n : LIST_ENTRIES;
}

// The first list entry pointing at the first index of `code` in the codes
// (index 0 when the code is absent); 255 when none.
uint8_t SelectCode(int code)
{
    int f = 0;
    for (int i = 0; i < g_FontActiveGlyphTable[3] && i < 24; ++i)
        if (Codes()[i] == code) {
            f = i;
            break;
        }
    // With codes 5, 1, 2 and indices 0, 2, 1, looking for code 2 gives f = 2 and returns list
    // entry 1.
    for (int i = 0; i < ListCount(); ++i)
        if (g_FontActiveGlyphTable[INDICES_AT + i] == f) return uint8_t(i);
    return 255;
}

// codes[indices[selected]]; 255 when nothing is selected.
int SelectedCode()
{
    const uint8_t s = g_FontSelectionState.selected;
    if (s >= LIST_ENTRIES) return int(FINISHED);
    const uint8_t index = g_FontActiveGlyphTable[INDICES_AT + s];
    return index < 24 ? int(Codes()[index]) : int(FINISHED);
}

void Shuffle(int n)
{
    uint8_t *seq = g_FontGlyphCodeSequence;
    int fixed = 0, drawn = 0;
    for (int j = 0; j < MAP_ORDER_FLOORS; ++j) {
        // Slots 10, 20 and so on to 70 take records 0 to 6 in order, without a draw.
        if ((j + 2) % 10 == 0) {
            seq[j + 2] = uint8_t(fixed++);
            continue;
        }
        // Later floors draw from a wider range. With 150 records, slots 2 to 9 draw from 7 to 103.
        // The minimum of 9 records gives a bound of 8, which keeps the modulus in `draw` at 1
        // rather than 0.
        int bound = j < 8 ? 104 : j < 18 ? 109 : 113;
        if (n <= bound) bound = n - 1;
        auto draw = [bound] {
            return uint8_t(Lumo_Rand() % (bound - FIXED_RECORDS) + FIXED_RECORDS);
        };
        uint8_t value = draw();
        // Repeats are rejected only while fewer than n - 9 records are drawn. A smaller entry has
        // n - 8 values to draw from, so a free one is left and the loop below can end; after that,
        // repeats are accepted.
        if (drawn < n - 9 && j != 0) {
            auto taken = [&](uint8_t v) {
                for (int k = 0; k < j; ++k)
                    if (seq[k + 2] == v) return true;
                return false;
            };
            while (taken(value))
                value = draw();
        }
        seq[j + 2] = value;
        ++drawn;
    }
}

} // namespace

int Render_LoadFontGlyph(int record)
{
    return LoadRecord(record) ? 0 : -1;
}

int Render_LoadFontGlyphAlt(void)
{
    FontSelectionState &s = g_FontSelectionState;
    // Record 0 serves only to check the entry and get its record count, which the shuffle needs.
    if (!ReadEntry(0)) return Finish();
    g_FontActiveGlyphTable[0] = s_records;
    // A seed already set is kept, so the same seed and record count give the same order. Zero is
    // drawn again because it stands for no seed.
    if (s.load_failed == 0 && s.seed == 0) {
        do
            s.seed = uint32_t(Lumo_Rand() % 32767);
        while (s.seed == 0);
    }
    Lumo_Srand(s.seed);
    Shuffle(s_records);
    if (!LoadRecord(g_FontGlyphCodeSequence[2])) return Finish();
    s.active = 1;
    s.code_index = 2;
    s.code = g_FontGlyphCodeSequence[2];
    s.table = g_FontActiveGlyphTable;
    s.selected = SelectCode(2);
    return SelectedCode();
}

int Render_SetFontGlyphByCode(int n)
{
    FontSelectionState &s = g_FontSelectionState;
    if (n >= 71) return Finish();
    // Going below the first floor ends the run without setting load_failed, unlike going past the
    // last.
    if (n <= 1) {
        s.code_index = 1;
        return FINISHED;
    }
    s.code_index = uint8_t(n);
    s.code = g_FontGlyphCodeSequence[n];
    if (!LoadRecord(s.code)) return Finish();
    // After a run was marked finished, the jump lands on the floor's exit, code 1, or code 0 on
    // every tenth index: 69 gives 1 and 70 gives 0. Otherwise it looks for code 3.
    const int wanted = s.load_failed != 1 ? 3 : n % 10 != 0 ? 1 : 0;
    s.selected = SelectCode(wanted);
    s.load_failed = 0;
    return SelectedCode();
}

int Render_GetOrLoadFontGlyph(int direction)
{
    FontSelectionState &s = g_FontSelectionState;
    const int c0 = SelectedCode();
    const bool exit_code =
        c0 < 2 || c0 == 24 || c0 == 31 || c0 == 38 || c0 == 45 || c0 == 52 || c0 == 59;
    // Direction 20 on an exit code goes to the next floor and arrives at its code 2; direction 22
    // on code 2 goes back and arrives at the previous floor's exit.
    if (direction == 20 && exit_code) {
        if (s.code_index > 69) return Finish();
        ++s.code_index;
        s.code = g_FontGlyphCodeSequence[s.code_index];
        s.load_failed = 0;
        if (!LoadRecord(s.code)) return Finish();
        s.selected = SelectCode(2);
        return SelectedCode();
    }
    if (direction == 22 && c0 == 2) {
        if (s.code_index <= 2) {
            s.code_index = 1;
            return FINISHED;
        }
        --s.code_index;
        // The index and code change before the load, so after a failure they already name the new
        // floor while the table still holds the old record.
        s.code = g_FontGlyphCodeSequence[s.code_index];
        if (!LoadRecord(s.code)) return Finish();
        s.selected = SelectCode(s.code_index % 10 != 0 ? 1 : 0);
        return SelectedCode();
    }
    const int sel = s.selected;
    if (sel >= LIST_ENTRIES) return FINISHED;
    const uint8_t key = g_FontActiveGlyphTable[KEYS_AT + sel];
    switch (direction) {
    case 20:
        // Finds the nearest earlier entry with the same key: with keys 4, 7, 4, 7, entry 3 moves
        // to 1. Without a match the selection stays. Directions 21 and 23 step by one whatever the
        // key.
        for (int i = sel - 1; i >= 0; --i)
            if (g_FontActiveGlyphTable[KEYS_AT + i] == key) {
                s.selected = uint8_t(i);
                break;
            }
        break;
    case 21:
        if (sel > 0) s.selected = uint8_t(sel - 1);
        break;
    case 22:
        for (int i = sel + 1; i < ListCount(); ++i)
            if (g_FontActiveGlyphTable[KEYS_AT + i] == key) {
                s.selected = uint8_t(i);
                break;
            }
        break;
    case 23:
        if (sel + 1 < ListCount()) s.selected = uint8_t(sel + 1);
        break;
    default:
        return FINISHED;
    }
    return SelectedCode();
}

int Menu_ConsumeEquipSlotFlag(void)
{
    if (!g_FontSelectionState.load_failed) return 255;
    g_FontSelectionState.load_failed = 0;
    return 0;
}

int Menu_IsEquipSlotActive(void)
{
    return g_FontSelectionState.active != 0;
}

int Menu_GetEquipSlotStateOrIndex(void)
{
    return g_FontSelectionState.active ? g_FontSelectionState.code_index : 1;
}

void Menu_ResetEquipSlotState(void)
{
    // code_index and load_failed are kept too, so a pending flag can still be consumed after the
    // reset.
    FontSelectionState &s = g_FontSelectionState;
    s.active = 0;
    s.code = 0;
    s.selected = 255;
    s.table = nullptr;
}

int Render_ConsumeFontShuffleSeed(void)
{
    if (!g_FontSelectionState.seed) return 255;
    // With the seed gone, the next start draws a fresh one, provided load_failed is clear.
    g_FontSelectionState.seed = 0;
    return 0;
}
