// One menu frame, the value by which a menu ends, the menu sounds and the
// menu's start-up.
#include "game/gameplay/menus/menu_frame.h"

#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/menus/menu_screens.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/name_entry.h"
#include "game/gameplay/palette_fade.h"
#include "game/render/dialogue.h"
#include "game/render/draw2d.h"
#include "game/runtime/game_state.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "game/sound/sound_music.h"

#include <algorithm>

// Runs the menu one frame at a time and reduces whatever ended it to a single number for the
// caller. Menu_RunFrameWithArg clears g_MenuCommandResult, delivers input, then updates and draws
// the widgets; an outcome reported through Inv_SetActiveList during the frame is encoded there and
// returned, 0 meaning the menu goes on. Menu_FullInit has to run first, because it sets up the
// widget pool, draw buffers and input queue the frame works on. The sound helpers share the common
// sound pack, and one of them keeps its handle for a later command.
int16_t g_MenuFrameCommand;
int32_t g_MenuCommandResult;
void *g_MenuActiveListTarget;
int32_t g_MemCardDialogState, g_MenuErrorSoundPending, g_SavedMenuMode;

namespace
{

int32_t s_SoundOutput;
int s_BgmFadeHandle;

enum : uint32_t { kGameFlagMenusReady = 0x40000000u };

/// Plays a menu sound entry of the common sound pack at centre pan and full
/// volume; -1 (nothing played) while no pack is loaded.
int PlayMenuEntry(int entry)
{
    if (!g_GameState.common_sound_pack) return -1;
    return Orvo_SendTableCommand(g_GameState.common_sound_pack, entry, 256, 128, 127);
}

/// The ammunition class an item kind gives the weapon's combat block.
uint32_t AmmunitionClass(int kind)
{
    // Kinds 1 to 5 all give class 1, kind 6 gives 2 and kind 7 gives 3.
    if (kind >= 1 && kind <= 7) return uint32_t(std::max(kind, 5) - 4) & 3;
    // Kinds 19, 20 and 21 give 1, 2 and 3; the mask wraps 22 to 0. Kinds 8 to 18, and those below
    // 1, give 0.
    return uint32_t(kind > 18 ? kind - 18 : 0) & 3;
}

/// Type 5: the equipped weapon's block word 3 takes the item's 10-bit value
/// and its ammunition class.
void LoadAmmunition(const uint8_t *item)
{
    auto *block = static_cast<uint8_t *>(g_EzuBattleState.weapon_block);
    if (!item || !block) return;
    const uint32_t value = (uint32_t(item[10]) | uint32_t(item[11]) << 8) & 0x3FF;
    uint32_t word = uint32_t(block[12]) | uint32_t(block[13]) << 8 | uint32_t(block[14]) << 16 |
                    uint32_t(block[15]) << 24;
    // Replaces bits 0-9 (value) and 20-21 (class) and keeps the other bits of the word. A value of
    // 300 with kind 6 puts in 0x20012C.
    word = (word & ~0x3003FFu) | value | AmmunitionClass(item[6]) << 20;
    for (int i = 0; i < 4; ++i)
        block[12 + i] = uint8_t(word >> (8 * i));
}

int32_t ReadArg(const void *arg)
{
    // A null argument counts as number 0, so an item result becomes 3 and a spell result 387.
    return arg ? *static_cast<const int32_t *>(arg) : 0;
}

} // namespace

int32_t g_MenuLastLimitCode;

int Inv_BoundsCheckAssertStub(int code)
{
    g_MenuLastLimitCode = code;
    return code;
}

void Inv_SetActiveList(int type, const void *arg)
{
    switch (type) {
    case MENU_RESULT_ITEM:
        // A slot of -3 gives 0: the menu stays open.
        g_MenuCommandResult = int32_t(int64_t(ReadArg(arg)) + 3);
        break;
    case MENU_RESULT_SPELL:
        g_MenuCommandResult = int32_t(int64_t(ReadArg(arg)) + 387);
        break;
    case MENU_RESULT_WEAPON:
    case MENU_RESULT_ARMOR: {
        const int32_t change = type == MENU_RESULT_WEAPON ? 407 : 408;
        // Only the battle's menu ends with the change; in the field it is
        // applied at once and the menu stays.
        if (Menu_GetBattleEquipMode())
            g_MenuCommandResult = change;
        else
            Battle_DispatchSpecialAction(change);
        break;
    }
    case MENU_RESULT_AMMUNITION:
        LoadAmmunition(static_cast<const uint8_t *>(arg));
        break;
    case MENU_RESULT_BATTLE_COMMAND:
        g_MenuCommandResult = 409;
        break;
    case MENU_RESULT_CANCELLED:
        g_MenuCommandResult = -1;
        break;
    case MENU_RESULT_CLOSED:
        g_MenuCommandResult = 1000;
        break;
    case MENU_RESULT_ONE:
        g_MenuCommandResult = 1;
        break;
    case MENU_RESULT_LOADED:
        g_MenuCommandResult = 2;
        Inv_SetBonusSlotCount(4);
        Inv_SelectBag();
        BattleCmd_LoadWeaponModifiers();
        break;
    default:
        return; // types 4, 6, 7 and above 12 set nothing
    }
    // Any non-zero result empties the widget pool, so callers must not use their window or list
    // pointers after such a call. A field equip change or an ammunition load sets no result itself
    // and leaves the pool alone if none was set earlier in the frame.
    if (g_MenuCommandResult != 0) MenuWidget_InitPool();
}

int32_t Menu_GetCommandResult(void)
{
    return g_MenuCommandResult;
}

void Menu_ClearCommandResult(void)
{
    g_MenuCommandResult = 0;
}

void Menu_RequestErrorSound(void)
{
    g_MenuErrorSoundPending = 1;
}

int32_t Menu_RunFrameWithArg(void *record)
{
    // While the fade runs, no input is handled and nothing else below happens; a pending close
    // request stays set until the first full frame.
    if (Menu_SaveBgIsFadeActive()) {
        Menu_SaveBgAdvanceFade();
        return 0;
    }
    g_MenuActiveListTarget = record;
    g_MenuCommandResult = 0;
    Draw_SelectBuffer();
    Menu_DeferredExec(0, 0);
    MenuInput_DispatchQueuedEvents();
    Menu_ProcessSwapReturnIfPending();
    MemCard_DelayedCallback();
    MenuWidget_UpdateAndDraw();
    Draw_PresentFrame(1);
    // State 1 lasts until the end of one frame and then becomes 2, so polling starts a frame
    // later, after the widgets have been drawn once.
    if (g_MemCardDialogState >= 2)
        MemCard_UpdateSavePolling();
    else if (g_MemCardDialogState == 1)
        g_MemCardDialogState = 2;
    // Handled after input and drawing, so a close request replaces any result set earlier in the
    // same frame with -1.
    if (g_MenuErrorSoundPending) {
        g_MenuErrorSoundPending = 0;
        Inv_SetActiveList(MENU_RESULT_CANCELLED, nullptr);
    }
    if (g_MenuCommandResult != 0) Battle_SetWindowBoundsByMode(g_SavedMenuMode);
    return g_MenuCommandResult;
}

void Menu_FullInit(void)
{
    Menu_SetBattleEquipMode(0);
    Save_ResetMetadataWindow();
    g_SavedMenuMode = g_MemCardDialogState = g_MenuErrorSoundPending = 0;
    Menu_ResetStateFlags();
    Inv_SetDefaultItemId();
    Draw_InitBuffers();
    MenuWidget_InitPool();
    Menu_InitStateBuffer();
    MenuInput_InitQueue();
    MemCard_ClearDelayedCallback();
    BattleCmd_InitTableCursor();
    Inv_BuildItemGridFromCategory();
    g_SaveMetadataSourceRecord = nullptr;
    Save_InitMetadataState();
    BattleCmd_LoadWeaponModifiers();
    Menu_SaveBgInitFade();
    Save_ResetMetadataWindow();
    g_GameState.flags |= kGameFlagMenusReady;
    Menu_SetEquipSlotIndex(1);
}

// --- Sounds and options ---

void Menu_PlayConfirmSound(void)
{
    PlayMenuEntry(1100);
}

void Menu_PlayCancelSound(void)
{
    PlayMenuEntry(1101);
}

void Menu_PlayMoveSound(void)
{
    PlayMenuEntry(1102);
}

void Menu_PlayErrorSound(void)
{
    PlayMenuEntry(1103);
}

void Orvo_SetBgmVolumeFade(void)
{
    // A failed start returns -1, stored as 0, the value Orvo_FlushBgmVolumeFade takes as no
    // handle.
    s_BgmFadeHandle = std::max(0, PlayMenuEntry(1104));
}

void Orvo_FlushBgmVolumeFade(void)
{
    if (s_BgmFadeHandle == 0) return;
    Orvo_Cmd_21(uint32_t(s_BgmFadeHandle), 0);
    // Clearing the handle makes a repeated call do nothing.
    s_BgmFadeHandle = 0;
}

void Menu_SetActionSubmenuSelection(int choice)
{
    s_SoundOutput = choice;
    // The command receives 1 for mono (choice 0) and 0 for any other choice, while the getter
    // returns the choice unchanged.
    Orvo_Cmd_80_81_82(choice == 0);
}

int Menu_GetActionSubmenuSelection(void)
{
    return s_SoundOutput;
}
