// The phone mod's shared records: calls parsed from call files, the call
// list and its picking, the heard record, the call script laid out into
// dialogue pages, the save-phone spot and the call flow. Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "mods/builtin/vq_services.h"

enum {
    VQ_PHONE_STORE_CALLS = 256,
    VQ_PHONE_STORE_LINES = 3072,
    VQ_PHONE_STORE_ROOMS = 512,
    VQ_PHONE_STORE_POOL = 131072,
    VQ_PHONE_LIST_MAX = 128,
    VQ_PHONE_CONDITION_MAX = 32,
    VQ_PHONE_FILE_MAX = 524288,
};

/// Every call the parser accepted since the last reload, in one static store.
typedef struct VqPhoneStore {
    VqPhoneCall calls[VQ_PHONE_STORE_CALLS];
    VqPhoneLine lines[VQ_PHONE_STORE_LINES];
    int16_t rooms[VQ_PHONE_STORE_ROOMS];
    char pool[VQ_PHONE_STORE_POOL];
    int call_count, line_count, room_count, pool_used;
} VqPhoneStore;

/// Problem callback of the parser: source name, line number (from 1), message.
typedef void (*VqPhoneReport)(void *user, const char *source, int line, const char *message);

/* ---- call files (phone_parse.cpp, phone_files.cpp) ---- */

/// 1 when every character of text is an ASCII letter or digit, a blank, one
/// of ! % ' * + , - . / : ? or the sequence "{name}"; 0 for NULL or any other.
int vq_phone_text_ok(const char *text);
/// Parses length bytes of text (not NUL-terminated) into store, reporting
/// every problem; the number of calls accepted.
int vq_phone_parse_calls(VqPhoneStore *store, const char *source, const char *text, size_t length,
                         VqPhoneReport report, void *user);
/// The one store the mod loads its files into.
VqPhoneStore *vq_phone_store(void);
/// FNV-1a 32 of length bytes.
uint32_t vq_phone_fnv(const void *data, size_t length);
/// Copy state of bytes F against the built-in text T: bit 1 the copy is of
/// older calls, bit 2 the user changed it; 1 or 3 for an unstamped file.
int vq_phone_copy_state(const uint8_t *file, size_t length, const char *builtin,
                        size_t builtin_length);
/// The built-in call file.
extern const char g_vq_calls_vq1_txt[];
extern const size_t g_vq_calls_vq1_txt_size;
/// Reloads every call file; the number of problems.
int vq_phone_packs_load(void);
int vq_phone_packs_problems(void);
/// Shows the vq_calls folder; 1 when it could be shown.
int vq_phone_packs_open_folder(void);
/// Writes the stamp line and the built-in text to path: 1, or 0.
int vq_write_builtin(const char *path);
/// "file://" followed by path, every byte outside the unreserved characters
/// and "/" percent-encoded; 0 when it does not fit in size.
int vq_phone_file_url(char *out, size_t size, const char *path);

/* ---- the call list and the heard record (phone_registry.cpp) ---- */

/// The save record vq_phone.heard (48 bytes).
typedef struct VqPhoneHeard {
    int16_t recent[5]; /* 0: newest first */
    int16_t once[16];  /* 10: oldest first */
    uint8_t recent_count;
    uint8_t once_count;
    uint8_t reserved[4];
} VqPhoneHeard;
static_assert(sizeof(VqPhoneHeard) == 48, "the heard record is 48 bytes");

/// Registers the save record and publishes "phonecalls".
int vq_phone_registry_register(const char *mod_id);
VqPhoneHeard *vq_phone_heard_record(void);
/// The 16-bit call id of a key (never 0).
int16_t vq_phone_call_id(const char *key);
int vq_phone_add(VqPhoneCall *call);
/// add, then marked as coming from a file; 0 or -1.
int vq_phone_add_file_call(VqPhoneCall *call);
void vq_phone_drop_file_calls(void);
int vq_phone_count(void);
VqPhoneCall *vq_phone_at(int index);
VqPhoneCall *vq_phone_find(const char *key);
VqPhoneCall *vq_phone_pick(VqPhoneSituation *situation);
/// Pick with a given random word instead of the mod's own.
VqPhoneCall *vq_phone_pick_with(const VqPhoneSituation *situation, uint32_t random);
int vq_phone_heard(const char *key);
void vq_phone_reset(void);
int vq_phone_add_condition(const char *name, int (*holds)(void));
int vq_phone_condition_known(const char *name);
int vq_phone_condition_holds(const char *name);
int vq_phone_fits(const VqPhoneCall *call, const VqPhoneSituation *situation,
                  const VqPhoneHeard *heard, int (*holds)(const char *name));
void vq_phone_record_played(const VqPhoneCall *call);
int vq_phone_once_count(void);
/// The list and condition counts now, and cutting both back to such counts
/// (tests put the registry back with them).
void vq_phone_registry_mark(int *calls, int *conditions);
void vq_phone_registry_rewind(int calls, int conditions);

/* ---- call script (phone_script.cpp) ---- */

enum {
    VQ_PHONE_PAGE_BYTES = 240,
    VQ_PHONE_PAGE_CODES = 235,
    VQ_PHONE_PAGES = 48,
    VQ_PHONE_WIDTH = 272,
    VQ_CODE_NAME = 250,
    VQ_CODE_BREAK = 247,
    VQ_CODE_END = 255,
    VQ_CODE_BLANK = 15,
    VQ_CODE_COLON = 74,
};

typedef struct VqPhonePage {
    uint8_t codes[VQ_PHONE_PAGE_BYTES];
    uint8_t top;
    uint8_t lines;
    uint16_t width;
} VqPhonePage;

typedef struct VqPhoneScript {
    VqPhonePage pages[VQ_PHONE_PAGES];
    int32_t page_count;
    int32_t hang_up;
} VqPhoneScript;

int vq_phone_encode(uint8_t *out, int max, const char *text);
int vq_phone_font_advance(int code);
int vq_phone_font_ready(void);
void vq_phone_script_build(VqPhoneScript *script, const VqPhoneCall *call, int (*advance)(int));
int vq_phone_script_problems(const VqPhoneScript *script, const VqPhoneCall *call, int *too_wide,
                             int *ran_on);
/// The codes as text for logs and matching: up to 512 codes or the end code,
/// at most 399 characters.
void vq_text_to_ascii(char *out, const uint8_t *codes);
VqPhoneScript *vq_phone_script(void);
/// Logs the calls with box problems or unoffered conditions; the number with
/// box problems, or -1 when the font is not ready or a call is up.
int vq_phone_flow_check_calls(void);

/* ---- sounds and the save-phone spot (phone_spot.cpp) ---- */

int vq_phone_sound_base(int room);
void vq_phone_sound_play(int hang_up, int room, int held);
void vq_phone_sound_tick(void);
void vq_phone_sound_stop(void);
int vq_phone_save_question(const uint8_t *page);
int vq_phone_use_option(const uint8_t *page);
void vq_phone_spot_register(const char *mod_id);
typedef struct VqPhoneSpot {
    int room;
    int story;
} VqPhoneSpot;
int vq_phone_spot_ready(VqPhoneSpot *spot);
void vq_phone_spot_clear(void);
void vq_phone_spot_quiet(int on);
void vq_phone_spot_inject(void);
int vq_phone_spot_status(char *buf, size_t size);
void vq_phone_spot_tick(int free_moment);
/// The story value: script variable 74, 0 without a game.
int vq_phone_story(void);

/* ---- the call flow (phone_flow.cpp) ---- */

void vq_phone_flow_register(const char *mod_id);
void vq_phone_hold_register(const char *mod_id);
int vq_phone_flow_busy(void);
/// A test request from the panel: mode 0 ask, 1 play; key NULL for any.
void vq_phone_flow_request(int mode, const char *key);
int vq_phone_flow_state(void);
/// Tries to hold the player at a committed save.
void vq_phone_hold_begin(void);
int vq_phone_box_show(const uint8_t *text, int top, int lines, int width);

/* ---- settings (phone_mod.cpp) ---- */

extern int g_vq_phone_mode;       /* 0 ask after saving, 1 always call, 2 off */
extern int g_vq_phone_ask_nosave; /* ask without saving too */
extern int g_vq_phone_tone;       /* 0 mixed, 1 serious only, 2 funny only */
extern int g_vq_phone_sounds;     /* the phone's own sounds */
