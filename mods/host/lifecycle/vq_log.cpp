// The mod host log (stderr and vq_mods.log), the play log (vq_play.log and
// the named event "play.log"), and the mod data folder.
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/registry/vq_registry.h"
#include "platform/lumo_regular_file.h"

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
    // A new data folder has a play log of its own, opened on first use.
    if (s_play_log != nullptr) fclose(s_play_log);
    s_play_log = nullptr;
    s_play_open_tried = 0;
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

// Opens a log of the data folder for writing, rewritten or appended to.
// Only a regular file (or a new one) is opened: a FIFO there would hold the
// start for good. A refusal is said once on standard error, naming the file.
static FILE *open_log(const char *name, int append, const char *without)
{
    char path[VQ_PLAY_LINE_MAX + 1];
    if (vq_mod_path(path, sizeof path, name) != 0) return nullptr;
    LumoRegularFailure why = LUMO_REGULAR_OK;
    const int fd =
        lumo_open_regular(path, O_WRONLY | O_CREAT | (append ? O_APPEND : 0), nullptr, &why);
    FILE *f = nullptr;
    if (fd >= 0 && (append || ftruncate(fd, 0) == 0)) f = fdopen(fd, append ? "a" : "w");
    if (f == nullptr) {
        const int error = errno;
        if (fd >= 0) close(fd);
        vq_mod_log(nullptr, "%s cannot be written (%s): %s", path, lumo_regular_reason(why, error),
                   without);
    }
    return f;
}

void vq_log_open_mods_log(void)
{
    s_mods_log = open_log("vq_mods.log", 0, "the host log goes to standard error only");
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
        // One try per run: a file that is refused is said once.
        s_play_open_tried = 1;
        s_play_log = open_log("vq_play.log", 1, "no play log this run");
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
