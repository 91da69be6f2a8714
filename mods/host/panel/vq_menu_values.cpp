// What a settings row shows and how it changes when the user steps or
// accepts it in the mods panel.
#include <stdio.h>
#include <string.h>

#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/panel/vq_menu_internal.h"

// Turns a row into display text and applies the user's steps to it, choosing by the row's kind.
// Plain kinds read and write the mod's int through row->value, while live kinds go through get and
// set. Accepting a row steps it forward by one or runs its action. Showing, stepping and running
// are bracketed by vq_mod_call_begin and vq_mod_call_end, so an early return has to come before
// the begin. Stepping does not itself save the settings file.
int vq_menu_row_active(const VqSettingsRow *row)
{
    return vq_mod_data_available(row->owner);
}

int vq_menu_row_adjustable(const VqSettingsRow *row)
{
    return row->kind != VQ_ROW_ACTION && row->kind != VQ_ROW_INFO;
}

// The option count of a choice with callbacks: count(), at most the maximum
// (compared unsigned, so a negative count counts as huge).
static int callback_count(const VqSettingsRow *row)
{
    // With a maximum of 10, a count of 4 gives 4, while 12 and -1 both give 10.
    unsigned n = (unsigned)row->count();
    return n < (unsigned)row->option_count ? (int)n : row->option_count;
}

static int choice_count(const VqSettingsRow *row)
{
    return row->count ? callback_count(row) : row->option_count;
}

// A dynamic choice starts over at 0 when its count changed or its index left
// the range.
static int refresh_dynamic(VqSettingsRow *row)
{
    int n = callback_count(row);
    // The same index may name something else in a changed list, so going from 5 entries to 4
    // resets even index 1. cached_count starts at 0, so the first refresh of a non-empty list also
    // resets the value. With no entries the value is 0 too, and callers must check the returned
    // count before using it.
    if (n != row->cached_count) {
        row->cached_count = n;
        *row->value = 0;
    }
    if (*row->value < 0 || *row->value >= n) *row->value = 0;
    return n;
}

int vq_menu_row_option_count(VqSettingsRow *row)
{
    switch (row->kind) {
    case VQ_ROW_TOGGLE:
        return 2;
    case VQ_ROW_CHOICE:
        return row->option_count;
    case VQ_ROW_LIVE_CHOICE:
        return choice_count(row);
    case VQ_ROW_DYNAMIC_CHOICE:
        return refresh_dynamic(row);
    default:
        return 0;
    }
}

static int wrap(int index, int delta, int n)
{
    if (n < 1) return 0;
    // % keeps the sign of its left side, hence the second + n: from index 0 with delta -1 and n 4,
    // -1 becomes 3.
    return ((index + delta) % n + n) % n;
}

// value + delta x step within lo..hi, computed wide so it cannot overflow.
static int stepped(int value, int delta, int step, int lo, int hi)
{
    // With value 95, delta 1, step 10 and hi 100 the sum 105 is held at 100; ints stop at their
    // bounds where choices wrap.
    long long v = (long long)value + (long long)delta * step;
    return (int)(v < lo ? lo : (v > hi ? hi : v));
}

static int live_kind(int kind)
{
    return kind == VQ_ROW_LIVE_INT || kind == VQ_ROW_LIVE_CHOICE;
}

void vq_menu_row_value_text(VqSettingsRow *row, char *buf, size_t size)
{
    if (buf == nullptr || size == 0) return;
    buf[0] = '\0';
    // These kinds depend on the mod's callbacks, which are not called while its data is
    // unavailable. Toggles, fixed choices and ints still show their stored value.
    if (!vq_mod_data_available(row->owner) &&
        (row->kind == VQ_ROW_ACTION || live_kind(row->kind))) {
        vq_text(buf, size, "Off");
        return;
    }
    vq_mod_call_begin(row->owner, "F1 row", row->label);
    switch (row->kind) {
    case VQ_ROW_TOGGLE:
        vq_text(buf, size, "%s", *row->value ? "On" : "Off");
        break;
    case VQ_ROW_ACTION:
        vq_text(buf, size, "Run");
        break;
    case VQ_ROW_CHOICE:
    case VQ_ROW_LIVE_CHOICE: {
        int index = row->kind == VQ_ROW_CHOICE ? *row->value : row->get();
        int n = choice_count(row);
        const char *text = "?";
        // The index comes from the mod and may lie outside the list, so it is checked before it
        // reaches the array or the callback.
        if (index >= 0 && index < n) text = row->count ? row->name(index) : row->options[index];
        vq_text(buf, size, "%s", text ? text : "?");
        break;
    }
    case VQ_ROW_INT:
        vq_text(buf, size, "%d", *row->value);
        break;
    case VQ_ROW_LIVE_INT:
        vq_text(buf, size, "%d", row->get());
        break;
    case VQ_ROW_DYNAMIC_CHOICE: {
        int n = refresh_dynamic(row);
        const char *text = n == 0 ? "(none)" : row->name(*row->value);
        vq_text(buf, size, "%s", text ? text : "");
        break;
    }
    case VQ_ROW_INFO:
        row->info(buf, size);
        break;
    }
    vq_mod_call_end(0);
}

void vq_menu_row_step(VqSettingsRow *row, int delta)
{
    // A toggle, choice or int of an unavailable mod can still be changed, as that touches just its
    // int.
    if (live_kind(row->kind) && !vq_mod_data_available(row->owner)) return;
    vq_mod_call_begin(row->owner, "F1 row", row->label);
    switch (row->kind) {
    case VQ_ROW_TOGGLE:
        *row->value = !*row->value;
        break;
    case VQ_ROW_CHOICE:
        *row->value = wrap(*row->value, delta, row->option_count);
        break;
    case VQ_ROW_INT:
        *row->value = stepped(*row->value, delta, row->step, row->min, row->max);
        break;
    case VQ_ROW_LIVE_INT:
        row->set(stepped(row->get(), delta, row->step, row->min, row->max));
        break;
    case VQ_ROW_LIVE_CHOICE:
        row->set(wrap(row->get(), delta, choice_count(row)));
        break;
    case VQ_ROW_DYNAMIC_CHOICE: {
        int n = refresh_dynamic(row);
        if (n > 0) *row->value = wrap(*row->value, delta, n);
        break;
    }
    default:
        break;
    }
    vq_mod_call_end(0);
}

void vq_menu_row_accept(VqSettingsRow *row)
{
    switch (row->kind) {
    case VQ_ROW_TOGGLE:
    case VQ_ROW_CHOICE:
    case VQ_ROW_LIVE_CHOICE:
    case VQ_ROW_DYNAMIC_CHOICE:
        vq_menu_row_step(row, 1);
        break;
    case VQ_ROW_ACTION:
        if (!vq_mod_data_available(row->owner)) {
            vq_toast("This mod is off: turn it on in Manage mods, then restart");
            break;
        }
        // Logged before the call, so the log names the action even if it does not return.
        vq_mod_log(nullptr, "action %s/%s", row->path, row->label);
        vq_mod_call_begin(row->owner, "F1 row", row->label);
        row->action();
        vq_mod_call_end(0);
        break;
    default:
        break;
    }
}
