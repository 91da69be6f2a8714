// Numbered hooks that game code fires and the named events mods add; both
// share one handler table and one dispatcher. Game thread only, no locks.
#pragma once

/// Hook ids 0..53 are the fixed hooks; 54 onward are named events.
typedef enum VqHookId {
#define VQ_HOOK(id, name, text) VQ_HOOK_##name = id,
#include "mods/host/lifecycle/vq_hooks.def"
#undef VQ_HOOK
    VQ_HOOK_COUNT = 54,
} VqHookId;

#define VQ_HOOK_HANDLER_MAX 256
#define VQ_HOOK_DEPTH_MAX 8
#define VQ_EVENT_MAX 64

/// A handler; non-zero means it claimed or handled the event.
typedef int (*VqHookFn)(void *payload, void *user);

/// Adds a handler for a hook or a registered named event; lower priority runs
/// first, equal priorities in the order added. 0, or -1 (one log line) during a
/// dispatch, while the registry refuses use, for a bad id, a NULL fn or a full
/// table. owner is a mod id or a host owner name, NULL for the host itself.
int vq_hook_add(int id, VqHookFn fn, void *user, int priority, const char *owner);
/// Runs the enabled handlers of id with the payload. 0 before the host has
/// started; -1 when refused (registry callback or foreign thread, 8 nested
/// dispatches, id already being dispatched); else 1 when any handler returned
/// non-zero, else 0.
int vq_hook_dispatch(int id, void *payload);
/// The id of a named event (54 + index), adding the name when new (the text is
/// not copied); -1 while the registry refuses use or when 64 names exist.
int vq_event_id(const char *name);
/// Dispatches a named event; -1 for an id below 54.
int vq_event_emit(int id, void *payload);
/// The call-trace name of a hook or named event, "?" when it has none.
const char *vq_hook_name(int id);

/// Enables every handler except those of mods that were tried and do not run.
/// Called once at the end of the host start.
void vq_hook_settle_enabled(void);
/// Non-zero while a dispatch runs.
int vq_hook_dispatch_depth(void);
