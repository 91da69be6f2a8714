// The host's stack-count record: copies of stacked items that a save without
// the stacks mod gives back into empty slots of the bag and the storages.
#include <string.h>

#include "mods/host/saves/vq_save_internal.h"

static uint8_t s_host_stack_data[vq::modsave::kStackRecordSize];

// Turns the validity answer round: the record callback returns 0 for good data,
// vq_stack_counts_valid nonzero.
static int stack_check(void *data)
{
    return vq_stack_counts_valid((const uint8_t *)data, 1) ? 0 : 1;
}

static const VqSaveRecord s_host_stack_record = {
    vq::modsave::kStackRecordName,
    1,
    s_host_stack_data,
    vq::modsave::kStackRecordSize,
    stack_check,
    nullptr,
    nullptr,
    nullptr,
};
const VqSaveRecord *g_vq_host_stack_record = &s_host_stack_record;

const VqSaveRecord *vq_save_host_stack_record(void)
{
    // A record that already has a slot is not registered again, so repeated calls are harmless.
    // Null means registration failed.
    if (vq_slot_of(&s_host_stack_record) >= 0) return &s_host_stack_record;
    return vq_save_register_conditional(&s_host_stack_record) == 0 ? &s_host_stack_record : nullptr;
}

int vq_stack_counts_valid(const uint8_t *rec, int min_copies)
{
    return vq::modsave::StackCountsReadable(rec, 1, min_copies);
}

// Bytes 0 to 2 of rec hold the number of entries per list; from byte 4 on, each entry is an item
// byte and a copy count, list after list. The counts are trusted here, so rec must have been
// checked beforehand.
void vq_stack_counts_refill(uint8_t *rec, uint16_t *const lists[3], const int capacities[3])
{
    uint8_t out[vq::modsave::kStackRecordSize] = {};
    uint8_t *put = out + 4;
    const uint8_t *e = rec + 4;
    for (int list = 0; list < 3; list++) {
        int kept = 0;
        for (int i = 0; i < rec[list]; i++, e += 2) {
            int left = e[1];
            uint16_t *slots = lists[list];
            // A null list takes no copies and its entries are carried over. With entry {7, 3} and
            // two empty slots, both slots become 7 and {7, 1} is kept for a later refill.
            for (int s = 0; slots != nullptr && s < capacities[list] && left > 0; s++) {
                if (slots[s] != 0) continue;
                slots[s] = e[0];
                left--;
            }
            if (left == 0) continue;
            put[0] = e[0];
            put[1] = (uint8_t)left;
            put += 2;
            kept++;
        }
        out[list] = (uint8_t)kept;
    }
    // The rebuilt record replaces the whole old one, so bytes behind the remaining entries are
    // zero.
    memcpy(rec, out, sizeof out);
}

void vq_save_refill_legacy_stacks(uint16_t *const lists[3], const int capacities[3])
{
    int i = vq_slot_of(&s_host_stack_record);
    // The data is used only when the record has a slot that is enabled and not held.
    if (i < 0 || g_vq_slots[i].held || !g_vq_slots[i].enabled) return;
    if (stack_check(s_host_stack_data) != 0) return;
    vq_stack_counts_refill(s_host_stack_data, lists, capacities);
}
