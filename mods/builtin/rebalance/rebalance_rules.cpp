// Rule sets over a table of rows: the panel's "Rules" choice writes the
// Vanilla or Rebalanced column; any value changed by hand makes the set
// Custom, and a Custom set whose values equal a column is named after it.
#include "mods/builtin/rebalance/rebalance.h"
#include "mods/host/panel/vq_menu.h"

// Keeps the "Rules" choice and the row values in step, in both directions. vq_rules_settle applies
// the stored choice and then names the set by what the values are. vq_rules_keep uses applied to
// tell a changed choice, which overwrites the values, from changed values, which rename the
// choice. The optional extra callback takes part in both, with 1 to apply and 0 to compare.
static const char *const s_rules_names[3] = {"Vanilla", "Rebalanced", "Custom"};
static const char *const s_onoff[2] = {"Off", "On"};

const char *vq_rules_name(int rules)
{
    return rules >= 0 && rules <= 2 ? s_rules_names[rules] : "?";
}

static uint32_t column(const VqRuleRow *row, int rules)
{
    return rules == VQ_RULES_VANILLA ? row->vanilla : row->rebalanced;
}

void vq_rules_apply(VqRuleSet *set, int rules)
{
    // Custom has no column, so choosing it leaves the values as they are.
    if (rules != VQ_RULES_VANILLA && rules != VQ_RULES_REBALANCED) return;
    for (int i = 0; i < set->count; i++)
        *set->rows[i].value = int(column(&set->rows[i], rules));
    if (set->extra) set->extra(rules, 1);
}

static int equals(const VqRuleSet *set, int rules)
{
    for (int i = 0; i < set->count; i++)
        if (uint32_t(*set->rows[i].value) != column(&set->rows[i], rules)) return 0;
    return set->extra == nullptr || set->extra(rules, 0);
}

int vq_rules_matching(const VqRuleSet *set)
{
    // Rebalanced is tested first, so it is the name given when both columns hold the same values.
    if (equals(set, VQ_RULES_REBALANCED)) return VQ_RULES_REBALANCED;
    if (equals(set, VQ_RULES_VANILLA)) return VQ_RULES_VANILLA;
    return VQ_RULES_CUSTOM;
}

void vq_rules_register(VqRuleSet *set, const char *page)
{
    vq_menu_register_choice(page, "Rules", "Vanilla, Rebalanced, or Custom.", set->rules,
                            s_rules_names, 3);
    for (int i = 0; i < set->count; i++) {
        const VqRuleRow &r = set->rows[i];
        if (r.onoff && set->toggles)
            vq_menu_register_toggle(page, r.label, r.help, r.value, nullptr);
        else if (r.onoff)
            vq_menu_register_choice(page, r.label, r.help, r.value, s_onoff, 2);
        else
            vq_menu_register_int(page, r.label, r.help, r.value, int(r.min), int(r.max),
                                 int(r.step));
    }
}

void vq_rules_settle(VqRuleSet *set)
{
    vq_rules_apply(set, *set->rules);
    *set->rules = set->applied = vq_rules_matching(set);
}

void vq_rules_keep(VqRuleSet *set)
{
    // Choosing Custom while the values still equal a column lasts one call: applied becomes Custom
    // here, and the next call finds the match and names the set after that column again.
    if (*set->rules != set->applied) {
        vq_rules_apply(set, *set->rules);
        set->applied = *set->rules;
        return;
    }
    if (*set->rules == VQ_RULES_CUSTOM) {
        const int m = vq_rules_matching(set);
        if (m != VQ_RULES_CUSTOM) *set->rules = set->applied = m;
    } else if (!equals(set, *set->rules)) {
        *set->rules = set->applied = VQ_RULES_CUSTOM;
    }
}
