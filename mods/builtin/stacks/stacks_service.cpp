// The service "stacks": other mods count, add and take copies with stacks
// taken into account.
#include <vq/mod_save_format.h>

#include "mods/builtin/stacks/stacks_model.h"
#include "mods/builtin/vq_services.h"

namespace ms = vq::modsave;

// Answers other mods' questions about copies and changes the lists for them, using the stack rules
// only while stacks are active. With stacks off, each filled slot counts as one copy, and adding
// or taking works on whole slots. Calls with an unknown list return 0, so the table is not indexed
// out of range.
static int in_list(uint32_t list, int32_t slot)
{
    return list < VQ_LISTS && slot >= 0 && slot < vq_list_length(int(list));
}

static uint32_t vq_api_count(uint32_t list, int32_t slot)
{
    if (!in_list(list, slot)) return 0;
    const int code = int16_t(vq_list_get(int(list), slot)); // ItemIds are signed
    if (code <= 0) return 0;
    return vq_stacks_active() ? uint32_t(vq_count(int(list), slot)) : 1;
}

static uint32_t vq_api_total(uint32_t list, uint32_t code)
{
    if (list >= VQ_LISTS || code == 0) return 0;
    const int length = vq_list_length(int(list));
    uint32_t n = 0;
    for (int s = 0; s < length; s++)
        n += uint32_t(vq_list_get(int(list), s)) == code;
    // The extras are added once, however many slots hold the code: two slots and a count of 4 give
    // 6. A count without a slot is left out.
    if (n >= 1 && vq_stacks_active() && code <= 255 && vq_stackable(code))
        n += g_vq_stack_counts[list][code];
    return n;
}

static uint32_t vq_api_can_add(uint32_t list, uint32_t code)
{
    if (list >= VQ_LISTS || code == 0) return 0;
    if (vq_stacks_active() && code <= 255 && vq_stackable(code) &&
        vq_find(int(list), int(code)) >= 0 && g_vq_stack_counts[list][code] < ms::kStackExtraMax)
        return 1;
    return vq_find(int(list), 0) >= 0;
}

static uint32_t vq_api_add(uint32_t list, int32_t code, int32_t slot)
{
    if (list >= VQ_LISTS || code == 0) return 0;
    // A joined copy uses no slot, so the slot asked for matters only when joining fails, and then
    // only if it is empty.
    if (vq_stacks_active() && vq_join(int(list), code)) return 1;
    int target = in_list(list, slot) && vq_list_get(int(list), slot) == 0 ? slot : -1;
    if (target < 0) target = vq_find(int(list), 0);
    if (target < 0) return 0;
    vq_list_set(int(list), target, code);
    return 1;
}

static uint32_t vq_api_take(uint32_t list, int32_t slot)
{
    if (!in_list(list, slot)) return 0;
    const int code = int16_t(vq_list_get(int(list), slot)); // ItemIds are signed
    if (code <= 0) return 0;
    // Extras go first and the slot empties with its last copy: from 3 copies, two takes lower the
    // count to 0 and the third clears the slot.
    if (vq_stacks_active() && vq_takes_extra(int(list), slot)) {
        g_vq_stack_counts[list][code]--;
        return 1;
    }
    // An equipment record the slot named keeps its contents.
    vq_list_set(int(list), slot, 0);
    return 1;
}

static const VqStacksApi s_api = {vq_api_count, vq_api_total, vq_api_can_add, vq_api_add,
                                  vq_api_take};

const void *vq_stacks_api(void)
{
    return &s_api;
}
