// Field scripts driving enemy combat records as a hostile room might: each
// 8-byte command allocates or frees a slot, ends the battle, reads or writes
// a field by type, fills an attack entry, moves an actor's animation frame or
// plays an attack step. Afterwards no two actors may share a record, and
// every record an actor holds must lie in a slot that is in use.
#include "game/gameplay/battle/combat_fields.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "host/game_areas.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

// Plays the input as a list of commands against nine actors and the battle state, aborting as soon
// as an actor's combat record breaks the slot rules. One-time setup binds the game areas and
// animation pointers, which outlive each run, while slots, actors and the player's record are
// reset per input. The check runs after each command, so a failure points at the command that
// caused it.
constexpr int kActors = 9;
constexpr int kType = 3;
uint8_t s_animations[16][4];
CombatRecord s_player;

void Setup()
{
    static bool done = false;
    if (done) return;
    done = true;
    if (Host_BindGameAreas() != 0) std::abort();
    for (int action = 0; action < 16; ++action) {
        // The product binds first, so action 7 gives 1 + 2 * 4 = 9 frames.
        s_animations[action][2] = uint8_t(1 + action % 5 * 4); // 1 to 17 frames
        g_GameState.room_block_ptrs[10 + 48 * kType + action] = s_animations[action];
    }
}

void Check()
{
    for (int i = 0; i < ENTITY_POOL_SIZE; ++i) {
        const void *r = g_EntityPool[i].combat_record;
        // The player's record lives outside the slots, so the slot rule cannot hold for it.
        if (!r || r == &s_player) continue;
        bool in_slot = false;
        for (const EnemyCombatSlot &slot : g_BattleEnemySlots)
            if (r == &slot.record) in_slot = slot.in_use == 1;
        if (!in_slot) std::abort();
        // Starting past i compares each pair of actors once.
        for (int k = i + 1; k < ENTITY_POOL_SIZE; ++k)
            if (g_EntityPool[k].combat_record == r) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Setup();
    std::memset(g_BattleEnemySlots, 0, sizeof g_BattleEnemySlots);
    std::memset(static_cast<void *>(g_EntityPool), 0, sizeof g_EntityPool);
    g_BattleLiveEnemyCount = 0;
    s_player = CombatRecord{};
    // Commands pick actors 0 to 8, so index 13 is never their direct target.
    g_EntityPool[13].combat_record = &s_player;
    g_PlayerEntity = &g_EntityPool[13];
    g_GameStateBlock |= STATE_BATTLE;
    for (int i = 0; i < kActors; ++i) {
        g_EntityPool[i].type = kType;
        // The actors form one chain: 8 hangs from 7, and so on down to 0, which has no parent.
        g_EntityPool[i].parent = i ? &g_EntityPool[i - 1] : nullptr;
    }
    // A tail shorter than 8 bytes is ignored: 20 bytes run two commands.
    for (size_t at = 0; at + 8 <= size; at += 8) {
        const uint8_t *c = data + at;
        FieldActor *a = &g_EntityPool[c[1] % kActors];
        const int type = c[2];
        int32_t value;
        // Copied because the input may be unaligned; value shares its bytes with c[4] to c[7].
        std::memcpy(&value, c + 4, 4);
        switch (c[0] % 12) {
        case 0:
            Entity_AllocSlot(a);
            break;
        case 1:
            Battle_SlotFree(a);
            break;
        case 2:
            Battle_ClearMotionTable();
            break;
        case 3:
            (void)Battle_GetEnemyContextField(a, type);
            break;
        case 4:
            Entity_WriteFieldByCmd(a, type, value);
            break;
        case 5:
            Script_SetObjAnimEntry12(a, c[3] % 8, value, c[3] >> 4, c[2] >> 4, value >> 8,
                                     int8_t(c[4]), int8_t(c[5]), uint64_t(c[6]) << 32 | c[7],
                                     uint64_t(c[4] >> 4) << 32 | (c[5] & 3));
            break;
        case 6:
            Script_SetObjAnimEntry5(a, c[3] % 8, value, c[4] % 20, c[5] % 20, c[6]);
            break;
        case 7:
            Battle_SetEntryCoords(a, c[3] % 8, value, value >> 4);
            break;
        // The signed remainder spans -8 to 8, so negative steps are tried too: 0xFF gives -1.
        case 8:
            (void)Entity_TriggerAnimEvent(a, int8_t(c[3]) % 9);
            break;
        case 9:
            a->previous_frame = int32_t(uint32_t(c[3]) << 12);
            a->frame = int32_t(uint32_t(c[4]) << 12);
            // Actions 16 and 17 lie past the sixteen animations that Setup fills.
            a->action = uint8_t(c[5] % 18);
            a->last_frame = uint8_t(c[6] % 18);
            // Replaces only bit 13, with the low bit of c[7].
            a->flags = (a->flags & ~0x2000u) | (c[7] & 1u) << 13;
            break;
        case 10:
            // Type 255 is written as 254, while the read below takes it unchanged.
            Battle_SetContextField(type == 255 ? 254 : type, value);
            break;
        case 11:
            (void)Battle_GetContextField(type);
            break;
        }
        Check();
    }
    g_PlayerEntity = nullptr;
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
    return 0;
}
