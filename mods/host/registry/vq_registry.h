// The content registry: typed records that mods declare in named batches
// during their init, sealed once after every init into sorted read-only
// indexes. It also guards the mod host against re-entry and foreign threads:
// it binds itself to the first thread that calls it and offers a read-only
// window around calls into mod callbacks.
#pragma once

#include <stdint.h>

/// Status codes of the registry and the host services.
typedef enum VqStatus {
    VQ_OK = 0,
    VQ_STAGED = 1,
    VQ_NOT_FOUND = 2,
    VQ_MOD_NOT_RUNNING = 3,
    VQ_WRONG_THREAD = 4,
    VQ_NOT_NOW = 5,
    VQ_BAD_VERSION = 6,
    VQ_INVALID = 7,
    VQ_DECLARED_TWICE = 8,
    VQ_NO_ROOM = 9,
    VQ_STALE = 10,
    VQ_INCOMPATIBLE = 11,
    VQ_CONFLICT = 12,
    VQ_COMPANION_UNAVAILABLE = 13,
    VQ_REQUIREMENT_NOT_READY = 14,
    VQ_BATCH_REQUIREMENT_FAILED = 15,
    VQ_BATCH_CYCLE = 16,
} VqStatus;

enum { VQ_DOMAIN_CONTENT = 0, VQ_DOMAIN_EFFECT = 1, VQ_DOMAIN_CATALOG = 2, VQ_DOMAIN_SHOP = 3 };
#define VQ_DOMAIN_COUNT 4

#define VQ_REG_KEY_MAX 47
#define VQ_REG_BATCH_NAME_MAX 31
#define VQ_REG_ENTRY_REQUIRES_MAX 8
#define VQ_REG_BATCH_REQUIRES_MAX 16
#define VQ_REG_REQUIRE_TEXT_MAX 79

/// A record's requirement: the entry (domain, key), of type tag or any (0).
typedef struct VqRegRequirement {
    uint8_t domain;
    const char *key;
    uint32_t tag;
} VqRegRequirement;

/// One record as the typed registration functions hand it over.
typedef struct VqRegSubmission {
    uint8_t domain;
    const char *key; /* "<mod id>/..." */
    const void *payload;
    uint32_t length;
    const VqRegRequirement *required;
    uint8_t require_count;
    uint32_t tag;     /* record type, non-zero */
    uint32_t ordinal; /* stable ordinal, 0 = none */
} VqRegSubmission;

/* Thread and access. */
/// 4 on another thread; 5 inside a read-only window or when not sealed; 2
/// when the registry is unusable; else 0.
int vq_reg_access(void);
/// 4 on another thread; 5 when not open for registration or inside a window.
int vq_reg_registration_access(void);
/// 1 on another thread or inside a read-only window, else 0.
int vq_reg_callback_active(void);
/// Opens the read-only window: 1, or 0 (nothing opened) on another thread,
/// inside a window, when not sealed or when unusable.
int vq_reg_readonly_begin(void);
/// Closes the window (owner thread only).
void vq_reg_readonly_end(void);
/// The generation of the sealed registry on the owner thread, else 0.
uint32_t vq_reg_generation(void);

/* Registration and seal (owner thread, during a mod's init). */
/// Declares a batch of the current mod: its name (1..31 characters), whether
/// it is the mod's base batch, and the batches it requires ("mod:batch", or a
/// batch of the same mod). 0, or a VqStatus: 4, 5, 7 (bad argument), 8
/// (declared twice), 9 (512 batches, or more than 32 mods).
int vq_reg_declare_batch(const char *name, int base, const char *const *required,
                         int require_count);
/// Stages one record in a declared batch of the current mod: 1, or a VqStatus.
int vq_reg_submit(const char *batch, const VqRegSubmission *submission);
/// Seals once; later calls do nothing.
void vq_registry_seal(void);
/// Frees everything and reopens registration; the generation is kept. Does
/// nothing on another thread or inside a window.
void vq_registry_reset(void);

/* Lookups (sealed, owner thread, usable, domain within its limits). */
/// Number of ready entries of the domain.
int vq_reg_count(int domain);
/// Key of the n-th ready entry in canonical order, or NULL.
const char *vq_reg_key(int domain, int n);
/// Payload of the entry with key when its tag and size match and its owner
/// runs, else NULL.
const void *vq_reg_find_typed(int domain, const char *key, uint32_t tag, uint32_t size);

/// A batch's state after the seal: 0 ready, 1 pending, else the VqStatus of
/// its failure, with its message; -1 when the owner has no such batch.
int vq_reg_batch_state(const char *owner, const char *name, const char **message);
