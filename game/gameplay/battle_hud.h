// The battle HUD: HP bar, gauges and their sprites.
#pragma once

struct FieldActor;
struct RenderObject;

/// Sets up the HP bar's sprites after the interface images are loaded.
void Battle_DrawHPBar(void);
/// Queues the battle status panel.
void Battle_DrawActiveStatus(void);
/// The HUD corner last selected (0..3). Game thread.
extern int g_MenuActiveMode;
/// Selects one of the four HUD corner origins (values above 3 ignored).
void Battle_SetWindowBoundsByMode(int mode);
/// Starts the cure sparkle of status icon `icon` over the actor (the second
/// argument is not used).
void Draw_SetupSprites(FieldActor *actor, int unused, int icon);
/// The target panel beside the target's render object while the command menu
/// cycles targets (cursor mode, the out-of-range mark, the target's number).
void Battle_DrawStatusOverlay(RenderObject *ro, int mode, int out_of_range, int number);
/// One frame of the weapon range ring around the player.
void Render_AnimationFrame(void);
