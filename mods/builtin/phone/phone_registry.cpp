// The call list, the conditions other mods offer, the heard record of the
// loaded save (vq_phone.heard) and the pick of the call that plays.
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <vq/mod_save_format.h>

#include "mods/builtin/phone/phone.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/saves/vq_save.h"
#include "mods/host/services/vq_service.h"

namespace
{

// Holds a borrowed pointer: the call and its texts must outlive the entry. from_file marks what
// vq_phone_drop_file_calls takes out.
struct Entry {
    VqPhoneCall *call;
    int from_file;
};

struct Condition {
    char name[32];
    int (*holds)(void);
};

Entry s_list[VQ_PHONE_LIST_MAX];
int s_count;
Condition s_conditions[VQ_PHONE_CONDITION_MAX];
int s_condition_count;
VqPhoneHeard s_heard;
// State of the generator in vq_phone_pick; 0 means not seeded yet.
uint32_t s_random;

const char *log_owner(void)
{
    const char *m = vq_mod_current();
    return m != nullptr ? m : "vq_phone";
}

// Nonzero for counts beyond what vq_phone_record_played ever writes. The list walks go as far as
// these counts say, so a larger one would read past the ids.
int heard_check(void *data)
{
    const VqPhoneHeard *h = static_cast<const VqPhoneHeard *>(data);
    return h->recent_count > 5 || h->once_count > 16;
}

void heard_reset(void *data)
{
    memset(data, 0, sizeof(VqPhoneHeard));
}

// The record is saved as raw bytes, so a changed VqPhoneHeard stops the build until the save
// format's size agrees.
static_assert(sizeof(VqPhoneHeard) == vq::modsave::kPhoneHeardRecordSize, "the stored size");
const VqSaveRecord s_record = {vq::modsave::kPhoneHeardRecordName,
                               1,
                               &s_heard,
                               sizeof s_heard,
                               heard_check,
                               nullptr,
                               heard_reset,
                               nullptr};

// Gives a position counted from 1 and leaves it alone when the id is missing, so a caller can
// preset 0 for "not there". In the recent list, 1 is the call played last.
bool in_list(const int16_t *list, int count, int16_t id, int *position)
{
    for (int i = 0; i < count; i++)
        if (list[i] == id) {
            if (position) *position = i + 1;
            return true;
        }
    return false;
}

// A call without once counts as heard only while it is among the last five played; one with once
// lasts until sixteen newer ones push it out.
int heard_in(const VqPhoneHeard *h, const char *key)
{
    const int16_t id = vq_phone_call_id(key);
    return in_list(h->once, h->once_count, id, nullptr) ||
           in_list(h->recent, h->recent_count, id, nullptr);
}

int holds_by_name(const char *name)
{
    return vq_phone_condition_holds(name);
}

// Filled by position, so the order must follow the fields of VqPhoneCallsApi.
const VqPhoneCallsApi s_api = {
    vq_phone_add,   vq_phone_find,  vq_phone_pick,
    vq_phone_heard, vq_phone_reset, vq_phone_add_condition,
};

} // namespace

// These ids are what saves hold, so another hash or fold would make old records match the wrong
// calls or none. With 16 bits, two keys can share an id and then count as heard together.
int16_t vq_phone_call_id(const char *key)
{
    const uint32_t h = vq_phone_fnv(key, strlen(key));
    const uint16_t id = uint16_t((h ^ (h >> 16)) & 0xFFFFu);
    // 0x00010001 folds to 0 and becomes 1, so 0 is never the id of a call.
    return int16_t(id == 0 ? 1 : id);
}

VqPhoneHeard *vq_phone_heard_record(void)
{
    return &s_heard;
}

// Failing to register the save record is only logged; calls still work for the session. The result
// is that of publishing the service.
int vq_phone_registry_register(const char *mod_id)
{
    if (vq_save_register(&s_record) != 0)
        vq_mod_log(mod_id, "no room for the vq_phone.heard record: heard calls won't be kept in "
                           "saves");
    return vq_service_publish("phonecalls", 1, &s_api, mod_id);
}

// Keeps the pointer, not a copy, and adds nothing on refusal. rooms, after and needs aren't
// checked here, so vq_phone_fits has to cope with what they hold.
int vq_phone_add(VqPhoneCall *call)
{
    if (call == nullptr || call->key == nullptr || call->caller == nullptr ||
        call->lines == nullptr || call->line_count <= 0) {
        vq_mod_log(log_owner(), "phone call refused: missing fields");
        return -1;
    }
    const char *key = call->key;
    if (s_count >= VQ_PHONE_LIST_MAX) {
        vq_mod_log(log_owner(), "phone call %s refused: registry full", key);
        return -1;
    }
    if (vq_phone_find(key) != nullptr) {
        vq_mod_log(log_owner(), "phone call %s refused: key taken", key);
        return -1;
    }
    if (call->tone > 1) {
        vq_mod_log(log_owner(), "phone call %s refused: tone", key);
        return -1;
    }
    if (!vq_phone_text_ok(call->caller)) {
        vq_mod_log(log_owner(),
                   "phone call %s refused: caller name has characters the game "
                   "can't show",
                   key);
        return -1;
    }
    for (int i = 0; i < call->line_count; i++)
        if (call->lines[i].speaker > 1 || !vq_phone_text_ok(call->lines[i].text)) {
            vq_mod_log(log_owner(),
                       "phone call %s refused: line %d has characters the game "
                       "can't show",
                       key, i + 1);
            return -1;
        }
    s_list[s_count++] = Entry{call, 0};
    return 0;
}

int vq_phone_add_file_call(VqPhoneCall *call)
{
    if (vq_phone_add(call) != 0) return -1;
    // Relies on vq_phone_add having put the new entry last.
    s_list[s_count - 1].from_file = 1;
    return 0;
}

// Closes the gaps in place and keeps the order of the others. The entries only point at their
// calls, so this must run before the records of file calls are overwritten.
void vq_phone_drop_file_calls(void)
{
    int kept = 0;
    for (int i = 0; i < s_count; i++)
        if (!s_list[i].from_file) s_list[kept++] = s_list[i];
    s_count = kept;
}

int vq_phone_count(void)
{
    return s_count;
}

VqPhoneCall *vq_phone_at(int index)
{
    return index >= 0 && index < s_count ? s_list[index].call : nullptr;
}

VqPhoneCall *vq_phone_find(const char *key)
{
    if (key == nullptr) return nullptr;
    for (int i = 0; i < s_count; i++)
        if (strcmp(s_list[i].call->key, key) == 0) return s_list[i].call;
    return nullptr;
}

int vq_phone_heard(const char *key)
{
    return key != nullptr && heard_in(&s_heard, key);
}

void vq_phone_reset(void)
{
    memset(&s_heard, 0, sizeof s_heard);
}

static bool condition_name_ok(const char *name)
{
    const size_t n = name ? strlen(name) : 0;
    if (n == 0 || n > 31) return false;
    for (size_t i = 0; i < n; i++) {
        const unsigned char c = (unsigned char)name[i];
        if (!(isalnum(c) && c < 128) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

// Copies the name but keeps the function, which is called again each time a pick tests a call that
// needs it. A taken name is refused, not replaced.
int vq_phone_add_condition(const char *name, int (*holds)(void))
{
    if (holds == nullptr || !condition_name_ok(name)) {
        vq_mod_log(log_owner(), "phone condition refused: bad name or no function");
        return -1;
    }
    if (vq_phone_condition_known(name)) {
        vq_mod_log(log_owner(), "phone condition %s refused: name taken", name);
        return -1;
    }
    if (s_condition_count >= VQ_PHONE_CONDITION_MAX) {
        vq_mod_log(log_owner(), "phone condition %s refused: full", name);
        return -1;
    }
    Condition &c = s_conditions[s_condition_count++];
    snprintf(c.name, sizeof c.name, "%s", name);
    c.holds = holds;
    vq_mod_log(log_owner(), "phone condition %s offered", name);
    return 0;
}

int vq_phone_condition_known(const char *name)
{
    for (int i = 0; i < s_condition_count; i++)
        if (strcmp(s_conditions[i].name, name) == 0) return 1;
    return 0;
}

// An unknown name counts as not holding, so a call that needs it can't play.
int vq_phone_condition_holds(const char *name)
{
    for (int i = 0; i < s_condition_count; i++)
        if (strcmp(s_conditions[i].name, name) == 0) return s_conditions[i].holds() != 0;
    return 0;
}

// Every test must pass. heard and holds come in as arguments, so the answer can be worked out for
// a record and conditions other than the live ones.
int vq_phone_fits(const VqPhoneCall *call, const VqPhoneSituation *sit, const VqPhoneHeard *heard,
                  int (*holds)(const char *name))
{
    // The tone test comes first to keep the shift in range. tones has one bit per tone: 1 allows
    // serious, 2 funny, 3 both.
    if (call->tone > 1 || (sit->tones & (1u << call->tone)) == 0) return 0;
    if (call->day_min != 0) {
        // A day_min of 3 with day_max 0 means day 3 alone. Story has no such short form and
        // compares both ends as given.
        const uint32_t hi = call->day_max != 0 ? call->day_max : call->day_min;
        if (uint32_t(sit->day) < call->day_min || uint32_t(sit->day) > hi) return 0;
    }
    if ((call->story_min != 0 || call->story_max != 0) &&
        (uint32_t(sit->story) < call->story_min || uint32_t(sit->story) > call->story_max))
        return 0;
    if (call->room_count > 0) {
        bool found = false;
        for (int i = 0; i < call->room_count; i++)
            if (call->rooms[i] == sit->room) found = true;
        if (!found) return 0;
    }
    if (call->after != nullptr && !heard_in(heard, call->after)) return 0;
    // Looks at the once list alone; having been played recently doesn't rule a call out here.
    if (call->once && in_list(heard->once, heard->once_count, vq_phone_call_id(call->key), nullptr))
        return 0;
    if (call->needs != nullptr) {
        for (const char *c = call->needs; *c != 0;) {
            if (*c == ' ') {
                c++;
                continue;
            }
            const size_t n = strcspn(c, " ");
            // Names from the parser are shorter, but vq_phone_add doesn't check needs, and the
            // copy below must fit its 32 bytes.
            if (n >= 32) return 0;
            char name[32];
            memcpy(name, c, n);
            name[n] = 0;
            if (!holds(name)) return 0;
            c += n;
        }
    }
    return 1;
}

// Takes the random number from outside, so the same list, situation and heard record give the same
// pick. Null when nothing fits.
VqPhoneCall *vq_phone_pick_with(const VqPhoneSituation *sit, uint32_t random)
{
    VqPhoneCall *kept[VQ_PHONE_LIST_MAX];
    int n = 0;
    for (int i = 0; i < s_count && n < VQ_PHONE_LIST_MAX; i++)
        if (vq_phone_fits(s_list[i].call, sit, &s_heard, holds_by_name)) kept[n++] = s_list[i].call;
    VqPhoneCall *best = nullptr;
    // The highest priority not yet heard wins outright, without chance. On a tie the call added
    // first stays, as only a greater value replaces it.
    for (int i = 0; i < n; i++)
        if (kept[i]->priority >= 1 && !heard_in(&s_heard, kept[i]->key) &&
            (best == nullptr || kept[i]->priority > best->priority))
            best = kept[i];
    if (best != nullptr) return best;
    VqPhoneCall *pool[VQ_PHONE_LIST_MAX];
    int size = 0;
    // Avoid the recent calls, then only the very last one, then nothing.
    for (int pass = 0; pass < 3 && size == 0; pass++)
        for (int i = 0; i < n; i++) {
            // A priority call already heard doesn't join the draw; it waits until it no longer
            // counts as heard.
            if (kept[i]->priority != 0) continue;
            int position = 0;
            const bool recent = in_list(s_heard.recent, s_heard.recent_count,
                                        vq_phone_call_id(kept[i]->key), &position);
            // With A played last and B before it, and only these two fitting, the first pass finds
            // none and the second takes B. If A alone fits, the third pass takes it.
            if ((pass == 0 && recent) || (pass == 1 && position == 1)) continue;
            pool[size++] = kept[i];
        }
    if (size == 0) return nullptr;
    uint32_t total = 0;
    for (int i = 0; i < size; i++)
        total += pool[i]->weight < 2 ? 1 : pool[i]->weight;
    // The total is at least 1, since a weight of 0 counts as 1. With weights 1 and 3 and random 6,
    // r is 2: the first call takes it down to 1, and the second is picked.
    uint32_t r = random % total;
    for (int i = 0; i < size; i++) {
        const uint32_t w = pool[i]->weight < 2 ? 1 : pool[i]->weight;
        if (r < w) return pool[i];
        r -= w;
    }
    return pool[size - 1];
}

VqPhoneCall *vq_phone_pick(VqPhoneSituation *situation)
{
    if (situation == nullptr) return nullptr;
    // Shifting and xoring would keep 0 at 0 forever, so the state is seeded before its first use.
    if (s_random == 0) s_random = uint32_t(time(nullptr)) ^ uint32_t(clock()) ^ 0x9E3779B9u;
    s_random ^= s_random << 13;
    s_random ^= s_random >> 17;
    s_random ^= s_random << 5;
    return vq_phone_pick_with(situation, s_random);
}

// Keeps recent newest first and once oldest first, each id at most once per list.
void vq_phone_record_played(const VqPhoneCall *call)
{
    const int16_t v = vq_phone_call_id(call->key);
    VqPhoneHeard *h = &s_heard;
    int k = 0;
    if (in_list(h->recent, h->recent_count, v, &k)) {
        // Playing C from A, B, C gives k = 3: A and B move down over C's old place, and C goes in
        // front.
        memmove(h->recent + 1, h->recent, size_t(k - 1) * sizeof h->recent[0]);
    } else {
        // The count grows before the move, so with two entries both are shifted. At five the move
        // covers only four, and the oldest is lost.
        if (h->recent_count < 5) h->recent_count++;
        memmove(h->recent + 1, h->recent, size_t(h->recent_count - 1) * sizeof h->recent[0]);
    }
    h->recent[0] = v;
    if (call->once && !in_list(h->once, h->once_count, v, nullptr)) {
        if (h->once_count >= 16) {
            // The oldest id makes room, and that call may then play again.
            memmove(h->once, h->once + 1, 15 * sizeof h->once[0]);
            h->once_count = 15;
        }
        h->once[h->once_count++] = v;
    }
}

int vq_phone_once_count(void)
{
    return s_heard.once_count;
}

void vq_phone_registry_mark(int *calls, int *conditions)
{
    *calls = s_count;
    *conditions = s_condition_count;
}

// Cuts both lists back to an earlier mark, dropping what was added since; the calls themselves
// aren't touched. The comparisons keep a list that has shrunk meanwhile from growing back over
// stale entries.
void vq_phone_registry_rewind(int calls, int conditions)
{
    if (calls < s_count) s_count = calls;
    if (conditions < s_condition_count) s_condition_count = conditions;
}
