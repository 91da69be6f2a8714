// The gun's damage per second in the item menu's help line: the gun's
// attack, shots, magazine and effects with the gear rules' bonuses, Ezu's
// attack and speed, over a turn clock measured in real battles.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/runtime/loading/resident.h"
#include "platform/lumo_video.h"
#include "mods/builtin/rebalance/rebalance.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"

// Appends a gun's damage per second to its help line in the item menu. On each tick in battle the
// time Ezu's gauge takes to fill is measured, and good samples are folded into g_vq_turn_clock.
// When a help line comes through the hook, its text is matched to an item, that gun's record is
// picked, and vq_dps_x10 turns the record, the gear bonuses and Ezu's stats into tenths of damage
// per second. The hook then hands back a copy of the line with the number added. Until a first
// sample is in, the starting clock of 3000 is used.
enum { TEXT_MAX = 52, DIGITS_LAST = 62, ATB_FULL = 9000, STALL_BLANKS = 6 };

static int s_dps_on = 1;
// Counted in 1/200 s for a base speed of 50, so 3000 shows as 15.0 s.
uint32_t g_vq_turn_clock = 3000;
uint32_t g_vq_turn_measured;
static int read_vsync(void)
{
    return Lumo_VideoVSync(-1);
}
int (*g_vq_dps_clock)(void) = read_vsync;

static struct {
    int measuring, valid;
    uint32_t start, last_change;
    uint32_t rate, prev_atb;
} s_clock;
static int s_help_item;
// Holds 52 text bytes, 6 suffix bytes, digits up to index 62 and the 0xFF end mark, at index 63 at
// the latest.
static uint8_t s_dps_text[64];

static int vq_turn_text(char *buf, size_t size)
{
    return snprintf(buf, size, "%u.%u s%s", g_vq_turn_clock / 200, g_vq_turn_clock / 20 % 10,
                    g_vq_turn_measured ? "" : " (not measured yet)");
}

static void vq_clock_tick(void)
{
    const uint32_t now = uint32_t(g_vq_dps_clock());
    const CombatRecord *r = static_cast<const CombatRecord *>(vq_ezu_core());
    if (!vq_game_loaded() || !vq_in_battle() || !r) {
        s_clock.measuring = 0;
        return;
    }
    const uint32_t atb = r->gauge, rate = r->gauge_speed;
    // A falling gauge restarts the timing, even over a running sample; an empty gauge starts a
    // sample only when none is running.
    if (atb < s_clock.prev_atb || (atb == 0 && !s_clock.measuring)) {
        s_clock.measuring = s_clock.valid = 1;
        s_clock.start = s_clock.last_change = now;
        s_clock.rate = rate;
    } else if (s_clock.measuring) {
        if (atb != s_clock.prev_atb) s_clock.last_change = now;
        // A spoiled sample stays void until a new one starts, because the time means something
        // only if one speed held throughout.
        if ((r->status & 0x1C0) || rate == 0 || rate != s_clock.rate) s_clock.valid = 0;
        if (now - s_clock.last_change > STALL_BLANKS) s_clock.valid = 0;
        if (atb >= ATB_FULL) {
            if (s_clock.valid && now > s_clock.start) {
                // Multiplying by the rate takes the speed out of the sample: 600 blanks at rate 30
                // give 600 * 30 * 100 / 599 = 3005.
                const uint64_t t = uint64_t(now - s_clock.start) * s_clock.rate * 100 / 599;
                if (t >= 500 && t <= 20000) {
                    // The first sample replaces the default, later ones weigh a quarter: 3400 on a
                    // clock of 3000 gives (3400 + 9000) / 4 = 3100.
                    g_vq_turn_clock = g_vq_turn_measured == 0
                                          ? uint32_t(t)
                                          : uint32_t((t + 3 * uint64_t(g_vq_turn_clock)) / 4);
                    g_vq_turn_measured++;
                }
            }
            s_clock.measuring = 0;
        }
    }
    s_clock.prev_atb = atb;
}

static int s16(const uint8_t *p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

// Returns tenths. Attack 80 and offense 100 make 100; three shots at 41% do 41 each. A magazine of
// 10 lasts 4 turns plus one to reload, so B = 10 * 10 * 41 / 5 = 820. At speed 50 and clock 3000
// that is 820 * 200 / 3000 = 54, or 5.4.
uint32_t vq_dps_x10(const uint8_t *record, uint32_t turn_clock)
{
    static const uint8_t kShots[6] = {0, 2, 3, 5, 7, 10};
    const uint32_t code = record[4];
    const uint8_t *factory = vq_base_item(code);
    int attack = record[7] + s16(record + 14);
    // The cap applies before the gear bonus, so the bonus can lift attack above 999.
    if (attack > 999) attack = 999;
    attack += vq_fx_attack_bonus(code);
    const int magazine_raw = record[9] + s16(record + 18);
    const int magazine = magazine_raw > 999 ? 999 : magazine_raw;
    uint32_t shots = 1, commands = 1;
    int rof_installed = 0;
    const int n = record[20] < 10 ? record[20] : 10;
    for (int i = 0; i < n; i++) {
        const int e = record[21 + i] & 0x1F;
        if (e >= 1 && e <= 5) shots = kShots[e];
        if (e >= 3 && e <= 5 && !vq_rec_has_effect(factory, e)) rof_installed = 1;
        if (e == 16) attack >>= 1;
        if (e == 19) commands = 2;
        if (e == 20) commands = 3;
    }
    const CombatRecord *r = static_cast<const CombatRecord *>(vq_ezu_core());
    int b = 0, m = 200;
    if (r) {
        b = r->offense / 5;
        const int speed =
            r->gauge_base_speed >= 1 && r->gauge_base_speed <= 999 ? r->gauge_base_speed : 50;
        m = 4 * speed;
    }
    int shot_pct = 100;
    switch (shots) {
    case 2:
        shot_pct = 60;
        break;
    case 3:
        shot_pct = 41;
        break;
    case 5:
        shot_pct = 25;
        break;
    case 7:
        shot_pct = 18;
        break;
    case 10:
        shot_pct = 13;
        break;
    default:
        shots = 1;
        break;
    }
    const int pct = vq_fx_rof_volley_pct();
    // The volley percentage is for all shots together, so it is split among them: 200% of 120 over
    // 5 shots is 48 each. Otherwise the fixed per-shot share applies.
    const int64_t t = rof_installed && shots > 4 && pct >= 1
                          ? int64_t(pct) * (attack + b) / (int64_t(shots) * 100)
                          : int64_t(attack + b) * shot_pct / 100;
    if (t < 1 || turn_clock == 0) return 0;
    int64_t B;
    // No reload turn is counted here, and the division below never sees an empty magazine.
    if (record[6] == 8 || magazine_raw < 1)
        B = int64_t(commands) * shots * t * 10;
    else
        B = int64_t(commands) * magazine * 10 * t / ((magazine + int(shots) - 1) / int(shots) + 1);
    return uint32_t(B * m / turn_clock);
}

const uint8_t *vq_dps_text(const uint8_t *text, uint32_t a)
{
    int n = 0;
    while (n < TEXT_MAX && text[n] != 0xFF) {
        s_dps_text[n] = text[n];
        n++;
    }
    static const uint8_t kSuffix[6] = {15, 15, 19, 31, 34, 15};
    for (uint8_t c : kSuffix)
        s_dps_text[n++] = c;
    char digits[16];
    // From 10.0 up the value is rounded to a whole number: 126 gives 13, while 54 gives 5.4.
    if (a > 99)
        snprintf(digits, sizeof digits, "%u", (a + 5) / 10 % 1000000);
    else
        snprintf(digits, sizeof digits, "%u.%u", a / 10, a % 10);
    for (const char *d = digits; *d && n <= DIGITS_LAST; d++)
        s_dps_text[n++] = *d == '.' ? 47 : uint8_t(*d - '0');
    s_dps_text[n] = 0xFF;
    return s_dps_text;
}

// The gun's own record: the equipped one, one in the bag, or its base item.
static const uint8_t *gun_record(int item)
{
    const uint8_t *eq = vq_equipped(0);
    if (eq && eq[4] == item) return eq;
    for (int s = 0; s < 50; s++) {
        const int v = Inv_ListGet(Inv_Bag(), s);
        if (!Inv_IsRecordId(v)) continue;
        const uint8_t *rec = Inv_RecordData(v & 0x7F);
        if (rec[4] == item) return rec;
    }
    return vq_base_item(uint32_t(item));
}

static int vq_on_help_text(void *payload, void *)
{
    const uint8_t **line = static_cast<const uint8_t **>(payload);
    if (!s_dps_on || !vq_game_loaded() || !line || !*line) return 0;
    // Lines are recognised by the address of their text, not its content. The last match is tried
    // first to spare the search through 235 items.
    if (s_help_item < 1 || Text_LookupTableC(s_help_item - 1) != *line) {
        s_help_item = 0;
        for (int i = 1; i <= 235 && !s_help_item; i++)
            if (Text_LookupTableC(i - 1) == *line) s_help_item = i;
        if (!s_help_item) return 0;
    }
    const uint8_t *base = vq_base_item(uint32_t(s_help_item));
    if (!base || base[6] < 1 || base[6] > 8) return 0;
    *line = vq_dps_text(*line, vq_dps_x10(gun_record(s_help_item), g_vq_turn_clock));
    return 0;
}

void vq_weapon_power_register(const char *owner)
{
    vq_menu_register_toggle("Combat", "Weapon power (DPS)",
                            "Shows gun damage per second in the item menu.", &s_dps_on, nullptr);
    vq_menu_register_info("Debug", "DPS turn clock",
                          "A turn after an attack at Active Time 1, measured in battle.",
                          vq_turn_text);
    vq_menu_register_tick(vq_clock_tick);
    vq_hook_add(VQ_HOOK_HELP_TEXT, vq_on_help_text, nullptr, 0, owner);
}
