// Movement: run by default (hold the run button to walk, on the d-pad and
// the stick), a repeated interaction press while the action button is held,
// and Ezu's speeds in the field, in battle and on her walk to her spot.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "game/gameplay/battle/battle.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "mods/builtin/qol/qol.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

// Changes movement by rewriting values the game hands to hooks, all driven by the settings in
// g_vq_move. The pad-read hook reshapes the stick bytes and the pad-map hook rewrites the run
// mask, so both inputs agree on running or walking. The player-move hook then picks a speed factor
// for the field or for battle mode state 0, while the actor-step hook covers the opening walk in
// state 7. The frame hook separately repeats the action press.
VqMoveSettings g_vq_move = {1, 0, 3, 3, 0, 0};

static const char *const s_speed_names[] = {"Normal", "1.25x", "1.5x", "1.75x",
                                            "2x",     "2.25x", "2.5x", "3x"};
// Factors in 16.16 fixed point, where 0x10000 is 1x, so 0x14000 is 1.25x. Each entry belongs to
// the name at the same index in s_speed_names.
static const int32_t s_speed_factor[] = {0x10000, 0x14000, 0x18000, 0x1C000,
                                         0x20000, 0x24000, 0x28000, 0x30000};
static const char *const s_entry_names[] = {"Normal", "1.5x", "2x", "3x", "4x"};
static const int32_t s_entry_factor[] = {0x10000, 0x18000, 0x20000, 0x30000, 0x40000};
// kSpeeds and kEntries must match the lengths of both the name and the factor tables, because the
// index checks and the menu choices rely on them.
enum { kSpeeds = 8, kEntries = 5, kActionButton = 0x100, kWalking = 5, kOpeningWalk = 7 };

static int s_repeat_count;

// A setting outside the table falls back to index 0, Normal, so it cannot read past the arrays.
static int speed_index(int i)
{
    return i >= 0 && i < kSpeeds ? i : 0;
}

static int entry_index(int i)
{
    return i >= 0 && i < kEntries ? i : 0;
}

static int field_ready(void)
{
    return vq_game_loaded() && vq_free_field();
}

// The frame of the real press resets the counter. Seven further held frames raise it from 0 to 7,
// and the eighth adds a press bit and starts again. Releasing the button, a move lock, a battle or
// leaving the free field also resets it.
static int vq_on_interact_frame(void *, void *)
{
    if (!g_vq_move.repeat_interact || !field_ready() || vq_in_battle() ||
        (g_FieldMoveLock & 1) != 0 || (g_FieldPadBits & kActionButton) == 0 ||
        (g_FieldPadPressed & kActionButton) != 0) {
        s_repeat_count = 0;
        return 0;
    }
    if (s_repeat_count == 7) {
        g_FieldPadPressed |= kActionButton;
        s_repeat_count = 0;
    } else {
        s_repeat_count++;
    }
    return 0;
}

// A stick byte's distance from the centre.
static int reach(int byte)
{
    return byte < 128 ? 128 - byte : byte - 128;
}

static int within(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

// (v x t +- m/2) / m, rounded half away from zero in 16-bit arithmetic.
static int scale_axis(int v, int t, int m)
{
    const int16_t product = int16_t(v * t);
    const int16_t half = int16_t(m / 2);
    const int r = (product >= 0 ? product + half : product - half) / m;
    return r < -128 ? -128 : r > 127 ? 127 : r;
}

static int vq_on_pad_read(void *, void *)
{
    uint8_t *pad = g_PadPackets[0];
    if (!field_ready() || pad[0] != 0 || (pad[1] & 0xF0) != 0x70) return 0;
    const int lx = pad[6], ly = pad[7];
    // A stick near the centre on both axes is left untouched.
    if (within(lx, 90, 160) && within(ly, 90, 160)) return 0;
    const int dx = lx - 128, dy = ly - 128;
    const int m = reach(lx) > reach(ly) ? reach(lx) : reach(ly);
    // The packet holds 0 for a pressed button, so the bits are inverted to make 1 mean pressed.
    const uint32_t b = uint16_t(~(pad[2] | pad[3] << 8));
    int run = (b & 0x4000) == 0;
    if (g_vq_move.always_run) {
        // Drops bits 0x2000 and 0x4000, then moves the old 0x2000 into the place of 0x4000 before
        // the test against the game's button table.
        const uint32_t mapped = (b & ~0x6000u) | ((b & 0x2000u) << 1);
        run = run && (mapped & g_FieldRenderFlagTable[0]) == 0;
    } else {
        // The integer division makes this a distance of 100 or more: 100 squared is 10000, and
        // 10000 / 16 = 625 passes, while 99 gives 612 and fails.
        run = run && (dx * dx + dy * dy) / 16 > 624;
    }
    // Only a stick that disagrees with the wanted gait is changed: a run inside the 20..230 band
    // is pushed out, and a walk outside it is pulled in.
    const int inner = within(lx, 20, 230) && within(ly, 20, 230);
    if (m < 1 || run != inner) return 0;
    // The longer axis is scaled to t and the other keeps its proportion, so the direction holds.
    // For a run, x = 200 with y centred becomes 255, outside the band; for a walk the longer axis
    // ends at 28 or 228, inside it.
    const int t = run ? 127 : 100;
    pad[6] = uint8_t(scale_axis(dx, t, m) + 128);
    pad[7] = uint8_t(scale_axis(dy, t, m) + 128);
    return 0;
}

struct PadMap {
    uint32_t pressed, zero;
    uint32_t *run_mask;
};

// Inverts the run button: a pressed bit within the mask empties the mask, and otherwise the mask
// becomes 0xF0.
static int vq_on_pad_map(void *payload, void *)
{
    PadMap *p = static_cast<PadMap *>(payload);
    if (p == nullptr || p->run_mask == nullptr || !field_ready() || !g_vq_move.always_run) return 0;
    *p->run_mask = (p->pressed & *p->run_mask) != 0 ? 0 : 0xF0;
    return 0;
}

struct PlayerMove {
    FieldActor *actor;
    int32_t *speed;
    uint32_t run, battle;
};

// Acts only on a speed of exactly 0x10000, so a factor that is already set to something else is
// kept.
static int vq_on_player_move(void *payload, void *)
{
    PlayerMove *p = static_cast<PlayerMove *>(payload);
    if (p == nullptr || p->speed == nullptr || !vq_game_loaded() || p->actor != vq_player() ||
        *p->speed != 0x10000)
        return 0;
    if (p->battle) {
        if (vq_in_battle() && g_BattleModeState == 0)
            *p->speed = s_speed_factor[speed_index(g_vq_move.combat_speed)];
    } else if (vq_free_field()) {
        *p->speed =
            s_speed_factor[speed_index(p->run ? g_vq_move.run_speed : g_vq_move.walk_speed)];
    }
    return 0;
}

// The heading the actor walks toward: its velocity's direction, or its own
// heading before the first step.
static int walk_target(const FieldActor *a)
{
    // Headings run 0..4095 for a full turn, and the mask wraps negative angles: a velocity along
    // +x alone gives -1024, which becomes 3072.
    if (a->velocity.vx == 0 && a->velocity.vz == 0) return a->rotation.vy & 0xFFF;
    const double turn = atan2(-double(a->velocity.vx), -double(a->velocity.vz)) / (2 * M_PI);
    return int(lround(turn * 4096)) & 0xFFF;
}

struct ActorStep {
    FieldActor *actor;
    int32_t *value;
    int32_t *factor;
};

static int vq_on_actor_step(void *payload, void *)
{
    ActorStep *p = static_cast<ActorStep *>(payload);
    if (p == nullptr || !vq_game_loaded() || p->actor == nullptr || p->actor != vq_player() ||
        !vq_in_battle() || g_BattleModeState != kOpeningWalk || p->actor->action != kWalking)
        return 0;
    const int off = (p->actor->rotation.vy - walk_target(p->actor)) & 0xFFF;
    // The difference wraps at 4096, so 4050 means -46. The walk is sped up only while Ezu faces
    // within 46 units, about 4 degrees, of her direction on either side.
    if (off >= 47 && off < 4050) return 0;
    const int32_t f = s_entry_factor[entry_index(g_vq_move.entry_speed)];
    // A payload with a factor never has its value scaled as well, even when the factor is left
    // alone, so one step is not sped up twice.
    if (p->factor != nullptr) {
        if (*p->factor == 0x10000 && (p->actor->velocity.vx != 0 || p->actor->velocity.vz != 0))
            *p->factor = f;
    } else if (p->value != nullptr) {
        // The product is taken in 64 bits and clamped to the 32-bit range: 3000 at 1.5x gives
        // 4500.
        const int64_t v = (int64_t(*p->value) * f) / 65536;
        *p->value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
    }
    return 0;
}

int vq_move_register(const char *owner)
{
    vq_menu_register_toggle("Movement", "Always run",
                            "Hold the run button to walk (d-pad and stick).", &g_vq_move.always_run,
                            nullptr);
    vq_menu_register_toggle("Movement", "Repeat interact",
                            "Keep trying interactions while holding the action button.",
                            &g_vq_move.repeat_interact, nullptr);
    vq_menu_register_choice("Movement", "Run speed", "How fast Ezu runs in the field.",
                            &g_vq_move.run_speed, s_speed_names, kSpeeds);
    vq_menu_register_choice("Movement", "Walk speed", "How fast Ezu walks in the field.",
                            &g_vq_move.walk_speed, s_speed_names, kSpeeds);
    vq_menu_register_choice("Movement", "Combat speed", "How fast Ezu moves during battle.",
                            &g_vq_move.combat_speed, s_speed_names, kSpeeds);
    vq_menu_register_choice("Movement", "Battle start speed",
                            "Ezu's walk to her spot as a fight opens.", &g_vq_move.entry_speed,
                            s_entry_names, kEntries);
    vq_mod_log(owner, "movement: always_run=%d run=%s walk=%s combat=%s battle_start=%s",
               g_vq_move.always_run, s_speed_names[speed_index(g_vq_move.run_speed)],
               s_speed_names[speed_index(g_vq_move.walk_speed)],
               s_speed_names[speed_index(g_vq_move.combat_speed)],
               s_entry_names[entry_index(g_vq_move.entry_speed)]);
    vq_hook_add(VQ_HOOK_FRAME, vq_on_interact_frame, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_PAD_READ, vq_on_pad_read, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_PAD_MAP, vq_on_pad_map, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_ACTOR_STEP, vq_on_actor_step, nullptr, 0, owner);
    return vq_hook_add(VQ_HOOK_PLAYER_MOVE, vq_on_player_move, nullptr, 0, owner);
}
