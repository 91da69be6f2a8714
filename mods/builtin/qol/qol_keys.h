// The key-item pocket of vq_qol: key and story items kept outside the bag,
// saved as the record "vq_qol.keys" and the legacy PKEY section. Game thread.
#pragma once

#include <stdint.h>

enum { VQ_POCKET_MAX = 32 };

/// The record "vq_qol.keys": count, 0, then the keys in pocketing order.
typedef struct VqKeyPocket {
    uint16_t count;
    uint16_t reserved;
    uint16_t keys[VQ_POCKET_MAX];
} VqKeyPocket;
static_assert(sizeof(VqKeyPocket) == 68, "the key record is 68 bytes");

/// The service "keys" version 1.
typedef struct VqKeysApi {
    int (*take)(int item); /* 1 pocketed (or already), 0 the caller keeps it */
} VqKeysApi;

/// 1 for item codes 56..62 and 200..220.
int vq_is_key_item(int item);
/// The live pocket (the host's record buffer).
VqKeyPocket *vq_key_pocket(void);
/// The "Key item pocket" toggle.
extern int g_vq_keys_on;

int vq_keys_enabled(void);
int vq_keys_count(void);
int vq_keys_item(int i);
int vq_keys_take(int item);
/// Puts pocketed keys into the first n bag slots; the keys still pocketed.
int vq_keys_return(int n);
void vq_key_tick(void);

/* The record's callbacks (the live record when data is NULL). */
int vq_key_check(void *data);
int vq_key_upgrade(void *data, const uint8_t *old, uint32_t old_len, uint32_t old_version);
void vq_key_reset(void *data);
void vq_key_release(void *data);

int vq_key_items_register(const char *owner);
int vq_key_menu_register(const char *owner);
