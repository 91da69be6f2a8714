// Combat fields by type number: the player's record and the enemies' records
// as field scripts and room modules read and write them.
#include "game/gameplay/battle/combat_fields.h"

#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/render/actor_shadow.h"
#include "game/runtime/actors/actors.h"

#include <cstddef>
#include <cstring>

namespace
{

// Maps field numbers to members of the combat records, so a caller can reach one value without
// knowing the layout. One getter and setter pair works on the player's record, found through
// g_PlayerEntity, and the other on the record of the actor passed in. Getters answer -1000 for a
// number they do not handle and setters ignore it. Values arrive as int32_t and are cut to the
// member's width with no range check, so the caller must pass one that fits.
constexpr int32_t kNoField = -1000;

// Null both when there is no player entity and when the entity has no record, so callers need one
// test.
CombatRecord *Player()
{
    return g_PlayerEntity ? static_cast<CombatRecord *>(g_PlayerEntity->combat_record) : nullptr;
}

// The damage and healing pop-ups: s16 value, s16 x, s16 y, u8 frames, u8 style.
enum { kPopupValue = 0, kPopupFrames = 6, kPopupStyle = 7, kHealing = 8 };

// The target is a byte offset into the pop-up bytes, so the 16-bit value goes in through memcpy
// rather than an int16_t pointer.
void PutPopup16(CombatRecord *r, int at, int32_t value)
{
    const int16_t v = int16_t(value);
    std::memcpy(r->popups + at, &v, sizeof v);
}

// The mask is applied after the shift and so is given unshifted: shift 6 with mask 3 returns bits
// 6 and 7 as 0 to 3.
uint32_t Bits(uint32_t word, int shift, uint32_t mask)
{
    return (word >> shift) & mask;
}

// Masking the value before the shift keeps an oversized one out of the neighbouring bits: 5 with
// mask 3 stores 1.
void SetBits(uint32_t *word, int shift, uint32_t mask, int32_t value)
{
    *word = (*word & ~(mask << shift)) | ((uint32_t(value) & mask) << shift);
}

int32_t NonNegative(int32_t v)
{
    return v < 0 ? 0 : v;
}

} // namespace

// The readable and writable sets differ: 7, 13 and 20 to 22 can only be read, while 5, 18, 30 to
// 34 and 255 can only be written.
int32_t Battle_GetContextField(int field)
{
    const CombatRecord *r = Player();
    if (!r) return kNoField;
    switch (field) {
    case 0:
        return int32_t(r->record_word);
    case 1:
        return r->level;
    case 2:
        return r->field_2;
    case 3:
        return r->energy;
    case 4:
        return r->hp;
    case 6:
        return r->gauge;
    case 7:
        return r->actions[0];
    case 10:
        return r->max_hp;
    case 11:
        return r->offense;
    case 12:
        return r->defense;
    case 13:
        return r->energy_max;
    case 14:
        return r->gauge_base_speed;
    case 20:
        return int32_t(Bits(r->status, 9, 1));
    case 21:
        return int32_t(Bits(r->status, 6, 3));
    case 22:
        return int32_t(Bits(r->status, 29, 1));
    default:
        return kNoField;
    }
}

void Battle_SetContextField(int field, int32_t value)
{
    // Handled before the player lookup because the floor height lies outside the record and can be
    // set without one.
    if (field == 255) {
        g_RoomFloorY = int16_t(value);
        return;
    }
    CombatRecord *r = Player();
    if (!r) return;
    // Both casts keep the same low 16 bits; they differ in how the member reads back, -1 giving
    // 65535 through u16.
    const auto u16 = uint16_t(value);
    const auto s16 = int16_t(value);
    switch (field) {
    case 0:
        r->record_word = uint32_t(value);
        break;
    case 1:
        r->level = s16;
        break;
    case 2:
        r->field_2 = u16;
        break;
    case 3:
        r->energy = value;
        break;
    // Changes the record's hp alone; shown_hp and the saved HP keep their values until something
    // else updates them.
    case 4:
        r->hp = s16;
        break;
    case 5:
        r->shown_hp = s16;
        break;
    case 6:
        r->gauge = u16;
        break;
    // Fields 10, 11, 12, 14 and 18 hold derived stats, so a value written here lasts only until
    // Inv_RecalcSlotStats next fills the record from the level rows.
    case 10:
        r->max_hp = s16;
        break;
    case 11:
        r->offense = u16;
        break;
    case 12:
        r->defense = u16;
        break;
    case 14:
        r->gauge_base_speed = u16;
        break;
    case 18:
        r->bag_capacity = u16;
        break;
    // Fields 30 to 32 fill the first pop-up entry, 33 and 34 the healing entry eight bytes further
    // on.
    case 30:
        PutPopup16(r, kPopupValue, value);
        break;
    case 31:
        r->popups[kPopupFrames] = uint8_t(value);
        break;
    case 32:
        r->popups[kPopupStyle] = uint8_t(value);
        break;
    case 33:
        PutPopup16(r, kHealing + kPopupValue, value);
        break;
    case 34:
        r->popups[kHealing + kPopupFrames] = uint8_t(value);
        break;
    default:
        break;
    }
}

int32_t Battle_GetEnemyContextField(FieldActor *actor, int field)
{
    // Reads of an actor without a record see an all-zero record.
    static EnemyCombatRecord zeroEnemy;
    // The stand-by record is not const because r must allow the write in case 130, which returns
    // before touching it. It has to stay all zero, as every actor without a record shares it.
    EnemyCombatRecord *r = actor && actor->combat_record
                               ? static_cast<EnemyCombatRecord *>(actor->combat_record)
                               : &zeroEnemy;
    switch (field) {
    case 41:
        return r->level;
    case 43:
        return r->gauge;
    case 44:
        return NonNegative(r->hp);
    // Three bits of flags pick the attack entry, and the result is that entry's first byte. Byte
    // arithmetic is used instead of a subscript because the index can reach 7.
    case 48: {
        //! Indexes 6 and 7 read the byte where such an entry would start.
        const size_t at = offsetof(EnemyCombatRecord, attacks) +
                          sizeof(EnemyAttackEntry) * Bits(r->flags, ENEMY_ATTACK_SHIFT, 7);
        return reinterpret_cast<const uint8_t *>(r)[at];
    }
    case 60:
        return NonNegative(r->max_hp);
    case 61:
        return r->defense;
    case 77:
        return int32_t(Bits(r->flags, 13, 3));
    case 82:
        return int32_t(Bits(r->flags, ENEMY_HOLD_SHIFT, 0x3F));
    // Reading consumes the event: the bit is cleared as 1 is returned, so a second read gives 0.
    // If the ENEMY_KIND_CLASS bits are not all set, the answer is 0 and the bit stays.
    case 130:
        if (r == &zeroEnemy || !(r->resistances & RESIST_FINISHED) ||
            (r->flags & ENEMY_KIND_CLASS) != ENEMY_KIND_CLASS)
            return 0;
        r->resistances &= ~uint32_t(RESIST_FINISHED);
        return 1;
    default:
        return kNoField;
    }
}

void Entity_WriteFieldByCmd(FieldActor *actor, int field, int32_t value)
{
    if (!actor || !actor->combat_record) return;
    auto *r = static_cast<EnemyCombatRecord *>(actor->combat_record);
    const auto u8 = uint8_t(value);
    const auto u16 = uint16_t(value);
    const auto s16 = int16_t(value);
    // Nine two-bit values fill bits 0 to 17 of resistances; field 104 lands in bits 8 and 9. Field
    // 109 takes the single bit that follows, 18.
    if (field >= 100 && field <= 108) {
        SetBits(&r->resistances, 2 * (field - 100), 3, value);
        return;
    }
    switch (field) {
    case 40:
        r->exp_reward = u16;
        break;
    case 41:
        r->level = int8_t(value);
        break;
    case 42:
        r->kind = u8;
        break;
    case 43:
        r->gauge = u16;
        break;
    case 44:
        r->hp = value;
        break;
    case 45:
        r->shown_hp = value;
        break;
    case 46:
        r->instance = u8;
        break;
    case 47:
        r->idle_action = int8_t(value);
        break;
    case 50:
        r->hit_sound = u16;
        break;
    case 51:
        r->attack_end_sound = u16;
        break;
    case 52:
        r->death_sound = u16;
        break;
    // The number doubles as the array index: 54 writes attack_sounds[1].
    case 53:
    case 54:
    case 55:
        r->attack_sounds[field - 53] = u16;
        break;
    case 60:
        r->max_hp = value;
        break;
    case 61:
        r->defense = u16;
        break;
    case 62:
        r->gauge_speed = u16;
        break;
    case 63:
        r->crit_chance = u8;
        break;
    case 64:
        r->death_frame = u8;
        break;
    case 65:
        r->touch_damage = u8;
        break;
    case 66:
        r->player_knockback = u8;
        break;
    case 67:
    case 68:
        r->status_power[field - 67] = u8;
        break;
    case 69:
        r->poison_damage = u16;
        break;
    case 74:
        SetBits(&r->flags, 4, 1, value);
        break;
    // Kinds 1, 2 and 3 also set the distance, to 400, 70 or 20. Kind 0 and kinds above 3 leave the
    // old distance in place, so entry 0 of the table only aligns the indexes.
    case 80: {
        static constexpr uint16_t kDistance[] = {0, 400, 70, 20};
        r->knockback_kind = u8;
        if (u8 >= 1 && u8 <= 3) r->knockback_distance = kDistance[u8];
        break;
    }
    case 81:
        SetBits(&r->flags, 20, 1, value);
        break;
    case 90:
        r->energy_reward = u16;
        break;
    case 91:
        r->energy_penalty = u16;
        break;
    case 92:
        r->drop_item = u8;
        break;
    case 93:
        r->steal_item = u8;
        break;
    case 94:
        r->death_sound_on = u8;
        break;
    case 95:
        r->death_fade_on = u8;
        break;
    case 96:
        r->saved_anim_state = u8;
        break;
    case 109:
        SetBits(&r->resistances, 18, 1, value);
        break;
    // Five bits, so 0 to 31; a newly allocated enemy record starts with 10 here.
    case 110:
        SetBits(&r->resistances, RESIST_REACH_SHIFT, 0x1F, value);
        break;
    case 120:
        r->number_value = s16;
        break;
    case 121:
        r->number_timer = u8;
        break;
    case 122:
        r->number_style = u8;
        break;
    case 123:
        r->bonus_item = s16;
        break;
    case 124:
        r->bonus_item_extra = s16;
        break;
    default:
        break;
    }
}
