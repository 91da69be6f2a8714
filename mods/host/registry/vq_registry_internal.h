// State of the content registry shared by its modules. Not for mods.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "mods/host/registry/vq_registry.h"

#define VQ_REG_OWNER_MAX 32
#define VQ_REG_BATCH_MAX 512
#define VQ_REG_ENTRY_MAX 2816
#define VQ_REG_ID_SIZE 48
#define VQ_REG_KEY_SIZE 48
#define VQ_REG_MESSAGE_SIZE 96
#define VQ_REG_BUDGET 983032u

typedef struct VqRegOwner {
    char id[VQ_REG_ID_SIZE];
    uint32_t entries[VQ_DOMAIN_COUNT];
    uint32_t bytes[VQ_DOMAIN_COUNT];
    uint32_t over[VQ_DOMAIN_COUNT];
} VqRegOwner;

typedef struct VqRegBatch {
    uint32_t owner;
    uint32_t base;
    uint32_t require_count;
    char name[VQ_REG_BATCH_NAME_MAX + 1];
    char required[VQ_REG_BATCH_REQUIRES_MAX][VQ_REG_REQUIRE_TEXT_MAX + 1];
    int32_t resolved[VQ_REG_BATCH_REQUIRES_MAX];
    uint32_t domain_used[VQ_DOMAIN_COUNT];
    int32_t state; /* 1 pending, 0 ready, else the VqStatus of its failure */
    char message[VQ_REG_MESSAGE_SIZE];
} VqRegBatch;

typedef struct VqRegEntry {
    uint32_t batch;
    uint8_t domain;
    uint8_t require_count;
    char key[VQ_REG_KEY_SIZE];
    void *payload;
    uint32_t length;
    uint32_t tag;
    uint32_t ordinal;
    uint8_t require_domain[VQ_REG_ENTRY_REQUIRES_MAX];
    uint32_t require_tag[VQ_REG_ENTRY_REQUIRES_MAX];
    int32_t resolved[VQ_REG_ENTRY_REQUIRES_MAX];
    char require_key[VQ_REG_ENTRY_REQUIRES_MAX][VQ_REG_KEY_SIZE];
} VqRegEntry;

enum { VQ_REG_OPEN = 0, VQ_REG_SEALING = 1, VQ_REG_SEALED = 2 };

typedef struct VqRegistry {
    int phase;
    uint32_t generation; /* counts seals, never reset */
    int failed;          /* an allocation or the publication failed: unusable */
    int too_many_mods;
    int window;
    uint32_t budget_used;
    int owner_count, batch_count, entry_count;
    VqRegOwner owners[VQ_REG_OWNER_MAX];
    VqRegBatch batches[VQ_REG_BATCH_MAX];
    VqRegEntry *entries[VQ_REG_ENTRY_MAX];
    uint32_t total_entries[VQ_DOMAIN_COUNT];
    uint32_t total_bytes[VQ_DOMAIN_COUNT];
    uint32_t over[VQ_DOMAIN_COUNT];
    int ready[VQ_DOMAIN_COUNT];
    uint32_t *key_index[VQ_DOMAIN_COUNT];   /* ready entries sorted by key */
    uint32_t *canon_index[VQ_DOMAIN_COUNT]; /* by owner, batch name, key */
} VqRegistry;

/// The registry (game thread only, bound by vq_reg_on_owner_thread).
extern VqRegistry g_vq_registry;

/// Binds the registry to the calling thread when unbound; 1 on its thread.
int vq_reg_on_owner_thread(void);
/// Allocates size bytes charged as charge (+8) against the budget; NULL when
/// the budget or the memory is exhausted.
void *vq_reg_alloc(size_t size, size_t charge);
void vq_reg_free(void *p, size_t charge);
/// Records a batch's first failure and its message.
void vq_reg_batch_fail(VqRegBatch *b, int status, const char *fmt, const char *a, const char *b2);
/// Frees every domain's indexes and clears the ready counts.
void vq_reg_free_indexes(void);
/// The budget charge of an entry's record.
size_t vq_reg_entry_charge(const VqRegEntry *e);
/// Key order (domain, key) and canonical order (owner id, batch name, key).
int vq_reg_key_less(uint32_t a, uint32_t b);
int vq_reg_canon_less(uint32_t a, uint32_t b);

/// {entries per mod, bytes per mod, entries in total, bytes in total}.
extern const uint32_t g_vq_reg_limits[VQ_DOMAIN_COUNT][4];
extern const char *const g_vq_reg_domain_names[VQ_DOMAIN_COUNT];
