// The menu input queue: pad changes become press, repeat and release events,
// and one event a frame goes to the focused widget and up its parents.
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/runtime/pad.h"

int32_t g_MenuInputActive;
uint32_t g_MenuInputHeldStatusMask;
int32_t g_MenuInputRepeatTimer, g_MenuDrawPhase = 1, g_MenuInputPollingPaused;
MenuEvent g_MenuEventQueuePool[MENU_EVENT_POOL];
MenuEvent *g_MenuEventQueueHead, *g_MenuEventQueueTail;

namespace
{

MenuEvent *s_FreeEvents;

enum : int32_t {
    kRepeatDelay = 14,     // timer value at a press
    kFastAfter = -88,      // fast repeat once the timer is below this
    kLargeStepFrom = -300, // the repeat step is 8 from here on
};

void Enqueue(int32_t type, uint32_t bits)
{
    MenuEvent *e = s_FreeEvents;
    if (!e) return; // a full queue drops the event
    s_FreeEvents = e->next;
    e->next = nullptr;
    e->type = type;
    e->bits = bits;
    if (g_MenuEventQueueTail)
        g_MenuEventQueueTail->next = e;
    else
        g_MenuEventQueueHead = e;
    g_MenuEventQueueTail = e;
}

/// Offers events to node and up its parents until one consumes them.
void Offer(uint32_t events)
{
    for (MenuWidgetNode *n = MenuWidget_GetCurrentNode(); n; n = n->parent) {
        if (!n->step) continue;
        if (n->step(n, events)) return;
        // A step that closed its own node leaves no chain to follow.
        if (!MenuWidget_IsLive(n)) return;
    }
}

} // namespace

void MenuInput_InitQueue(void)
{
    for (int i = 0; i < MENU_EVENT_POOL; ++i)
        g_MenuEventQueuePool[i].next =
            i + 1 < MENU_EVENT_POOL ? &g_MenuEventQueuePool[i + 1] : nullptr;
    s_FreeEvents = &g_MenuEventQueuePool[0];
    g_MenuEventQueueHead = g_MenuEventQueueTail = nullptr;
    g_MenuInputActive = 0;
    g_MenuInputPollingPaused = 0;
    g_MenuInputHeldStatusMask = 0;
}

void MenuInput_SetPollingPaused(int on)
{
    g_MenuInputPollingPaused = on;
}

int MenuInput_GetRepeatStep(void)
{
    return g_MenuDrawPhase;
}

uint32_t MenuInput_GetStatusFlags(void)
{
    return g_MenuInputActive ? Draw_RemapStatusFlags() : 0;
}

uint32_t Draw_RemapStatusFlags(void)
{
    const uint32_t pad = g_FieldPadBits;
    return (pad >> 24) | (pad & GAME_BUTTON_SELECT ? 0x100u : 0u) |
           (pad & GAME_BUTTON_START ? 0x800u : 0u) | ((pad >> 3) & 0xFu) << 12;
}

void MenuInput_EnqueueStatusChanges(int fast)
{
    const uint32_t cur = Draw_RemapStatusFlags(), held = g_MenuInputHeldStatusMask;
    if (!g_MenuInputActive) {
        if (cur == 0) g_MenuInputActive = 1;
        return;
    }
    if (held & ~cur) Enqueue(MENU_EVENT_RELEASE, held & ~cur);
    if (cur != held) {
        g_MenuInputRepeatTimer = kRepeatDelay;
        g_MenuDrawPhase = 1;
        if (cur & ~held) Enqueue(MENU_EVENT_PRESS, cur & ~held);
    } else if (cur != 0) {
        //! Nothing held repeats nothing; the timer then rests, so it cannot run down forever.
        const int32_t before = g_MenuInputRepeatTimer;
        const int32_t now = before - 2;
        g_MenuInputRepeatTimer = now;
        if (before > 1) {
            g_MenuDrawPhase = 1;
        } else {
            const bool repeat = now % 4 == 0 || (before < kFastAfter && fast);
            g_MenuDrawPhase = now <= kLargeStepFrom ? 8 : 1;
            if (repeat && !(cur & MENU_EVENT_CANCEL)) Enqueue(MENU_EVENT_HELD, cur);
        }
    }
    g_MenuInputHeldStatusMask = cur;
}

void MenuInput_DispatchQueuedEvents(void)
{
    if (!g_MenuInputPollingPaused) {
        const MenuWidgetNode *focus = MenuWidget_GetCurrentNode();
        MenuInput_EnqueueStatusChanges(focus ? focus->fast_repeat : 0);
    }
    MenuEvent *e = g_MenuEventQueueHead;
    if (!e) return;
    g_MenuEventQueueHead = e->next;
    if (!g_MenuEventQueueHead) g_MenuEventQueueTail = nullptr;
    const int32_t type = e->type;
    const uint32_t bits = e->bits;
    e->next = s_FreeEvents;
    s_FreeEvents = e;
    if (type == MENU_EVENT_PRESS)
        Offer(bits);
    else if (type == MENU_EVENT_HELD)
        Offer(bits | MENU_EVENT_REPEAT);
    else if (type == MENU_EVENT_RELEASE && (bits & MENU_EVENT_CIRCLE))
        Offer(MENU_EVENT_CONFIRM);
}
