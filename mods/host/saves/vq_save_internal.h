// State the save-record modules share (vq_save_*.cpp, vq_recovery.cpp). Not
// for mods.
#pragma once

#include <vq/mod_save_format.h>

#include "mods/host/saves/vq_save.h"

#define VQ_TAIL_SIZE 880
#define VQ_CONTAINER_SIZE 744

typedef struct VqRecordSlot {
    const VqSaveRecord *record;
    const char *owner; /* NULL for the host */
    uint32_t id;
    int held;            /* stored bytes kept, live data not written */
    int released;        /* owner off, data loaded and written as live */
    int release_pending; /* release() still to run */
    int outcome;         /* VqLoadOutcome */
    int conditional;
    int enabled;
    int data_ready;
} VqRecordSlot;

typedef struct VqRecordPlan {
    VqTailRecord entries[VQ_TAIL_RECORD_MAX];
    int count;
    uint32_t used;
    int wanted_count;
    uint32_t wanted_bytes;
    int lost;
} VqRecordPlan;

/// The tail most recently loaded or written and what parsing it gave.
typedef struct VqCarried {
    uint8_t tail[VQ_TAIL_SIZE];
    uint8_t copy[VQ_CONTAINER_SIZE];
    VqTailRecord records[VQ_TAIL_RECORD_MAX];
    int count;
    VqTailStats stats;
    int newer; /* a VQMC container of a format this build does not write */
} VqCarried;

extern VqRecordSlot g_vq_slots[VQ_SAVE_SLOT_MAX]; /* registration order */
extern int g_vq_slot_count;
extern VqCarried g_vq_carried;
extern int g_vq_save_writing;   /* between begin and finish/abort */
extern int g_vq_save_lifecycle; /* depth of load, new game or release */
extern int g_vq_load_state;     /* VqLoadState */
extern const VqSaveRecord *g_vq_host_stack_record;

/// The slot index of a registered descriptor, else -1.
int vq_slot_of(const VqSaveRecord *record);
/// The slot index of an id, else -1.
int vq_slot_of_id(uint32_t id);
/// 1 when the slot's record is written as live (forced: the slot planned in).
int vq_slot_live(int index, int forced);
/// Plans the records of the next tail (forced index or -1).
void vq_record_plan(int forced, VqRecordPlan *plan);
/// 1 when a plan fits the container.
int vq_plan_fits(const VqRecordPlan *plan);
/// Packs the tail a save writes into out (880 bytes); card_tail (or NULL)
/// supplies the legacy window of live legacy-window records.
void vq_pack(uint8_t *out, const uint8_t *card_tail, int *lost);
/// The index of id among the carried records, else -1.
int vq_carried_find(uint32_t id);
/// Classifies a parse of tail (result and stats) as a VqLoadState.
int vq_tail_class(const uint8_t *tail, int result, const VqTailStats *stats);

/* Stack counts: the layout of the host stack-count record and of the
   companion section vq_stacks/counts (vq_save_stacks.cpp). */
#define VQ_STACK_ENTRY_MAX 100
/// 1 when the three counts add up to at most 100, byte 3 is 0 and each list
/// holds non-zero, unique items with min_copies..98 extra copies.
int vq_stack_counts_valid(const uint8_t *rec, int min_copies);
/// Places the extra copies into empty (0) slots of the three lists, then
/// rebuilds rec from the entries with copies left.
void vq_stack_counts_refill(uint8_t *rec, uint16_t *const lists[3], const int capacities[3]);

/// Host work before a hook's handlers: 0, or the negative code that ends the
/// dispatch (a refused save write).
int vq_save_hook_before(int id, void *payload);
/// Host work after the handlers: 0, or the negative code of a failed save.
int vq_save_hook_after(int id, void *payload);
