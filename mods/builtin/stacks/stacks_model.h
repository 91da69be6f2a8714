// The stacked-items model of vq_stacks: the extra-copy table over the bag,
// the storage and the special storage, and the operations that keep it.
// A list's first slot holding a code carries that code's stack: 1 + the
// table's count copies. Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "mods/host/saves/vq_extension.h"

enum { VQ_LIST_BAG = 0, VQ_LIST_STORAGE = 1, VQ_LIST_SPECIAL = 2, VQ_LISTS = 3 };
enum { VQ_JUNK_ITEM = 20 };

/// Extra copies per list and item code (index 0 unused), 0..98.
extern uint8_t g_vq_stack_counts[VQ_LISTS][256];
/// The "Stacked items" toggle.
extern int g_vq_stacks_enabled;
/// 1 while the current game's counts live in the host's tail record.
extern uint8_t g_vq_stacks_in_tail;
/// The companion section "vq_stacks/counts".
extern VqExtensionSection g_vq_stacks_section;

/* Lists. */
/// The list's slot count: bag min(capacity, 50) (0 below 1), 100, 82; 0 for others.
int vq_list_length(int list);
/// The ItemId in a slot (no range check).
int vq_list_get(int list, int slot);
void vq_list_set(int list, int slot, int code);
/// Which list a pointer names (bag, storage, special storage), else -1.
int vq_list_of(const void *items);

/* Operations. */
/// 1 when the toggle is on and a game is loaded.
int vq_stacks_active(void);
int vq_stackable(uint32_t code);
/// 1 for a code 1..255 whose base record is of a plain class (10, 12..15);
/// item 20 too (the Junk rule is vq_stackable's).
int vq_plain_class(uint32_t code);
int vq_find(int list, int code);
/// Copies a slot holds: 1 + the stack's extra copies when it carries one, else 1.
int vq_count(int list, int slot);
/// 1 when the slot (in range) carries a stack of a stackable code with extra
/// copies: one can come off and the slot keeps its own.
int vq_takes_extra(int list, int slot);
/// 1 while a new stack may be made (at most 99 exist).
int vq_budget_ok(void);
/// 1 when a raised count can be saved (tail mode, or the section enables).
int vq_save_gate(void);
int vq_reserve_room(int list, int code);
int vq_join(int list, int code);
void vq_merge_all(void);
int vq_store_copies(int list, int code, int copies, int slot);
int vq_take_one(int list, int slot, int bag_slot);
void vq_stacks_tick(void);
int vq_stacks_total(char *buffer, size_t size);
void vq_stacks_fill(void);

/* Save storage. */
/// 1 for a record the section check refuses (run counts over 100, a pair
/// without item or with extra copies outside 1..98).
int vq_counts_bad(void *record);
/// Writes the table into the section image (and the tail record in tail mode).
void vq_publish(void);
/// Hook handlers.
int vq_on_add(void *payload, void *user);
int vq_on_remove(void *payload, void *user);
int vq_on_count(void *payload, void *user);
int vq_on_command(void *payload, void *user);
int vq_on_rebuild(void *payload, void *user);
int vq_on_transfer(void *payload, void *user);
int vq_on_slot_drawn(void *payload, void *user);
/// The service table "stacks".
const void *vq_stacks_api(void);
