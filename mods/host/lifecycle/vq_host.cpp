// The mod table's start at launch, which mods run, the "Manage mods" rows and
// their notes, and the stop at process exit.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/services/vq_inventory_api.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/gameapi/vq_equip_sync.h"
#include "mods/host/saves/vq_extension.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "mods/host/previews/vq_present.h"
#include "mods/host/saves/vq_save.h"
#include "mods/host/services/vq_shop.h"

// Starts the mod host, decides which mods of the table run and stops them at exit. vq_host_init
// prepares the log, settings and services, registers the toggle rows and then calls the mods' init
// functions. A mod whose init was called is recorded as tried, but it joins the running list only
// if init succeeded, its toggles allow it and its required mods run. Hook handlers of tried mods
// that do not run are then disabled. Later toggle changes affect only the notes and the forecast
// for the next launch, because the running list is built once.
#define VQ_NOTE_MAX 192
#define VQ_LANG_ID "vq_lang"
#define VQ_MANAGE_PAGE "Manage mods"

// Stays 0 while the mods' init functions run, so hooks dispatched during the start reach no
// handler.
static int s_started;
static int s_set_aside;
static int s_manage_ready;
static int s_interactive;
static int s_mod_count;
// The extra slot keeps room for the ending NULL when all VQ_MOD_MAX entries are used.
static const VqModDescriptor *s_mods[VQ_MOD_MAX + 1];

// Ids whose init was called, whatever it returned.
static const char *s_tried[VQ_MOD_MAX];
static int s_tried_count;
static const VqModDescriptor *s_running[VQ_MOD_MAX];
static int s_running_count;

static int s_master;
static int s_master_at_start;
// Current toggle values, which the menu rows receive by address; the copy below holds the values
// this run started with.
static int s_mod_on[VQ_MOD_MAX];
static int s_mod_on_at_start[VQ_MOD_MAX];
static int s_state[VQ_MOD_MAX];

static const char *s_current;

// The rows are registered with these buffers while they are still empty; vq_mod_manage_refresh
// rewrites them in place.
static char s_master_note[VQ_NOTE_MAX];
static char s_mod_note[VQ_MOD_MAX][VQ_NOTE_MAX];

static int s_save_committed_event = -1;
void (*vq_save_committed_listener)(const char *card_path);

// Indexed by s_state, so the order must match the VQ_MOD_ state values.
static const char *const s_state_text[] = {
    "running", "Off", "dependency blocked", "failed to start", "Off (master was Off)",
};

/* ---- queries ---- */

int vq_host_started(void)
{
    return s_started && !s_set_aside;
}

void vq_host_set_aside(void)
{
    s_set_aside = s_started;
}
int vq_host_mod_count(void)
{
    return s_mod_count;
}
const VqModDescriptor *vq_host_mod(int index)
{
    return s_mods[index];
}
// Keeps pointers to the descriptors, which must outlive the host. vq_host_init counts the entries,
// so the table has to be set before it; NULL leaves an empty table.
void vq_host_set_mods(const VqModDescriptor *const *mods)
{
    int n = 0;
    for (; mods != nullptr && n < VQ_MOD_MAX && mods[n] != nullptr; n++)
        s_mods[n] = mods[n];
    s_mods[n] = nullptr;
}
int vq_host_master(void)
{
    return s_master;
}
int vq_host_running_count(void)
{
    return s_running_count;
}
const char *vq_host_mod_note(int index)
{
    return s_mod_note[index];
}
int vq_mod_interactive(void)
{
    return s_interactive;
}
const char *vq_mod_current(void)
{
    return s_current;
}

int vq_mod_records_ready(const char *owner)
{
    return vq_save_owner_available(owner) && vq_extension_owner_available(owner);
}

static int in_tried(const char *id)
{
    for (int i = 0; i < s_tried_count; i++)
        if (strcmp(s_tried[i], id) == 0) return 1;
    return 0;
}

int vq_mod_is_running(const char *id)
{
    if (id == nullptr) return 0;
    for (int i = 0; i < s_running_count; i++)
        if (strcmp(s_running[i]->id, id) == 0) return 1;
    return 0;
}

int vq_mod_tried_not_running(const char *id)
{
    // Ids that were not tried, such as host owner names, give 0 and so are not held back.
    return id != nullptr && in_tried(id) && !vq_mod_is_running(id);
}

int vq_mod_active(const char *id)
{
    if (id == nullptr || !vq_host_started()) return 1;
    return vq_mod_tried_not_running(id) ? 0 : 1;
}

int vq_mod_data_available(const char *id)
{
    // Before the start has finished, only the state of the saved data decides.
    if (vq_host_started() && vq_mod_tried_not_running(id)) return 0;
    return vq_mod_records_ready(id);
}

static int table_index(const char *id)
{
    if (id == nullptr) return -1;
    for (int i = 0; i < s_mod_count; i++)
        if (strcmp(s_mods[i]->id, id) == 0) return i;
    return -1;
}

const char *vq_host_mod_title(const char *id)
{
    int i = table_index(id);
    return i >= 0 ? s_mods[i]->title : nullptr;
}

static int is_lang(const VqModDescriptor *mod)
{
    return strcmp(mod->id, VQ_LANG_ID) == 0;
}

// Whether the mod at index runs at the next start by the current toggles;
// visited holds the indexes on the way, so a cycle counts as not requested.
static int manage_requested(int index, uint32_t visited)
{
    const VqModDescriptor *mod = s_mods[index];
    // The language mod ignores the master switch but still needs its own toggle.
    if ((!s_master && !is_lang(mod)) || !s_mod_on[index]) return 0;
    // One bit per table index, so VQ_MOD_MAX must not exceed 32. If mod 0 needs mod 1 and mod 1
    // needs mod 0, the third call sees visited 3 with bit 0 set and returns 0.
    if (visited & (1u << index)) return 0;
    if (mod->required == nullptr) return 1;
    for (const char *const *req = mod->required; *req != nullptr; req++) {
        int r = table_index(*req);
        // The mask is passed by value, so two requirements that share a third mod are not mistaken
        // for a cycle.
        if (r < 0 || !manage_requested(r, visited | (1u << index))) return 0;
    }
    return 1;
}

int vq_mod_requested(const char *id)
{
    int i = table_index(id);
    return i >= 0 ? manage_requested(i, 0) : 0;
}

/* ---- "Manage mods" notes ---- */

static const char *on_off(int v)
{
    return v ? "On" : "Off";
}

void vq_mod_manage_refresh(void)
{
    // The start values that the notes compare against are copied just before this flag is set.
    if (!s_manage_ready) return;
    int pending = s_master != s_master_at_start;
    // One changed toggle marks every row as pending, since it can also change whether other mods
    // run.
    for (int i = 0; i < s_mod_count; i++)
        if (s_mod_on[i] != s_mod_on_at_start[i]) pending = 1;
    vq_text(s_master_note, sizeof s_master_note, "Master now: %s. Next launch: %s. %s",
            on_off(s_master_at_start), on_off(s_master),
            pending ? "Restart game to apply." : "No pending change.");
    for (int i = 0; i < s_mod_count; i++) {
        const VqModDescriptor *mod = s_mods[i];
        const char *next;
        // If the mod is not requested although the master switch allows it and its own toggle is
        // on, a requirement must be the cause.
        if (manage_requested(i, 0))
            next = "enabled";
        else if (s_master || is_lang(mod))
            next = s_mod_on[i] ? "dependency blocked" : "Off";
        else
            next = "master Off";
        vq_text(s_mod_note[i], sizeof s_mod_note[i], "%s %s. Now: %s. Next launch: %s. %s", mod->id,
                mod->version, s_state_text[s_state[i]], next,
                pending ? "Restart game to apply."
                        : "Startup activation; settings do not hot-start mods.");
    }
}

/* ---- start ---- */

static void set_data_dir(const VqHostConfig *config)
{
    const char *path = config ? config->preferences_path : nullptr;
    if (path == nullptr || path[0] == '\0') return;
    const char *slash = strrchr(path, '/');
    const char *back = strrchr(path, '\\');
    // Takes whichever separator comes last, so paths mixing both kinds work. The length includes
    // the separator because file names are appended directly: "a/b/prefs" gives "a/b/".
    const char *sep = (back != nullptr && (slash == nullptr || back > slash)) ? back : slash;
    if (sep != nullptr) vq_log_set_dir(path, (size_t)(sep - path) + 1);
}

// A required mod that failed or is switched off still counts here; requires_running makes the
// stricter test later.
static int requires_tried(const VqModDescriptor *mod)
{
    if (mod->required == nullptr) return 1;
    for (const char *const *req = mod->required; *req != nullptr; req++)
        if (!in_tried(*req)) return 0;
    return 1;
}

static int requires_running(const VqModDescriptor *mod)
{
    if (mod->required == nullptr) return 1;
    for (const char *const *req = mod->required; *req != nullptr; req++)
        if (!vq_mod_is_running(*req)) return 0;
    return 1;
}

// init runs even for a mod that is switched off, so that its pages can still be browsed. The state
// is chosen afterwards, and the first reason that applies wins: failure, master switch, own
// toggle, then requirements.
static void try_one(int index)
{
    const VqModDescriptor *mod = s_mods[index];
    // Lets log lines written without an owner, such as a refused hook handler, name this mod.
    s_current = mod->id;
    vq_mod_call_begin(mod->id, "start", nullptr);
    int rc = mod->init ? mod->init(mod->id) : 0;
    vq_mod_call_end(rc);
    s_current = nullptr;
    // Recorded on failure too, so mods that need this one still get their init call and end up
    // blocked.
    s_tried[s_tried_count++] = mod->id;

    if (rc != 0) {
        s_state[index] = VQ_MOD_FAILED;
        vq_mod_log(mod->id, "init failed, mod off");
    } else if (!s_master && !is_lang(mod)) {
        s_state[index] = VQ_MOD_MASTER_OFF;
        vq_mod_log(mod->id, "inactive (%s): pages only", "off");
    } else if (!s_mod_on[index]) {
        s_state[index] = VQ_MOD_OFF;
        vq_mod_log(mod->id, "inactive (%s): pages only", "off");
    } else if (!requires_running(mod)) {
        // try_mods has already tried every required mod, so whether each one runs is settled by
        // now.
        s_state[index] = VQ_MOD_BLOCKED;
        vq_mod_log(mod->id, "inactive (%s): pages only", "a mod it needs is off");
    } else {
        s_state[index] = VQ_MOD_RUNNING;
        s_running[s_running_count++] = mod;
        vq_mod_log(mod->id, "started %s %s", mod->title, mod->version);
    }
}

// Every init runs at most once, in table order, and only after each mod it
// requires was tried; passes repeat until one tries nothing.
static void try_mods(void)
{
    int tried[VQ_MOD_MAX] = {0};
    // If A is listed first but needs B, the first pass skips A and tries B, the second tries A,
    // and the third finds nothing and ends the loop.
    for (int progress = 1; progress;) {
        progress = 0;
        for (int i = 0; i < s_mod_count; i++) {
            if (tried[i] || !requires_tried(s_mods[i])) continue;
            tried[i] = 1;
            try_one(i);
            progress = 1;
        }
    }
    // What remains needs an id that is not in the table, is part of a requirement cycle, or
    // depends on such a mod. Its init is not called.
    for (int i = 0; i < s_mod_count; i++) {
        if (tried[i]) continue;
        s_state[i] = VQ_MOD_BLOCKED;
        vq_mod_log(s_mods[i]->id, "missing a required mod, mod off");
    }
}

static void register_manage_rows(void)
{
    vq_menu_top_page(VQ_MANAGE_PAGE,
                     "Turn mods on or off. Changes apply the next time the game starts.", 100000);
    vq_menu_begin(VQ_MANAGE_PAGE);
    // The default is set before the row is registered with the variable's address. vq_host_init
    // tests s_master only after this function, so the order matters.
    s_master = 0;
    vq_menu_register_toggle(nullptr, "All mods", s_master_note, &s_master, nullptr);
    for (int i = 0; i < s_mod_count; i++) {
        s_mod_on[i] = 1;
        vq_menu_register_toggle(nullptr, s_mods[i]->title, s_mod_note[i], &s_mod_on[i], nullptr);
    }
    vq_menu_begin(nullptr);
}

int vq_host_init(const VqHostConfig *config)
{
    // A repeated call ignores config and registers nothing again; it only brings back a host that
    // was set aside.
    if (s_started) {
        s_set_aside = 0;
        return 0;
    }
    s_interactive = (config != nullptr && config->interactive) ? 1 : 0;
    // Must come before the log is opened, because the log goes into this folder.
    set_data_dir(config);
    vq_log_open_mods_log();
    vq_mod_log(nullptr, "mod host started (mod API %d, %s)", VQ_MOD_API_VERSION,
               s_interactive ? "interactive" : "headless");

    vq_menu_load_settings();
    static const char economy[] = VQ_MANAGE_PAGE "/VI Zevovudadiri: economy";
    vq_menu_alias_setting(VQ_MANAGE_PAGE "/VI Zevovudadiri: wardrobe",
                          VQ_MANAGE_PAGE "/VI Zevovudadiri: collection");
    vq_menu_alias_setting(VQ_MANAGE_PAGE "/VI Zevovudadiri: battle rewards", economy);
    vq_menu_alias_setting(VQ_MANAGE_PAGE "/VI Zevovudadiri: Mod Catalog", economy);
    vq_menu_alias_setting(VQ_MANAGE_PAGE "/VI Zevovudadiri: shops", economy);
    vq_pages_describe();

    vq_registry_reset();
    vq_extension_install();
    vq_profile_transactions_install();
    vq_inventory_api_install();
    vq_shop_api_install();
    vq_present_install();
    vq_host_publish_services();

    // Claimed before any mod init runs, so mods cannot use up the event names first.
    s_save_committed_event = vq_event_id("save.committed");
    vq_save_committed_listener = vq_announce_save_committed;

    s_mod_count = 0;
    while (s_mod_count < VQ_MOD_MAX && s_mods[s_mod_count] != nullptr)
        s_mod_count++;

    register_manage_rows();
    if (s_master) {
        vq_main_menu_init();
        vq_equip_sync_init();
    }
    if (!s_master)
        vq_mod_log(nullptr, "All mods off (Manage mods): pages browsable, the game plays as "
                            "the original (a picked language aside)");

    if (s_mod_count > 0) try_mods();
    // Comes after try_mods, so that the init functions run before the registry is sealed.
    vq_registry_seal();
    // Baseline for the pending check; from here on, a toggle that differs needs a restart.
    s_master_at_start = s_master;
    memcpy(s_mod_on_at_start, s_mod_on, sizeof s_mod_on);

    s_manage_ready = 1;
    vq_mod_manage_refresh();
    atexit(vq_shutdown_mods);
    vq_save_install();
    if (s_interactive) vq_panel_install();

    // From here on dispatches reach handlers, with the tried and running lists complete for the
    // settling below.
    s_started = 1;
    vq_hook_settle_enabled();
    return 0;
}

/* ---- stop ---- */

void vq_shutdown_mods(void)
{
    while (s_running_count > 0) {
        // The entry is removed before the call, so a mod already counts as not running during its
        // own shutdown, and a second call cannot stop it twice. Required mods start first, so
        // going backwards stops the mods that need them before them.
        const VqModDescriptor *mod = s_running[--s_running_count];
        if (mod->shutdown == nullptr) continue;
        vq_mod_call_begin(mod->id, "shutdown", nullptr);
        mod->shutdown();
        vq_mod_call_end(0);
    }
    vq_log_close_mods_log();
}

/* ---- save commit and room snapshots ---- */

void vq_announce_save_committed(const char *card_path)
{
    // The id is -1 until vq_host_init names the event, and stays so if the name was refused.
    // Handlers receive the caller's own string through a cast that drops const, so they must not
    // write to it.
    if (s_save_committed_event >= VQ_HOOK_COUNT)
        vq_hook_dispatch(s_save_committed_event, (void *)card_path);
}

int vq_mod_snapshot_recovery(const void *data, size_t length, void *out)
{
    // The trace depth covers calls outside a dispatch too, such as a mod's init or shutdown.
    if (vq_trace_depth() != 0 || vq_hook_dispatch_depth() != 0 || !vq_host_started() ||
        vq_reg_callback_active())
        return -1;
    return vq_recovery_snapshot_capture(data, length, out);
}
