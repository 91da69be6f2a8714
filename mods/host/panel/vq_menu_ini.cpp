// The saved settings and the file vq_mods.ini that keeps them between runs.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>

#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/panel/vq_menu_internal.h"
#include "platform/lumo_regular_file.h"
#include "platform/lumo_replace.h"

// Holds the settings as key/value pairs in a fixed table and moves that table to and from a text
// file. Loading fills the table, rows take their start values from it by lookup as they register,
// and saving first copies the rows' current values back in. Entries without a registered row stay
// in the table and are written out again. Loading therefore has to come before aliasing and before
// the rows register, as the lookup reads memory and not the file.
#define VQ_INI_NAME "vq_mods.ini"
#define VQ_INI_HEADER "# Mods panel settings (page/label=value)\n"
// Longest line including its newline, without the terminator. The writer refuses longer lines, so
// what it writes fits the reader's 256-byte buffer whole.
#define VQ_INI_LINE_MAX 255
#define VQ_INI_PATH_MAX 1100

typedef struct VqSavedSetting {
    char key[VQ_MENU_KEY_MAX];
    int value;
} VqSavedSetting;

static VqSavedSetting s_saved[VQ_MENU_SAVED_MAX];
static int s_saved_count;
// vq_mods.ini is there but could not be read: it is never written over this
// session, or every mod would be off from then on.
static int s_unreadable;

static VqSavedSetting *find_saved(const char *key)
{
    for (int i = 0; i < s_saved_count; i++)
        if (strcmp(s_saved[i].key, key) == 0) return &s_saved[i];
    return nullptr;
}

// Checks neither for room nor for an existing key: callers test the count first. Of two file lines
// with the same key both are stored, and find_saved returns the first.
static void append_saved(const char *key, int value)
{
    VqSavedSetting *e = &s_saved[s_saved_count++];
    vq_text(e->key, sizeof e->key, "%s", key);
    e->value = value;
}

void vq_menu_forget_saved(void)
{
    s_saved_count = 0;
}

int vq_menu_saved_lookup(const char *key, int *out)
{
    const VqSavedSetting *e = find_saved(key);
    if (e == nullptr) return 0;
    *out = e->value;
    return 1;
}

void vq_menu_row_key(const VqSettingsRow *row, char *buf, size_t size)
{
    vq_text(buf, size, "%s/%s", row->path, row->label);
}

int vq_menu_load_settings(void)
{
    char path[VQ_INI_PATH_MAX];
    if (vq_mod_path(path, sizeof path, VQ_INI_NAME) != 0) return -1;
    s_unreadable = 0;
    LumoRegularFailure why = LUMO_REGULAR_OK;
    FILE *f = lumo_fopen_regular(path, &why);
    if (f == nullptr) {
        // A file that does not exist is a normal first run: the table stays empty and a later save
        // may create the file.
        if (!lumo_regular_missing(why, errno)) {
            s_unreadable = 1;
            vq_mod_log(nullptr, "%s cannot be read (%s): left as it is, settings not saved", path,
                       lumo_regular_reason(why, errno));
        }
        return 0;
    }
    char line[VQ_INI_LINE_MAX + 1];
    while (s_saved_count < VQ_MENU_SAVED_MAX && fgets(line, sizeof line, f) != nullptr) {
        // The rest of a longer line is dropped: read as a line of its own, a
        // long comment's tail or a cut key would become a setting.
        if (strchr(line, '\n') == nullptr) {
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {
            }
        }
        if (line[0] == '#') continue;
        // The last '=' splits, so a key may itself hold '='.
        char *eq = strrchr(line, '=');
        if (eq == nullptr) continue;
        *eq = '\0';
        // "Top/Speed=3" becomes key "Top/Speed" and value 3; text that is no number gives 0.
        append_saved(line, atoi(eq + 1));
    }
    // fgets returns null at the end and on an error alike. Entries read before the error stay in
    // use, but saving is blocked.
    if (ferror(f)) {
        s_unreadable = 1;
        vq_mod_log(nullptr, "%s cannot be read (%s): left as it is, settings not saved", path,
                   strerror(errno));
    }
    fclose(f);
    return 0;
}

void vq_menu_alias_setting(const char *new_key, const char *old_key)
{
    const VqSavedSetting *old_entry = find_saved(old_key);
    // A value the new key already has wins over the old one. Call this after loading and before
    // the row with the new key registers, since a row takes its saved value at registration.
    if (old_entry == nullptr || find_saved(new_key) != nullptr ||
        s_saved_count >= VQ_MENU_SAVED_MAX)
        return;
    int value = old_entry->value;
    append_saved(new_key, value);
    vq_mod_log(nullptr, "setting %s starts from %s (%d)", new_key, old_key, value);
}

static void merge_rows(void)
{
    for (int i = 0; i < vq_menu_row_count(); i++) {
        const VqSettingsRow *row = vq_menu_row(i);
        // Other kinds are not kept: live rows hold their value behind get and set, and a dynamic
        // choice's index depends on a list that can change.
        if (row->kind != VQ_ROW_TOGGLE && row->kind != VQ_ROW_CHOICE && row->kind != VQ_ROW_INT)
            continue;
        char key[VQ_MENU_KEY_MAX];
        vq_menu_row_key(row, key, sizeof key);
        VqSavedSetting *e = find_saved(key);
        if (e != nullptr)
            e->value = *row->value;
        else if (s_saved_count < VQ_MENU_SAVED_MAX)
            append_saved(key, *row->value);
    }
}

// Writes the header and one line per kept value; errno says why on -1.
static int write_entries(LumoReplace *r)
{
    if (lumo_replace_write(r, VQ_INI_HEADER, strlen(VQ_INI_HEADER)) != 0) return -1;
    for (int i = 0; i < s_saved_count; i++) {
        char line[VQ_INI_LINE_MAX + 2];
        int n = snprintf(line, sizeof line, "%s=%d\n", s_saved[i].key, s_saved[i].value);
        // A cut line would lose its newline and run into the next one, so the whole save fails
        // instead. errno is set after the cancel so that the cancel cannot replace it.
        if (n <= 0 || n > VQ_INI_LINE_MAX) {
            lumo_replace_cancel(r);
            errno = ENAMETOOLONG;
            return -1;
        }
        if (lumo_replace_write(r, line, (size_t)n) != 0) return -1;
    }
    return 0;
}

void vq_menu_save_settings(void)
{
    static const char failed[] = "Could not save mod settings. Changes apply for this session.";
    merge_rows();
    char path[VQ_INI_PATH_MAX];
    if (vq_mod_path(path, sizeof path, VQ_INI_NAME) != 0) {
        vq_mod_log(nullptr, "cannot resolve vq_mods.ini");
        return;
    }
    if (s_unreadable) {
        vq_mod_log(nullptr, "%s was not readable at start: left as it is", path);
        vq_toast(failed);
        return;
    }
    unsigned long long ns =
        (unsigned long long)std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    char tmp[VQ_INI_PATH_MAX + 32];
    // The suffix adds at most 25 characters (a dot, 20 digits, ".tmp"), within the 32 spare bytes.
    snprintf(tmp, sizeof tmp, "%s.%llu.tmp", path, ns);
    LumoReplace r;
    if (lumo_replace_open(&r, path, tmp) != 0) {
        vq_mod_log(nullptr, "cannot stage vq_mods.ini: %s", strerror(errno));
        vq_toast(failed);
        return;
    }
    int rc = write_entries(&r);
    // Kept at once, because later calls may change errno before it is logged.
    int err = errno;
    if (rc == 0 && lumo_replace_commit(&r) != 0) {
        rc = -1;
        err = errno;
    }
    if (rc != 0) {
        vq_mod_log(nullptr, "cannot save vq_mods.ini: %s", strerror(err));
        lumo_replace_cancel(&r);
        vq_toast(failed);
    }
}
