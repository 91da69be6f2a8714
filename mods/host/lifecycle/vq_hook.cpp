// The handler table, named events and the dispatcher.
#include <stdint.h>
#include <string.h>

#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/registry/vq_records.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/saves/vq_save_internal.h"

// Runs handlers for numbered hooks and named events. Both kinds share one sorted array:
// vq_hook_add inserts into it, and vq_hook_dispatch has run_handlers walk the stretch that matches
// an id. Named events take the ids after the fixed hooks, so vq_event_id must hand out an id
// before a handler can be added for it. Each dispatch puts its id on a small stack, which bounds
// nesting, blocks re-entry and keeps the array fixed while it is being walked. Save code gets a
// call before and after the handlers and can end the dispatch with a negative result.
typedef struct VqHookHandler {
    int id;
    int priority;
    int seq; /* registration number */
    VqHookFn fn;
    void *user;
    const char *owner;
    int enabled;
} VqHookHandler;

// Kept sorted by id, then priority, then registration order.
static VqHookHandler s_handlers[VQ_HOOK_HANDLER_MAX];
static int s_handler_count;
static int s_handler_seq;

static int s_depth;
// Ids being dispatched, outermost first; only the entries below s_depth count.
static int s_stack[VQ_HOOK_DEPTH_MAX];

// Holds the callers' pointers, so each name must stay valid and unchanged for the rest of the run.
static const char *s_events[VQ_EVENT_MAX];
static int s_event_count;

// Entries land by position and the id argument is ignored, so the .def file must list its hooks in
// id order.
static const char *const s_hook_names[VQ_HOOK_COUNT] = {
#define VQ_HOOK(id, name, text) text,
#include "mods/host/lifecycle/vq_hooks.def"
#undef VQ_HOOK
};
static_assert(sizeof s_hook_names / sizeof s_hook_names[0] == VQ_HOOK_COUNT, "one name per hook");

// The inventory command that asks for a new game when no handler claims it.
#define VQ_CMD_NEW_GAME 1117u

const char *vq_hook_name(int id)
{
    if (id >= 0 && id < VQ_HOOK_COUNT) return s_hook_names[id] ? s_hook_names[id] : "?";
    if (id >= VQ_HOOK_COUNT && id < VQ_HOOK_COUNT + s_event_count)
        return s_events[id - VQ_HOOK_COUNT];
    return "?";
}

int vq_hook_dispatch_depth(void)
{
    return s_depth;
}

static int hook_refuse(const char *owner, int id, const char *why)
{
    vq_mod_log(owner ? owner : vq_mod_current(), "handler for hook %d refused: %s", id, why);
    return -1;
}

int vq_hook_add(int id, VqHookFn fn, void *user, int priority, const char *owner)
{
    // An insert shifts entries, so run_handlers, which walks by index, could repeat or skip a
    // handler.
    if (s_depth > 0) return hook_refuse(owner, id, "a dispatch is running");
    if (vq_reg_callback_active())
        return hook_refuse(owner, id, "not on the game thread or inside a registry callback");
    if (id < 0 || id >= VQ_HOOK_COUNT + s_event_count)
        return hook_refuse(owner, id, "no such hook or event");
    if (fn == nullptr) return hook_refuse(owner, id, "no handler function");
    if (s_handler_count >= VQ_HOOK_HANDLER_MAX) return hook_refuse(owner, id, "handler table full");

    // Shifts larger entries up until the new one fits. With priorities 10 and 20 present for an
    // id, another 10 moves the 20 and stops at the equal 10, landing behind it.
    int at = s_handler_count;
    while (at > 0 && (s_handlers[at - 1].id > id ||
                      (s_handlers[at - 1].id == id && s_handlers[at - 1].priority > priority))) {
        s_handlers[at] = s_handlers[at - 1];
        at--;
    }
    s_handlers[at] = VqHookHandler{id, priority, s_handler_seq, fn, user, owner, 1};
    s_handler_seq++;
    s_handler_count++;
    return 0;
}

void vq_hook_settle_enabled(void)
{
    for (int i = 0; i < s_handler_count; i++)
        s_handlers[i].enabled = vq_mod_tried_not_running(s_handlers[i].owner) ? 0 : 1;
}

// run_all lifts only the saved-data check; disabled handlers stay skipped. A claim does not stop
// the later handlers from running.
static int run_handlers(int id, void *payload, int run_all)
{
    const char *what = id < VQ_HOOK_COUNT ? "hook" : "event";
    const char *detail = vq_hook_name(id);
    int result = 0;
    for (int i = 0; i < s_handler_count; i++) {
        const VqHookHandler *h = &s_handlers[i];
        if (h->id < id) continue;
        // The array is sorted by id, so no match can follow a larger one.
        if (h->id > id) break;
        if (!h->enabled) continue;
        if (!run_all && !vq_mod_records_ready(h->owner)) continue;
        vq_mod_call_begin(h->owner, what, detail);
        int r = vq_mod_call_end(h->fn(payload, h->user));
        if (r != 0) result = 1;
    }
    return result;
}

int vq_hook_dispatch(int id, void *payload)
{
    if (!vq_host_started()) return 0;
    if (vq_reg_callback_active()) return -1;
    if (s_depth >= VQ_HOOK_DEPTH_MAX) return -1;
    for (int i = 0; i < s_depth; i++)
        if (s_stack[i] == id) return -1; // a hook never re-enters itself
    s_stack[s_depth++] = id;

    int host = vq_save_hook_before(id, payload);
    if (host < 0) {
        s_depth--;
        return host;
    }
    // Payout sequences start afresh with each game read or started.
    if (id == VQ_HOOK_SAVE_READ || id == VQ_HOOK_NEW_GAME) vq_economy_policy_reset();
    // The new-game handlers all run so every mod can reset its state.
    int result = run_handlers(id, payload, id == VQ_HOOK_NEW_GAME);
    // A negative result here replaces the handlers' result, although they have already run.
    host = vq_save_hook_after(id, payload);
    if (host < 0) {
        s_depth--;
        return host;
    }

    // The command is the first four bytes of the payload, copied out so that its alignment does
    // not matter. The new-game dispatch nests inside this one, and its result is dropped.
    if (id == VQ_HOOK_INVENTORY_COMMAND && payload != nullptr && result == 0) {
        uint32_t command;
        memcpy(&command, payload, sizeof command);
        if (command == VQ_CMD_NEW_GAME) {
            int choice = 2;
            vq_hook_dispatch(VQ_HOOK_NEW_GAME, &choice);
        }
    }
    s_depth--;
    return result;
}

int vq_event_id(const char *name)
{
    if (name == nullptr || vq_reg_callback_active()) return -1;
    for (int i = 0; i < s_event_count; i++)
        if (strcmp(s_events[i], name) == 0) return VQ_HOOK_COUNT + i;
    if (s_event_count >= VQ_EVENT_MAX) {
        vq_mod_log(vq_mod_current(), "event %s refused: %d named events exist", name, VQ_EVENT_MAX);
        return -1;
    }
    s_events[s_event_count] = name;
    // Entries are not removed, so ids stay stable: the first name gets 54, the next 55.
    return VQ_HOOK_COUNT + s_event_count++;
}

int vq_event_emit(int id, void *payload)
{
    // Also stops the -1 of a refused vq_event_id.
    if (id < VQ_HOOK_COUNT) return -1;
    return vq_hook_dispatch(id, payload);
}
