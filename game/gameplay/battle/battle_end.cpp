// The sequences that end a battle (victory, revive, game over, escape and the
// script-ordered ends) and the enemy phases scripts order. Each runs one
// frame per call in g_BattleStepIndex and g_BattleEndTimer.
#include "game/gameplay/battle/battle_end.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_enemy.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/render/dialogue.h"
#include "game/render/field_background.h"
#include "game/render/render_object.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/boot.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_load.h"

#include <algorithm>
#include <initializer_list>

namespace
{

// Drives the ends of a battle as step machines: a step waits for an animation, a fade, a timer or
// the sound load, then moves g_BattleStepIndex on, and the last one writes g_BattleModeState. The
// sequences share helpers that freeze and fade the actors on g_FieldActorListHead, free their
// records and reset the player's record and the battle flags. The revive goes back to
// BATTLE_ACTIVE_TIME, while game over ends in Boot_Shutdown. Battle_StartDeathAnim zeroes the step
// index for victory; the other sequences have to be entered with it at 0.
constexpr int kVictorySound = 1115;
constexpr int kReviveSound = 1199;
constexpr int kReviveEffectModule = 105;
constexpr int kRewardScreenClosed = 1000;
constexpr uint8_t kGraceFrames = 90;
constexpr uint8_t kIdleAction = 4;
constexpr uint8_t kActionVictory = 20;
constexpr uint8_t kActionLeave = 21;
constexpr uint8_t kActionLeaveQuiet = 24;
constexpr uint8_t kActionRise = 15;
constexpr uint32_t kMoveLockStiff = 0x10;
constexpr uint32_t kReloadAfterBattle = 0x2;
constexpr uint32_t kQuietVictory = 0x800 | 0x1000; // StateBlockFlags: no victory pose
// Masks of the status bits that survive: 0xC0000000 keeps bits 30 and 31, and the revive's
// 0xC0400000 keeps bit 22 as well.
constexpr uint32_t kStatusKeptOnEnd = 0xC0000000;
constexpr uint32_t kStatusKeptOnRevive = 0xC0400000;
constexpr uint32_t kAllSoundEffects = 255;
constexpr uint8_t kEnemyKindPart = 1; // a part of a larger enemy: its body acts for it
constexpr uint8_t kRenderShown = 0x20;
constexpr uint32_t kHitPending = 0x2000, kHitReacting = 0x4000;

FieldActor *Player()
{
    return g_PlayerEntity;
}

RenderObject *Overlay()
{
    return &g_GameState.player_overlay;
}

EnemyCombatRecord *EnemyOf(const FieldActor *a)
{
    return static_cast<EnemyCombatRecord *>(a->combat_record);
}

// The upper 16 bits of `frame` are the whole frame number. With last_frame 20 the animation counts
// as ended from 0x140000 on.
bool AnimEnded(const FieldActor *a)
{
    return (a->frame >> 16) >= a->last_frame;
}

bool Fading(const RenderObject *ro)
{
    return (ro->flags & (RENDER_FLAG_FADE_OUT | RENDER_FLAG_FADE_IN)) != 0;
}

// An overlay without a model is never drawn, so its fade never ends: only a
// drawn overlay is waited for.
bool PlayerFading()
{
    return Fading(&Player()->render) || (Overlay()->model && Fading(Overlay()));
}

void Grey(RenderObject *ro, int level)
{
    Render_FadeEntityColor(ro, level, level, level);
}

void PlayerGrey(int level)
{
    Grey(&Player()->render, level);
    Grey(Overlay(), level);
}

// Both player objects: full colour, a fade of 30 frames with `flag`.
void PlayerFade(uint16_t flag, int rate)
{
    // The rate comes from the caller: the revive passes 30, the game over 60. Both objects start
    // at level 255, whatever level PlayerGrey left them at.
    for (RenderObject *ro : {&Player()->render, Overlay()}) {
        Grey(ro, 255);
        Anim_SetInterpRate(ro, rate);
        ro->flags |= flag;
    }
}

void StopSoundEffects()
{
    Orvo_Cmd_21(0, kAllSoundEffects);
}

void StopMotion(FieldActor *a)
{
    a->velocity.vx = a->velocity.vy = a->velocity.vz = 0;
}

// A hit action left pending would otherwise be picked up by a later Battle_PhaseInitEnemyTurn,
// which plays it as soon as the player's current action ends.
void ClearHitAction()
{
    g_BattleHitActionPending = 0;
    g_BattleHitActionMode = g_BattleHitActionSubmode = 0;
    g_BattleHitActionParam = 0;
}

// An enemy that stands for itself, not a part moved by its body.
bool ActingEnemy(const FieldActor *a)
{
    // The player is ruled out first because its combat_record is not an EnemyCombatRecord, and the
    // null test has to come before EnemyOf is read.
    return a != Player() && a->combat_record && EnemyOf(a)->kind != kEnemyKindPart;
}

// The actor drops out of the scene with its record.
void Release(FieldActor *a)
{
    // Callers walk the actor list and read a->next after this call, so the actor is only marked
    // dead here and must stay linked until the walk is over.
    a->flags |= ACTOR_DEAD;
    Battle_SlotFree(a);
}

// A frozen enemy holding still without its fade is gone at once.
void ReleaseIfHeld(FieldActor *a)
{
    const EnemyCombatRecord *e = EnemyOf(a);
    if ((e->flags & ENEMY_HOLD) && !e->death_fade_on) Release(a);
}

void Freeze(FieldActor *a)
{
    a->flags |= ACTOR_SCRIPTS_PAUSED;
    StopMotion(a);
}

// Puts the player's record back to its state outside a fight. Without a record only the globals
// below are reset. The HP is clamped before shown_hp copies it, so the two agree, and pop-ups with
// zero frames are skipped by PopupsDraw.
void ResetRecord()
{
    CombatRecord *r = Battle_PlayerRecord();
    if (r) {
        r->hp = std::min(r->hp, r->max_hp);
        r->actions[0] = kIdleAction;
        r->gauge = 0;
        r->energy_full_count = 0;
        r->shown_hp = r->hp;
        r->status &= kStatusKeptOnEnd;
        for (int n : {POPUP_DAMAGE, POPUP_HEALING, POPUP_THIRD})
            Battle_Popup(r, n)->frames = 0;
    }
    g_BattlePendingEnemySpawn = nullptr;
    g_BattleEnemyEscapeFlag = 0;
    g_FieldMoveLock &= ~kMoveLockStiff;
    Battle_FlushScriptSounds();
    Draw_ResetTextboxes();
    ClearHitAction();
}

// Every end restores the field.
void CloseBattle()
{
    // The ends that leave the fight come through here; the revive does not, because its fight goes
    // on. A missing player is tolerated.
    Battle_FlushScriptSounds();
    g_EntityInstanceCounter = 0;
    g_BattleLiveEnemyCount = 0;
    if (FieldActor *p = Player())
        p->contact_callback = g_FieldActorTypeCallbacks[0].contact_callback;
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
    g_FieldMoveLock &= ~kMoveLockStiff;
    g_GameState.story_day_flags |= kReloadAfterBattle;
    BattleCmd_SyncActiveAmmo();
}

void LeavePose()
{
    uint8_t action = kActionLeave;
    // Either quiet bit selects action 24 instead of 21, and both bits are then cleared, so the
    // choice holds for one battle end. Battle_StepLevelUp tests 0x800 in its first step and
    // therefore has to do so before this runs.
    if (g_GameStateBlock & kQuietVictory) {
        action = kActionLeaveQuiet;
        g_GameStateBlock &= ~kQuietVictory;
    }
    Entity_SetActionMode(Player(), action);
}

bool SoundReloadBusy()
{
    // Zero means the load is through. Callers simply return on true and ask again on the next
    // frame.
    return CdRom_StepReadState(0) != 0;
}

void SetIdle(FieldActor *p)
{
    const CombatRecord *r = Battle_PlayerRecord();
    // Battle_PhaseEndTurn calls this every frame, so the comparison keeps the idle action from
    // being set again each time.
    if (r && p->action != r->actions[0]) Entity_SetActionMode(p, r->actions[0]);
}

// Enemies return to idle once their current animation is through; an
// attacking enemy (actions 2 and 3) finishes its attack.
void SettleEnemy(FieldActor *a)
{
    if (a->action == 2 || a->action == 3) return;
    if (AnimEnded(a))
        Entity_SetActionMode(a, uint16_t(EnemyOf(a)->idle_action));
    else
        a->frame_step = BATTLE_FIXED_ONE;
}

// Escape and script-ordered end, step 0: everyone in the fight stops and
// starts to fade; `player_too` fades the player as well.
void BeginWithdraw(bool player_too)
{
    g_BattleEnemyEscapeFlag = 0;
    Pm_StopUpperHalf();
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        // Three cases: the player, enemies with a record, and attached actors that have only a
        // parent. Anything else in the room is left alone.
        if (a->combat_record) {
            if (a == Player()) {
                if (!player_too) continue;
                Anim_SetInterpRate(Overlay(), 30);
                Overlay()->flags |= RENDER_FLAG_FADE_OUT;
                a->render.flags |= RENDER_FLAG_FADE_OUT;
            } else {
                Entity_SetActionMode(a, uint16_t(EnemyOf(a)->idle_action));
                Freeze(a);
                ReleaseIfHeld(a);
                // On an escape the enemies are frozen but not yet faded; Battle_StepEscapeOrDeath
                // sets their fade flag once the player has gone. On a scripted end they fade at
                // once. The rate of 30 is set here in both cases.
                if (!player_too) a->render.flags |= RENDER_FLAG_FADE_OUT;
            }
            Anim_SetInterpRate(&a->render, 30);
        } else if (a->parent && a != Player()) {
            Anim_SetInterpRate(&a->render, 30);
            if (!player_too) a->render.flags |= RENDER_FLAG_FADE_OUT;
        }
    }
}

// Removes every faded enemy; true once none is left fading.
bool ReleaseFaded()
{
    bool waiting = false;
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        // The player and scenery with neither record nor parent are not part of the withdrawal.
        if (a == Player() || (!a->combat_record && !a->parent)) continue;
        // An actor without a fade flag counts as faded, so the flags must be set before the first
        // call or everyone would vanish at once. An undrawn actor is not waited for, since its
        // fade might never end.
        if (!Fading(&a->render) || (a->flags & ACTOR_NOT_DRAWN))
            Release(a);
        else
            waiting = true;
    }
    return !waiting;
}

// Once every released actor has faded: sounds and effect modules stop.
bool StopOnceReleased()
{
    if (!ReleaseFaded()) return false;
    StopSoundEffects();
    Pm_StopAllBoth();
    return true;
}

// The last step of the escape and the scripted ends: after the field sound
// is back, the slots are emptied and the player leaves the fight.
bool LeaveAfterReload(int32_t end_state, bool quiet_pose)
{
    // False means that nothing has been changed and the caller must try again next frame; true
    // comes once, with the battle closed.
    if (SoundReloadBusy()) return false;
    Battle_ClearMotionTable();
    // LeavePose still uses the plain leave action unless a quiet bit is set, so `quiet_pose` only
    // permits the quiet variant.
    if (quiet_pose)
        LeavePose();
    else
        Entity_SetActionMode(Player(), kActionLeave);
    CloseBattle();
    g_BattleModeState = end_state;
    return true;
}

void PopupsDraw(std::initializer_list<int> which)
{
    // Needs both the player and its record; neither is checked here.
    CombatRecord *r = Battle_PlayerRecord();
    const FieldActor *p = Player();
    for (int n : which) {
        BattlePopup *pop = Battle_Popup(r, n);
        if (!pop->frames) continue;
        // The screen position is taken only on a pop-up's first frame, so the number stays where
        // it appeared even if the player moves. The low half is x and the high half y: 0x00500078
        // gives x 120 and y 80.
        if (pop->frames == BATTLE_POPUP_FRAMES) {
            pop->x = int16_t(p->render.base_screen & 0xFFFF);
            pop->y = int16_t(p->render.base_screen >> 16);
        }
        Battle_DrawStatusPanel(0, pop);
        pop->frames--;
    }
}

void EnemyPopupsDraw()
{
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        if (a == Player() || !a->combat_record) continue;
        EnemyCombatRecord *e = EnemyOf(a);
        // This only runs out numbers that are already showing. New ones are made in
        // Battle_UpdateEnemy, which compares hp with shown_hp.
        if (!e->number_timer) continue;
        Battle_DrawStatusPanel(1, &e->number_value);
        e->number_timer--;
    }
}

// Game over, step 0: everything else in the room stops where it is.
void FreezeRoom()
{
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        if (a == Player()) continue;
        if (!a->combat_record) {
            // Undrawn scenery gets no fade flag, and parts are left out because they are moved by
            // their body. FadeRoom has to make the same choice.
            if (a->flags & ACTOR_NOT_DRAWN) continue;
        } else if (EnemyOf(a)->kind == kEnemyKindPart) {
            continue;
        }
        a->render.flags |= RENDER_FLAG_FADE_OUT;
        Freeze(a);
        if (a->combat_record) {
            Entity_SetActionMode(a, uint16_t(EnemyOf(a)->idle_action));
            ReleaseIfHeld(a);
        }
    }
}

// Game over, step 1: the others fade away while the screen darkens.
void FadeRoom(bool start)
{
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        if (a == Player()) continue;
        // This must match the selection in FreezeRoom: an actor that was given no fade flag there
        // would look faded here and be marked dead at once.
        const bool fades =
            a->combat_record ? EnemyOf(a)->kind != kEnemyKindPart : !(a->flags & ACTOR_NOT_DRAWN);
        if (!fades) continue;
        if (start)
            Anim_SetInterpRate(&a->render, 60);
        else if (!Fading(&a->render))
            a->flags |= ACTOR_DEAD;
    }
}

} // namespace

// Also called by Battle_StepVictory when the player revives with no enemy left. The mode, step and
// locks are set before the player is checked, so the state changes even without one.
void Battle_StartDeathAnim(int)
{
    FieldActor *p = Player();
    ResetRecord();
    g_BattleModeState = BATTLE_VICTORY;
    g_BattleStepIndex = 0;
    g_FieldMoveLock |= BATTLE_MOVE_LOCK_HELD;
    g_GameState.flags |= GAME_FLAG_DIALOGUE_HOLD;
    if (!p) return;
    Battle_StopPlayer(p);
    // The player may still be held on a frame, and the victory pose could not run while the flag
    // is set.
    p->flags &= ~uint32_t(ACTOR_ANIM_FROZEN);
    if (!(g_GameStateBlock & kQuietVictory)) {
        Entity_SetActionMode(p, kActionVictory);
        Battle_PlaySoundAt(kVictorySound, p, false);
    }
}

void Battle_StepLevelUp(void)
{
    FieldActor *p = Player();
    switch (g_BattleStepIndex) {
    case 0:
        // The pose is held once its whole frame number is 10, that is from 0xA0000 to 0xAFFFF.
        // With bit 0x800 no pose was started, so there is no frame to wait for.
        if ((p->frame >> 16) != 10 && !(g_GameStateBlock & 0x800)) return;
        p->flags |= ACTOR_ANIM_FROZEN;
        Pm_StopAllBoth();
        Ezu_SetTotalExp(g_BattleExpReward, g_BattleVqBonusReward, g_BattleRewardSlots);
        Render_BeginSceneLoad();
        g_BattleStepIndex = 1;
        return;
    case 1:
        // The pose stays frozen until the menu command reads 1000; then the flag is dropped so the
        // rest of the animation can play out in step 2.
        if (g_MenuFrameCommand != kRewardScreenClosed) return;
        p->flags &= ~uint32_t(ACTOR_ANIM_FROZEN);
        g_BattleStepIndex = 2;
        return;
    case 2:
        if (!AnimEnded(p)) return;
        LeavePose();
        g_BattleStepIndex = 3;
        return;
    default:
        if (SoundReloadBusy()) return;
        CloseBattle();
        g_BattleModeState = BATTLE_ENDED_REWARDS;
        g_GameState.flags &= ~uint32_t(GAME_FLAG_DIALOGUE_HOLD);
        return;
    }
}

// Plays the revive, not a victory: the player dims, fades out, fades back in rising and returns to
// the fight. It returns 0 on every waiting frame and 1 on the single frame that restores the
// record. The player and its record must exist.
int Battle_StepVictory(void)
{
    FieldActor *p = Player();
    CombatRecord *r = Battle_PlayerRecord();
    switch (g_BattleStepIndex) {
    case 0:
        if (p->action != BATTLE_ACTION_DOWN) Entity_SetActionMode(p, BATTLE_ACTION_DOWN);
        if (AnimEnded(p)) {
            g_BattleEndTimer = 16;
            p->flags |= ACTOR_ANIM_FROZEN;
            g_BattleStepIndex = 1;
        } else {
            p->flags &= ~uint32_t(ACTOR_ANIM_FROZEN);
        }
        return 0;
    case 1:
        if (g_BattleEndTimer) {
            // The level climbs from 127 at timer 16 ((16 * 8) ^ 255) to 247 at timer 1, in steps
            // of 8.
            PlayerGrey(((g_BattleEndTimer & 31) * 8) ^ 255);
            g_BattleEndTimer--;
            return 0;
        }
        PlayerFade(RENDER_FLAG_FADE_OUT, 30);
        g_BattleStepIndex = 2;
        return 0;
    case 2:
        if (PlayerFading()) return 0;
        Scene_LoadRoomAssets(kReviveEffectModule, p);
        Battle_PlaySoundAt(kReviveSound, p, false);
        g_BattleEndTimer = 52;
        g_BattleStepIndex = 3;
        return 0;
    case 3:
        // The first test keeps a timer already at zero from wrapping. Starting at 52, 51 calls
        // return here and the 52nd goes on.
        if (g_BattleEndTimer && --g_BattleEndTimer) return 0;
        PlayerFade(RENDER_FLAG_FADE_IN, 30);
        Entity_SetActionMode(p, kActionRise);
        // The rise starts part way in, at frame 35. The frame fields are written after the action
        // is set, with previous_frame one behind.
        p->frame = 35 * BATTLE_FIXED_ONE;
        p->previous_frame = 34 * BATTLE_FIXED_ONE;
        g_BattleEndTimer = 30;
        g_BattleStepIndex = 4;
        return 0;
    case 4:
        // Counts from 30 down to 16 and leaves those last 16 frames for the colour change in step
        // 5.
        if (g_BattleEndTimer > 16) {
            g_BattleEndTimer--;
            return 0;
        }
        p->flags &= ~uint32_t(ACTOR_ANIM_FROZEN);
        g_BattleStepIndex = 5;
        return 0;
    case 5:
        if (g_BattleEndTimer) {
            // The level falls from 255 at timer 16 (16 * 8 + 127) to 135 at timer 1.
            PlayerGrey((g_BattleEndTimer * 8 + 127) & 255);
            g_BattleEndTimer--;
            return 0;
        }
        p->render.flags |= kRenderShown;
        g_BattleStepIndex = 6;
        return 0;
    case 6:
        if (!AnimEnded(p)) return 0;
        Entity_SetActionMode(p, r->actions[0]);
        g_BattleStepIndex = 7;
        return 0;
    default:
        break;
    }
    // Revives with half the maximum HP, rounded down: 101 gives 50. Energy drops to a quarter in
    // the same way.
    r->hp = int16_t(std::min<int>(r->max_hp / 2, r->max_hp));
    r->energy /= 4;
    r->actions[0] = kIdleAction;
    r->gauge = 0;
    r->energy_full_count = 0;
    r->shown_hp = r->hp;
    g_BattlePendingEnemySpawn = nullptr;
    g_BattleEnemyHoldTimer = kGraceFrames;
    g_BattleEnemyEscapeFlag = 1;
    for (int n : {POPUP_DAMAGE, POPUP_HEALING, POPUP_THIRD})
        Battle_Popup(r, n)->frames = 0;
    // STATUS_GRACE is added after the mask, which would otherwise remove it. Ailments outside the
    // kept bits are gone.
    r->status = (r->status & kStatusKeptOnRevive) | STATUS_GRACE;
    g_FieldMoveLock &= ~kMoveLockStiff;
    Battle_FlushScriptSounds();
    Draw_ResetTextboxes();
    ClearHitAction();
    // The healing pop-up must be filled after the loop above has zeroed all pop-ups. It shows the
    // whole HP after the revive.
    BattlePopup *heal = Battle_Popup(r, POPUP_HEALING);
    heal->value = r->hp;
    heal->x = int16_t(p->render.base_screen & 0xFFFF);
    heal->y = int16_t(p->render.base_screen >> 16);
    heal->frames = BATTLE_POPUP_FRAMES;
    heal->style = 1;
    Ezu_DeriveStats(&r->energy_regen, &r->regen_counter);
    g_BattleStepIndex = 0;
    g_BattleModeState = BATTLE_ACTIVE_TIME;
    // This must follow the line that sets BATTLE_ACTIVE_TIME, because it replaces that state with
    // BATTLE_VICTORY when no enemy is left to fight.
    if (g_BattleLiveEnemyCount == 0) Battle_StartDeathAnim(0);
    return 1;
}

// Plays the game over. The player stays visible while the room fades, then fades alone after two
// pauses of 30 and 80 frames.
void Battle_StepPostBattle(void)
{
    FieldActor *p = Player();
    switch (g_BattleStepIndex) {
    case 0:

        if (p->action != BATTLE_ACTION_DOWN) Entity_SetActionMode(p, BATTLE_ACTION_DOWN);
        if (!AnimEnded(p)) {
            p->flags &= ~uint32_t(ACTOR_ANIM_FROZEN);
            return;
        }
        // The room is frozen only once the fall has ended, so the others keep moving while the
        // player goes down.
        FreezeRoom();
        ResetRecord();
        g_BattleEndTimer = 70;
        p->flags |= ACTOR_ANIM_FROZEN;
        g_BattleStepIndex = 1;
        return;
    case 1:
        // The timer starts at 70 and drops by one per call, so this is true exactly once, after
        // ten frames. The screen, sound and actor fades then start together with 60 frames left.
        if (g_BattleEndTimer == 60) {
            Render_StartFadeIn(60);
            Orvo_Cmd_C1_WithSlot(0, 60, 0);
            FadeRoom(true);
        } else {
            FadeRoom(false);
        }
        if (g_BattleEndTimer && --g_BattleEndTimer) return;
        Pm_StopAllBoth();
        StopSoundEffects();
        g_BattleEndTimer = 30;
        g_BattleStepIndex = 2;
        return;
    case 2:
        if (g_BattleEndTimer && --g_BattleEndTimer) return;
        g_BattleEndTimer = 80;
        g_BattleStepIndex = 3;
        return;
    case 3:
        if (g_BattleEndTimer && --g_BattleEndTimer) return;
        PlayerFade(RENDER_FLAG_FADE_OUT, 60);
        g_BattleEndTimer = 60;
        g_BattleStepIndex = 4;
        return;
    case 4:
        if (PlayerFading()) {
            // The timer does not decide this step; it ends when PlayerFading turns false.
            if (g_BattleEndTimer) g_BattleEndTimer--;
            return;
        }
        g_BattleStepIndex = 5;
        return;
    default:
        CloseBattle();
        g_BattleModeState = BATTLE_GAME_OVER;
        Boot_Shutdown();
        return;
    }
}

// Plays the escape in two waves: the player fades first, and the enemies and attached actors only
// after that.
void Battle_StepEscapeOrDeath(void)
{
    switch (g_BattleStepIndex) {
    case 0:
        BeginWithdraw(true);
        g_BattleStepIndex = 1;
        return;
    case 1:
        if (PlayerFading()) return;
        // The record is reset while nobody can see the player, so the last step can ignore the
        // result of LeaveAfterReload.
        ResetRecord();
        g_BattleStepIndex = 2;
        for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
            if (a != Player() && (a->combat_record || a->parent))
                a->render.flags |= RENDER_FLAG_FADE_OUT;
        return;
    case 2:
        if (StopOnceReleased()) g_BattleStepIndex = 3;
        return;
    default:
        LeaveAfterReload(BATTLE_ENDED_ESCAPE, false);
        return;
    }
}

// Plays the script-ordered end: the player stays in view, only the others fade, and the record is
// reset once the battle has closed.
void Battle_StepEntityDeath(void)
{
    switch (g_BattleStepIndex) {
    case 0:
        BeginWithdraw(false);
        g_BattleStepIndex = 1;
        return;
    case 1:
        if (StopOnceReleased()) g_BattleStepIndex = 2;
        return;
    default:
        if (LeaveAfterReload(BATTLE_ENDED_SCRIPT, false)) ResetRecord();
        return;
    }
}

// Called each frame until everyone is in place, then hands over to BATTLE_ENEMY_ACTION. It keeps
// no step index; `done` is worked out afresh on each call.
void Battle_PhaseInitEnemyTurn(void)
{
    FieldActor *p = Player();
    CombatRecord *r = Battle_PlayerRecord();
    Battle_FlushScriptSounds();
    Draw_ResetTextboxes();
    g_FieldMoveLock |= BATTLE_MOVE_LOCK_HELD;
    Battle_StopPlayer(p);
    g_GameStateBlock &= ~uint32_t(BATTLE_MENU_OPEN);
    PopupsDraw({POPUP_DAMAGE, POPUP_HEALING, POPUP_THIRD});

    bool done = true;
    if (p->action != r->actions[0]) {
        p->flags &= ~uint32_t(ACTOR_ANIM_FROZEN);
        // A pending hit action goes ahead of the return to idle, but only from actions 0 to 3. It
        // starts at the stored frame and is consumed, so the idle action follows when it ends.
        if (AnimEnded(p) && p->action <= 3 && g_BattleHitActionPending) {
            Entity_SetActionMode(p, g_BattleHitActionMode);
            p->frame = g_BattleHitActionParam;
            p->previous_frame = g_BattleHitActionParam - BATTLE_FIXED_ONE;
            g_BattleHitActionPending = 0;
        } else if (AnimEnded(p)) {
            Entity_SetActionMode(p, r->actions[0]);
        }
        done = false;
    }
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        if (!ActingEnemy(a)) continue;
        // Only actions 2 and 3 count as ready, so the phase waits until every acting enemy is
        // attacking. The others get their scripts back, which lets them reach that point.
        if (a->action != 2 && a->action != 3) {
            a->flags &= ~uint32_t(ACTOR_SCRIPTS_PAUSED);
            Entity_TickAnimSequences(a);
            SettleEnemy(a);
            done = false;
        }
        // This can free the enemy's record, so nothing but a->next may be read from the actor
        // afterwards.
        Battle_UpdateEnemy(a);
    }
    // The texture load comes first in the test so that it is polled on every frame, even while
    // actors are still settling.
    if (Asset_LoadTimTextures(0) != 0 || !done) return;
    StopSoundEffects();
    r->knockback_frames = 0;
    g_BattleModeState = BATTLE_ENEMY_ACTION;
    g_FieldMoveLock &= ~BATTLE_MOVE_LOCK_HELD;
}

void Battle_PhaseHitReaction(void)
{
    PopupsDraw({POPUP_DAMAGE, POPUP_HEALING});
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        if (a == Player() || !a->combat_record) continue;
        EnemyCombatRecord *e = EnemyOf(a);
        if (!(e->flags & ENEMY_HIT_STATE)) continue;
        // Must run before the state changes: on a pending hit it notes the strike and starts the
        // highlight, and from the next frame, as reacting, it fades that highlight. No damage is
        // applied here, unlike in Battle_UpdateEnemy.
        Battle_ProcessActionSlot(a);
        if ((e->flags & ENEMY_HIT_STATE) == kHitPending)
            e->flags = (e->flags & ~uint32_t(ENEMY_HIT_STATE)) | kHitReacting;
    }
    EnemyPopupsDraw();
}

void Battle_PhaseEndTurn(void)
{
    FieldActor *p = Player();
    Battle_StopPlayer(p);
    SetIdle(p);
    if (g_BattleStepIndex == 0) {
        g_FieldMoveLock |= BATTLE_MOVE_LOCK_HELD;
        bool done = true;
        for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
            if (!ActingEnemy(a)) continue;
            SettleEnemy(a);
            // Called for each acting enemy even after one has reported it is busy, because the
            // call also advances the highlight fade.
            if (!Battle_ProcessActionSlot(a)) done = false;
        }
        if (!done) return;
        StopSoundEffects();
        Pm_StopAllBoth();
        g_BattleStepIndex = 1;
        return;
    }
    // The record is reset only after the pose is set and the battle closed; until then this is
    // retried each frame.
    if (LeaveAfterReload(BATTLE_ENDED_ENEMY_TURN, true)) ResetRecord();
}
