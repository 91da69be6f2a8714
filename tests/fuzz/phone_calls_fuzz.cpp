// A call file as a user might write it in the vq_calls folder: parsed into
// the phone mod's store twice (the second pass meets the first one's keys),
// every accepted call checked against what the store promises and laid out
// into dialogue pages; then the same bytes are taken as the folder's copy of
// the built-in calls, plain and behind a stamp line.
#include "mods/builtin/phone/phone.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

VqPhoneStore s_store;

void Check(bool ok)
{
    if (!ok) std::abort();
}

void Report(void *user, const char *source, int line, const char *message)
{
    (void)user;
    Check(source != nullptr && message != nullptr && line >= 1);
    Check(std::strlen(message) < 1200);
}

bool InStore(const char *text)
{
    return text >= s_store.pool && text < s_store.pool + s_store.pool_used;
}

void CheckCall(const VqPhoneCall &c)
{
    Check(InStore(c.key) && std::strchr(c.key, '/') != nullptr &&
          std::strchr(c.key, ' ') == nullptr);
    Check(InStore(c.caller) && vq_phone_text_ok(c.caller) && c.caller[0] != 0);
    Check(c.tone <= 1 && c.weight >= 1 && c.weight <= 1000 && c.priority <= 1000);
    Check(c.day_min <= c.day_max && c.day_max <= 6 && c.story_min <= c.story_max);
    Check(c.line_count > 0 && c.lines >= s_store.lines &&
          c.lines + c.line_count <= s_store.lines + s_store.line_count);
    for (int i = 0; i < c.line_count; i++) {
        Check(c.lines[i].speaker <= 1 && InStore(c.lines[i].text));
        Check(c.lines[i].text[0] != 0 && vq_phone_text_ok(c.lines[i].text));
    }
    Check(c.room_count >= 0);
    if (c.room_count > 0)
        Check(c.rooms >= s_store.rooms &&
              c.rooms + c.room_count <= s_store.rooms + s_store.room_count);
    for (int i = 0; i < c.room_count; i++)
        Check(c.rooms[i] >= 1 && c.rooms[i] <= 999);
    Check(c.after == nullptr || InStore(c.after));
    Check(c.needs == nullptr || InStore(c.needs));
}

void LayOut(const VqPhoneCall *call)
{
    VqPhoneScript *s = vq_phone_script();
    vq_phone_script_build(s, call, vq_phone_font_advance);
    Check(s->page_count >= 2 && s->page_count <= VQ_PHONE_PAGES && s->hang_up == s->page_count - 1);
    for (int i = 0; i < s->page_count; i++) {
        const VqPhonePage &p = s->pages[i];
        Check(std::memchr(p.codes, VQ_CODE_END, VQ_PHONE_PAGE_CODES + 1) != nullptr);
        Check(p.lines >= 1 && p.lines <= 3);
        char text[400];
        vq_text_to_ascii(text, p.codes);
        Check(std::strlen(text) < sizeof text);
    }
    int wide = 0, ran = 0;
    vq_phone_script_problems(s, call, &wide, &ran);
    Check(wide >= 0 && ran >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > VQ_PHONE_FILE_MAX) return 0; // the loader leaves such files out
    const char *text = reinterpret_cast<const char *>(data);
    s_store.call_count = s_store.line_count = s_store.room_count = s_store.pool_used = 0;
    const int accepted = vq_phone_parse_calls(&s_store, "fuzz.txt", text, size, Report, nullptr);
    Check(accepted == s_store.call_count);
    Check(s_store.call_count <= VQ_PHONE_STORE_CALLS && s_store.line_count <= VQ_PHONE_STORE_LINES);
    Check(s_store.room_count <= VQ_PHONE_STORE_ROOMS && s_store.pool_used <= VQ_PHONE_STORE_POOL);
    for (int i = 0; i < s_store.call_count; i++)
        CheckCall(s_store.calls[i]);
    for (int i = 0; i < s_store.call_count && i < 16; i++)
        LayOut(&s_store.calls[i]);
    // Every call the first pass kept holds its key now.
    Check(vq_phone_parse_calls(&s_store, nullptr, text, size, Report, nullptr) == 0);
    Check(s_store.call_count == accepted);

    // The copy of the built-in calls: an unstamped file equal to them is
    // an untouched copy, a stamped one over the current calls is current.
    const int state = vq_phone_copy_state(data, size, g_vq_calls_vq1_txt, g_vq_calls_vq1_txt_size);
    Check(state >= 0 && state <= 3);
    if (size <= 18 || std::memcmp(data, "# vq1 copy ", 11) != 0)
        Check(vq_phone_copy_state(data, size, text, size) == 1);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "# vq1 copy %08x: x\n", vq_phone_fnv(data, size));
    const std::string copy = std::string(stamp) + std::string(text, size);
    Check(vq_phone_copy_state(reinterpret_cast<const uint8_t *>(copy.data()), copy.size(), text,
                              size) == 0);
    return 0;
}
