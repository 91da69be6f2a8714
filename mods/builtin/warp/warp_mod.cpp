// Entry of the mod vq_warp: the player picks one of 41 story checkpoints on
// the panel; once the panel is closed and the player is free in the field,
// the game goes to that checkpoint's scene with the story stage set to match.
#include <stdio.h>

#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_game_ops.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/builtin/warp/warp.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

#include <vq/bytes_le.h>

// The checkpoints in story order. Where a row's scene and stage are not
// known from elsewhere they follow one rule: a label naming a room (Mnnn)
// goes to that room's scene M0nnnI, any other row to the scene of the row
// before it; a stage lies on the straight line between the nearest known
// stages before and after it (rounded down), so stages never fall along the
// list except at "Finale".
const VqWarp k_warps[VQ_WARPS] = {
    {"Day 1: Harcourt Hall (field start)", 0xA8000148, 0x8},
    {"Day 1: Stage (M002)", 0xA8000148, 0x23},
    {"Day 1: M011", 0xA80010C8, 0x3F},
    {"Day 1: Qel, first fight (M023)", 0xA80021C8, 0x5B},
    {"Day 1: Sewer entry (M026)", 0xA8002348, 0x5D},
    {"Day 1: Sewer (M027)", 0xA80023C8, 0x60},
    {"Day 1: Sewer hall (M028)", 0xA8002448, 0x62},
    {"Day 1: M031", 0xA80030C8, 0x65},
    {"Day 1: M032", 0xA8003148, 0x68},
    {"Day 1: M033", 0xA80031C8, 0x6A},
    {"Day 1: Alligator (M034)", 0xA8003248, 0x6D},
    {"Day 1: after the boss (M359)", 0xA80654C8, 0x70},
    {"Day 1: exit (M036)", 0xA8003348, 0x8E},
    {"Day 2: start (M351)", 0xA80650C8, 0xAC},
    {"Day 2: Diraz, first visit (M052)", 0xA8005148, 0xCA},
    {"Day 2: press conference (M047)", 0xA80043C8, 0xE8},
    {"Day 2: Museum (M195)", 0xA80292C8, 0x106},
    {"Day 2: Eastern Park (M374)", 0xA8067248, 0x124},
    {"Day 2: Zoo (M068)", 0xA8006448, 0x142},
    {"Day 3: Museum, Vosch's office", 0xA8006448, 0x160},
    {"Day 3: police station, infected", 0xA8006448, 0x17E},
    {"Day 3: police station, Skarva", 0xA8006448, 0x19C},
    {"Day 3: after Skarva's change", 0xA8006448, 0x1BA},
    {"Day 4: hospital", 0xA8006448, 0x1D8},
    {"Day 4: jet scene", 0xA80470C8, 0x1F6},
    {"Day 4: rooftop", 0xA80470C8, 0x202},
    {"Day 5: start", 0xA80470C8, 0x20E},
    {"Day 5: warehouse", 0xA80470C8, 0x21B},
    {"Day 5: Lowertown", 0xA80470C8, 0x227},
    {"Day 5: Lowertown sewer", 0xA80470C8, 0x233},
    {"Day 5: Lowertown sewer, deep", 0xA80831C8, 0x240},
    {"Day 5: subway", 0xA80831C8, 0x24D},
    {"Day 5: Disc 2 start", 0xA80831C8, 0x25A},
    {"Day 5: Disc 2 Museum", 0xA80831C8, 0x267},
    {"Day 5: T-Rex movie", 0xA80831C8, 0x274},
    {"Day 5: T-Rex fight", 0xA80831C8, 0x281},
    {"Day 5: before Qel", 0xA80831C8, 0x28E},
    {"Day 5: Qel movie", 0xA80831C8, 0x29B},
    {"Day 6: Navy", 0xA80470C8, 0x2A8},
    {"Day 6: final", 0xA8048448, 0x2E2},
    {"Finale", 0xA8000348, 0xE2},
};

int g_vq_warp_choice;
int g_vq_warp_pending;

enum : uint32_t {
    kSceneM0000 = 0xA8000048u,
    kSceneTitle = 0xA9400048u,
    kSceneM8888 = 0xAA108448u,
    kSceneM0431 = 0xA80830C8u,
    kStoryStage = 74,
};

static int vq_warp_count(void)
{
    return VQ_WARPS;
}

static const char *vq_warp_name(int i)
{
    return i >= 0 && i < VQ_WARPS ? k_warps[i].label : "";
}

static void vq_ask_warp(void)
{
    if (!vq_game_loaded()) {
        vq_toast("Warp: load a game first");
        return;
    }
    g_vq_warp_pending =
        g_vq_warp_choice >= 0 && g_vq_warp_choice < VQ_WARPS ? g_vq_warp_choice + 1 : 0;
}

static int vq_on_frame(void *, void *)
{
    if (g_vq_warp_pending == 0) return 0;
    const uint32_t t = g_SceneDispatchToken;
    if (t == 0 || t == kSceneM0000 || t == kSceneTitle || t == kSceneM8888) {
        g_vq_warp_pending = 0;
        vq_toast("Warp: only in the field");
        return 0;
    }
    if (t == kSceneM0431 || t != g_SceneDispatchCur || !vq_free_field() ||
        g_GameState.video_state != 0)
        return 0;
    const VqWarp &w = k_warps[g_vq_warp_pending - 1];
    g_ScriptVariableBank[kStoryStage] = w.story;
    uint8_t operand[4];
    vq::WriteU32(operand, w.token);
    Script_EncodeBarcode(operand);
    g_vq_warp_pending = 0;
    char text[64];
    snprintf(text, sizeof text, "Warp: %s", w.label);
    vq_toast(text);
    vq_log("cheat_warp", "token=%08X story=0x%X", w.token, w.story);
    return 0;
}

static int vq_on_new_game(void *, void *)
{
    g_vq_warp_pending = 0;
    return 0;
}

int warp_init(const char *id)
{
    vq_hook_add(VQ_HOOK_FRAME, vq_on_frame, nullptr, 100, id);
    vq_hook_add(VQ_HOOK_NEW_GAME, vq_on_new_game, nullptr, 0, id);
    vq_menu_begin("Warp");
    vq_menu_top_page("Warp", "Go to a story checkpoint.", 50);
    vq_menu_register_dynamic_choice(nullptr, "Warp to",
                                    "A story checkpoint. Warping sets the story to that point.",
                                    &g_vq_warp_choice, VQ_WARPS, vq_warp_count, vq_warp_name);
    vq_menu_register_action(nullptr, "Warp",
                            "Go to the chosen checkpoint (from the field, once the panel closes).",
                            vq_ask_warp);
    vq_menu_begin(nullptr);
    return 0;
}

const VqModDescriptor vq_mod_vq_warp = {"vq_warp", "Warp", "0.1", nullptr, warp_init, nullptr};
