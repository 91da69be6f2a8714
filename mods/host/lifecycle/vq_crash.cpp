// The mods section of a crash report. Runs on the crash reporter's thread
// while the game thread is stopped: it only reads state, calls no mod code
// and takes no lock.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/saves/vq_save.h"

// The report is appended piece by piece to one buffer of the caller's, and text that does not fit
// is cut off. vq_mod_crash_describe writes the host's state and the mods, then the call trace with
// a likely cause, then the settings, and last lets the save code append to the same buffer. The
// trace stands before the settings, so a short buffer loses the settings first.
typedef struct CrashText {
    char *buf;
    size_t size;
    size_t len;
} CrashText;

static void put(CrashText *t, const char *fmt, ...) VQ_PRINTF(2, 3);
static void put(CrashText *t, const char *fmt, ...)
{
    if (t->size == 0 || t->len + 1 >= t->size) return; // full
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(t->buf + t->len, t->size - t->len, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    t->len += (size_t)n;
    // vsnprintf returns the length the full text needed, not what it wrote: with 10 bytes left and
    // a text of 30 it returns 30, so len is pulled back to the terminator.
    if (t->len > t->size - 1) t->len = t->size - 1;
}

static int is_host_owner(const char *mod)
{
    return mod == nullptr || strcmp(mod, "host") == 0 || strcmp(mod, "menu") == 0;
}

static const char *owner_title(const char *mod)
{
    if (is_host_owner(mod)) return "the mod host";
    const char *title = vq_host_mod_title(mod);
    // A mod the host has no title for is shown by its id.
    return title ? title : mod;
}

static void describe_trace(CrashText *t, int on_game_thread)
{
    int depth = vq_trace_depth();
    if (depth == 0) {
        put(t, "Mod code running at the crash: none.%s\r\n",
            vq_host_master() ? " A mod can still have changed game data earlier: if this "
                               "repeats, try the same steps with All mods off."
                             : "");
        return;
    }
    put(t, "Mod code running at the crash%s (innermost first):\r\n",
        on_game_thread ? "" : " on the game thread (the crash itself was on another thread)");
    // Only the outermost VQ_TRACE_KEPT calls have entries. In a deeper trace the first one printed
    // is the innermost kept call, and the rest are only counted.
    int kept = depth < VQ_TRACE_KEPT ? depth : VQ_TRACE_KEPT;
    for (int i = kept - 1; i >= 0; i--) {
        const VqCallTraceEntry *e = vq_trace_entry(i);
        put(t, "  %s (%s): %s%s%s\r\n", owner_title(e->mod), e->mod ? e->mod : "host", e->what,
            e->detail ? " " : "", e->detail ? e->detail : "");
    }
    if (depth > VQ_TRACE_KEPT) put(t, "  (%d more calls not kept)\r\n", depth - VQ_TRACE_KEPT);
    const VqCallTraceEntry *inner = vq_trace_entry(kept - 1);
    // No mod is blamed when the crash was on another thread or the innermost kept call is the
    // host's own. Past this test inner->mod is not NULL.
    if (on_game_thread && !is_host_owner(inner->mod))
        put(t,
            "Most likely cause: the mod \"%s\" (%s), in its %s%s%s. The call stack below "
            "shows which of its functions.\r\n",
            owner_title(inner->mod), inner->mod, inner->what, inner->detail ? " " : "",
            inner->detail ? inner->detail : "");
}

static void describe_settings(CrashText *t)
{
    put(t, "Mod settings (F1, saved in vq_mods.ini):\r\n");
    int shown = 0;
    for (int i = 0; i < vq_menu_row_count(); i++) {
        const VqSettingsRow *row = vq_menu_row(i);
        switch (row->kind) {
        case VQ_ROW_TOGGLE:
            put(t, "  %s/%s = %s\r\n", row->path, row->label, *row->value ? "On" : "Off");
            break;
        case VQ_ROW_CHOICE: {
            int v = *row->value;
            // A value outside the options prints as "?" instead of indexing past the array.
            put(t, "  %s/%s = %s\r\n", row->path, row->label,
                (v >= 0 && v < row->option_count) ? row->options[v] : "?");
            break;
        }
        case VQ_ROW_INT:
            put(t, "  %s/%s = %d\r\n", row->path, row->label, *row->value);
            break;
        case VQ_ROW_DYNAMIC_CHOICE:
            put(t, "  %s/%s = choice %d\r\n", row->path, row->label, *row->value);
            break;
        default:
            // Continues the for loop, not the switch, so rows of other kinds are not counted in
            // shown.
            continue;
        }
        shown++;
    }
    if (shown == 0) put(t, "  none\r\n");
}

// Returns the length without the terminator, or 0 when there is no buffer to write to.
int vq_mod_crash_describe(char *buf, size_t size, int on_game_thread)
{
    if (buf == nullptr || size == 0) return 0;
    CrashText t = {buf, size, 0};
    buf[0] = '\0';
    // Mods can be running even with the master switch off, so the running count tells the two
    // "off" cases apart.
    const char *master = vq_host_master()              ? "on"
                         : vq_host_running_count() > 0 ? "off (only Language packs ran)"
                                                       : "off (mods did not touch the game)";
    put(&t, "Mod API %d, mod host %s, All mods %s\r\n", VQ_MOD_API_VERSION,
        vq_host_started() ? "started" : "not started yet", master);
    for (int i = 0; i < vq_host_mod_count(); i++) {
        const char *note = vq_host_mod_note(i);
        const VqModDescriptor *mod = vq_host_mod(i);
        put(&t, "  %s: %s\r\n", mod->title, note[0] ? note : mod->id);
    }
    describe_trace(&t, on_game_thread);
    describe_settings(&t);
    put(&t, "Mods' save data (the room snapshot): ");
    // Takes len by address so that the save code's text is included in the length returned.
    vq_save_crash_describe(t.buf, t.size, &t.len);
    return (int)t.len;
}
