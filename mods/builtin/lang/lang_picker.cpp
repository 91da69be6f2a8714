// The two places where the language mod talks to the player: the picker of
// the first start and the "Add a translation" action, which checks a chosen
// .vqlang file, copies it into the user's lang/ folder and chooses it for
// the next start.
#include <SDL3/SDL.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mods/builtin/lang/lang_mod.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/overlay/vq_ui.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_regular_file.h"
#include "platform/lumo_replace.h"

namespace
{

enum { kPathMax = 4096 };

struct Picked {
    int failed;
    char path[kPathMax];
    int done; // set last, read by the game thread
};
Picked s_picked;

void OnPicked(void *userdata, const char *const *files, int)
{
    Picked *state = static_cast<Picked *>(userdata);
    state->failed = 0;
    state->path[0] = '\0';
    if (!files || (files[0] && strlen(files[0]) >= kPathMax))
        state->failed = 1;
    else if (files[0])
        snprintf(state->path, sizeof state->path, "%s", files[0]);
    __atomic_store_n(&state->done, 1, __ATOMIC_RELEASE);
}

// Copies source over target through the replace-a-file road; 0 or -1 with
// errno telling why.
int CopyFile(const char *source, const char *target)
{
    const int in = lumo_open_regular(source, O_RDONLY, nullptr, nullptr);
    if (in < 0) return -1;
    LumoReplace r;
    if (lumo_replace_open_unique(&r, target, "vqlang") != 0) {
        close(in);
        return -1;
    }
    char chunk[65536];
    ssize_t got;
    while ((got = read(in, chunk, sizeof chunk)) > 0)
        if (lumo_replace_write(&r, chunk, size_t(got)) != 0) {
            close(in);
            return -1;
        }
    close(in);
    if (got < 0) {
        lumo_replace_cancel(&r);
        return -1;
    }
    return lumo_replace_commit(&r);
}

bool EndsWithPackExtension(const char *name)
{
    const size_t n = strlen(name);
    return n >= 7 && strcasecmp(name + n - 7, ".vqlang") == 0;
}

// The copy's path in the user's lang/ folder; the lower-case extension is
// added when the name does not end in it, so the next start lists the copy.
bool TargetPath(const char *source, char *target, size_t size)
{
    char folder[kPathMax];
    if (vq_mod_path(folder, sizeof folder, "lang/") != 0) return false;
    if (!SDL_CreateDirectory(folder)) return false;
    const char *name = source;
    for (const char *p = source; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    const size_t n = strlen(name);
    int written;
    if (EndsWithPackExtension(name))
        written = snprintf(target, size, "%s%.*s.vqlang", folder, int(n - 7), name);
    else
        written = snprintf(target, size, "%s%s.vqlang", folder, name);
    return written > 0 && size_t(written) < size && size_t(written) <= 4095;
}

bool SamePath(const char *a, const char *b)
{
    struct stat sa, sb;
    if (stat(a, &sa) == 0 && stat(b, &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return strcmp(a, b) == 0;
}

void AddPicked(const char *source)
{
    VqLangMod &m = g_vq_lang;
    VqLangPack pack;
    const int code = vq_lang_bundle_load(&pack, source);
    if (code != VQ_LANG_OK) {
        vq_mod_log(kVqLangId, "could not add %s: %s", source, vq_lang_bundle_error(code));
        char toast[160];
        snprintf(toast, sizeof toast, "Not added: %s.", vq_lang_bundle_error(code));
        vq_toast(toast);
        return;
    }
    char target[kPathMax];
    bool ok = TargetPath(source, target, sizeof target);
    if (ok && !SamePath(source, target)) ok = CopyFile(source, target) == 0;
    if (!ok) {
        vq_mod_log(kVqLangId, "could not copy %s into the user folder: %s", source,
                   strerror(errno));
        vq_lang_pack_free(&pack);
        vq_toast("Not added: the file could not be copied.");
        return;
    }
    vq_mod_log(kVqLangId, "added %s as %s", source, target);
    const VqLangPack *active = vq_lang_active();
    int index;
    if (active && memcmp(active->code, pack.code, 16) == 0 &&
        memcmp(active->name, pack.name, 32) == 0) {
        vq_lang_pack_free(&pack); // the active pack stays in use until the restart
        index = m.active - 1;
    } else {
        index = vq_lang_add_pack(&pack, target);
        if (index < 0) {
            vq_toast("Not added: the language list is full.");
            return;
        }
    }
    vq_menu_live_choice_resize(m.options, m.count + 1);
    char toast[160];
    if (vq_lang_save_choice(index + 1) != 0) {
        vq_mod_log(kVqLangId, "could not save language selection");
        snprintf(toast, sizeof toast, "Added %s, but the choice could not be saved.",
                 m.labels[index]);
    } else {
        m.next = index + 1;
        vq_mod_log(kVqLangId, "language for the next start: %s", m.labels[index]);
        snprintf(toast, sizeof toast, "Added %s. Restart the game to use it.", m.labels[index]);
    }
    vq_toast(toast);
}

} // namespace

void vq_lang_ask_language(void)
{
    VqLangMod &m = g_vq_lang;
    // Asked only where the player can see it; otherwise the flag waits for a
    // later hook, so the first start is not spent unseen.
    if (!m.ask || !vq_mod_interactive() || !vq_ui_gpu_ready()) return;
    m.ask = 0;
    const int answer = vq_menu_choose(
        "Language",
        "Pick the language for the game's text. To change it later: F1 > Language, then restart "
        "the game.",
        m.options, m.count + 1, 0);
    if (answer < 0 || answer > m.count) return;
    if (vq_lang_save_choice(answer) != 0) {
        vq_mod_log(kVqLangId, "could not save language selection");
        return;
    }
    const char *label = answer > 0 ? m.labels[answer - 1] : "the game's own text";
    m.next = answer;
    vq_mod_log(kVqLangId, "language for the next start: %s", label);
    m.active = answer;
    vq_lang_notes_reset();
    vq_mod_log(kVqLangId, "language: %s (picked at the first start)", label);
}

void vq_lang_pick_translation(void)
{
    static const SDL_DialogFileFilter kFilter = {"Vantor Qel translation (*.vqlang)", "vqlang"};
    const SDL_PropertiesID props = SDL_CreateProperties();
    if (!props) return;
    SDL_SetPointerProperty(props, SDL_PROP_FILE_DIALOG_FILTERS_POINTER,
                           const_cast<SDL_DialogFileFilter *>(&kFilter));
    SDL_SetNumberProperty(props, SDL_PROP_FILE_DIALOG_NFILTERS_NUMBER, 1);
    SDL_SetBooleanProperty(props, SDL_PROP_FILE_DIALOG_MANY_BOOLEAN, false);
    SDL_SetStringProperty(props, SDL_PROP_FILE_DIALOG_TITLE_STRING, "Add a translation");
    SDL_SetPointerProperty(props, SDL_PROP_FILE_DIALOG_WINDOW_POINTER, Lumo_GetWindow_SDL3());
    s_picked = Picked{};
    SDL_ShowFileDialogWithProperties(SDL_FILEDIALOG_OPENFILE, OnPicked, &s_picked, props);
    while (!__atomic_load_n(&s_picked.done, __ATOMIC_ACQUIRE)) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    SDL_DestroyProperties(props);
    // No key of the dialog reaches the game.
    SDL_FlushEvents(SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP);
    SDL_FlushEvents(SDL_EVENT_TEXT_EDITING, SDL_EVENT_TEXT_INPUT);
    SDL_ResetKeyboard();
    if (s_picked.failed) {
        vq_mod_log(kVqLangId, "file picker failed: %s", SDL_GetError());
        vq_toast("The file picker could not open.");
        return;
    }
    if (s_picked.path[0] == '\0') return; // cancelled
    AddPicked(s_picked.path);
}
