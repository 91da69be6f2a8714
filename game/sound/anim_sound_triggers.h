// The animation sound triggers a room's scripts add: up to 16 records read by
// the animation sound step after its fixed player triggers.
#pragma once

#include <cstdint>

enum { ANIM_SOUND_TRIGGERS = 16 };

/// One trigger: the actor's type and subtype, action and frame, and the
/// sound of each of the two sound sets.
struct AnimSoundTrigger {
    uint8_t type;      // 0
    uint8_t sub;       // 1
    uint8_t action;    // 2
    uint8_t frame;     // 3
    uint16_t sound[2]; // 4
};
static_assert(sizeof(AnimSoundTrigger) == 8);

/// The triggers, their count and which sound set plays (0 or 1); the count
/// and the selector are reset with the room data. Game thread.
extern AnimSoundTrigger g_DeferredOrvoCommands[ANIM_SOUND_TRIGGERS];
extern uint8_t g_DeferredOrvoCommandCount;
extern uint8_t g_DeferredOrvoSoundSet;

/// Appends a trigger; a seventeenth is ignored (-1), else 0.
int Orvo_AddAnimSoundTrigger(const AnimSoundTrigger *trigger);
