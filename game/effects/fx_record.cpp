// Battle-record access for the effects. The player's record has no voice
// tag and no trigger entries; its status word carries the hit bit.
#include "game/effects/fx_record.h"

#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/runtime/actors/actors.h"

#include <cstddef>

namespace
{
// Every selector 0..7 names a byte inside the enemy record.
static_assert(offsetof(EnemyCombatRecord, attacks) + 16 * 7 < sizeof(EnemyCombatRecord));
constexpr int32_t kNoVoice = 128;
} // namespace

int FieldFx_ReadRecord(FieldActor *actor, FieldFxRecord *out)
{
    *out = FieldFxRecord{};
    if (!actor || !actor->combat_record) return 0;
    if (actor == g_PlayerEntity) {
        auto *r = static_cast<CombatRecord *>(actor->combat_record);
        out->flags = &r->status;
        out->hp = r->hp;
        out->voice = kNoVoice;
        return 1;
    }
    auto *r = static_cast<EnemyCombatRecord *>(actor->combat_record);
    out->flags = &r->flags;
    out->hp = r->hp;
    out->voice = int32_t(r->slot_bit);
    out->trigger = r->current ? &r->current->state : nullptr;
    out->entry0 = &r->attacks[0].state;
    return 1;
}

uint32_t FieldFx_HoldCount(const FieldFxRecord *record)
{
    return (*record->flags & ENEMY_HOLD_MASK) >> ENEMY_HOLD_SHIFT;
}

void FieldFx_SetHoldCount(FieldFxRecord *record, uint32_t count)
{
    *record->flags = (*record->flags & ~uint32_t(ENEMY_HOLD_MASK)) |
                     ((count << ENEMY_HOLD_SHIFT) & ENEMY_HOLD_MASK);
}

uint8_t *FieldFx_SelectedTrigger(const FieldFxRecord *record)
{
    if (!record->entry0) return nullptr;
    const uint32_t k = (*record->flags >> ENEMY_ATTACK_SHIFT) & 7;
    return record->entry0 + 16 * k;
}
