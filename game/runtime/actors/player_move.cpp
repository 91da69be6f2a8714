// Player movement: rule lists and the stand, walk, run and turn handlers.
#include "game/runtime/actors/player_move.h"

#include "game/runtime/actors/combat_records.h"
#include "game/runtime/int_math.h"
#include "game/runtime/view_record.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "mods/host/lifecycle/vq_hook.h"

namespace
{

// Turns pad input into the player's action, yaw and velocity. g_EntityInputRulesByMode gives the
// rule list for an action number, and the rules name the handlers. The stand, walk and run
// handlers compare the wanted action with the caller's value and store it there when it changes;
// walk and run then let Move work out direction and speed. Position is not changed here: the
// result is the yaw and velocity left on the actor.
constexpr uint32_t kDirections =
    GAME_BUTTON_UP | GAME_BUTTON_RIGHT | GAME_BUTTON_DOWN | GAME_BUTTON_LEFT;
constexpr uint32_t kMirrored = 0x10;        // g_FieldMoveLock: the room is seen mirrored
constexpr int32_t kWalkSpeed = 0x50000;     // 5.0
constexpr int32_t kRunSpeed = 0x168000;     // 22.5
constexpr int32_t kSlowRunSpeed = 0xB4000;  // 11.25
constexpr int32_t kFastRunSpeed = 0x21C000; // 33.75
constexpr uint32_t kStance = 0xC0, kSlowStance = 0x40, kFastRun = 0x100;
constexpr int32_t kDiagonal = 46340; // cos 45 degrees in 16.16

// Which of the combat record's eight action bytes are the battle stand and
// battle run actions: the first two.
constexpr int kBattleStandAction = 0, kBattleRunAction = 1;

// The payload of hook 20: a mod may change the speed copy.
struct PlayerMovePayload {
    FieldActor *actor;
    // Points at a local of Move, so it is valid only during the dispatch.
    int32_t *speed;
    uint32_t run;
    uint32_t battle;
};

bool InBattle()
{
    return (g_GameStateBlock & STATE_BATTLE) != 0;
}

CombatRecord *Record(FieldActor *actor)
{
    return static_cast<CombatRecord *>(actor->combat_record);
}

uint32_t Status(FieldActor *actor)
{
    // Without a record the status reads 0, which selects the normal run speed in battle.
    const CombatRecord *r = Record(actor);
    return r ? r->status : 0;
}

int BattleAction(FieldActor *actor, int which)
{
    const CombatRecord *r = Record(actor);
    return r ? r->actions[which] : 0;
}

bool HasPlayer()
{
    return g_PlayerEntity && g_PlayerEntity->combat_record;
}

bool Mirrored()
{
    return (g_FieldMoveLock & kMirrored) != 0;
}

// One row of the digital direction table: yaw added to the camera's, and
// the local move as multiples of d (0) or f (1) with signs.
struct Heading {
    // 4096 units make a full turn, so neighbouring directions are 512 apart.
    int16_t yaw;
    int8_t x, z; // -1, 0, 1
    bool diagonal;
};

// The pad's direction: Up wins over Down, Left over Right. False with none.
bool DigitalHeading(uint32_t buttons, Heading *out)
{
    const bool up = buttons & GAME_BUTTON_UP, down = !up && (buttons & GAME_BUTTON_DOWN);
    const bool left = buttons & GAME_BUTTON_LEFT, right = !left && (buttons & GAME_BUTTON_RIGHT);
    static const Heading kTable[3][3] = {
        // left, none, right
        {{1536, -1, 1, true}, {2048, 0, 1, false}, {2560, 1, 1, true}}, // up
        {{1024, -1, 0, false}, {0, 0, 0, false}, {3072, 1, 0, false}},  // neither
        {{512, -1, -1, true}, {0, 0, -1, false}, {3584, 1, -1, true}},  // down
    };
    const int row = up ? 0 : down ? 2 : 1, col = left ? 0 : right ? 2 : 1;
    // The centre cell means no direction; the output is left unwritten, so callers must check the
    // result.
    if (row == 1 && col == 1) return false;
    *out = kTable[row][col];
    return true;
}

bool AnaloguePad()
{
    const uint16_t word = uint16_t(g_PadPackets[0][0] | (g_PadPackets[0][1] << 8));
    return word >= 0x7000;
}

// The stick's angle turned into a heading: 0 is straight up-screen.
int StickHeading()
{
    // Both stick bytes are centred on 128. Byte 7 at 255 with byte 6 centred gives angle 1024 and
    // heading 0; byte 7 at 0 gives -1024 and heading 2048, the yaw Up has in the digital table.
    // The result stays within 0 to 4095.
    const int a = ratan2(int(g_PadPackets[0][7]) - 128, int(g_PadPackets[0][6]) - 128);
    return a < 1024 ? a - 1024 + 4096 : a - 1024;
}

void SetActionIfNew(FieldActor *actor, int *value, int action)
{
    if (*value == action) return;
    Entity_SetActionMode(actor, uint16_t(action));
    *value = action;
}

// Walk or run: yaw and velocity from the pad through the camera's
// direction matrix, at `base` × speed × scale.
void Move(FieldActor *actor, int32_t base, bool run)
{
    int32_t speed = actor->speed;
    PlayerMovePayload payload = {actor, &speed, run ? 1u : 0u, InBattle() ? 1u : 0u};
    vq_hook_dispatch(VQ_HOOK_PLAYER_MOVE, &payload);
    // Scale 4096 shifted left by 4 is 1.0 in 16.16. Walking with speed 0x10000 at that scale gives
    // d = 0x50000, or 5.0.
    const int32_t d = Math_FixedMul(Math_FixedMul(base, speed), int32_t(actor->scale) << 4);
    const GeomScrollState *view = g_GameAreas.g_GeomScroll;
    Vector local = {};
    int yaw = actor->rotation.vy;
    if (AnaloguePad()) {
        const int g = StickHeading();
        yaw = view->analogue_yaw + g;
        // rsin and rcos return 4096 for 1.0, hence the shift. Heading 2048 gives vz = +d, matching
        // Up in the digital table.
        local.vx = -Math_FixedMul(d, rsin(g) << 4);
        local.vz = -Math_FixedMul(d, rcos(g) << 4);
    } else {
        Heading h;
        if (DigitalHeading(g_FieldPadBits, &h)) {
            // A diagonal step of 5.0 becomes about 3.54 on each axis, so it is no faster than a
            // straight one.
            const int32_t step = h.diagonal ? Math_FixedMul(d, kDiagonal) : d;
            yaw = view->digital_yaw + h.yaw;
            local.vx = h.x * step;
            local.vz = h.z * step;
        }
    }
    // Status bits 17-18 land on bits 10-11 and add quarter turns: a value of 1 adds 1024 to the
    // fixed half turn. Only yaw gets this; velocity comes from local, which is already set.
    if (HasPlayer() && Mirrored()) yaw += int((Status(g_PlayerEntity) >> 7) & 0xC00) + 2048;
    yaw &= 0xFFF;
    Vector velocity;
    ApplyMatrixLV(&view->direction, &local, &velocity);
    // Mirroring comes after the camera matrix, because it flips x of the finished velocity. Yaw
    // 2560 becomes 1536.
    if (Mirrored()) {
        yaw = -yaw & 0xFFF;
        velocity.vx = -velocity.vx;
    }
    actor->rotation.vy = int16_t(yaw);
    actor->velocity.vx = velocity.vx;
    actor->velocity.vy = velocity.vy;
    actor->velocity.vz = velocity.vz;
}

void Stand(void *actor_pointer, int *value)
{
    auto *actor = static_cast<FieldActor *>(actor_pointer);
    if (InBattle()) {
        const int target = BattleAction(actor, kBattleStandAction);
        // Velocity is cleared only when the stand action is newly set; on later calls it is left
        // as it is.
        if (*value == target) return;
        Entity_SetAction(actor, uint16_t(target));
        actor->velocity = Vector{};
        *value = target;
        return;
    }
    if (*value == ACTION_STAND) return;
    actor->velocity = Vector{};
    Entity_SetActionMode(actor, ACTION_STAND);
    *value = ACTION_STAND;
}

constexpr ButtonRule kEnd = {0, 0, 0, 0, nullptr};
constexpr ButtonRule kRunRule = {0x3, GAME_BUTTON_RUN, kDirections, 0, Scene_UpdateEntityFacing};
constexpr ButtonRule kWalkRule = {0x2, 0, kDirections, 0, Scene_UpdatePlayerEntity};

constexpr ButtonRule kMode04[] = {{0x2, 0, kDirections, 0, Scene_UpdateEntityFacing}, kEnd};
constexpr ButtonRule kMode05[] = {kRunRule, kWalkRule, {0, 0, 0, 0, Scene_Init}};
constexpr ButtonRule kMode11[] = {{0x2, 0, kDirections, 0, Scene_UpdateEntityFacingFromPad},
                                  {0, 0, 0, 0, Scene_SyncEntityAction}};
constexpr ButtonRule kMode15[] = {kRunRule, kWalkRule, kEnd};
constexpr ButtonRule kMode16[] = {kRunRule, kWalkRule, {0, 0, 0, 0, Scene_Init}};

// Actions without a case get null, so users of the table must allow for it. Being constexpr, this
// lets the table be filled before any code runs.
constexpr const ButtonRule *BuildRuleTable(int action)
{
    switch (action) {
    case 4:
        return kMode04;
    case 5:
    case 16:
    case 23:
        return kMode05;
    case 17:
        return kMode11;
    case 21:
        return kMode15;
    case 22:
        return kMode16;
    default:
        return nullptr;
    }
}

} // namespace

// Indexed by action number, so the entries must stay in order; fewer than ACTIONS_PER_TYPE would
// leave nulls at the end.
const ButtonRule *const g_EntityInputRulesByMode[ACTIONS_PER_TYPE] = {
#define R(n) BuildRuleTable(n)
    R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10), R(11),
    R(12), R(13), R(14), R(15), R(16), R(17), R(18), R(19), R(20), R(21), R(22), R(23),
    R(24), R(25), R(26), R(27), R(28), R(29), R(30), R(31), R(32), R(33), R(34), R(35),
    R(36), R(37), R(38), R(39), R(40), R(41), R(42), R(43), R(44), R(45), R(46), R(47),
#undef R
};

void Scene_Init(void *actor, int *value)
{
    Stand(actor, value);
}

void Scene_SyncEntityAction(void *actor, int *value)
{
    Stand(actor, value);
}

void Scene_UpdatePlayerEntity(void *actor_pointer, int *value)
{
    // Battle has no walk: the run handler takes over, with the record's run action and the battle
    // speeds.
    if (InBattle()) {
        Scene_UpdateEntityFacing(actor_pointer, value);
        return;
    }
    auto *actor = static_cast<FieldActor *>(actor_pointer);
    SetActionIfNew(actor, value, ACTION_WALK);
    Move(actor, kWalkSpeed, false);
}

void Scene_UpdateEntityFacing(void *actor_pointer, int *value)
{
    auto *actor = static_cast<FieldActor *>(actor_pointer);
    int32_t base = kRunSpeed;
    int action = ACTION_RUN;
    if (InBattle()) {
        const uint32_t status = Status(actor);
        // The stance test comes first and wins: status 0x140 has both the slow stance and the
        // fast-run bit and gives 11.25, while 0x180 gives 33.75.
        base = (status & kStance) == kSlowStance ? kSlowRunSpeed
               : (status & kFastRun)             ? kFastRunSpeed
                                                 : kRunSpeed;
        action = BattleAction(actor, kBattleRunAction);
    }
    SetActionIfNew(actor, value, action);
    Move(actor, base, true);
}

void Scene_UpdateEntityFacingFromPad(void *actor_pointer, int *value)
{
    (void)value;
    auto *actor = static_cast<FieldActor *>(actor_pointer);
    // Turns on the spot: the action is set on every call and velocity is not written.
    Entity_SetAction(actor, ACTION_TURN);
    const GeomScrollState *view = g_GameAreas.g_GeomScroll;
    int yaw = actor->rotation.vy;
    if (AnaloguePad()) {
        yaw = view->analogue_yaw + StickHeading();
    } else {
        Heading h;
        if (DigitalHeading(g_FieldPadBits, &h)) yaw = view->digital_yaw + h.yaw;
    }
    // Does in one step what Move does in two: adds the half turn and the quarter turns from status
    // bits 17-18, then negates. Yaw 512 with a bits value of 1 gives -3584, which masks to 512.
    if (Mirrored())
        yaw = HasPlayer() ? -yaw - int((Status(g_PlayerEntity) >> 17) & 3) * 1024 - 2048 : -yaw;
    actor->rotation.vy = int16_t(yaw & 0xFFF);
}
