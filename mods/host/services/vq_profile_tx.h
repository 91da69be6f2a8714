// Profile purchases: things bought with Junk that belong to the player's
// profile are staged in the save's companion file when Junk is spent and
// handed to their mod only once the save that paid is on disk (or a save
// still holding them is loaded). Game thread only, no locks.
#pragma once

#include <stdint.h>

/// A product a mod registers during its init; the host copies it.
typedef struct VqProfileProduct {
    uint32_t size;    /* 48 */
    const char *name; /* "<mod id>/<product>", at most 47 characters */
    uint32_t bits;    /* the purchasable bits, 1 to 255 */
    /* Non-zero when this purchase may be made now. */
    int (*admit)(const char *key, uint32_t bits);
    /* The bits the profile already owns for key. */
    uint8_t (*owned)(const char *key);
    /* Writes the bits into the profile; non-zero on success. */
    int (*promote)(const char *key, uint32_t bits);
} VqProfileProduct;
static_assert(sizeof(VqProfileProduct) == 48, "the descriptor is 48 bytes");

/// The service "profile_transactions" version 1.
typedef struct VqProfileTransactions {
    uint64_t size; /* 32 */
    /* 1 registered, 0 refused. */
    int (*add)(const VqProfileProduct *product);
    /* The staged bits of (product, key); 0 when none or refused. */
    uint32_t (*pending)(const char *product, const char *key);
    /* 1 bought (Junk spent, bits staged), 0 refused (nothing spent). */
    int (*buy)(const char *product, const char *key, uint32_t bits, uint32_t price);
} VqProfileTransactions;
static_assert(sizeof(VqProfileTransactions) == 32, "the table is 32 bytes");

/// The service "junk" version 1 of the economy mod, as the host uses it.
typedef struct VqJunkWallet {
    int (*enabled)(void);              /* non-zero while the Junk economy is on */
    uint32_t (*junk)(void);            /* the balance of the current game */
    int (*spend_junk)(uint32_t price); /* 1 spent, 0 (nothing changed) below price */
} VqJunkWallet;

/// Registers the section "vq_host/transactions" (host start, before the
/// mods' init).
void vq_profile_transactions_install(void);
/// The service table the host publishes.
const VqProfileTransactions *vq_profile_transactions(void);
/// Promotes the staged purchases whose mods run (after a save is committed
/// and after a checkpoint is written).
void vq_profile_transactions_committed(void);
/// The section's 1408 bytes: 12 slots of 116 bytes, then 16 zero bytes,
/// as the companion file loads them.
uint8_t *vq_profile_transactions_data(void);
/// Clears the busy flag and promotes (a save was read and its companion
/// applied).
void vq_profile_transactions_loaded(void);
