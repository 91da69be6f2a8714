// The battle HUD: the player panel in a screen corner, the pop-up numbers, the
// target panel of the command menu, the weapon range ring and the cure
// sparkle. Every primitive exists once per draw slot in the templates below,
// prepared when the interface textures are loaded; a frame only writes the
// active slot's positions, cells and colours and links them into entries 4
// to 7 of its ordering table (the ring into entry 2).
#pragma once

#include "game/render/dialogue.h"
#include "lumo/libgpu.h"

#include <cstdint>

struct FieldActor;
struct RenderObject;

/// A draw-mode packet merged with a sprite, and with a tile.
using HudSprite = TextboxSprtPair;
using HudTile = TextboxTilePair;

enum {
    HUD_SLOTS = 2,
    HUD_POPUPS = 10,       // pop-up numbers drawn in one frame
    HUD_POPUP_DIGITS = 5,  // digits of one pop-up
    HUD_STATUS_ICONS = 13, // status icons 0 to 12
    HUD_ROUND_ICONS = 10,  // rounds icons of the target panel
    HUD_SPARKLE_FRAMES = 30,
    HUD_GAUGE_FULL = 9000,
};

// The templates, [draw slot]. Game thread.
extern HudTile g_BattleAtbTracks[HUD_SLOTS];
extern PolyG4 g_BattleAtbGauges[HUD_SLOTS];
/// The player gauge's fill colours {r, g, b}: its first (left) and second
/// (right) colour; the HUD shades the fill between them every frame.
extern uint8_t g_BattleAtbColours[2][3];
extern HudSprite g_BattleAtbMarkers[HUD_SLOTS];
extern HudSprite g_BattleAtbLabels[HUD_SLOTS];
/// The energy fill and the empty rest.
extern PolyG4 g_BattleVqGauges[HUD_SLOTS][2];
extern HudSprite g_BattleVqLabels[HUD_SLOTS];
extern HudSprite g_BattleHpDigits[HUD_SLOTS][4];
/// The separator, then the max HP digits.
extern HudSprite g_BattleMaxHpDigits[HUD_SLOTS][5];
extern HudSprite g_BattleHpLabels[HUD_SLOTS];
extern HudTile g_BattleStatusBackgrounds[HUD_SLOTS];
extern HudSprite g_StatusIconPackets[HUD_SLOTS][HUD_STATUS_ICONS];
/// The cure sparkle.
extern HudSprite g_StatusMarkerPackets[HUD_SLOTS];
extern HudSprite g_BattlePanelDigits[HUD_SLOTS][HUD_POPUPS][HUD_POPUP_DIGITS];
/// The target panel's bevel: outer, middle, inner.
extern HudTile g_BattleStatusBarTiles[HUD_SLOTS][3];
extern HudSprite g_BattleStatusSymbolSprites[HUD_SLOTS];
extern PolyF3 g_BattleStatusPointerTriangles[HUD_SLOTS];
extern LineF2 g_BattleStatusPointerLines[HUD_SLOTS][2];
extern HudSprite g_BattleStatusPointerSprites[HUD_SLOTS];
extern HudSprite g_BattleStatusValueMarkers[HUD_SLOTS];
extern HudSprite g_BattleStatusValueDigits[HUD_SLOTS][2];
extern HudSprite g_BattleStatusValueLabelSprites[HUD_SLOTS];
extern HudSprite g_BattleRemainingActionSprites[HUD_SLOTS][HUD_ROUND_ICONS];
extern HudSprite g_BattleAmmoDigitSprites[HUD_SLOTS][4];
extern HudSprite g_BattleAmmoLabelSprites[HUD_SLOTS];
extern HudSprite g_BattleTargetHighlightSprites[HUD_SLOTS][3];
/// The game-over quad of the battle's end.
extern PolyFT4 g_BattleEndPanels[HUD_SLOTS];

/// x and y of the player panel. Game thread.
extern int16_t g_HudOrigin[2];
/// The HUD corner last selected (0..3). Game thread.
extern int g_MenuActiveMode;
/// Frames of cure sparkle left. Game thread.
extern uint8_t g_BattleSpritePrimCountdown;
/// Pop-ups drawn this frame; every battle frame resets it. Game thread.
extern uint8_t g_BattleStatusPanelSlot;
/// Prepares every template of both draw slots after the interface images are
/// loaded.
void Battle_DrawHPBar(void);
/// Queues the player panel: gauges, HP, status icons.
void Battle_DrawActiveStatus(void);
/// Selects one of the four HUD corner origins (other values change nothing).
void Battle_SetWindowBoundsByMode(int mode);
/// The HUD corner.
int Menu_GetActiveMode(void);
/// Draws one pop-up record (kind 1 the enemies' number, 0 the player's).
void Battle_DrawStatusPanel(int kind, void *popup);
/// The target panel beside the selected target's render object: `mode` is
/// the cursor mode (8 nothing to target, 9 and above only the pointer),
/// `out_of_range` darkens the pointer, `number` is the target's number.
void Battle_DrawStatusOverlay(RenderObject *render, int mode, int out_of_range, int number);
/// One frame of the weapon range ring around the player.
void Render_AnimationFrame(void);
/// Starts the cure sparkle of status icon `icon` over the actor (the second
/// argument is not used).
void Draw_SetupSprites(FieldActor *actor, int unused, int icon);
/// One frame of the cure sparkle.
void Draw_QueuePrimitive(void);
