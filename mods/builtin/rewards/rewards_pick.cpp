// The Enhanced engine's rare pick: a fixed cascade of reward kinds, each
// tried with its chance when the player can use it; pity counters force an
// economy mod or a Mod Permit after enough rares without one.
#include <stdio.h>
#include <string.h>

#include "mods/builtin/rewards/rewards.h"

// Turns the player's progress record and holdings into one rare reward code. vq_rw_pick_rare notes
// what is held, walks the cascade in order, stops at the first kind that wins, updates the pity
// counters and then works out the code. Rolls come from vq_rw_step, which advances the random word
// in the progress record, so the number and order of calls shape later results. The route taken is
// left as text in g_vq_rw.path.
enum { ECON, SUPERTOOL, PERMIT, CHARM, DUPER, SUPER, TOOL, BOOSTER, KINDS };
enum { PITY_MAX = 250, SKIP_ROOM = 83, PICK_ROOM = 79 };

static const struct {
    const char *name;
    uint32_t chance; /* percent */
    uint16_t item;
} s_rw_cascade[KINDS] = {
    {"econ", 15, 0},
    {"supertool", 6, VQ_RW_SUPER_TOOL},
    {"permit", 15, VQ_RW_MOD_PERMIT},
    {"charm", 8, 25},
    {"duper", 4, 12},
    {"super", 8, 11},
    {"tool", 0, VQ_RW_TOOL},
    {"booster", 100, 0},
};
// Indexed by the number of Tools held, 0 to 4; the eligibility test for TOOL keeps larger counts
// out. It is used in place of the 0 in the cascade row.
static const uint32_t s_rw_tool_chance[5] = {85, 65, 40, 20, 10};
static const uint16_t s_rw_booster_base[6] = {29, 33, 37, 41, 45, 49};

uint32_t vq_rw_step(uint32_t *word)
{
    uint32_t x = *word;
    // Xorshift would stay at 0 forever, so a zero word is reseeded. The product has bit 0 cleared
    // and the constant is odd, so the seed is nonzero for every frame value.
    if (x == 0) x = ((g_vq_rw.frame * 0x9E3779B1u) & ~1u) ^ 0x9E3779B9u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *word = x;
    return x;
}

static void append(char *path, size_t room, const char *fmt, const char *name, const char *mark)
{
    const size_t n = strlen(path);
    if (n <= room) snprintf(path + n, sizeof g_vq_rw.path - n, fmt, name, mark);
}

static uint8_t grow(uint8_t pity)
{
    return pity < PITY_MAX ? uint8_t(pity + 1) : uint8_t(PITY_MAX);
}

uint16_t vq_rw_pick_rare(VqRewardProgress *p, uint32_t exp)
{
    int left[VQ_RW_ECON_MODS], left_count = 0;
    for (int i = 0; i < VQ_RW_ECON_MODS; i++)
        if (vq_rw_econ_left(i)) left[left_count++] = i;
    char *path = g_vq_rw.path;
    path[0] = 0;
    const uint32_t super_kits = vq_rw_held_slots(VQ_RW_SUPER_TOOL_KIT);
    const uint32_t kits = vq_rw_held_slots(VQ_RW_TOOL_KIT);
    const uint32_t permits = vq_rw_held_slots(VQ_RW_MOD_PERMIT);
    const uint32_t tools = vq_rw_held_slots(VQ_RW_TOOL);
    const int eligible[KINDS] = {left_count > 0,
                                 super_kits == 0,
                                 permits <= 1,
                                 0,
                                 1,
                                 1,
                                 kits == 0 && super_kits == 0 && tools <= 4,
                                 1};

    int chosen = BOOSTER, forced = 0;
    for (int k = 0; k < KINDS; k++) {
        if (!eligible[k]) {
            append(path, SKIP_ROOM, "-%s%s", s_rw_cascade[k].name, "");
            continue;
        }
        // With a guarantee of 5, a counter at 4 forces the kind. A forced kind or BOOSTER draws no
        // roll, so the random word does not advance.
        forced = (k == ECON && p->economy_pity + 1 >= g_vq_rw_tuning.econ_guarantee) ||
                 (k == PERMIT && p->permit_pity + 1 >= g_vq_rw_tuning.permit_guarantee);
        const uint32_t chance = k == TOOL ? s_rw_tool_chance[tools] : s_rw_cascade[k].chance;
        if (k == BOOSTER || forced || vq_rw_step(&p->random) % 100 < chance) {
            chosen = k;
            break;
        }
    }
    append(path, PICK_ROOM, "+%s%s", s_rw_cascade[chosen].name, forced ? "!" : "");

    // Each counter stands still while its kind is not on offer, using the same conditions as the
    // eligibility table.
    if (left_count > 0) p->economy_pity = chosen == ECON ? 0 : grow(p->economy_pity);
    if (permits < 2) p->permit_pity = chosen == PERMIT ? 0 : grow(p->permit_pity);

    if (chosen == BOOSTER) {
        // The bases are 4 apart, so the four tiers never overlap: exp 60 is tier 2, and base 33
        // then gives 35.
        const int tier = exp < 20 ? 0 : exp < 60 ? 1 : exp < 150 ? 2 : 3;
        return uint16_t(tier + s_rw_booster_base[vq_rw_step(&p->random) % 6]);
    }
    if (chosen != ECON) return s_rw_cascade[chosen].item;
    uint32_t total = 0;
    for (int i = 0; i < left_count; i++)
        total += s_rw_econ_mods[left[i]].weight;
    // With weights 3 and 2, a draw of 4 passes the first, drops to 1 and lands on the second. A
    // total of 0 is replaced by 1 to avoid dividing by zero; the walk then finds nothing and
    // left[0] is returned.
    uint32_t draw = vq_rw_step(&p->random) % (total < 1 ? 1 : total);
    for (int i = 0; i < left_count; i++) {
        const uint32_t w = s_rw_econ_mods[left[i]].weight;
        if (draw < w) return uint16_t(VQ_RW_ECON + left[i]);
        draw -= w;
    }
    return uint16_t(VQ_RW_ECON + left[0]);
}
