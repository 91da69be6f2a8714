// The travel map's start-up: the destination the player arrives at, the
// presets of the story stage, the loading of the scene and model packs, the
// screen fade and the next scene chosen at the exit. Game thread only.
#pragma once

#include "game/title/travel_map_pack.h"

#include <cstdint>

/// Scene pack and model pack buffers (262144 bytes each) and the bytes read.
extern uint8_t g_FxTextureResources[];
extern uint8_t g_FxModelResources[];
extern TravelSpan g_FxCommonScenePack;
extern TravelSpan g_FxCommonModelPack;

extern uint16_t g_FxCommonViewMode;    // 0 map, 1 tail, 2 flyer, 10 intro flight
extern int16_t g_FxCommonRoomVariant;  // selected destination
extern uint8_t g_FxCommonNight;        // alternate (night) model set
extern uint32_t g_FxCommonAltFogLayer; // text set B instead of A
extern int32_t g_FxCommonStartPreset;  // -1 off
extern int32_t g_FxCommonAutoPlay;     // -1 off
extern int32_t g_FxCommonAutoVariant;
extern int32_t g_FxCommonConfirmExit; // -1 off
extern int32_t g_FxCommonConfirmExitVariant;

enum { TRAVEL_VIEW_MAP = 0, TRAVEL_VIEW_TAIL = 1, TRAVEL_VIEW_FLYER = 2, TRAVEL_VIEW_INTRO = 10 };

/// Destination the scene starts on for the room the player came from.
int FxCommon_EntryDestination(uint32_t room);
/// Sets the presets of story stage `stage` (presets cleared first).
void FxCommon_ApplyStoryPresets(uint32_t stage);

/// Reads the scene pack from sectors [t[76], t[77]) and the model pack from
/// [t[77], t[78]) with the night set, else [t[78], t[79]), then checks every
/// offset inside them. 0; -5 sector table inconsistent (nothing read); -1/-2
/// scene pack read or completion failed; -3/-4 model pack likewise; -6 a
/// pack's offsets point outside the bytes read.
int FxCommon_LoadEffectSectors(void);

/// One frame of the screen fade: updates *fade and returns the level to
/// draw, or -1 when nothing is drawn.
int FxCommon_StepScreenFade(uint16_t *fade);

/// The token of the scene after the travel map for story stage `stage`, exit
/// destination `exit_destination` and script variable 3; *music_stopped says
/// whether the music is faded out.
uint32_t FxCommon_NextSceneToken(uint32_t stage, int32_t exit_destination, uint32_t variable3,
                                 int *music_stopped);
