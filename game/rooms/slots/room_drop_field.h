// The drop-field class: a monster's ranged attack. A volley of 16 glowing
// drops sweeps forward over the floor from the owner, with a spark
// fountain, a flash disc and four drifting glows at the monster; drops
// that reach the player raise a hit, fired at most once every 150 frames.
// In mode 1 the volley is cut short and its first drop bursts into an
// impact: rings, a splash, flashes and a fountain of shards that fall,
// leave puffs and a splash model, and may touch the player. Game thread
// only.
#pragma once

#include "game/effects/fx_model.h"
#include "game/effects/fx_sprite.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

extern const PmClass g_RoomDropFieldHandlers;
/// The splash model (room-pack key 0x118704), or null.
extern FieldFxModel *g_RoomDropFieldModel;
/// The impact's two shock rings.
extern FieldFxRing g_RoomDropFieldRings[2];
extern FieldFxGlowSprite g_RoomDropFieldDropSprite;
extern FieldFxGlowSprite g_RoomDropFieldQuadSprite;
extern FieldFxGlowSprite g_RoomDropFieldParticleSprite;
extern FieldFxGlowSprite g_RoomDropFieldSpinSprite;
extern FieldFxGlowSprite g_RoomDropFieldDoubleSprite;
extern FieldFxGlowSprite g_RoomDropFieldMotionSprite;
extern FieldFxGlowSprite g_RoomDropFieldModelSprite;

/// Slot data of the volley.
struct RoomDropVolley {
    uint8_t live[16];
    int16_t intensity[16];
    int16_t size[16];
    int16_t at[16][3]; // in the volley's own frame
    Matrix matrix;
    int16_t yaw, cut_age, cut_count;
};

/// Slot data of the shard fountain.
struct RoomDropShards {
    int16_t centre[3];
    int32_t offset[8][3]; // 16.16
    int16_t spin[8];
    int16_t heading[8];
    int32_t radius[8]; // 4096 = one unit
    uint8_t state[8];  // 1 flying, 0 gone, 2..20 landed and counting
    int16_t intensity[8];
    int32_t vertical; // 16.16
    int32_t radial;   // 4096 = one unit
    int16_t count, overall, left;
};

/// Installing the class forgets the model and clears its records.
void RoomEffect_DropFieldReset(void);

int RoomEffect_DropFieldNop0(void);
int RoomEffect_DropFieldPlantScript(PmInstance *instance);
int RoomEffect_DropFieldSpawn6(PmInstance *instance, int mode, int n, intptr_t value, intptr_t,
                               intptr_t);
int RoomEffect_DropFieldRegister(PmInstance *instance);
int RoomEffect_DropFieldStart(PmInstance *instance);
int RoomEffect_DropFieldClose(PmInstance *instance);
int RoomEffect_DropFieldNop6(void);
