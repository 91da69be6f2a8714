// Call files: the parser's reports and what it keeps, the stamped copy of
// the built-in calls in the vq_calls folder, the folder scan and the URL
// that shows the folder.
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mods/builtin/phone/phone.h"
#include "platform/lumo_replace.h"
#include "support/mods_fixture.h"

namespace
{

namespace fs = std::filesystem;

// One call of the parser's callback. The source name isn't kept, since parse passes the same one
// each time.
struct Report {
    int line;
    std::string message;
};

// accepted is the parser's return value, which counts the calls taken from that one text, not the
// calls already in the store. The reports stand in the order the parser made them.
struct Parsed {
    int accepted;
    std::vector<Report> reports;
};

// The parser's report callback. user must be the address of a vector of Report, which is what
// parse passes. The message is copied into a std::string, so a Report doesn't depend on the
// parser's buffer after the callback returns.
void collect(void *user, const char *source, int line, const char *message)
{
    (void)source;
    static_cast<std::vector<Report> *>(user)->push_back({line, message});
}

// Adds the calls of one text to the store and gathers the reports through collect. The store isn't
// cleared here: a second parse into the same store comes after the calls of the first, which the
// tests on freed room and on repeated keys need to keep in mind.
Parsed parse(VqPhoneStore *store, const std::string &text)
{
    Parsed p;
    p.accepted =
        vq_phone_parse_calls(store, "t.txt", text.data(), text.size(), collect, &p.reports);
    return p;
}

// Flattens the reports into "line: message" lines, so that one string comparison checks their
// number, order and wording together, and a failure shows the whole list. No reports give an empty
// string.
std::string joined(const std::vector<Report> &reports)
{
    std::string all;
    for (const Report &r : reports)
        all += std::to_string(r.line) + ": " + r.message + "\n";
    return all;
}

// Gives an empty store with every count at zero, which is the state the parser is started from
// throughout these tests. The memset is valid as long as VqPhoneStore stays a plain struct; a
// member with a constructor would be overwritten by it.
std::unique_ptr<VqPhoneStore> fresh_store()
{
    auto s = std::make_unique<VqPhoneStore>();
    memset(s.get(), 0, sizeof *s);
    return s;
}

const char kGood[] = "[mine/call2]\ncaller = Vell\nthem: Hello there.\n";

// Runs each text through a new store and compares the complete list of reports, so an extra report
// fails a case just as a missing one does.
TEST(PhoneParse, ReportsAndResults)
{
    struct Case {
        const char *name;
        std::string text;
        // Checked twice: against the parser's return value and against the store's call_count,
        // which agree because the store was empty.
        int accepted;
        std::vector<std::string> reports; // "line: message", in order
    };
    const Case cases[] = {
        {"comments only", "# a note\n\n   # another\n", 0, {}},
        {"a good call", kGood, 1, {}},
        {"no caller",
         "[mine/call2]\nthem: Hello.\n",
         0,
         {"2: call mine/call2 has no caller = ...",
          "2: call mine/call2 left out (see the lines above)"}},
        {"a key without a slash still has its settings checked",
         "[nokey]\ncaller = Vell\ntone = loud\nthem: Hi.\n",
         0,
         {"1: [nokey]: a key is pack/name, without spaces, like [mine/pizza2]",
          "3: tone = loud: serious or funny", "4: call nokey left out (see the lines above)"}},
        {"keywords in any case, a blank before the colon",
         "[mine/a]\ncaller = Vell\nTHEM: One.\nEzu : Two.\n",
         1,
         {}},
        {"a colon before an equals sign makes a speaker line",
         "[mine/a]\ncaller = Vell\nthem: x\nboss: a = b\n",
         0,
         {"4: \"boss:\": a line starts with them: or ezu:",
          "4: call mine/a left out (see the lines above)"}},
        {"day 0-6 is accepted", "[mine/a]\ncaller = V\nday = 0-6\nthem: x\n", 1, {}},
        {"day 7",
         "[mine/a]\ncaller = V\nday = 7\nthem: x\n",
         0,
         {"3: day = 7: 1 to 6, a range like 2-5, or any",
          "4: call mine/a left out (see the lines above)"}},
        {"day 5-2",
         "[mine/a]\ncaller = V\ndays = 5-2\nthem: x\n",
         0,
         {"3: day = 5-2: 1 to 6, a range like 2-5, or any",
          "4: call mine/a left out (see the lines above)"}},
        {"weight 0",
         "[mine/a]\ncaller = V\nweight = 0\nthem: x\n",
         0,
         {"3: weight = 0: a number from 1", "4: call mine/a left out (see the lines above)"}},
        {"weight 1001",
         "[mine/a]\ncaller = V\nweight = 1001\nthem: x\n",
         0,
         {"3: weight = 1001: a number from 1", "4: call mine/a left out (see the lines above)"}},
        {"priority 0, hex weight, story range",
         "[mine/a]\ncaller = V\npriority = 0\nweight = 0x10 \n"
         "story = 0x80-0xE8\nthem: x\n",
         1,
         {}},
        {"an unknown setting does not make the call wrong",
         "[mine/a]\ncaller = V\nmood = grim\nthem: x\n",
         1,
         {"3: unknown setting \"mood\" (ignored)"}},
        {"lines outside a call",
         "them: hi\n[mine/a]\ncaller = V\nthem: x\n",
         1,
         {"1: \"them: hi\" is outside any call: start one with [pack/name]"}},
        {"a character the game can't show",
         "[mine/a]\ncaller = V\nthem: 50$ please\n",
         0,
         {"3: \"50$ please\": only letters, digits, spaces, {name} and . , : ! ? ' - + * % /",
          "3: call mine/a left out (see the lines above)"}},
        {"a caller the game can't show",
         "[mine/a]\ncaller = Vell & co\nthem: x\n",
         0,
         {"2: caller = Vell & co: only letters, digits, spaces and . , : ! ? ' - + * % /",
          "3: call mine/a has no caller = ...", "3: call mine/a left out (see the lines above)"}},
        {"a bad condition name and a bad room",
         "[mine/a]\ncaller = V\nneeds = ok.one, b@d\nrooms = 20, 1000\nthem: x\n",
         0,
         {"3: needs: b@d is not a condition name (letters, digits, . _ -)",
          "4: rooms: 1000 is not a room number", "5: call mine/a left out (see the lines above)"}},
        {"the same key twice",
         std::string(kGood) + kGood,
         1,
         {"4: [mine/call2] is already used by another call",
          "6: call mine/call2 left out (see the lines above)"}},
        {"a key without its bracket", "[mine/a\n", 0, {"1: [mine/a: a key ends with ]"}},
        {"no lines",
         "[mine/a]\ncaller = V\n",
         0,
         {"2: call mine/a has no lines (them: ... / ezu: ...)",
          "2: call mine/a left out (see the lines above)"}},
    };
    for (const Case &c : cases) {
        // A new store for each case, because many cases use the key mine/a and a shared store
        // would report it as already used.
        auto store = fresh_store();
        const Parsed p = parse(store.get(), c.text);
        EXPECT_EQ(p.accepted, c.accepted) << c.name;
        // Built in the same format as joined, with a newline after each report, so the two strings
        // can be compared directly.
        std::string want;
        for (const std::string &r : c.reports)
            want += r + "\n";
        EXPECT_EQ(joined(p.reports), want) << c.name;
        EXPECT_EQ(store->call_count, c.accepted) << c.name;
    }
}

TEST(PhoneParse, FieldsOfAnAcceptedCall)
{
    auto store = fresh_store();
    // The literal mixes a UTF-8 byte order mark, blanks inside the brackets, a CRLF line end and
    // upper case in setting names and values. None of these may end up in the stored fields.
    const Parsed p = parse(store.get(), "\xEF\xBB\xBF# bom first\n[ mine/pizza2 ]\r\n"
                                        "Caller = Marlo\ntone = FUNNY\nday = 2-5\nstory = 010\n"
                                        "weight = 7\npriority = 3\nonce = Yes\nafter = mine/pizza\n"
                                        "needs = a.b,c_d  e-f\nrooms = 20 42,99\n"
                                        "them:   Hi {name}.\nezu: Bye.\n");
    // An ASSERT, because the checks below would otherwise read an entry that no accepted call had
    // filled.
    ASSERT_EQ(p.accepted, 1) << joined(p.reports);
    const VqPhoneCall &c = store->calls[0];
    EXPECT_STREQ(c.key, "mine/pizza2");
    EXPECT_STREQ(c.caller, "Marlo");
    // Funny is 1 in a call, while the VqPhoneSituation in the built-in test further down uses 2
    // for funny and 1 for serious. The two numberings must not be mixed.
    EXPECT_EQ(c.tone, 1u);
    EXPECT_EQ(c.day_min, 2u);
    EXPECT_EQ(c.day_max, 5u);
    EXPECT_EQ(c.story_min, 8u) << "a leading 0 is octal";
    // A single value fills both ends of the range: story = 010 gives 8 to 8, while day = 2-5 gives
    // 2 and 5.
    EXPECT_EQ(c.story_max, 8u);
    EXPECT_EQ(c.weight, 7u);
    EXPECT_EQ(c.priority, 3u);
    EXPECT_EQ(c.once, 1);
    EXPECT_STREQ(c.after, "mine/pizza");
    // The comma turns into a blank one for one and the double blank stays, so the names are stored
    // as one string separated by one or more blanks.
    EXPECT_STREQ(c.needs, "a.b c_d  e-f");
    // Blanks and commas both separate room numbers: "20 42,99" gives three rooms.
    ASSERT_EQ(c.room_count, 3);
    EXPECT_EQ(c.rooms[0], 20);
    EXPECT_EQ(c.rooms[2], 99);
    ASSERT_EQ(c.line_count, 2);
    // them: is speaker 1 and ezu: is speaker 0. The blanks after the colon are dropped, and {name}
    // is stored as written, not filled in.
    EXPECT_EQ(c.lines[0].speaker, 1u);
    EXPECT_STREQ(c.lines[0].text, "Hi {name}.");
    EXPECT_EQ(c.lines[1].speaker, 0u);
}

// Calls share the store's line and room arrays and its text pool, so a refused call has to hand
// back its part of each or later calls would lose that room.
TEST(PhoneParse, ALeftOutCallFreesWhatItTook)
{
    auto store = fresh_store();
    parse(store.get(), kGood);
    // The fill levels after one good call, which the refused call must leave as they were.
    const int lines = store->line_count, rooms = store->room_count, pool = store->pool_used;
    // The wrong weight stands on the last line on purpose: three rooms and two spoken lines have
    // been read by the time the call turns out to be wrong.
    const Parsed p = parse(store.get(), "[mine/bad]\ncaller = V\nrooms = 5 6 7\nthem: a\nthem: b\n"
                                        "weight = 0\n");
    EXPECT_EQ(p.accepted, 0);
    EXPECT_EQ(store->call_count, 1);
    EXPECT_EQ(store->line_count, lines);
    EXPECT_EQ(store->room_count, rooms);
    EXPECT_EQ(store->pool_used, pool);
    // The freed room is used by the next call in the same place.
    parse(store.get(), "[mine/next]\ncaller = W\nrooms = 9\nthem: c\n");
    // The refused call left no entry, so the next one has index 1, and its rooms and lines begin
    // exactly at the levels noted before.
    EXPECT_EQ(store->calls[1].rooms, store->rooms + rooms);
    EXPECT_EQ(store->calls[1].lines, store->lines + lines);
}

// The store takes 256 calls. Here 258 are offered, so both the first refusal and a later one can
// be seen.
TEST(PhoneParse, The257thCallAndTheRestAreLeftOut)
{
    auto store = fresh_store();
    std::string text;
    for (int i = 0; i < 258; i++)
        text += "[mine/c" + std::to_string(i) + "]\ncaller = V\nthem: x\n";
    const Parsed p = parse(store.get(), text);
    EXPECT_EQ(p.accepted, 256);
    EXPECT_EQ(store->call_count, 256);
    const std::string all = joined(p.reports);
    EXPECT_NE(all.find("769: too many calls: [mine/c256] and the rest left out"), std::string::npos)
        << all;
    // A refused header doesn't open a call, so the lines that follow it are reported as being
    // outside any call.
    EXPECT_NE(all.find("\"caller = V\" is outside any call"), std::string::npos) << all;
    EXPECT_NE(all.find("too many calls: [mine/c257]"), std::string::npos) << all;
}

/* ---- the built-in calls ---- */

int holds_nothing(const char *name)
{
    (void)name;
    // The same answer for any condition name, so the count below gets no help from a condition
    // that happens to hold.
    return 0;
}

// The game's own call file: 54 calls of the pack vq1 that parse without a
// report, whose chains name calls of the same file, and which leave no story
// day without a call of either tone that any phone can play.
TEST(PhoneBuiltIn, FiftyFourCallsOfPackVq1WithoutAProblem)
{
    auto store = fresh_store();
    // The text is passed with its size, so nothing here depends on a terminating zero.
    const Parsed p = parse(store.get(), std::string(g_vq_calls_vq1_txt, g_vq_calls_vq1_txt_size));
    EXPECT_EQ(p.accepted, 54);
    EXPECT_EQ(joined(p.reports), "");
    for (int i = 0; i < store->call_count; i++) {
        const VqPhoneCall &c = store->calls[i];
        // With a start position of 0, rfind can match at the very beginning and nowhere else,
        // which makes this a test for the prefix.
        EXPECT_EQ(std::string(c.key).rfind("vq1/", 0), 0u) << c.key;
        // A null after means that the call doesn't follow another one.
        if (c.after == nullptr) continue;
        bool found = false;
        // Searches the whole store, so a call may name one that stands later in the file.
        for (int j = 0; j < store->call_count; j++)
            found = found || strcmp(store->calls[j].key, c.after) == 0;
        EXPECT_TRUE(found) << c.key << " comes after " << c.after << ", which is not a call";
    }
    // The first story value of each day, and the last.
    const int first[] = {0, 128, 312, 432, 536, 723}, last[] = {127, 311, 431, 535, 722, 900};
    const VqPhoneHeard nothing_heard{};
    for (int day = 1; day <= 6; day++) {
        // Each day is tried at both ends of its story range, for example day 2 at 128 and 311.
        // With two tones that makes 24 situations.
        for (int story : {first[day - 1], last[day - 1]}) {
            for (uint32_t tone : {1u, 2u}) {
                const VqPhoneSituation s = {20, story, day, tone};
                int fitting = 0;
                for (int i = 0; i < store->call_count; i++) {
                    const VqPhoneCall *c = &store->calls[i];
                    // Calls with a priority above 0 or with a room list don't count, even where
                    // they would fit: they can't be relied on for an ordinary call in an arbitrary
                    // room.
                    fitting += c->priority == 0 && c->room_count == 0 &&
                               vq_phone_fits(c, &s, &nothing_heard, holds_nothing);
                }
                EXPECT_GE(fitting, 2) << "day " << day << ", story " << story << ", "
                                      << (tone == 1 ? "serious" : "funny");
            }
        }
    }
}

TEST(PhoneText, AllowedCharacters)
{
    // Braces are allowed as the exact word {name} and not as characters of their own, which is why
    // {nam} is refused below.
    EXPECT_EQ(vq_phone_text_ok("Hi {name}, 100% ok: a+b-c*d/e? 'yes'!"), 1);
    EXPECT_EQ(vq_phone_text_ok("{nam}"), 0);
    EXPECT_EQ(vq_phone_text_ok("tab\there"), 0);
    // The two bytes are one accented letter in UTF-8; bytes outside ASCII are refused.
    EXPECT_EQ(vq_phone_text_ok("caf\xC3\xA9"), 0);
    EXPECT_EQ(vq_phone_text_ok(nullptr), 0);
}

TEST(PhoneCopy, StateOfAFileAgainstTheBuiltInText)
{
    // Plays the part of the built-in text, so the states can be checked without the real call
    // file.
    const std::string t = "[a/b]\ncaller = V\nthem: x\n";
    // Gives the stamp up to its eight hex digits. What follows on the first line is free text: the
    // cases here use ": note" where the real file has a long sentence.
    auto stamp = [](uint32_t h) {
        char s[24];
        snprintf(s, sizeof s, "# vq1 copy %08x", h);
        return std::string(s);
    };
    const uint32_t h = vq_phone_fnv(t.data(), t.size());
    // With no bytes to mix in, the hash is the FNV offset basis itself.
    EXPECT_EQ(vq_phone_fnv("", 0), 0x811C9DC5u);
    EXPECT_EQ(vq_phone_fnv("a", 1), 0xE40C292Cu) << "FNV-1a check value";
    struct Case {
        const char *name;
        std::string file;
        // What each state leads to can be seen in the CopyProtocol test: 0 is up to date, 1 may be
        // replaced by the current text, 2 was edited but is based on the current calls, and 3 is
        // kept while the current calls go beside it.
        int state;
    };
    // The stamp is compared with the hash of the file's own body and with that of t. The stamp h ^
    // 1 matches neither, which gives 3. In the edited copy the stamp still names t but the body
    // has changed, which gives 2. Without a complete stamp, only a file identical to t gives 1.
    const Case cases[] = {
        {"untouched current copy", stamp(h) + ": note\n" + t, 0},
        {"untouched older copy", stamp(h ^ 1) + ": note\n" + t, 3},
        {"edited current copy", stamp(h) + ": note\n" + t + "them: more\n", 2},
        {"unstamped exact copy", t, 1},
        {"unstamped other text", t + "#", 3},
        {"short file", "# vq1 copy 1234", 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vq_phone_copy_state(reinterpret_cast<const uint8_t *>(c.file.data()),
                                      c.file.size(), t.data(), t.size()),
                  c.state)
            << c.name;
    // An older copy the user left alone: its stamp matches its own body.
    const std::string older = "[a/b]\ncaller = V\nthem: old\n";
    const std::string file = stamp(vq_phone_fnv(older.data(), older.size())) + ": n\n" + older;
    EXPECT_EQ(vq_phone_copy_state(reinterpret_cast<const uint8_t *>(file.data()), file.size(),
                                  t.data(), t.size()),
              1);
}

TEST(PhoneCopy, FolderUrlEncodesEverythingButUnreservedCharactersAndSlashes)
{
    char url[64];
    ASSERT_EQ(vq_phone_file_url(url, sizeof url, "/home/a b/#x?y%z/vq_calls"), 1);
    // An unencoded # or ? would end the path part of the URL, and a % has to become %25 or it
    // would be read as the start of an escape.
    EXPECT_STREQ(url, "file:///home/a%20b/%23x%3Fy%25z/vq_calls");
    // Encoding goes byte by byte, so one two-byte UTF-8 letter becomes two escapes.
    ASSERT_EQ(vq_phone_file_url(url, sizeof url, "/d/\xC3\xA9~._-"), 1);
    EXPECT_STREQ(url, "file:///d/%C3%A9~._-");
    // The result would need 25 characters and a terminator, so a buffer of 12 is refused with 0.
    EXPECT_EQ(vq_phone_file_url(url, 12, "/far/too/long/path"), 0);
}

/* ---- the folder, on the running host ---- */

std::string read_all(const std::string &path)
{
    // Binary mode keeps the bytes as they are for exact comparison. A file that doesn't exist
    // reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The exact bytes vq_phone_packs_load is expected to write. The hash covers the calls below the
// stamp line and not the line itself. A change to the sentence in the stamp has to be made here
// too.
std::string stamped_copy()
{
    char stamp[256];
    snprintf(stamp, sizeof stamp,
             "# vq1 copy %08x: the game keeps this file up to date while you leave it as it is. "
             "Once you change it, it's yours: newer calls go to vq1.txt.new.\n",
             vq_phone_fnv(g_vq_calls_vq1_txt, g_vq_calls_vq1_txt_size));
    return stamp + std::string(g_vq_calls_vq1_txt, g_vq_calls_vq1_txt_size);
}

int builtin_calls()
{
    // Counts in a store of its own, so the host's loaded calls aren't touched. The parser is
    // called without a report callback here.
    auto store = fresh_store();
    return vq_phone_parse_calls(store.get(), "b", g_vq_calls_vq1_txt, g_vq_calls_vq1_txt_size,
                                nullptr, nullptr);
}

class PhoneFolder : public ModsTest
{
  protected:
    // Removing the folder makes each test begin as a first start would, whatever the test before
    // it left.
    void SetUp() override
    {
        ModsTest::SetUp();
        folder_ = dir_path("vq_calls");
        fs::remove_all(folder_);
    }
    void TearDown() override
    {
        // Has to come before the load below: that load writes the copy again, and a failure still
        // switched on would spoil it for the tests that follow.
        lumo_replace_fail_at(0);
        fs::remove_all(folder_);
        vq_phone_packs_load(); // the folder as a first start leaves it
        ModsTest::TearDown();
    }
    std::string file(const char *name) const { return folder_ + "/" + name; }
    // mark is the log's length taken before an action, so messages from earlier loads can't
    // satisfy a search.
    std::string since(size_t mark) const { return log().substr(mark); }
    std::string folder_;
};

// The stages build on each other: each one starts from the files the stage before left in the
// folder, so their order can't be changed freely.
TEST_F(PhoneFolder, CopyProtocol)
{
    const int builtin = builtin_calls();
    ASSERT_EQ(builtin, 54);
    const std::string copy = stamped_copy();

    // First start: the folder and its stamped copy, parsed instead of the built-in text.
    size_t mark = log().size();
    vq_phone_packs_load();
    EXPECT_EQ(read_all(file("vq1.txt")), copy);
    EXPECT_NE(
        since(mark).find("vq_phone: wrote " + file("vq1.txt") + ": the game's calls, to edit"),
        std::string::npos);
    EXPECT_NE(since(mark).find("vq_phone: vq1.txt: " + std::to_string(builtin) + " calls"),
              std::string::npos);
    EXPECT_NE(since(mark).find("calls: " + std::to_string(builtin) +
                               " loaded from 1 file(s), 0 "
                               "problem(s)"),
              std::string::npos)
        << since(mark);
    // The copy takes the place of the built-in text. If both were loaded, their keys would collide
    // and problems would be reported.
    EXPECT_EQ(vq_phone_count(), builtin);
    EXPECT_EQ(vq_phone_packs_problems(), 0);

    // Edited but stamped for the current calls: used as it is, no .new.
    std::ofstream(file("vq1.txt"), std::ios::app) << "[mine/extra]\ncaller = V\nthem: x\n";
    // The temporary stream above closes at the end of its statement, so the appended call is on
    // disk before the load reads the file.
    vq_phone_packs_load();
    EXPECT_FALSE(fs::exists(file("vq1.txt.new")));
    EXPECT_EQ(vq_phone_count(), builtin + 1);

    // Untouched copy of older calls: updated.
    std::string older = "[vq1/old]\ncaller = V\nthem: x\n";
    char stamp[32];
    // The stamp is made from this text's own hash, which is how the loader can tell that an older
    // copy was never edited.
    snprintf(stamp, sizeof stamp, "# vq1 copy %08x", vq_phone_fnv(older.data(), older.size()));
    std::ofstream(file("vq1.txt"), std::ios::binary | std::ios::trunc) << stamp << ": x\n" << older;
    mark = log().size();
    vq_phone_packs_load();
    EXPECT_EQ(read_all(file("vq1.txt")), copy);
    EXPECT_NE(since(mark).find("vq1.txt: unchanged by you, updated to the game's calls"),
              std::string::npos);

    // Edited copy of older calls: kept, the current calls beside it.
    const std::string edited = std::string(stamp) + ": x\n" + older + "them: mine\n";
    // The old stamp stays while the body gains a line, so the stamp fits neither its own body nor
    // the current calls.
    std::ofstream(file("vq1.txt"), std::ios::binary | std::ios::trunc) << edited;
    mark = log().size();
    vq_phone_packs_load();
    EXPECT_EQ(read_all(file("vq1.txt")), edited);
    EXPECT_EQ(read_all(file("vq1.txt.new")), copy);
    EXPECT_NE(since(mark).find("vq1.txt: changed by you, so it's kept. The game's current calls "
                               "are in vq1.txt.new"),
              std::string::npos);
    // One call also shows that neither the built-in text nor vq1.txt.new was loaded beside the
    // edited copy.
    EXPECT_EQ(vq_phone_count(), 1) << "only the edited copy's call";

    // Deleted: the built-in text loads again and nothing is written.
    fs::remove(file("vq1.txt"));
    // The folder itself stays. That is the difference from a first start: with no folder the copy
    // is written, but with a folder and no vq1.txt the file counts as deleted and isn't brought
    // back.
    fs::remove(file("vq1.txt.new"));
    mark = log().size();
    vq_phone_packs_load();
    EXPECT_FALSE(fs::exists(file("vq1.txt")));
    EXPECT_NE(since(mark).find("calls: " + std::to_string(builtin) +
                               " loaded from the built-in vq1.txt and 0 file(s), 0 problem(s)"),
              std::string::npos)
        << since(mark);
}

TEST_F(PhoneFolder, ACrashWhileWritingTheCopyLeavesTheOldFile)
{
    // The fixture removed the folder, and opening a stream for writing doesn't create one.
    fs::create_directories(folder_);
    const std::string older = "[vq1/old]\ncaller = V\nthem: x\n";
    char stamp[32];
    snprintf(stamp, sizeof stamp, "# vq1 copy %08x", vq_phone_fnv(older.data(), older.size()));
    const std::string before = std::string(stamp) + ": x\n" + older;
    std::ofstream(file("vq1.txt"), std::ios::binary) << before;
    // The untouched older copy makes each load try to update it. As the file must survive the
    // first failure unchanged, the second step starts from the same state.
    for (int step : {LUMO_REPLACE_WRITE, LUMO_REPLACE_RENAME}) {
        lumo_replace_fail_at(step);
        vq_phone_packs_load();
        EXPECT_EQ(read_all(file("vq1.txt")), before) << "failing step " << step;
        // The one entry allowed is vq1.txt itself.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
            << "no temporary file is left, step " << step;
    }
}

TEST_F(PhoneFolder, UserFilesAreScannedInByteOrder)
{
    // As the folder exists without a vq1.txt, the load uses the built-in text and writes no copy,
    // so the summary below names the built-in text and two files.
    fs::create_directories(folder_);
    std::ofstream(file("b.TXT")) << "[mine/b]\ncaller = B\nthem: x\n";
    std::ofstream(file("a.txt")) << "[mine/a]\ncaller = A\nmood = x\nthem: x\n";
    std::ofstream(file(".hidden.txt")) << "[mine/h]\ncaller = H\nthem: x\n";
    std::ofstream(file("notes.md")) << "[mine/m]\ncaller = M\nthem: x\n";
    std::ofstream(file("big.txt")) << std::string(600 * 1024, '#');
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo(file("pipe.txt").c_str(), 0600), 0);
    const size_t mark = log().size();
    vq_phone_packs_load();
    const std::string l = since(mark);
    EXPECT_NE(l.find("vq_phone: a.txt line 3: unknown setting \"mood\" (ignored)"),
              std::string::npos)
        << l;
    EXPECT_NE(l.find("vq_phone: big.txt: over 512 KB, left out"), std::string::npos) << l;
    const int builtin = builtin_calls();
    EXPECT_NE(l.find("calls: " + std::to_string(builtin + 2) +
                     " loaded from the built-in vq1.txt and 2 file(s), 3 problem(s)"),
              std::string::npos)
        << l;
    EXPECT_NE(l.find("vq_phone: pipe.txt: can't read it"), std::string::npos)
        << "a FIFO is reported, never read: " << l;
    // The three are the unknown setting in a.txt, the oversized big.txt and the FIFO. The hidden
    // file and notes.md are passed over without counting as problems.
    EXPECT_EQ(vq_phone_packs_problems(), 3);
    ASSERT_NE(vq_phone_find("mine/a"), nullptr);
    EXPECT_NE(vq_phone_find("mine/b"), nullptr) << "an upper-case .TXT is parsed";
    EXPECT_EQ(vq_phone_find("mine/h"), nullptr);
    EXPECT_EQ(vq_phone_find("mine/m"), nullptr);
    // Byte order: a.txt, then b.TXT; the built-in calls before both.
    EXPECT_EQ(vq_phone_at(vq_phone_count() - 2), vq_phone_find("mine/a"));
}

TEST_F(PhoneFolder, ReloadKeepsServiceCallsAndReplacesFileCalls)
{
    // Static because the registry hands back the address of the added call itself, as the check
    // with vq_phone_find shows, so both objects must outlive the registration.
    static VqPhoneLine line = {1, "Hello."};
    static VqPhoneCall call = {"svc/one", "S", 0, &line,   1, 1, 0,       0,
                               0,         0,   0, nullptr, 0, 0, nullptr, nullptr};
    int calls = 0, conditions = 0;
    vq_phone_registry_mark(&calls, &conditions);
    (void)calls;
    ASSERT_EQ(vq_phone_add(&call), 0);
    vq_phone_packs_load();
    // The second load shows that file calls are replaced: if they were added again, the count
    // below would be too high.
    vq_phone_packs_load();
    EXPECT_EQ(vq_phone_find("svc/one"), &call);
    EXPECT_EQ(vq_phone_count(), builtin_calls() + 1);
    EXPECT_EQ(vq_phone_at(0), &call) << "service calls keep their place before the file calls";
    vq_phone_drop_file_calls();
    // With the file calls dropped, the service call is the last one, so one less than the count
    // removes just that call. The call count from the mark isn't used, since it may include file
    // calls that were loaded then.
    vq_phone_registry_rewind(vq_phone_count() - 1, conditions);
}

} // namespace
