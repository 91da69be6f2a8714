// The animation sound step: footsteps and the scripts' triggers fire on the
// step that leaves their frame, forwards or backwards, across the loop.
#include "game/sound/anim_sound.h"

#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/sound/sound_fx.h"

namespace
{

enum : uint32_t { kPlayerType = 0, kWalk = 22, kRun = 23, kStepA = 1000, kStepB = 1001 };

// Plays one trigger when the actor's action matches and this frame's step crosses the trigger's
// frame. Both built-in footsteps and script triggers come through here; type and sub are checked
// by the caller.
void Fire(const AnimSoundTrigger &t, const FieldActor *actor, int prev, int cur)
{
    if (t.action != actor->action ||
        !Orvo_TriggerFires(t.frame, prev, cur, actor->frame_step, actor->last_frame))
        return;
    const uint16_t sound = t.sound[g_DeferredOrvoSoundSet ? 1 : 0];
    // A zero entry keeps the trigger silent for the selected sound set.
    if (sound == 0) return;
    Asset_Find08w(sound, 0, actor->position.vx >> 16, actor->position.vy >> 16,
                  actor->position.vz >> 16);
}

} // namespace

const AnimSoundTrigger g_OrvoVoiceBankEntries[4] = {
    {kPlayerType, 0, kWalk, 0, {kStepA, kStepA}},
    {kPlayerType, 0, kWalk, 19, {kStepB, kStepB}},
    {kPlayerType, 0, kRun, 0, {kStepA, kStepA}},
    {kPlayerType, 0, kRun, 9, {kStepB, kStepB}},
};

// The range is half-open, so joined steps do not fire a frame twice: a forward step from 3 to 5
// fires 3 and 4, and 5 waits for the next. On a wrap with last 20, going from 19 to 1 raises g to
// 22, so a trigger at 19 still fires.
bool Orvo_TriggerFires(int h, int prev, int cur, int32_t rate, int last)
{
    int g = cur;
    if (rate > 0 && cur < prev) g += last + 1;
    if (rate < 0 && prev < cur) g -= last + 1;
    if (rate > 0) return prev <= h && h < g;
    if (rate < 0) return g < h && h <= prev;
    // A stopped animation fires nothing, however long it rests on a trigger's frame.
    return false;
}

int Orvo_LoadVoiceBank(FieldActor *actor)
{
    if (!actor) return -1;
    const int cur = actor->frame >> 16, prev = actor->previous_frame >> 16;
    if (actor->type == kPlayerType && !(g_GameStateBlock & STATE_BATTLE) &&
        !(g_GameState.flags & GAME_FLAG_BATTLE_START))
        for (const AnimSoundTrigger &t : g_OrvoVoiceBankEntries)
            Fire(t, actor, prev, cur);
    // The count is capped at the table size, so a larger one cannot read past the array.
    const int count = g_DeferredOrvoCommandCount < ANIM_SOUND_TRIGGERS ? g_DeferredOrvoCommandCount
                                                                       : int(ANIM_SOUND_TRIGGERS);
    for (int i = 0; i < count; ++i) {
        const AnimSoundTrigger &t = g_DeferredOrvoCommands[i];
        if (t.type == actor->type && t.sub == actor->sub) Fire(t, actor, prev, cur);
    }
    return 0;
}
