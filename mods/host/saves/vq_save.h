// Mods' save records: small per-game records kept in the last 880 bytes of
// the card save (the "VQMC" tail), their registration and budget, packing at
// a save, parsing, and what each record becomes when a save is loaded or a
// game starts fresh. Game thread only, no locks.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define VQ_SAVE_SLOT_MAX 32
#define VQ_TAIL_RECORD_MAX 64

/// A record a mod owns (static storage; the host never copies it).
typedef struct VqSaveRecord {
    const char *name;         /* "<mod id>.<word>"; its FNV-1a hash is the stored id */
    uint32_t version;         /* 1..65535 */
    void *data;               /* the live record */
    uint32_t size;            /* 1..712 bytes */
    int (*check)(void *data); /* non-zero: bad data; may be NULL */
    /* fills data from an older stored version; non-zero: failed; may be NULL */
    int (*upgrade)(void *data, const uint8_t *stored, uint32_t length, uint32_t version);
    void (*reset)(void *data);   /* defaults; NULL: zero bytes */
    void (*release)(void *data); /* the owner is off but the save holds the record */
} VqSaveRecord;

/// One record as the parser finds it; data points into the parsed copy.
typedef struct VqTailRecord {
    uint32_t id;
    uint16_t version;
    uint16_t length;
    const uint8_t *data;
} VqTailRecord;
static_assert(sizeof(VqTailRecord) == 16, "16-byte tail record");

typedef struct VqTailStats {
    uint32_t writer_api;
    uint32_t save_writer;
    uint32_t header_mismatch;
    uint32_t lost; /* dropped: bad checksum, truncated, duplicate, past 64 */
} VqTailStats;

/// What a record became at the last load (VqLoadOutcome).
enum {
    VQ_OUTCOME_NONE = 0,
    VQ_OUTCOME_DEFAULTS = 1,
    VQ_OUTCOME_LOADED = 2,
    VQ_OUTCOME_UPGRADED = 3,
    VQ_OUTCOME_RESET_KEPT = 4,
    VQ_OUTCOME_NEWER_KEPT = 5,
    VQ_OUTCOME_STORED = 6,
    VQ_OUTCOME_UNREADABLE = 7,
};

/// The class of the last loaded tail (VqLoadState).
enum {
    VQ_LOAD_NOTHING = 0,
    VQ_LOAD_NEW_GAME = 1,
    VQ_LOAD_EMPTY = 2,
    VQ_LOAD_LEGACY = 3,
    VQ_LOAD_CONTAINER = 4,
    VQ_LOAD_PARTLY_OVERWRITTEN = 5,
    VQ_LOAD_DAMAGED = 6,
    VQ_LOAD_NEWER = 7,
    VQ_LOAD_FOREIGN = 8,
};

typedef struct VqRecordQuery {
    uint32_t id;
    uint32_t outcome;
    uint32_t flags; /* 1 registered, 2 stored, 4 written next, 8 held, 0x10 release
                       pending, 0x20 conditional, 0x40 enabled */
    uint32_t version;
    uint32_t size;
    uint32_t stored_version;
    uint32_t stored_size;
} VqRecordQuery;

/* Registration (mods during their init, and the host). */
/// Registers a record written whenever its owner runs; its bytes are reserved
/// at once. 0, or -1 with one log line.
int vq_save_register(const VqSaveRecord *record);
/// Registers a record written only while enabled; no budget until enabled.
int vq_save_register_conditional(const VqSaveRecord *record);
/// Turns a conditional record on: 0, -1 not registered, -2 no room, -3 during
/// a save or load, -4 not possible now, -5 owner off, -6 not conditional.
int vq_save_enable_record(const VqSaveRecord *record);
/// Turns a conditional record off and drops its stored copy: same codes.
int vq_save_retire_record(const VqSaveRecord *record);
/// The host's conditional stack-count record, registered on the first call.
const VqSaveRecord *vq_save_host_stack_record(void);

/* Writing (host work around the save-write hook). */
/// 0 when a save could be taken now, -3 during a save or load, -2 no fit.
int vq_save_check_write(void);
/// As vq_save_check_write; on 0 the writing flag is set.
int vq_save_begin_write(void);
/// Packs the tail into card bytes 7312..8191: 0, -3 not writing, -1 card
/// NULL, -2 no fit or carried records lost (card untouched). Always clears
/// the writing flag.
int vq_save_finish_write(uint8_t *card);
/// Clears the writing flag; returns code.
int vq_save_abort_write(int code);
/// Logs a refused save and, unless code is -3, shows its toast.
void vq_save_report_refusal(int code);

/* Reading. */
/// Finds a record of the card's tail by name: 1 found (copied), 0 absent, -1
/// damaged, newer, header checksum wrong, or longer than capacity.
int vq_save_peek(const uint8_t *card, const char *name, uint32_t *version, void *dst,
                 size_t capacity, uint32_t *length);
/// The record CRC-32 over its 8 header bytes and n data bytes.
uint32_t vq_record_crc(const uint8_t *header8, const uint8_t *data, size_t n);
/// Parses an 880-byte tail: the record count, -1 damaged, -2 newer format.
/// copy receives the 744-byte container; records point into it.
int vq_parse(const uint8_t *tail, uint8_t *copy, VqTailRecord *records, VqTailStats *stats);
/// Binds the callback that says whether a legacy game record may change.
void vq_legacy_guard_bind(int (*guard)(const void *record));
/// 1 without a guard, else the guard's answer.
int vq_legacy_record_editable(const void *record);

/* Loading, new game, queries (host work of the save-read, new-game and
   frame hooks). */
/// First phase of a load (inside the admission): 0 or -1.
int vq_save_prepare_load(const uint8_t *card);
/// Host part of the save-read hook.
void vq_save_on_read(const uint8_t *card);
/// Host part of the new-game hook.
void vq_save_new_game(void);
/// Makes an 880-byte tail the carried tail.
void vq_carry(const uint8_t *tail, int from_load);
/// Fills out for the record name: 0, or -1.
int vq_save_query_record(const char *name, VqRecordQuery *out);
/// 0 when a record owned by the mod is held, else 1 (1 for NULL).
int vq_save_owner_available(const char *mod_id);
/// Registers the host's frame handler (releases of records of mods that are off).
void vq_save_install(void);
/// Gives back stacked copies from the host stack-count record into empty
/// slots of the bag, storage and special storage.
void vq_save_refill_legacy_stacks(uint16_t *const lists[3], const int capacities[3]);
/// The current class of the carried tail (VqLoadState).
int vq_save_load_state(void);

/* Room snapshot and crash report. */
/// Packs the tail a save would write into card bytes 7312..8191 of card_area
/// without changing the host's save state: 0, -3 save or load running, -2 no
/// fit, -1 NULL.
int vq_save_try_crash_tail(uint8_t *card_area);
/// Replaces the data of one existing record of a card's VQMC tail: 0 or -1.
int vq_save_recovery_patch(uint8_t *card, const char *name, uint32_t version, const void *data,
                           uint32_t length);
/// Appends the crash tail's description (lines end in CR LF); used stops one
/// byte short of capacity.
void vq_save_crash_describe(char *buffer, size_t capacity, size_t *used);
/// Takes the mods' share of a room snapshot (16396 bytes at out): 0 or -1.
int vq_recovery_snapshot_capture(const void *room_state, size_t length, void *out);
