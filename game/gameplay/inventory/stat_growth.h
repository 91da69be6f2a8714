// Stat growth: the level of a growing stat value in its table of 128
// thresholds, the experience level, and the Vantor spells the character
// learns and pays energy for.
#pragma once

#include <cstdint>

enum { STAT_TABLES = 7, VANTOR_SPELLS = 20 };

/// The level (0..98) of v in a table of 128 ascending little-endian s32
/// thresholds.
int Ezu_StatBinarySearch(int32_t v, const uint8_t *table);
/// The level of v in stat table k and its progress within the level in 49
/// steps (0..48); either output may be null. Nothing is written when the
/// pack has no table k.
void Ezu_StatQueryLevelAndSubLevel(int k, int32_t v, int32_t *level, int32_t *sub);
/// How far v is from the next threshold of table k, and its progress (not
/// capped at 48); either output may be null.
void Ezu_StatQueryDistanceAndSubLevel(int k, int32_t v, int32_t *dist, int32_t *sub);
/// v minus the threshold one level below v's level; 0 at the lowest levels.
int32_t Ezu_StatOverflowQuery(int k, int32_t v);
/// Learns the first spell whose unlock id is `id` and opens its info panel:
/// 1, or 0 when no spell has that id. Game thread.
int Ezu_UnlockVantorSpellById(int id);
/// The energy cost of spell k with `energy` available now (spells 6 and 19
/// take it all, spell 5 a third of the maximum). Game thread.
int Inv_GetSlotHighlightState(int k, int energy);
/// The packed list := the learned spells 0..19 in order (count set, cursor
/// 0). Game thread.
void Item_PackVantorSpells(void);
/// Uses spell k from the menu: in battle queues it with its cost and closes
/// the menu; outside battle casts it on the player when its item record is
/// usable there. Game thread.
void Battle_UseItem(int k);
