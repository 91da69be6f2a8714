// The call-file parser: plain text into call records in one fixed store,
// every problem reported with its line number, each call with a problem left
// out without a trace.
#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "mods/builtin/phone/phone.h"

// The one store that vq_phone_store hands out. Parsed calls point into its pool, lines and rooms
// arrays instead of owning memory, so a call stays valid only while the store isn't rewound or
// refilled beneath it.
static VqPhoneStore s_store;

VqPhoneStore *vq_phone_store(void)
{
    return &s_store;
}

// Accepts only text the game can show; null is refused, an empty string passes. "Hi {name}!" is
// fine, while "{Name}" stops at the brace because the marker must match exactly.
int vq_phone_text_ok(const char *text)
{
    if (text == nullptr) return 0;
    for (const char *p = text; *p != 0; p++) {
        const unsigned char c = (unsigned char)*p;
        // The test against 128 keeps the answer the same under a locale where isalnum also accepts
        // accented letters.
        if (isalnum(c) && c < 128) continue;
        if (c == ' ' || strchr("!%'*+,-./:?", c) != nullptr) continue;
        if (strncmp(p, "{name}", 6) == 0) {
            // Five here plus the loop's own step passes all six characters of the marker.
            p += 5;
            continue;
        }
        return 0;
    }
    return 1;
}

namespace
{

// State of one vq_phone_parse_calls run. At most one call is open at a time and it is the last in
// the store, which is what lets finish_call undo it by putting the counters back.
struct Parser {
    VqPhoneStore *store;
    const char *source;
    VqPhoneReport report;
    void *user;
    int line_number;
    VqPhoneCall *call; // the call being read, or NULL
    // Set by a problem in the open call and cleared by start_call. Parsing goes on after it is
    // set, so one run reports the call's later problems too.
    int wrong;
    int start_lines, start_rooms, start_pool; // counters at the call's start
    int accepted;
};

// Checked as a printf format, so a stray "%" in a message fails the build.
__attribute__((format(printf, 2, 3))) void say(Parser *p, const char *fmt, ...)
{
    if (p->report == nullptr) return;
    // A line is cut to 1023 bytes before it is parsed, so a message that quotes a whole line still
    // has room for its wording.
    char message[1200];
    va_list args;
    va_start(args, fmt);
    vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    p->report(p->user, p->source, p->line_number, message);
}

// Copies text into the pool; NULL when the pool is full.
const char *pool_copy(VqPhoneStore *s, const char *text, size_t length)
{
    // The 1 is for the terminator: a 5-byte text takes 6 bytes of the pool. The check comes before
    // any write, so a failed copy leaves the pool as it was.
    if (size_t(s->pool_used) + length + 1 > sizeof s->pool) return nullptr;
    char *out = s->pool + s->pool_used;
    memcpy(out, text, length);
    out[length] = 0;
    s->pool_used += int(length + 1);
    return out;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Works in place: the result points into the same buffer, with trailing blanks overwritten by
// terminators. A text of blanks alone comes back empty.
char *trim(char *text)
{
    while (is_blank(*text))
        text++;
    size_t n = strlen(text);
    while (n > 0 && is_blank(text[n - 1]))
        text[--n] = 0;
    return text;
}

// A whole number in decimal, "0x" hexadecimal or leading-0 octal, trailing
// blanks allowed; false for anything else or a value past 32 bits.
bool parse_number(const char *text, unsigned long *out)
{
    // strtoull would skip leading blanks and accept a sign, turning "-1" into a huge value, so
    // both are refused first.
    if (*text == 0 || *text == '-' || *text == '+' || isspace((unsigned char)*text)) return false;
    char *end = nullptr;
    const unsigned long long v = strtoull(text, &end, 0);
    if (end == text) return false;
    while (*end == ' ' || *end == '\t')
        end++;
    // Text left over after the digits fails, so "08" is refused: octal reading stops at the 8. A
    // value too big for strtoull comes back as its maximum, which this limit also catches.
    if (*end != 0 || v > 0xFFFFFFFFull) return false;
    *out = (unsigned long)v;
    return true;
}

// "any" or empty leaves both 0; a value n gives n..n; "a-b" needs a <= b.
bool parse_range(char *value, unsigned long limit, uint32_t *lo, uint32_t *hi)
{
    if (*value == 0 || strcasecmp(value, "any") == 0) {
        *lo = *hi = 0;
        return true;
    }
    unsigned long a = 0, b = 0;
    // The search starts at the second character, so a leading minus isn't taken for the separator;
    // "-3" then goes whole to parse_number, which refuses it.
    char *dash = strchr(value + 1, '-');
    if (dash != nullptr) {
        *dash = 0;
        if (!parse_number(trim(value), &a) || !parse_number(trim(dash + 1), &b) || a > b)
            return false;
    } else {
        if (!parse_number(value, &a)) return false;
        b = a;
    }
    // Checking the upper end is enough, because a is no greater than b by now.
    if (b > limit) return false;
    *lo = uint32_t(a);
    *hi = uint32_t(b);
    return true;
}

// Must accept the same names as its namesake in the registry; a name allowed only here could never
// be offered by a mod. The limit of 31 leaves room for the terminator in Condition's 32 bytes.
bool condition_name_ok(const char *name, size_t length)
{
    if (length == 0 || length > 31) return false;
    for (size_t i = 0; i < length; i++) {
        const unsigned char c = (unsigned char)name[i];
        if (!(isalnum(c) && c < 128) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

// Checks every name before copying, so one pass reports all the bad ones. A later needs setting in
// the same call replaces an earlier one.
void set_needs(Parser *p, char *value)
{
    if (*value == 0 || strcmp(value, "-") == 0) {
        p->call->needs = nullptr;
        return;
    }
    // vq_phone_fits and the box check split names at spaces only, so commas and tabs become spaces
    // before the text is stored: "a,b" is kept as "a b".
    for (char *c = value; *c != 0; c++)
        if (*c == ',' || *c == '\t') *c = ' ';
    bool good = true;
    for (char *c = value; *c != 0;) {
        if (*c == ' ') {
            c++;
            continue;
        }
        size_t n = strcspn(c, " ");
        if (!condition_name_ok(c, n)) {
            char name[1024];
            snprintf(name, sizeof name, "%.*s", int(n), c);
            say(p, "needs: %s is not a condition name (letters, digits, . _ -)", name);
            good = false;
        }
        c += n;
    }
    if (!good) {
        p->wrong = 1;
        return;
    }
    const char *copy = pool_copy(p->store, value, strlen(value));
    if (copy == nullptr) {
        say(p, "out of room for text%s", "");
        p->wrong = 1;
    }
    p->call->needs = copy;
}

// Rooms are appended one by one, so several rooms settings in a call add up. A bad number is
// reported and skipped, and the rest of the list is still checked.
void set_rooms(Parser *p, char *value)
{
    VqPhoneStore *s = p->store;
    if (*value == 0 || strcasecmp(value, "any") == 0) return;
    for (char *c = value; *c != 0;) {
        if (*c == ' ' || *c == ',' || *c == '\t') {
            c++;
            continue;
        }
        const size_t n = strcspn(c, " ,\t");
        char word[1024];
        snprintf(word, sizeof word, "%.*s", int(n), c);
        c += n;
        char *end = nullptr;
        const long room = strtol(word, &end, 10);
        // The digit test refuses signs, which strtol would take. Base 10 means "010" is room 10
        // here, unlike in parse_number. The upper limit also catches overflow and keeps the value
        // within int16_t.
        if (!isdigit((unsigned char)word[0]) || *end != 0 || room < 1 || room > 999) {
            say(p, "rooms: %s is not a room number", word);
            p->wrong = 1;
            continue;
        }
        if (s->room_count >= VQ_PHONE_STORE_ROOMS) {
            say(p, "too many rooms in all the calls%s", "");
            p->wrong = 1;
            return;
        }
        // Only the first room sets the pointer. The others land right behind it, since no other
        // call can add rooms while this one is open.
        if (p->call->room_count == 0) p->call->rooms = s->rooms + s->room_count;
        s->rooms[s->room_count++] = int16_t(room);
        p->call->room_count++;
    }
}

// Expects both strings trimmed already. Names match in either case, and a setting that isn't given
// keeps the default from start_call.
void setting(Parser *p, char *name, char *value)
{
    VqPhoneCall *c = p->call;
    unsigned long n = 0;
    if (strcasecmp(name, "caller") == 0) {
        if (*value == 0 || !vq_phone_text_ok(value)) {
            say(p, "caller = %s: only letters, digits, spaces and . , : ! ? ' - + * %% /", value);
            p->wrong = 1;
            return;
        }
        c->caller = pool_copy(p->store, value, strlen(value));
        if (c->caller == nullptr) {
            say(p, "out of room for text%s", "");
            p->wrong = 1;
        }
    } else if (strcasecmp(name, "tone") == 0) {
        if (strcasecmp(value, "serious") == 0)
            c->tone = 0;
        else if (strcasecmp(value, "funny") == 0)
            c->tone = 1;
        else {
            say(p, "tone = %s: serious or funny", value);
            p->wrong = 1;
        }
    } else if (strcasecmp(name, "day") == 0 || strcasecmp(name, "days") == 0) {
        // parse_range writes into its input, and the message below needs the value whole.
        char copy[1024];
        snprintf(copy, sizeof copy, "%s", value);
        if (!parse_range(copy, 6, &c->day_min, &c->day_max)) {
            say(p, "day = %s: 1 to 6, a range like 2-5, or any", value);
            p->wrong = 1;
        }
    } else if (strcasecmp(name, "story") == 0) {
        char copy[1024];
        snprintf(copy, sizeof copy, "%s", value);
        if (!parse_range(copy, 0xFFFFFFFFul, &c->story_min, &c->story_max)) {
            say(p, "story = %s: a value or range like 0x80-0xE8, or any", value);
            p->wrong = 1;
        }
    } else if (strcasecmp(name, "weight") == 0) {
        if (!parse_number(value, &n) || n < 1 || n > 1000) {
            say(p, "weight = %s: a number from 1", value);
            p->wrong = 1;
        } else {
            c->weight = uint32_t(n);
        }
    } else if (strcasecmp(name, "priority") == 0) {
        if (!parse_number(value, &n) || n > 1000) {
            say(p, "priority = %s: 0 or more", value);
            p->wrong = 1;
        } else {
            c->priority = uint32_t(n);
        }
    } else if (strcasecmp(name, "once") == 0) {
        if (strcasecmp(value, "yes") == 0)
            c->once = 1;
        else if (strcasecmp(value, "no") == 0)
            c->once = 0;
        else {
            say(p, "once = %s: yes or no", value);
            p->wrong = 1;
        }
    } else if (strcasecmp(name, "after") == 0) {
        if (*value == 0 || strcmp(value, "-") == 0) {
            c->after = nullptr;
            return;
        }
        // The key isn't looked up here, so it may name a call further down or one added elsewhere.
        c->after = pool_copy(p->store, value, strlen(value));
        if (c->after == nullptr) {
            say(p, "out of room for text%s", "");
            p->wrong = 1;
        }
    } else if (strcasecmp(name, "needs") == 0) {
        set_needs(p, value);
    } else if (strcasecmp(name, "rooms") == 0 || strcasecmp(name, "room") == 0) {
        set_rooms(p, value);
    } else {
        // An unknown name doesn't set wrong, so the call can still be accepted.
        say(p, "unknown setting \"%s\" (ignored)", name);
    }
}

// Closes the open call, keeping or undoing it; does nothing when none is open. It runs at the next
// header or at the end of the text, so its messages carry that line's number, not the call's own.
void finish_call(Parser *p)
{
    VqPhoneCall *c = p->call;
    if (c == nullptr) return;
    p->call = nullptr;
    const char *key = c->key != nullptr ? c->key : "";
    if (c->caller == nullptr) {
        say(p, "call %s has no caller = ...", key);
        p->wrong = 1;
    }
    if (!p->wrong && c->line_count > 0) {
        p->accepted++;
        return;
    }
    // Said only when nothing else went wrong, since a refused line would also leave the count at 0
    // and has been reported already.
    if (!p->wrong) say(p, "call %s has no lines (them: ... / ezu: ...)", key);
    say(p, "call %s left out (see the lines above)", key);
    VqPhoneStore *s = p->store;
    // All three counters go back together with the call count. The call's lines, rooms and text
    // were the last added, so this removes exactly them and frees the key for reuse.
    s->line_count = p->start_lines;
    s->room_count = p->start_rooms;
    s->pool_used = p->start_pool;
    s->call_count--;
}

// Covers calls from earlier texts parsed into the same store. start_call asks before it adds its
// own record, so a call never collides with itself.
bool key_taken(const VqPhoneStore *s, const char *key)
{
    for (int i = 0; i < s->call_count; i++)
        if (s->calls[i].key != nullptr && strcmp(s->calls[i].key, key) == 0) return true;
    return false;
}

void start_call(Parser *p, char *line)
{
    char *close = strchr(line, ']');
    if (close == nullptr) {
        say(p, "%s: a key ends with ]", line);
        return;
    }
    // Must come before the counters are noted below: it may rewind them, and it may free the slot
    // that the capacity check looks for.
    finish_call(p);
    *close = 0;
    char *key = line + 1;
    while (*key == ' ' || *key == '\t')
        key++;
    key = trim(key);
    VqPhoneStore *s = p->store;
    if (s->call_count >= VQ_PHONE_STORE_CALLS) {
        say(p, "too many calls: [%s] and the rest left out", key);
        return;
    }
    p->start_lines = s->line_count;
    p->start_rooms = s->room_count;
    p->start_pool = s->pool_used;
    p->wrong = 0;
    if (*key == 0 || strpbrk(key, " \t") != nullptr || strchr(key, '/') == nullptr) {
        say(p, "[%s]: a key is pack/name, without spaces, like [mine/pizza2]", key);
        // The call is opened in spite of a bad key, so the lines under it are checked as its own
        // and not reported as outside any call.
        p->wrong = 1;
    } else if (key_taken(s, key)) {
        say(p, "[%s] is already used by another call", key);
        p->wrong = 1;
    }
    VqPhoneCall *c = &s->calls[s->call_count++];
    // The slot may hold leftovers of a call that was left out. Zero also supplies the defaults:
    // serious, any day, story and room, priority 0 and not once.
    memset(c, 0, sizeof *c);
    c->weight = 1;
    // Set before there are lines: speaker_line fills the store from this spot on, so the call's
    // lines form one unbroken run.
    c->lines = s->lines + s->line_count;
    c->key = pool_copy(s, key, strlen(key));
    if (c->key == nullptr) {
        c->key = "";
        p->wrong = 1;
    }
    p->call = c;
}

// Stops at a line's first problem. The text is stored before the line is counted, so no counted
// line lacks its text.
void speaker_line(Parser *p, char *line, char *colon)
{
    *colon = 0;
    char *keyword = trim(line);
    char *text = colon + 1;
    while (*text == ' ' || *text == '\t')
        text++;
    uint32_t speaker = 0;
    if (strcasecmp(keyword, "them") == 0)
        speaker = 1;
    else if (strcasecmp(keyword, "ezu") != 0) {
        say(p, "\"%s:\": a line starts with them: or ezu:", keyword);
        p->wrong = 1;
        return;
    }
    VqPhoneStore *s = p->store;
    if (*text == 0) {
        say(p, "an empty line%s", "");
        p->wrong = 1;
    } else if (!vq_phone_text_ok(text)) {
        say(p, "\"%s\": only letters, digits, spaces, {name} and . , : ! ? ' - + * %% /", text);
        p->wrong = 1;
    } else if (s->line_count >= VQ_PHONE_STORE_LINES) {
        say(p, "too many lines in all the calls%s", "");
        p->wrong = 1;
    } else {
        const char *copy = pool_copy(s, text, strlen(text));
        if (copy == nullptr) {
            say(p, "out of room for text%s", "");
            p->wrong = 1;
            return;
        }
        s->lines[s->line_count++] = VqPhoneLine{speaker, copy};
        p->call->line_count++;
    }
}

// Changes raw in place. A # starts a comment only as the first character that isn't blank.
void parse_line(Parser *p, char *raw)
{
    char *line = trim(raw);
    if (*line == 0 || *line == '#') return;
    if (*line == '[') {
        start_call(p, line);
        return;
    }
    if (p->call == nullptr) {
        say(p, "\"%s\" is outside any call: start one with [pack/name]", line);
        return;
    }
    char *colon = strchr(line, ':');
    char *equals = strchr(line, '=');
    // Whichever sign comes first decides: "caller = Bob: home" is a setting, "them: it's 5:30" a
    // spoken line split at its first colon.
    if (colon != nullptr && (equals == nullptr || colon < equals)) {
        speaker_line(p, line, colon);
    } else if (equals == nullptr) {
        say(p, "\"%s\": expected setting = value, them: text or ezu: text", line);
        p->wrong = 1;
    } else {
        *equals = 0;
        setting(p, trim(line), trim(equals + 1));
    }
}

} // namespace

// Appends to the store without clearing it, so several texts can share one, and returns how many
// calls this text added. The text needs no terminator; with length 0 it isn't read.
int vq_phone_parse_calls(VqPhoneStore *store, const char *source, const char *text, size_t length,
                         VqPhoneReport report, void *user)
{
    Parser p = {};
    p.store = store;
    p.source = source != nullptr ? source : "?";
    p.report = report;
    p.user = user;
    size_t at = 0;
    // Skips a UTF-8 byte order mark, which would otherwise stick to the first line and hide its
    // bracket.
    if (length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) at = 3;
    char line[1024];
    while (at < length) {
        const char *nl = static_cast<const char *>(memchr(text + at, '\n', length - at));
        const size_t end = nl != nullptr ? size_t(nl - text) : length;
        size_t n = end - at;
        // The rest of a longer line is dropped, not read as a line of its own, because the next
        // start is taken from the newline.
        if (n > 1023) n = 1023;
        // A NUL inside the line ends it early, as the C text would.
        memcpy(line, text + at, n);
        line[n] = 0;
        p.line_number++;
        parse_line(&p, line);
        at = end + 1;
    }
    // The last call has no header after it to close it.
    finish_call(&p);
    return p.accepted;
}
