// The mod host log (stderr and vq_mods.log), the play log (vq_play.log and
// the named event "play.log"), and the mod data folder.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/registry/vq_registry.h"

#define VQ_DIR_MAX 1023
#define VQ_LOG_LINE_MAX 511
#define VQ_PLAY_LINE_MAX 1099

static char s_dir[VQ_DIR_MAX + 1];
static FILE *s_mods_log;
static FILE *s_play_log;
static int s_play_open_tried;
static int s_play_event = -1;

void vq_log_set_dir(const char *dir, size_t length)
{
    s_dir[0] = '\0';
    if (dir == nullptr || length > VQ_DIR_MAX) return;
    memcpy(s_dir, dir, length);
    s_dir[length] = '\0';
}

int vq_mod_path(char *buf, size_t size, const char *name)
{
    if (buf == nullptr || size == 0) return -1;
    int n = snprintf(buf, size, "%s%s", s_dir, name ? name : "");
    return (n > 0 && (size_t)n < size) ? 0 : -1;
}

void vq_log_open_mods_log(void)
{
    char path[VQ_PLAY_LINE_MAX + 1];
    if (vq_mod_path(path, sizeof path, "vq_mods.log") != 0) return;
    s_mods_log = fopen(path, "w");
}

void vq_log_close_mods_log(void)
{
    if (s_mods_log != nullptr) fclose(s_mods_log);
    s_mods_log = nullptr;
}

void vq_mod_log(const char *mod, const char *fmt, ...)
{
    char text[VQ_LOG_LINE_MAX + 1];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    const char *who = mod ? mod : "host";
    fprintf(stderr, "[mods] %s: %s\n", who, text);
    if (s_mods_log != nullptr) {
        fprintf(s_mods_log, "%s: %s\n", who, text);
        fflush(s_mods_log);
    }
}

int vq_log(const char *tag, const char *fmt, ...)
{
    char text[VQ_PLAY_LINE_MAX + 1];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (tag == nullptr) tag = "";

    if (s_play_log == nullptr && !s_play_open_tried) {
        // One try per run: a folder that refuses the file stays quiet.
        s_play_open_tried = 1;
        char path[VQ_PLAY_LINE_MAX + 1];
        if (vq_mod_path(path, sizeof path, "vq_play.log") == 0) s_play_log = fopen(path, "a");
    }
    int written = -1;
    if (s_play_log != nullptr) {
        fprintf(s_play_log, "%s %s\n", tag, text);
        fflush(s_play_log);
        written = 0;
    }

    if (!vq_reg_callback_active()) {
        if (s_play_event < 0) s_play_event = vq_event_id("play.log");
        if (s_play_event >= 0) {
            struct {
                const char *tag;
                const char *text;
            } payload = {tag, text};
            vq_event_emit(s_play_event, &payload);
        }
    }
    return written;
}

void vq_text(char *buf, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, size, fmt, ap);
    va_end(ap);
}
