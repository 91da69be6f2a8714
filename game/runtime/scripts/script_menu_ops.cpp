// Script opcodes of menus, items and saves: the menu openers, the bag
// rearrangement, the inventory game commands, giving and counting items.
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/script_interp.h"
#include "game/runtime/scripts/script_ops.h"
#include "game/runtime/scripts/script_threads.h"
#include "mods/host/lifecycle/vq_hook.h"

namespace
{

constexpr uint32_t kMenuOpen = GAME_FLAG_MENU_REQUESTED;
constexpr uint32_t kMenuFlags = GAME_FLAG_MENU_REQUESTED | GAME_FLAG_DIALOGUE_HOLD;
// The bag rearrangement's results come back as menu commands 3 to 386.
enum { kFirstSwapResult = 3, kLastSwapResult = 386 };

bool Busy(void)
{
    return (g_ScriptNodePool->flags & SCRIPT_NODE_BUSY) != 0;
}

void SetBusy(bool on)
{
    ScriptNode *n = g_ScriptNodePool;
    n->flags = on ? uint16_t(n->flags | SCRIPT_NODE_BUSY) : uint16_t(n->flags & ~SCRIPT_NODE_BUSY);
}

// The battle runs the menu frame itself and takes its results (its reward
// screens end with 1000), and only the field's menu step hands the field its
// scripts back when a screen closes: a screen a script opened during a
// battle would take the result the battle waits for and leave the field
// standing still. Such a screen waits until the battle has ended.
bool BattleOwnsMenus(void)
{
    return (g_GameStateBlock & STATE_BATTLE) != 0;
}

// The two passes of a menu opener: the first marks the thread busy and runs
// the instruction again next frame, the second opens the menu. 1 when the
// menu was opened (or one already was), 0 on the first pass.
int32_t OpenMenu(int count, void (*open)(const uint32_t *), const uint32_t *arg)
{
    if (g_GameState.flags & kMenuOpen) return 1;
    if (BattleOwnsMenus()) return Script_Retry(count);
    if (!Busy()) {
        SetBusy(true);
        return Script_Retry(count);
    }
    g_GameAreas.Render_BeginSceneLoad();
    open(arg);
    g_GameState.flags |= kMenuFlags;
    g_GameStateBlock |= STATE_FIELD_MENU;
    SetBusy(false);
    return 1;
}

int16_t MenuCommand(void)
{
    return *g_GameAreas.g_MenuFrameCommand;
}

} // namespace

int32_t Script_ClampMenuRange(uint32_t **op, int)
{
    g_GameAreas.Menu_ClampRange(int32_t(*op[0]));
    return 1;
}

int32_t Script_GiveItem(uint32_t **op, int)
{
    *op[1] = uint32_t(g_GameAreas.Inv_AddItem(int32_t(*op[0])));
    return 1;
}

int32_t Script_CountItemsByValue(uint32_t **op, int)
{
    // A mod that answers the count writes `out` itself.
    if (vq_hook_dispatch(VQ_HOOK_ITEM_COUNT, op) == 0)
        *op[1] = uint32_t(g_GameAreas.Inv_CountByValue(int32_t(*op[0])));
    return 1;
}

int32_t Entity_InitWithTimeout(uint32_t **op, int count)
{
    if (!Busy()) {
        SetBusy(true);
        g_GameAreas.Render_BeginSceneLoad();
        return Script_Retry(count);
    }
    const int16_t command = MenuCommand();
    if (command >= kFirstSwapResult && command <= kLastSwapResult) {
        *op[1] = uint32_t(command - kFirstSwapResult);
    } else if (command == -1) {
        *op[1] = uint32_t(-1);
    } else {
        g_GameAreas.Menu_OpenEquipSlotSwap(op[0]);
        return Script_Retry(count);
    }
    SetBusy(false);
    return 1;
}

int32_t Script_GetInventoryTotal(uint32_t **op, int)
{
    *op[0] = uint32_t(g_GameAreas.Inv_CountTotal());
    return 1;
}

int32_t Script_GetInventorySlotLimit(uint32_t **op, int)
{
    *op[0] = uint32_t(g_GameAreas.Inv_GetEzuSlotLimit());
    return 1;
}

int32_t Script_OpenMemCardDialog(uint32_t **op, int count)
{
    return OpenMenu(
        count, [](const uint32_t *) { g_GameAreas.Menu_OpenStartupMemCardDialog(); }, op[0]);
}

int32_t Script_ShowReceivedItem(uint32_t **op, int count)
{
    return OpenMenu(
        count, [](const uint32_t *item) { g_GameAreas.Menu_CreateItemUsePanel(int32_t(*item)); },
        op[0]);
}

int32_t Script_BeginSceneTransition(uint32_t **op, int count)
{
    return OpenMenu(
        count, [](const uint32_t *list) { g_GameAreas.Menu_OpenEquipScreen(list); }, op[0]);
}

int32_t Script_OpenSaveLoadMenu(uint32_t **op, int count)
{
    // While a menu is open the thread ends its turn here and sleeps.
    if (g_GameState.flags & kMenuOpen) return 0;
    if (BattleOwnsMenus()) return Script_Retry(count);
    const bool opening = Busy();
    OpenMenu(
        count,
        [](const uint32_t *mode) { g_GameAreas.Menu_OpenSaveLoadEntryPoint(int32_t(*mode)); },
        op[0]);
    if (!opening) return 0;
    // The next instruction runs in the next frame.
    g_ScriptNodePool->wait = 1;
    return 0;
}

int32_t Script_RunInvCommand(uint32_t **op, int count)
{
    // A screen of the battle (its review, level-up or pickup) closes first:
    // the battle takes its result, and the field's menu flags raised for it
    // would never come down again.
    const bool battle = BattleOwnsMenus();
    const bool screen_up = g_GameAreas.MenuWidget_HasActiveNodes() != 0;
    if (!Busy() && battle && screen_up) return Script_Retry(count);
    if (!Busy())
        *op[3] = uint32_t(g_GameAreas.Inv_DispatchCommand(int32_t(*op[0]), int32_t(*op[1]),
                                                          int32_t(*op[2]), op[4]));
    if (g_GameAreas.MenuWidget_HasActiveNodes()) {
        if (!Busy()) {
            SetBusy(true);
            if (!battle) {
                g_GameState.flags |= kMenuFlags;
                g_GameAreas.Render_BeginSceneLoad();
            }
        } else if (!battle) {
            g_GameStateBlock |= STATE_FIELD_MENU;
        }
        return Script_Retry(count);
    }
    if (const int16_t command = MenuCommand()) *op[3] = uint32_t(int32_t(command));
    SetBusy(false);
    return 1;
}
