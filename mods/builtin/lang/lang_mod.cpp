// Entry of the mod vq_lang "Language packs": loads the translation packs of
// the program's and the user's "lang/" folders, picks the active one from
// vq_lang_selection.dat and adds the "Language" page of the mods panel. The
// active language is fixed for the run; a change is saved for the next start.
#include <SDL3/SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mods/builtin/lang/lang_mod.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/builtin/vq_profile_file.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

const char kVqLangId[] = "vq_lang";
VqLangMod g_vq_lang;

static const char kSelectionFile[] = "vq_lang_selection.dat";
// Set by vq_lang_selection_start when the selection file exists in a state it reports as -2. While
// it is set, vq_lang_save_choice returns -1 without touching the file, so the panel refuses each
// change of language for the rest of the run.
static int s_selection_kept;

VqLangPack *vq_lang_active(void)
{
    VqLangMod &m = g_vq_lang;
    return m.active >= 1 && m.active <= m.count ? &m.packs[m.active - 1] : nullptr;
}

const char *vq_lang_active_label(void)
{
    VqLangMod &m = g_vq_lang;
    return m.active >= 1 && m.active <= m.count ? m.labels[m.active - 1] : nullptr;
}

static const char *IndexLabel(int index)
{
    return index >= 1 && index <= g_vq_lang.count ? g_vq_lang.labels[index - 1]
                                                  : "the game's own text";
}

// Takes over what the pack owns: the struct is copied into the list and the caller's copy zeroed,
// or the pack is freed when the list is full. A pack with the code and name of a listed one
// replaces it in the same slot, so the user's folder, loaded after the program's, overrides a pack
// shipped there without shifting the other indexes.
int vq_lang_add_pack(VqLangPack *pack, const char *path)
{
    VqLangMod &m = g_vq_lang;
    int at = -1;
    // Both fields are compared over their full fixed size, so bytes behind a terminator count as
    // well.
    for (int i = 0; i < m.count && at < 0; ++i)
        if (memcmp(m.packs[i].code, pack->code, 16) == 0 &&
            memcmp(m.packs[i].name, pack->name, 32) == 0)
            at = i;
    // The old pack has to be freed before its struct is overwritten below. This case is tested
    // ahead of the limit, so a replacement still gets in when all 64 slots are taken.
    if (at >= 0) {
        vq_lang_pack_free(&m.packs[at]);
    } else if (m.count == VQ_LANG_PACK_MAX) {
        vq_mod_log(kVqLangId, "skipped %s: pack limit reached", path);
        vq_lang_pack_free(pack);
        return -1;
    } else {
        at = m.count++;
    }
    m.packs[at] = *pack;
    // From here only the list entry refers to the pack's data; a second owner would free it twice.
    memset(pack, 0, sizeof *pack);
    char label[VQ_LANG_LABEL_SIZE];
    snprintf(label, sizeof label, "%s (%s)", m.packs[at].name, m.packs[at].code);
    memcpy(m.labels[at], label, sizeof label);
    // Row 0 of the options is the game's own text, so the pack at index 2 is shown by options[3].
    // The row points into m.labels, which is why a replaced pack needs no new row.
    m.options[at + 1] = m.labels[at];
    vq_mod_log(kVqLangId, "%s: %s, %u entries, %u picture pieces", path, m.labels[at],
               m.packs[at].entry_count, m.packs[at].pictures.count);
    return at;
}

void vq_lang_load_dir(const char *folder)
{
    int n = 0;
    char **names = SDL_GlobDirectory(folder, "*.vqlang", SDL_GlobFlags(0), &n);
    if (!names) {
        vq_profile_folder_unlisted(kVqLangId, folder);
        return;
    }
    // Sorting makes the pack indexes, and which of two equal packs wins (the later one),
    // independent of the order the file system lists them in.
    qsort(names, size_t(n), sizeof *names,
          [](const void *a, const void *b) { return strcmp(*(char **)a, *(char **)b); });
    for (int i = 0; i < n; ++i) {
        char path[4096];
        // snprintf returns the length it needed, so 4096 or more means the path was cut; such a
        // file is skipped rather than opened under a wrong name.
        if (snprintf(path, sizeof path, "%s%s", folder, names[i]) >= int(sizeof path)) continue;
        VqLangPack pack;
        const int code = vq_lang_bundle_load(&pack, path);
        if (code != VQ_LANG_OK)
            vq_mod_log(kVqLangId, "skipped %s: %s", path, vq_lang_bundle_error(code));
        else
            vq_lang_add_pack(&pack, path);
    }
    // SDL returns the array and its strings as one allocation, so a single free releases both.
    SDL_free(names);
}

int vq_lang_save_choice(int index)
{
    // The choice is stored by code and name, not by index, because an index shifts when packs are
    // added or removed. Index 0 leaves both fields zero, and so does an index outside the list.
    VqLangSelection s = {};
    if (index >= 1 && index <= g_vq_lang.count) {
        memcpy(s.code, g_vq_lang.packs[index - 1].code, sizeof s.code);
        memcpy(s.name, g_vq_lang.packs[index - 1].name, sizeof s.name);
    }
    char path[4096];
    if (vq_mod_path(path, sizeof path, kSelectionFile) != 0) return -1;
    if (s_selection_kept) return -1; // unreadable at start: the user's, left as it is
    return vq_lang_selection_save(path, &s);
}

int vq_lang_language_set(int index)
{
    VqLangMod &m = g_vq_lang;
    if (index < 0 || index > m.count) return 0;
    // The file is written before m.next changes, so after a failed save the panel still shows the
    // choice that is really on file. m.active is not touched here: the running text keeps its
    // language.
    if (vq_lang_save_choice(index) != 0) {
        vq_mod_log(kVqLangId, "could not save language selection");
        vq_toast("Could not save the language. Nothing changed.");
        return 0;
    }
    m.next = index;
    vq_mod_log(kVqLangId, "language for the next start: %s", IndexLabel(index));
    vq_toast(index == m.active ? "The language stays as it is."
                               : "Restart the game to change the language.");
    return 1;
}

static int LanguageGet(void)
{
    // Returns the next language, not the active one, so the row shows the player's latest saved
    // choice before the restart.
    return g_vq_lang.next;
}

static void LanguageSet(int index)
{
    vq_lang_language_set(index);
}

static const char *IndexName(int index)
{
    return index >= 1 && index <= g_vq_lang.count ? g_vq_lang.packs[index - 1].name : "English";
}

int vq_lang_active_text(char *buffer, size_t size)
{
    VqLangMod &m = g_vq_lang;
    // A number past the end of the list counts as 0, the game's own text, before the two are
    // compared. With active 0 and next 2 the row reads "English now, ... after a restart", with
    // the name of packs[1] in the gap.
    const int active = m.active <= m.count ? m.active : 0;
    const int next = m.next <= m.count ? m.next : 0;
    if (next == active) {
        if (const VqLangPack *p = vq_lang_active())
            snprintf(buffer, size, "%s, %u entries", p->name, p->entry_count);
        else
            snprintf(buffer, size, "%s", m.count > 0 ? "English" : "no packs found");
    } else {
        snprintf(buffer, size, "%s now, %s after a restart", IndexName(active), IndexName(next));
    }
    return 0;
}

// Needs the packs to be loaded, since the stored code and name are looked up in the list. Only a
// result of 0 changes active and next. A result of -2 blocks saving for the session, while -3 does
// not, so a later choice may replace that file. Having no usable path gives -1 and is not logged.
int vq_lang_selection_start(void)
{
    VqLangMod &m = g_vq_lang;
    char path[4096];
    VqLangSelection selection;
    const int read = vq_mod_path(path, sizeof path, kSelectionFile) == 0
                         ? vq_lang_selection_load(path, &selection)
                         : -1;
    s_selection_kept = read == -2;
    if (read == -2)
        vq_mod_log(kVqLangId, "%s cannot be read: left as it is, the language is not saved", path);
    else if (read == -3)
        vq_mod_log(kVqLangId, "%s is not a language selection: the game's own text", path);
    if (read == 0) m.active = m.next = vq_lang_selection_find(&selection, m.packs, m.count);
    // A kept file holds the user's choice: the first-start question would
    // only be refused.
    return read == 0 || s_selection_kept;
}

// The order matters: both folders are loaded before the selection is looked up, the selection is
// settled before the question and the active label are worked out, and the options are complete
// before the menu row is registered.
static int LangInit(const char *)
{
    VqLangMod &m = g_vq_lang;
    vq_lang_services_publish();
    // SDL's base path ends with a separator, so "lang/" is appended directly. The string belongs
    // to SDL and is not freed.
    if (const char *base = SDL_GetBasePath()) {
        char folder[4096];
        if (snprintf(folder, sizeof folder, "%slang/", base) < int(sizeof folder))
            vq_lang_load_dir(folder);
    }
    char folder[4096];
    if (vq_mod_path(folder, sizeof folder, "lang/") == 0) vq_lang_load_dir(folder);
    const int loaded = vq_lang_selection_start();
    // A run that is not interactive passes 0 as the request.
    const int requested = vq_mod_interactive() ? vq_mod_requested(kVqLangId) : 0;
    m.ask = vq_lang_selection_ask(loaded, m.count, requested);
    vq_lang_notes_reset();
    const char *label = vq_lang_active_label();
    vq_mod_log(kVqLangId, "language: %s%s", label ? label : "the game's own text",
               m.ask ? " (to be asked)" : "");
    m.options[0] = "English";
    vq_lang_hooks_register();

    vq_menu_begin("Language");
    vq_menu_top_page("Language", "Play with the game's text from a language pack.", 0);
    // m.options and the labels it points to live in the global state, so they outlast this
    // function. The row count is count + 1 for the game's own text: three packs give four rows.
    vq_menu_register_live_choice(
        nullptr, "Language",
        "The language the game starts in. A change takes effect after a restart.", m.options,
        m.count + 1, LanguageGet, LanguageSet);
    vq_menu_register_info(nullptr, "In use", "Untranslated text stays as the game has it.",
                          vq_lang_active_text);
    vq_menu_register_action(nullptr, "Add a translation",
                            "Pick a .vqlang file: it is checked and copied to lang/ in the user "
                            "folder. Restart to use it.",
                            vq_lang_pick_translation);
    vq_menu_begin(nullptr);
    return 0;
}

static void LangShutdown(void)
{
    VqLangMod &m = g_vq_lang;
    vq_lang_font_shutdown();
    for (int i = 0; i < m.count; ++i)
        vq_lang_pack_free(&m.packs[i]);
    // With active at 0, vq_lang_active returns null from here on, so the shutdown calls below
    // cannot get a freed pack from it.
    m.count = m.active = m.next = m.ask = 0;
    vq_lang_hooks_shutdown();
    vq_lang_names_shutdown();
    // The glyph cache has its own pointer to a pack, which clearing the list does not reach; it is
    // reset with null because the packs are gone.
    vq_cjk_reset(&g_vq_cjk, nullptr, nullptr);
}

int lang_init(const char *id)
{
    return LangInit(id);
}

void lang_shutdown(void)
{
    LangShutdown();
}

const VqModDescriptor vq_mod_vq_lang = {"vq_lang", "Language packs", "0.1",
                                        nullptr,   lang_init,        lang_shutdown};
