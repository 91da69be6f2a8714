// The menu frame and its input queue, the value by which a menu ends, the
// menu sounds and the menu's start-up (the draw buffers are in
// game/render/draw2d.h). Game thread only.
#pragma once

#include <cstdint>

/// Codes of the menu and 2D drawing limits, given to Inv_BoundsCheckAssertStub.
enum {
    MENU_LIMIT_PACKET_ARENA = 1,
    MENU_LIMIT_CURSOR_STACK_FULL = 2,
    MENU_LIMIT_CURSOR_STACK_EMPTY = 3,
    MENU_LIMIT_VERTEX_LIST = 4,
    MENU_LIMIT_NODE_POOL = 10,
    MENU_LIMIT_CHILD_SLOTS = 11,
    MENU_LIMIT_WINDOW_ID = 12,
    MENU_LIMIT_LIST_ID = 14,
    MENU_LIMIT_EVENT_QUEUE = 31,
};

/// Types of Inv_SetActiveList.
enum {
    MENU_RESULT_ITEM = 0,
    MENU_RESULT_SPELL = 1,
    MENU_RESULT_WEAPON = 2,
    MENU_RESULT_ARMOR = 3,
    MENU_RESULT_AMMUNITION = 5,
    MENU_RESULT_BATTLE_COMMAND = 8,
    MENU_RESULT_CANCELLED = 9,
    MENU_RESULT_CLOSED = 10,
    MENU_RESULT_ONE = 11,
    MENU_RESULT_LOADED = 12,
};

/// Menu event types.
enum { MENU_EVENT_PRESS = 1, MENU_EVENT_HELD = 2, MENU_EVENT_RELEASE = 4, MENU_EVENT_POOL = 20 };

/// One queued menu event.
struct MenuEvent {
    MenuEvent *next;
    int32_t type;
    uint32_t bits;
};

/// The signed 16-bit result of the last field-menu frame. Game thread.
extern int16_t g_MenuFrameCommand;
/// The result of the running menu frame (0 while the menu goes on).
extern int32_t g_MenuCommandResult;
/// The argument of the current menu frame (a combat record or other target).
extern void *g_MenuActiveListTarget;
/// Card dialog state (Part of the card manager), the close request, and the
/// battle window layout to restore when a menu ends.
extern int32_t g_MemCardDialogState, g_MenuErrorSoundPending, g_SavedMenuMode;
/// Input state: active once no button is held after a reset; buttons held
/// last frame; repeat timer; repeat step (1 or 8); polling paused.
extern int32_t g_MenuInputActive;
extern uint32_t g_MenuInputHeldStatusMask;
extern int32_t g_MenuInputRepeatTimer, g_MenuDrawPhase, g_MenuInputPollingPaused;
/// The event pool and the FIFO.
extern MenuEvent g_MenuEventQueuePool[MENU_EVENT_POOL];
extern MenuEvent *g_MenuEventQueueHead, *g_MenuEventQueueTail;

/// Start-up of the menus, once, after the resident data pack is loaded.
void Menu_FullInit(void);
/// One menu frame over `record` (the target the menus act on); the
/// MenuCommandResult, non-zero when the menu ends.
int32_t Menu_RunFrameWithArg(void *record);
/// Ends the menu with a result type; arg points to the slot or spell number
/// (types 0, 1) or the item record (type 5).
void Inv_SetActiveList(int type, const void *arg);
int32_t Menu_GetCommandResult(void);
void Menu_ClearCommandResult(void);
/// Asks that the menu ends as cancelled at the end of this frame.
void Menu_RequestErrorSound(void);
/// The last limit code reported (0 none yet), kept for diagnostics.
extern int32_t g_MenuLastLimitCode;
/// The error hook of the menu and 2D drawing limits: the operation that hit
/// the limit is skipped by its caller; this only keeps the code and returns it.
int Inv_BoundsCheckAssertStub(int code);

// --- Input queue (menu_input.cpp) ---

/// Every event back on the free list, input inactive until all buttons are
/// released, polling resumed.
void MenuInput_InitQueue(void);
void MenuInput_SetPollingPaused(int on);
/// 1, or 8 after a long hold.
int MenuInput_GetRepeatStep(void);
/// The remapped pad word while input is active, else 0.
uint32_t MenuInput_GetStatusFlags(void);
/// The game's pad word in the console pad layout of the menus.
uint32_t Draw_RemapStatusFlags(void);
/// Turns the pad state into press, repeat and release events.
void MenuInput_EnqueueStatusChanges(int fast);
/// Generates this frame's events and delivers the first queued one.
void MenuInput_DispatchQueuedEvents(void);

// --- Sounds and options ---

void Menu_PlayConfirmSound(void);
void Menu_PlayCancelSound(void);
void Menu_PlayMoveSound(void);
void Menu_PlayErrorSound(void);
void Orvo_SetBgmVolumeFade(void);
void Orvo_FlushBgmVolumeFade(void);
/// The sound-output option: 0 mono, other values stereo.
void Menu_SetActionSubmenuSelection(int choice);
int Menu_GetActionSubmenuSelection(void);
