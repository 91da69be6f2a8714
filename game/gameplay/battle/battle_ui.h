// What the battle frame asks of the battle's player interface: targets and
// escape, the command menu, the action players, the HUD and the banners.
#pragma once

#include <cstdint>

#include "game/gameplay/battle/battle_banner.h"

struct FieldActor;

// Targets and escape.
/// Rebuilds the target list; the count of targets.
int Battle_BuildTargetList(void);
/// 1 escaped, 0 failed, -1 blocked.
int Battle_RollEscapeChance(void);

// The command menu.
/// Opens the command menu after the battle frame chose it.
void Battle_Init(void);
/// The command-selection step: the next battle state (1 stay, 0 close).
int Battle_HandleItemMenu(void);
/// The record the menu frame runs with in battle (the equipment menu prepares
/// weapon and armor changes in it; its layout is in battle_command.h). Game
/// thread.
extern uint8_t g_BattleMenuActionRecord[];
/// Non-zero when the battle has no target for the menu's spells.
void Menu_SetItemContext(int value);

// The action players.
/// 1 while a fired round waits for its hit frame. Game thread.
extern uint8_t g_BattleHitPending;
/// Play the shot, item or spell entry at the queue index.
void Battle_UpdatePlayerTurn(void);
void Battle_ApplyPlayerHit(void);
void Battle_AdvancePhase(void);
/// Every frame while a hit is pending.
void Battle_ResolveHitOnTimer(void);

// The HUD.
/// Pop-ups drawn this frame. Game thread.
extern uint8_t g_BattleStatusPanelSlot;
/// Frames of cure sparkle left. Game thread.
extern uint8_t g_BattleSpritePrimCountdown;
/// Draws one pop-up record (kind 1 the enemies' number, 0 the player's).
void Battle_DrawStatusPanel(int kind, void *popup);
/// One frame of the cure sparkle.
void Draw_QueuePrimitive(void);

// The reward screen.
struct BattleRewardSlot;
/// Opens the review of a won battle's experience, bonus points and reward
/// items; the menu frame's command becomes 1000 when it closes.
void Ezu_SetTotalExp(int32_t exp, int32_t bonus, BattleRewardSlot *slots);

// The banners (their state is in battle_banner.h).
/// One frame of the scan banner and of the notice banner.
void Save_DrawSlotMetadata(int ignored);
void Menu_SaveOverlayDraw(int ignored);
