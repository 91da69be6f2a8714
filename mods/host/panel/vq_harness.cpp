// The harness's view of the mods panel: rows found by their vq_mods.ini key,
// pressed and stepped through the panel's own row functions, and the JSON
// lines that report them.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "mods/host/panel/vq_harness.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/panel/vq_menu_internal.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/overlay/vq_ui.h"

enum { TEXT_BYTES = 256 };

// A JSON string: quotes, backslashes and control bytes escaped, UTF-8 as it
// is. Bytes that are not UTF-8 (a typed path, a text cut short) become
// U+FFFD, so the line stays JSON a client can parse.
static void json_string(FILE *out, const char *s, size_t length)
{
    fputc('"', out);
    const char *p = s;
    while (p < s + length) {
        const char *start = p;
        const uint32_t c = vq_ui_utf8_next(&p);
        if (c == '"' || c == '\\')
            fprintf(out, "\\%c", (int)c);
        else if (c < 0x20)
            fprintf(out, "\\u%04x", (unsigned)c);
        else if (c == 0xFFFD)
            fputs("\\ufffd", out);
        else
            fwrite(start, 1, (size_t)(p - start), out);
    }
    fputc('"', out);
}

static VqSettingsRow *find_row(const char *key, size_t length)
{
    for (int i = 0; i < vq_menu_row_count(); i++) {
        VqSettingsRow *row = vq_menu_row(i);
        char k[VQ_MENU_KEY_MAX];
        vq_menu_row_key(row, k, sizeof k);
        if (strlen(k) == length && strncmp(k, key, length) == 0) return row;
    }
    return nullptr;
}

static int holds(VqSettingsRow *row, const char *value)
{
    char text[TEXT_BYTES];
    vq_menu_row_value_text(row, text, sizeof text);
    if (strcmp(text, value) == 0) return 1;
    // vq_mods.ini writes toggles as 1 and 0; a choice is also named by its
    // option number.
    if (row->kind == VQ_ROW_CHOICE || row->kind == VQ_ROW_DYNAMIC_CHOICE ||
        row->kind == VQ_ROW_LIVE_CHOICE) {
        snprintf(text, sizeof text, "%d",
                 row->kind == VQ_ROW_LIVE_CHOICE ? row->get() : *row->value);
        return strcmp(text, value) == 0;
    }
    return row->kind == VQ_ROW_TOGGLE && strcmp(value, *row->value ? "1" : "0") == 0;
}

static int int_value(const VqSettingsRow *row)
{
    return row->kind == VQ_ROW_LIVE_INT ? row->get() : *row->value;
}

// Steps an int toward target until it holds it; stops where a step changes
// nothing (a bound, a refused value) or passes the target.
static int step_int(VqSettingsRow *row, const char *value)
{
    char *end = nullptr;
    errno = 0;
    const long long target = strtoll(value, &end, 10);
    if (end == value || *end || errno == ERANGE) return 0;
    for (;;) {
        const int before = int_value(row);
        const int delta = target > before ? 1 : -1;
        vq_menu_row_step(row, delta);
        if (holds(row, value)) return 1;
        const int after = int_value(row);
        if (after == before || (delta > 0 ? after > target : after < target)) return 0;
    }
}

static int live(const VqSettingsRow *row)
{
    return row->kind == VQ_ROW_LIVE_INT || row->kind == VQ_ROW_LIVE_CHOICE;
}

static int steps_to(VqSettingsRow *row, const char *value)
{
    if (row->kind == VQ_ROW_INT || row->kind == VQ_ROW_LIVE_INT) return step_int(row, value);
    // One full turn through the options at most.
    const int options = vq_menu_row_option_count(row);
    for (int i = 0; i < options; i++) {
        vq_menu_row_step(row, 1);
        if (holds(row, value)) return 1;
    }
    return 0;
}

// Sets the row to value the way left and right do in the panel; 1 when it
// holds value afterwards. A value it cannot reach leaves the old one.
static int set_row(VqSettingsRow *row, const char *value)
{
    if (!vq_menu_row_adjustable(row) || (live(row) && !vq_menu_row_active(row))) return 0;
    if (holds(row, value)) return 1;
    const int old = live(row) ? row->get() : *row->value;
    if (steps_to(row, value)) return 1;
    if (!live(row)) {
        *row->value = old;
    } else if (row->get() != old) {
        vq_mod_call_begin(row->owner, "F1 row", row->label);
        row->set(old);
        vq_mod_call_end(0);
    }
    return 0;
}

void vq_harness_row(const char *argument, FILE *out)
{
    size_t length = strlen(argument);
    const char *value = nullptr;
    VqSettingsRow *row = find_row(argument, length);
    const char *eq = strrchr(argument, '=');
    if (row == nullptr && eq != nullptr) {
        length = (size_t)(eq - argument);
        value = eq + 1;
        row = find_row(argument, length);
    }
    int ok = 0;
    if (row != nullptr) {
        if (value != nullptr) {
            ok = set_row(row, value);
        } else {
            ok = row->kind != VQ_ROW_ACTION || vq_menu_row_active(row);
            vq_menu_row_accept(row);
        }
        vq_menu_save_settings();
    }
    fputs("{\"event\":\"row\",\"path\":", out);
    json_string(out, argument, length);
    fprintf(out, ",\"ok\":%s,\"text\":", ok ? "true" : "false");
    if (row != nullptr) {
        char text[TEXT_BYTES];
        vq_menu_row_value_text(row, text, sizeof text);
        json_string(out, text, strlen(text));
    } else {
        fputs("null", out);
    }
    fputs("}\n", out);
}

void vq_harness_rows(const char *page, FILE *out)
{
    fputs("{\"event\":\"rows\",\"page\":", out);
    json_string(out, page, strlen(page));
    fputs(",\"rows\":[", out);
    int shown = 0;
    for (int i = 0; i < vq_menu_row_count(); i++) {
        VqSettingsRow *row = vq_menu_row(i);
        if (strcmp(row->path, page) != 0) continue;
        char text[TEXT_BYTES];
        vq_menu_row_value_text(row, text, sizeof text);
        fputs(shown++ ? ",{\"label\":" : "{\"label\":", out);
        json_string(out, row->label, strlen(row->label));
        fputs(",\"text\":", out);
        json_string(out, text, strlen(text));
        fputc('}', out);
    }
    fputs("]}\n", out);
}

void vq_harness_mod_screen(FILE *out)
{
    const char *mod = nullptr;
    int rows = 0, cursor = 0;
    if (!vq_screen_describe(&mod, &rows, &cursor)) {
        fputs("null", out);
        return;
    }
    fputs("{\"mod\":", out);
    if (mod != nullptr)
        json_string(out, mod, strlen(mod));
    else
        fputs("null", out);
    fprintf(out, ",\"rows\":%d,\"cursor\":%d}", rows, cursor);
}
