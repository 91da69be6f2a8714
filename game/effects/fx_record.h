// The battle-record fields effects read and mark, the same way for the
// player's CombatRecord and an enemy's EnemyCombatRecord.
#pragma once

#include <cstdint>

struct FieldActor;

/// An owner's battle record as the effects see it.
struct FieldFxRecord {
    uint32_t *flags;  // flag word (the player's status word)
    int32_t hp;       // alive while above 0
    int32_t voice;    // voice-tag word (above 64 for the player: no tag)
    uint8_t *trigger; // status byte of the current trigger entry, or null
    uint8_t *entry0;  // status byte of trigger entry 0, or null (player)
};

/// Fills `out` from the actor's battle record: 1, or 0 (out cleared) when
/// the actor is null or has no record.
int FieldFx_ReadRecord(FieldActor *actor, FieldFxRecord *out);
/// Hold count (bits 24-29 of the flag word).
uint32_t FieldFx_HoldCount(const FieldFxRecord *record);
/// Writes the hold count, keeping the other bits.
void FieldFx_SetHoldCount(FieldFxRecord *record, uint32_t count);
/// Status byte of the trigger entry the record's selector (bits 21-23)
/// names, 16 bytes per entry from entry 0; null for the player. Always
/// inside the record.
uint8_t *FieldFx_SelectedTrigger(const FieldFxRecord *record);
