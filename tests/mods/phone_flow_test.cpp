// The phone calls on the running host: the call list and its picking, the
// heard record, the call script's pages, the save-phone spot and the call
// flow through the game's text boxes and pad words.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "game/render/dialogue.h"
#include "game/render/text_encoding.h"
#include "game/render/view_state.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/pad.h"
#include "game/runtime/scene_token.h"
#include "mods/builtin/phone/phone.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "support/field_game.h"

namespace
{

// A service call of one line; kept alive by the test that adds it.
struct TestCall {
    // Speaker 1 is the caller, whose pages open with the caller's name; speaker 0 is the player,
    // whose pages open with the name code.
    VqPhoneLine line = {1, "Hello."};
    VqPhoneCall call{};
    std::string key;
    // The call points into its own object: key at the string's buffer, lines at the member above.
    // A copied or moved TestCall would still point at the old one, so tests that keep these in a
    // vector reserve its full size first.
    explicit TestCall(const std::string &k, uint32_t priority = 0, uint32_t weight = 1) : key(k)
    {
        call.key = key.c_str();
        call.caller = "Vell";
        call.lines = &line;
        call.line_count = 1;
        call.weight = weight;
        call.priority = priority;
    }
};

// Room 20, story 0x100, day 3, both tones allowed. The last value is a mask with one bit per tone:
// 1 lets tone 0 through, 2 lets tone 1 through, 3 both.
const VqPhoneSituation kAnywhere = {20, 0x100, 3, 3};

// The registry holds only what a test adds; the file calls, the heard
// record and the conditions come back afterwards.
class PhoneRegistry : public FieldGame
{
  protected:
    // The heard record is copied before the reset clears it. The mark is taken after the file
    // calls are dropped, so a later rewind to it removes just what the test added.
    void SetUp() override
    {
        FieldGame::SetUp();
        heard_ = *vq_phone_heard_record();
        vq_phone_reset();
        vq_phone_drop_file_calls();
        vq_phone_registry_mark(&calls_, &conditions_);
    }
    // The registry keeps pointers to the tests' own calls, and those locals are gone once the test
    // body returns, so the rewind comes before anything else uses the list.
    void TearDown() override
    {
        vq_phone_registry_rewind(calls_, conditions_);
        // Loading comes after the rewind, which would otherwise cut the reloaded file calls off
        // again.
        vq_phone_packs_load();
        *vq_phone_heard_record() = heard_;
        FieldGame::TearDown();
    }
    // The caller passes the random number in, so a test can name the exact call each value must
    // give.
    static VqPhoneCall *pick(uint32_t r) { return vq_phone_pick_with(&kAnywhere, r); }

  private:
    VqPhoneHeard heard_{};
    int calls_ = 0, conditions_ = 0;
};

// An unheard call with a priority beats the weighted pool whatever its weight: 9 plays before 5,
// and the plain call gets its turn once both are heard. The call picked is compared by address, as
// the list hands back the test's own object.
TEST_F(PhoneRegistry, PriorityCallsPlayHighestFirstAndOnlyWhileUnheard)
{
    TestCall five("t/five", 5), nine("t/nine", 9), plain("t/plain");
    for (TestCall *t : {&five, &nine, &plain})
        ASSERT_EQ(vq_phone_add(&t->call), 0);
    EXPECT_EQ(pick(0), &nine.call);
    vq_phone_record_played(&nine.call);
    EXPECT_EQ(pick(0), &five.call);
    vq_phone_record_played(&five.call);
    // The pool is now the plain call alone, so several values of r must all land on it. A heard
    // priority call that slipped into the pool would show up at one of them.
    for (uint32_t r = 0; r < 4; r++)
        EXPECT_EQ(pick(r), &plain.call) << "heard priority calls never enter the pool";
}

// Covers the three stages of the pool: nothing heard, one recent call left out, and every call
// recent, where the rule loosens instead of leaving nothing to pick.
TEST_F(PhoneRegistry, WeightedPickAvoidsRecentCalls)
{
    TestCall a("t/a"), b("t/b", 0, 3), c("t/c");
    for (TestCall *t : {&a, &b, &c})
        ASSERT_EQ(vq_phone_add(&t->call), 0);
    // Weights 1, 3, 1: r mod 5 walks a, b, b, b, c.
    const VqPhoneCall *want[] = {&a.call, &b.call, &b.call, &b.call, &c.call, &a.call};
    // The calls take their share of r in the order they were added. The total is 5, so r=4 reaches
    // c and r=5 wraps round to a.
    for (uint32_t r = 0; r < 6; r++)
        EXPECT_EQ(pick(r), want[r]) << "r=" << r;
    // With a left out, b and c weigh 3 + 1 = 4, so r from 0 to 7 goes through the remaining pool
    // twice.
    vq_phone_record_played(&a.call);
    for (uint32_t r = 0; r < 8; r++)
        EXPECT_NE(pick(r), &a.call) << "the last call is avoided while another fits, r=" << r;
    vq_phone_record_played(&b.call);
    vq_phone_record_played(&c.call);
    // All three are recent: only the very last one is avoided.
    for (uint32_t r = 0; r < 8; r++)
        EXPECT_NE(pick(r), &c.call) << r;
}

// Avoiding recent calls is a preference, not a bar: when the last call played is the one call that
// fits, it is picked again. This holds for a call without the once flag or a priority, as here.
TEST_F(PhoneRegistry, ASingleFittingCallRepeats)
{
    TestCall only("t/only");
    ASSERT_EQ(vq_phone_add(&only.call), 0);
    vq_phone_record_played(&only.call);
    EXPECT_EQ(pick(7), &only.call);
}

// Conditions are plain functions without arguments; a result of 1 means that the condition holds.
int holds_yes(void)
{
    return 1;
}
int holds_no(void)
{
    return 0;
}

// Each case starts from a call without limits and sets the one rule under test, so a wrong result
// points at that rule. The calls are never added: vq_phone_fits judges the object it is given,
// with the heard record and the condition lookup passed in.
TEST_F(PhoneRegistry, FitsTable)
{
    ASSERT_EQ(vq_phone_add_condition("t.yes", holds_yes), 0);
    ASSERT_EQ(vq_phone_add_condition("t.no", holds_no), 0);
    // Static, so the lambdas below can use it without a capture. A lambda with a capture would not
    // convert to the plain function pointer in Case.
    static const int16_t kRooms[] = {42, 20};
    struct Case {
        const char *name;
        void (*setup)(VqPhoneCall *);
        VqPhoneSituation situation;
        int fits;
    };
    // The situations list room, story, day and tone mask. Limits left at zero or null don't
    // restrict the call. Both ends of the story range count: 0xE8 fits 0x80 to 0xE8, while 0x7F is
    // one too low. Names in needs are separated by blanks and must all hold; an unknown name
    // counts as failing.
    const Case cases[] = {
        {"day 3 on day 3", [](VqPhoneCall *c) { c->day_min = c->day_max = 3; }, {20, 0, 3, 3}, 1},
        {"day 3 on day 4", [](VqPhoneCall *c) { c->day_min = c->day_max = 3; }, {20, 0, 4, 3}, 0},
        {"day 0 any day", [](VqPhoneCall *) {}, {20, 0, 6, 3}, 1},
        {"funny call, serious only", [](VqPhoneCall *c) { c->tone = 1; }, {20, 0, 1, 1}, 0},
        {"funny call, funny only", [](VqPhoneCall *c) { c->tone = 1; }, {20, 0, 1, 2}, 1},
        {"story below the range",
         [](VqPhoneCall *c) { c->story_min = 0x80, c->story_max = 0xE8; },
         {20, 0x7F, 1, 3},
         0},
        {"story at the top",
         [](VqPhoneCall *c) { c->story_min = 0x80, c->story_max = 0xE8; },
         {20, 0xE8, 1, 3},
         1},
        {"listed room",
         [](VqPhoneCall *c) { c->rooms = kRooms, c->room_count = 2; },
         {20, 0, 1, 3},
         1},
        {"other room",
         [](VqPhoneCall *c) { c->rooms = kRooms, c->room_count = 2; },
         {21, 0, 1, 3},
         0},
        {"after an unheard call", [](VqPhoneCall *c) { c->after = "t/never"; }, {20, 0, 1, 3}, 0},
        {"needs a holding condition", [](VqPhoneCall *c) { c->needs = "t.yes"; }, {20, 0, 1, 3}, 1},
        {"needs one that fails", [](VqPhoneCall *c) { c->needs = "t.yes t.no"; }, {20, 0, 1, 3}, 0},
        {"needs an unknown name", [](VqPhoneCall *c) { c->needs = "t.unknown"; }, {20, 0, 1, 3}, 0},
    };
    for (const Case &c : cases) {
        // A new call for each case keeps the limits of the last one from carrying over.
        TestCall t("t/fit");
        c.setup(&t.call);
        EXPECT_EQ(
            vq_phone_fits(&t.call, &c.situation, vq_phone_heard_record(), vq_phone_condition_holds),
            c.fits)
            << c.name;
    }
}

// Each bad call breaks one rule and must return -1 with its own reason in the log. The good call
// goes in first so that its key is taken when the duplicate comes.
TEST_F(PhoneRegistry, RefusalsAreLoggedInTheirOrder)
{
    TestCall good("t/good"), tone("t/tone"), caller("t/caller"), line("t/line");
    // Tones are 0 and 1, so 2 is the first value out of range.
    tone.call.tone = 2;
    caller.call.caller = "V$";
    line.line.text = "tab\there";
    ASSERT_EQ(vq_phone_add(&good.call), 0);
    struct Case {
        VqPhoneCall *call;
        const char *log;
    };
    // Another object with the same key: the clash is found by the key's text, not by the call's
    // address.
    TestCall taken("t/good");
    const Case cases[] = {
        {nullptr, "phone call refused: missing fields"},
        {&taken.call, "phone call t/good refused: key taken"},
        {&tone.call, "phone call t/tone refused: tone"},
        {&caller.call, "phone call t/caller refused: caller name has characters the game can't "
                       "show"},
        {&line.call, "phone call t/line refused: line 1 has characters the game can't show"},
    };
    for (const Case &c : cases) {
        // Searching from the log's present end keeps a message from an earlier case from passing
        // for this one.
        const size_t mark = log().size();
        EXPECT_EQ(vq_phone_add(c.call), -1) << c.log;
        EXPECT_NE(log().substr(mark).find(std::string("vq_phone: ") + c.log), std::string::npos)
            << c.log;
    }
    std::vector<TestCall> many;
    // The registry holds the address of each element's call, so the vector must not reallocate
    // while it grows. The reserve has to cover all the calls the loop adds to reach
    // VQ_PHONE_LIST_MAX.
    many.reserve(128);
    // Starts at the present count because the good call already takes a place; the refused ones
    // took none.
    for (int i = vq_phone_count(); i < VQ_PHONE_LIST_MAX; i++) {
        many.emplace_back("t/many" + std::to_string(i));
        ASSERT_EQ(vq_phone_add(&many.back().call), 0) << i;
    }
    TestCall last("t/last");
    const size_t mark = log().size();
    EXPECT_EQ(vq_phone_add(&last.call), -1);
    EXPECT_NE(log().substr(mark).find("phone call t/last refused: registry full"),
              std::string::npos);

    // Condition names can't hold a blank, since a call's needs list is split at blanks. The
    // refused null function doesn't use up its name: t.cond can still be added on the next line,
    // and is then taken for the second try.
    EXPECT_EQ(vq_phone_add_condition("bad name", holds_yes), -1);
    EXPECT_EQ(vq_phone_add_condition("t.cond", nullptr), -1);
    EXPECT_EQ(vq_phone_add_condition("t.cond", holds_yes), 0);
    EXPECT_EQ(vq_phone_add_condition("t.cond", holds_yes), -1);
    EXPECT_NE(log().find("phone condition t.cond refused: name taken"), std::string::npos);
}

// The record keeps two lists with opposite orders: recent has the newest call first and holds 5,
// once has the oldest first and holds 16. Both store ids made from the keys, so calls can be
// recorded without being in the registry.
TEST_F(PhoneRegistry, HeardListsDropTheirOldestEntries)
{
    std::vector<TestCall> calls;
    // Room for all 17 up front, as each call points into its own TestCall.
    calls.reserve(17);
    for (int i = 0; i < 17; i++) {
        calls.emplace_back("t/h" + std::to_string(i));
        calls.back().call.once = 1;
    }
    for (int i = 0; i < 6; i++)
        vq_phone_record_played(&calls[i].call);
    // This points at the live record, so the checks below see later plays without fetching it
    // again.
    const VqPhoneHeard *h = vq_phone_heard_record();
    EXPECT_EQ(h->recent_count, 5);
    EXPECT_EQ(h->recent[0], vq_phone_call_id("t/h5"));
    EXPECT_EQ(h->recent[4], vq_phone_call_id("t/h1")) << "the sixth pushes t/h0 out";
    // Playing a recent call again moves it to the front.
    vq_phone_record_played(&calls[3].call);
    // The list goes from h5 h4 h3 h2 h1 to h3 h5 h4 h2 h1: the replayed call moves to the front
    // and the ones before it shift down by one.
    EXPECT_EQ(h->recent[0], vq_phone_call_id("t/h3"));
    EXPECT_EQ(h->recent[1], vq_phone_call_id("t/h5"));
    for (int i = 6; i < 17; i++)
        vq_phone_record_played(&calls[i].call);
    EXPECT_EQ(h->once_count, 16);
    // This also shows that replaying t/h3 didn't add it twice. A second entry would have made
    // eighteen and pushed t/h1 out too, leaving t/h2 in front.
    EXPECT_EQ(h->once[0], vq_phone_call_id("t/h1")) << "the seventeenth pushes t/h0 out";
    EXPECT_EQ(vq_phone_heard("t/h0"), 0) << "so it can come again";
    EXPECT_EQ(vq_phone_heard("t/h16"), 1);
    // A new object with the old key. The once rule goes by the id in the record, so the call fits
    // again as soon as its id has dropped out.
    TestCall again("t/h0");
    again.call.once = 1;
    EXPECT_EQ(vq_phone_fits(&again.call, &kAnywhere, h, vq_phone_condition_holds), 1);
    vq_phone_reset();
    EXPECT_EQ(vq_phone_heard("t/h16"), 0);
}

/* ---- the call script ---- */

// Every letter 8 pixels, the blank 4, the player's name 40.
int test_advance(int code)
{
    return code == VQ_CODE_BLANK ? 4 : code == VQ_CODE_NAME ? 40 : 8;
}

// Codes without an ASCII form come out in braces, as the name code does with {FA}, so one code can
// take four characters of the buffer.
std::string page_text(const VqPhonePage &p)
{
    char text[400];
    vq_text_to_ascii(text, p.codes);
    return text;
}

// A call of one short line of Ezu's.
VqPhoneLine ezu_line = {0, "Hi."};
// The values are set by position, so a field added to or moved in VqPhoneCall shifts them here and
// in the calls built the same way below.
VqPhoneCall ezu = {"t/ezu", "Vell", 0, &ezu_line, 1, 1, 0,       0,
                   0,       0,      0, nullptr,   0, 0, nullptr, nullptr};

// A script is the dial page, the pages of the call's lines and the click page, whose index is
// hang_up. The same script object is rebuilt for each call, so its pages must be checked before
// the next build.
TEST(PhoneScript, Pages)
{
    VqPhoneScript *s = vq_phone_script();
    vq_phone_script_build(s, &ezu, test_advance);
    ASSERT_EQ(s->page_count, 3);
    EXPECT_EQ(page_text(s->pages[0]), "*dial... ring... ring...*");
    EXPECT_EQ(s->pages[1].codes[0], VQ_CODE_NAME) << "Ezu's line starts with the name code";
    EXPECT_EQ(page_text(s->pages[1]), "{FA}: Hi.");
    // The player's pages go in the lower box and the caller's in the upper one, where top is 1.
    EXPECT_EQ(s->pages[1].top, 0);
    // The name is 40, the colon 8, the blank 4 and "Hi." three letters of 8, which makes 76.
    EXPECT_EQ(s->pages[1].width, 40 + 8 + 4 + 24);
    EXPECT_EQ(page_text(s->pages[2]), "*click*");
    EXPECT_EQ(s->hang_up, 2);

    // A caller line needing four text lines: three on one page, the fourth
    // on a page that starts with the caller's name again. Each word of 7
    // letters is 56 pixels; 4 words fit a line under 264.
    std::string words;
    // The opening " Vell: " takes 48 pixels, so the first text line holds three words: 48 + 56 +
    // 60 + 60 = 224, and a fourth would make 284. The next lines hold four words each at 236.
    // Fifteen words therefore fill 3 + 4 + 4 on the first page and leave four for the second.
    for (int i = 0; i < 15; i++)
        words += "abcdefg ";
    // The line stores just a pointer to the text, so the string must live as long as the static
    // line that points at it.
    static std::string long_text;
    long_text = words;
    static VqPhoneLine them_line;
    them_line = {1, long_text.c_str()};
    static VqPhoneCall them = {"t/them", "Vell", 0, &them_line, 1, 1, 0,       0,
                               0,        0,      0, nullptr,    0, 0, nullptr, nullptr};
    vq_phone_script_build(s, &them, test_advance);
    ASSERT_EQ(s->page_count, 4);
    EXPECT_EQ(s->pages[1].lines, 3);
    EXPECT_EQ(s->pages[1].top, 1);
    EXPECT_EQ(page_text(s->pages[2]).rfind(" Vell: abcdefg", 0), 0u) << page_text(s->pages[2]);
    int wide = 0, ran = 0;
    // The two counts tell the problems apart: ran counts lines that spill onto a second page, wide
    // those too wide for a box. This line wraps well but needs two pages, so it is 0 wide and 1
    // ran on.
    EXPECT_NE(vq_phone_script_problems(s, &them, &wide, &ran), 0);
    EXPECT_EQ(wide, 0);
    EXPECT_EQ(ran, 1);
    for (int p = 1; p <= 2; p++)
        EXPECT_LE(s->pages[p].width, VQ_PHONE_WIDTH) << p;

    // One word wider than the limit.
    static VqPhoneLine wide_line = {0, "abcdefghijklmnopqrstuvwxyzabcdefghij"};
    static VqPhoneCall too_wide = {"t/wide", "Vell", 0, &wide_line, 1, 1, 0,       0,
                                   0,        0,      0, nullptr,    0, 0, nullptr, nullptr};
    // The word has 36 letters, 288 pixels in all, and no blank to break at, so wrapping can't
    // bring it under the limit.
    vq_phone_script_build(s, &too_wide, test_advance);
    EXPECT_NE(vq_phone_script_problems(s, &too_wide, &wide, &ran), 0);
    EXPECT_EQ(wide, 1);

    // Sixty short lines: the dial page, 46 line pages and the click at 47.
    static VqPhoneLine sixty[60];
    for (VqPhoneLine &l : sixty)
        l = {0, "Ok."};
    static VqPhoneCall many = {"t/many", "Vell", 0, sixty,   60, 1, 0,       0,
                               0,        0,      0, nullptr, 0,  0, nullptr, nullptr};
    vq_phone_script_build(s, &many, test_advance);
    // One dial page, 46 line pages and one click page. The last 14 of the 60 lines are left out so
    // that the click still has its place; without it the call would have no page to hang up on.
    EXPECT_EQ(s->page_count, 48);
    EXPECT_EQ(s->hang_up, 47);
    EXPECT_EQ(page_text(s->pages[47]), "*click*");
    EXPECT_EQ(page_text(s->pages[46]), "{FA}: Ok.");

    // No call: nobody picks up.
    vq_phone_script_build(s, nullptr, test_advance);
    // A null call is accepted input and gives a script of its own, with the notice on its third
    // page.
    ASSERT_EQ(s->page_count, 4);
    EXPECT_EQ(page_text(s->pages[2]), "Nobody's picking up.");
}

// The built-in calls measured with the game's own dialogue widths (the
// default table) and an eight-letter name: each line fits one box, so the
// check finds nothing.
TEST(PhoneScript, TheBuiltInCallsPassTheCheckWithTheGamesOwnFont)
{
    // The widths measured below mean something only while the game's default table is in use, so
    // the test stops here if another one is set.
    ASSERT_EQ(g_TextboxGlyphWidths, g_TextboxGlyphSpacing);
    uint8_t saved_name[sizeof g_TextboxNameGlyphs];
    memcpy(saved_name, g_TextboxNameGlyphs, sizeof saved_name);
    // Codes 16 to 23 are the letters A to H.
    for (int i = 0; i < 8; i++)
        g_TextboxNameGlyphs[i] = uint8_t(16 + i);
    // The byte after the name's glyphs holds its length; the saved copy covers it too.
    g_TextboxNameGlyphs[TEXTBOX_NAME_BYTES] = 8;
    static VqPhoneStore store;
    // The store is static and keeps its contents if the test runs again in the same process, so it
    // is cleared before each parse.
    memset(&store, 0, sizeof store);
    const int count = vq_phone_parse_calls(&store, "vq1.txt", g_vq_calls_vq1_txt,
                                           g_vq_calls_vq1_txt_size, nullptr, nullptr);
    ASSERT_GT(count, 0);
    VqPhoneScript *s = vq_phone_script();
    for (int i = 0; i < count; i++) {
        const VqPhoneCall *call = &store.calls[i];
        vq_phone_script_build(s, call, vq_phone_font_advance);
        int wide = 0, ran = 0;
        // An expectation rather than an assertion: one bad call doesn't end the loop, so the
        // others are still measured and the player's name is put back below.
        EXPECT_EQ(vq_phone_script_problems(s, call, &wide, &ran), 0)
            << call->key << ": " << wide << " too wide, " << ran << " ran on";
    }
    memcpy(g_TextboxNameGlyphs, saved_name, sizeof saved_name);
}

// Every letter as wide as its cell.
int cell_advance(int)
{
    return 12;
}

// The dial page is not the call's: set in letters as wide as their cells it
// runs past a box, and a short call still passes the check.
TEST(PhoneScript, TheCheckLeavesTheDialPageOut)
{
    VqPhoneScript *s = vq_phone_script();
    vq_phone_script_build(s, &ezu, cell_advance);
    // The dial text has 25 characters, blanks included, and 25 * 12 = 300 pixels. Ezu's line takes
    // only 6 * 12 = 72.
    EXPECT_GT(s->pages[0].width, VQ_PHONE_WIDTH);
    int wide = 0, ran = 0;
    EXPECT_EQ(vq_phone_script_problems(s, &ezu, &wide, &ran), 0) << wide << " " << ran;
}

TEST(PhoneScript, EncodingAndTheNameAdvance)
{
    uint8_t codes[16];
    // The name tag becomes a single code and the tilde a blank, so eleven characters give six
    // codes.
    ASSERT_EQ(vq_phone_encode(codes, 16, "Az0+{name}~"), 6);
    const uint8_t want[] = {16, 73, 0, 10, VQ_CODE_NAME, VQ_CODE_BLANK};
    EXPECT_EQ(memcmp(codes, want, sizeof want), 0);
    // The result is the number of codes written, so it stops at the buffer's size instead of
    // telling how long the text would have been.
    EXPECT_EQ(vq_phone_encode(codes, 2, "abc"), 2) << "at most max codes";
    uint8_t saved[TEXTBOX_NAME_BYTES + 1];
    memcpy(saved, g_TextboxNameGlyphs, sizeof saved);
    const uint8_t name[] = {16, 48, 48}; // "Aaa"
    memcpy(g_TextboxNameGlyphs, name, sizeof name);
    // The length is now 3, while bytes of the old name may still follow the three glyphs. The
    // name's advance must add up just the counted ones.
    g_TextboxNameGlyphs[TEXTBOX_NAME_BYTES] = 3;
    const int a = vq_phone_font_advance(16) + 2 * vq_phone_font_advance(48);
    EXPECT_EQ(vq_phone_font_advance(VQ_CODE_NAME), a);
    memcpy(g_TextboxNameGlyphs, saved, sizeof saved);
    // A code outside the table gets the width of a full cell instead of a read past the table's
    // end.
    EXPECT_EQ(vq_phone_font_advance(999), 12) << "past the font's glyphs";
}

/* ---- the phone's own sounds ---- */

// The sounds a phone room plays: each step's sound id (the room's base plus
// the step's offset) and the frame it starts on, read from the play log. No
// room sound table is loaded, so nothing is heard; the view that places a
// sound is a plain one.
class PhoneSounds : public FieldGame
{
  protected:
    // The whole g_GameAreas table is saved, then pointed at a zeroed view in this fixture and at
    // functions that do nothing, so playing a sound needs no real camera or geometry state.
    void SetUp() override
    {
        FieldGame::SetUp();
        sounds_ = g_vq_phone_sounds;
        areas_ = g_GameAreas;
        g_GameAreas.g_GeomScroll = &view_;
        g_GameAreas.Render_SetGteScreenOffset = [] {};
        g_GameAreas.Render_ResetGteScreenOffset = [] {};
    }
    void TearDown() override
    {
        // Stopped first, so that no step of a running sequence is left to play with the restored
        // table.
        vq_phone_sound_stop();
        g_vq_phone_sounds = sounds_;
        g_GameAreas = areas_;
        FieldGame::TearDown();
    }
    /// {frame, id} of every sound started within 200 frames of the play.
    std::vector<std::pair<int, int>> played(int hang_up, int room, int held)
    {
        std::vector<std::pair<int, int>> out;
        mark_play();
        // The log keeps growing, so each frame searches from one past the last match; otherwise a
        // sound would be listed again on all later frames.
        size_t seen = 0;
        for (int frame = 0; frame < 200; frame++) {
            // Frame 0 is the play call itself and each later frame is one tick, so the recorded
            // frame is the number of ticks since the start.
            if (frame == 0)
                vq_phone_sound_play(hang_up, room, held);
            else
                vq_phone_sound_tick();
            const std::string log = play_since();
            for (size_t at = log.find("id=0x", seen); at != std::string::npos;
                 at = log.find("id=0x", at + 1)) {
                // Skips the five characters of "id=0x" and reads the hexadecimal id after them.
                out.push_back({frame, int(strtol(log.c_str() + at + 5, nullptr, 16))});
                seen = at + 1;
            }
        }
        return out;
    }

  private:
    int sounds_ = 0;
    GameAreas areas_{};
    GeomScrollState view_{};
};

TEST_F(PhoneSounds, DialAndHangUpPlayTheirStepsWithTheRoomsSounds)
{
    using Played = std::vector<std::pair<int, int>>;
    // Room 20 has base 2021: dialling plays offset 0 at frame 0 and offset 1 at frames 30 and 90.
    // With held set the first step is skipped and the rest move up by 30, to 0 and 60. Hanging up
    // plays offset 3, then offset 2 at frame 35. Room 340 follows the same steps from base 2693:
    // 2696, then 2695.
    struct Case {
        const char *name;
        int hang_up, room, held, sounds;
        Played want;
    } cases[] = {
        {"dial: pick-up, tone, a pause, tone", 0, 20, 0, 1, {{0, 2021}, {30, 2022}, {90, 2022}}},
        {"dial while held starts at its second step", 0, 20, 1, 1, {{0, 2022}, {60, 2022}}},
        {"hang-up", 1, 20, 0, 1, {{0, 2024}, {35, 2023}}},
        {"another room's own sounds", 1, 340, 0, 1, {{0, 2696}, {35, 2695}}},
        {"no hang-up while held", 1, 20, 1, 1, {}},
        {"the setting off", 0, 20, 0, 0, {}},
        {"not a phone room", 0, 21, 0, 1, {}},
    };
    for (const Case &c : cases) {
        g_vq_phone_sounds = c.sounds;
        EXPECT_EQ(played(c.hang_up, c.room, c.held), c.want) << c.name;
    }
    // A base of 0 marks a room without a phone, which is why room 21 plays nothing above.
    EXPECT_EQ(vq_phone_sound_base(20), 2021);
    EXPECT_EQ(vq_phone_sound_base(21), 0);
}

/* ---- the save phone and the flow ---- */

class PhoneFlow : public FieldGame
{
  protected:
    // Saves all the global state the flow touches, then closes the boxes so that frames count as
    // free. The play log is marked last, so tests see only what they cause themselves.
    void SetUp() override
    {
        FieldGame::SetUp();
        token_ = g_SceneDispatchToken;
        memcpy(boxes_, g_TextboxEntries, sizeof boxes_);
        heard_ = *vq_phone_heard_record();
        mode_ = g_vq_phone_mode;
        nosave_ = g_vq_phone_ask_nosave;
        sounds_ = g_vq_phone_sounds;
        g_vq_phone_sounds = 0; // the room's sound table is not loaded here
        for (TextboxEntry &b : g_TextboxEntries)
            b.state = TEXTBOX_CLOSED;
        enter_room("M0020I");
        vq_phone_reset();
        frames(2); // the flow sees the room
        mark_play();
    }
    void TearDown() override
    {
        // A room change puts the flow back to idle.
        enter_room("M0999I");
        // One frame lets the flow notice the new room and drop any open call. The next frame shows
        // it the original room again. The boxes are copied back after both, since the flow may
        // still write to them in those frames.
        frames(1);
        g_SceneDispatchToken = token_;
        frames(1);
        memcpy(g_TextboxEntries, boxes_, sizeof boxes_);
        *vq_phone_heard_record() = heard_;
        g_vq_phone_mode = mode_;
        g_vq_phone_ask_nosave = nosave_;
        g_vq_phone_sounds = sounds_;
        g_FieldPadPressed = 0;
        g_FieldPadBits = 0;
        FieldGame::TearDown();
    }
    // The parameter takes exactly seven characters, so a token that isn't six letters and a
    // terminator doesn't compile.
    static void enter_room(const char (&token)[7]) { g_SceneDispatchToken = SceneToken(token); }
    /// Game frames: the frame hook, then the text-box pass, pressing `pad`
    /// on the first one.
    static void frames(int n, uint32_t pad = 0)
    {
        // The pad is read after each hook: seen_ is what the frame hook leaves for the game,
        // after_ what the text-box hook leaves for the boxes. Both keep the last frame's values,
        // so a test that checks a press must run a single frame.
        for (int i = 0; i < n; i++) {
            g_FieldPadPressed = i == 0 ? pad : 0;
            g_FieldPadBits = g_FieldPadPressed;
            vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
            seen_ = g_FieldPadPressed;
            vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr);
            after_ = g_FieldPadPressed;
        }
    }
    // The phone's box is known by its page number, 32513; boxes on other pages don't count, even
    // when shown.
    static const TextboxEntry *our_box()
    {
        for (const TextboxEntry &b : g_TextboxEntries)
            if (b.state == TEXTBOX_SHOWN && b.page == 32513) return &b;
        return nullptr;
    }
    static void show_page(const std::vector<uint8_t> &page, uint32_t number = 7)
    {
        // The hook gets this as an untyped pointer, so the order and sizes of the fields must
        // match what its handlers read. The text field points at a local pointer, good only while
        // the dispatch runs.
        struct {
            const uint8_t *block;
            int32_t page;
            int32_t zero;
            const uint8_t **text;
        } payload;
        const uint8_t *text = page.data();
        payload = {nullptr, int32_t(number), 0, &text};
        vq_hook_dispatch(VQ_HOOK_TEXT_PAGE, &payload);
    }
    static std::vector<uint8_t> save_question(bool name_first = false)
    {
        uint8_t codes[64];
        std::vector<uint8_t> page;
        // With the name code in front, vq_phone_save_question answers 2 instead of 1.
        if (name_first) page.push_back(VQ_CODE_NAME);
        const int n = vq_phone_encode(codes, 64, "Will you save your progress?");
        page.insert(page.end(), codes, codes + n);
        for (uint8_t c : {247, 251, 9, 2, 15, 54, 62, 247, 15, 40, 52, 255})
            page.push_back(c);
        return page;
    }
    // The first call in the live list, here one of the calls from the files, or an empty key when
    // the list has none.
    static const char *key_of_first()
    {
        return vq_phone_at(0) != nullptr ? vq_phone_at(0)->key : "";
    }
    static uint32_t seen_, after_;

  private:
    uint32_t token_ = 0;
    TextboxEntry boxes_[TEXTBOX_COUNT];
    VqPhoneHeard heard_{};
    int mode_ = 0, nosave_ = 1, sounds_ = 1;
};
uint32_t PhoneFlow::seen_, PhoneFlow::after_;

// A request with 1 skips the question and goes straight to state 2, the call; state 1 is the
// question and 0 is idle.
TEST_F(PhoneFlow, PlayNowRunsToTheEndAndRecordsTheCall)
{
    const std::string key = key_of_first();
    vq_phone_spot_inject();
    vq_phone_flow_request(1, key.c_str());
    frames(7);
    EXPECT_EQ(our_box(), nullptr) << "the call waits for the eighth free frame";
    frames(1);
    ASSERT_NE(our_box(), nullptr);
    EXPECT_EQ(vq_phone_flow_state(), 2);
    EXPECT_NE(play_since().find("phone_call key=" + key + " room=20"), std::string::npos)
        << play_since();
    // Read after the call has started, when the script holds this call's pages.
    const int pages = vq_phone_script()->page_count;
    // The first page is already up, so page_count - 1 presses reach the last one, each leaving a
    // box open. The press after the loop closes it and ends the call.
    for (int i = 1; i < pages; i++) {
        frames(1, 0x100);
        EXPECT_EQ(seen_, 0u) << "the game sees no press during a call";
        ASSERT_NE(our_box(), nullptr) << i;
    }
    frames(1, 0x100);
    EXPECT_EQ(our_box(), nullptr);
    EXPECT_EQ(vq_phone_flow_state(), 0);
    EXPECT_NE(play_since().find("phone_call end=done key=" + key), std::string::npos);
    EXPECT_EQ(vq_phone_heard(key.c_str()), 1);
}

TEST_F(PhoneFlow, QuestionYesThenCancelHangsUp)
{
    const std::string key = key_of_first();
    vq_phone_spot_inject();
    vq_phone_flow_request(0, key.c_str());
    frames(8);
    ASSERT_NE(our_box(), nullptr);
    EXPECT_EQ(vq_phone_flow_state(), 1);
    char text[400];
    vq_text_to_ascii(text, our_box()->text);
    EXPECT_STREQ(text, "Stay on the line? / {FB}92    No /     Yes");
    // None of these buttons answers the question. Of the three bits, 0x8 and 0x20 come back for
    // the text-box pass so that the cursor can move, while 0x10 stays hidden.
    frames(1, 0x20 | 0x8 | 0x10);
    EXPECT_EQ(seen_, 0u);
    EXPECT_EQ(after_, 0x28u) << "while the question is up the game sees Up and Down only";
    EXPECT_EQ(vq_phone_flow_state(), 1);
    g_DialogueChoiceCursor = 1; // the box moved its cursor to Yes
    frames(1, 0x100);
    ASSERT_EQ(vq_phone_flow_state(), 2);
    // 0x400 is cancel and 0x100 confirm. Cancelling a call doesn't close the box at once: the
    // click page still waits for a press.
    frames(1, 0x400);
    const VqPhoneScript *s = vq_phone_script();
    char click[400];
    vq_text_to_ascii(click, s->pages[s->hang_up].codes);
    vq_text_to_ascii(text, our_box()->text);
    EXPECT_STREQ(text, click) << "cancel jumps to the click page";
    frames(1, 0x100);
    EXPECT_NE(play_since().find("end=hung up key=" + key), std::string::npos) << play_since();
    // A call that was hung up counts as heard, just like one played to its end.
    EXPECT_EQ(vq_phone_heard(key.c_str()), 1);
}

// Both ways of turning the call down end in the idle state and log no key. The recent list stays
// empty, so the offered call isn't avoided at the next pick.
TEST_F(PhoneFlow, NoOrCancelOnTheQuestionRecordsNothing)
{
    for (uint32_t press : {0x100u, 0x400u}) {
        vq_phone_spot_inject();
        vq_phone_flow_request(0, key_of_first());
        frames(8);
        ASSERT_EQ(vq_phone_flow_state(), 1);
        frames(1, press); // cursor on No
        EXPECT_EQ(vq_phone_flow_state(), 0);
        EXPECT_NE(play_since().find("end=no key=-"), std::string::npos) << play_since();
        EXPECT_EQ(vq_phone_heard_record()->recent_count, 0);
    }
}

TEST_F(PhoneFlow, ARoomChangeEndsTheCallUnrecorded)
{
    vq_phone_spot_inject();
    vq_phone_flow_request(1, key_of_first());
    frames(8);
    ASSERT_EQ(vq_phone_flow_state(), 2);
    // The change is noticed on the next frame. It closes the box and logs its own message instead
    // of an end= entry, and the call stays unheard.
    enter_room("M0021I");
    frames(1);
    EXPECT_EQ(vq_phone_flow_state(), 0);
    EXPECT_EQ(our_box(), nullptr);
    EXPECT_NE(play_since().find("call ended: room changed"), std::string::npos);
    EXPECT_EQ(play_since().find("end="), std::string::npos);
    EXPECT_EQ(vq_phone_heard_record()->recent_count, 0);
}

TEST_F(PhoneFlow, BoxesBusyAndTheBoxRectangles)
{
    // All boxes are shown on a page that isn't the phone's, so there is none to take or reuse.
    for (TextboxEntry &b : g_TextboxEntries)
        b.state = TEXTBOX_SHOWN, b.page = 3;
    const uint8_t text[] = {16, VQ_CODE_END};
    EXPECT_EQ(vq_phone_box_show(text, 0, 1, 40), 0) << "no box free";
    g_TextboxEntries[2].state = TEXTBOX_CLOSED;
    // The arguments are the text, the upper position, the number of text lines and the width in
    // pixels.
    ASSERT_EQ(vq_phone_box_show(text, 1, 2, 100), 1);
    const TextboxEntry &b = g_TextboxEntries[2];
    EXPECT_EQ(b.page, 32513);
    EXPECT_EQ(b.style, 1);
    EXPECT_EQ(b.free_movement, 0);
    // The box is centred on the text width, 106 here, and is 8 pixels wider than the text.
    EXPECT_EQ(b.rect[0], (312 - 100) / 2);
    EXPECT_EQ(b.rect[1], 28);
    EXPECT_EQ(b.rect[2], 108);
    EXPECT_EQ(b.rect[3], 2 * 12 + 10);
    ASSERT_EQ(vq_phone_box_show(text, 0, 3, 400), 1) << "our box is reused";
    // A width of 400 is cut to 272: (312 - 272) / 2 = 20, and 272 + 8 = 280. The same entry 2
    // changes, so no second box was opened.
    EXPECT_EQ(b.rect[0], 20);
    EXPECT_EQ(b.rect[1], 174);
    EXPECT_EQ(b.rect[2], 280);
    EXPECT_EQ(b.rect[3], 54);
    for (TextboxEntry &e : g_TextboxEntries)
        e.state = TEXTBOX_CLOSED;
}

TEST_F(PhoneFlow, SavePhonePages)
{
    EXPECT_EQ(vq_phone_save_question(save_question().data()), 1);
    EXPECT_EQ(vq_phone_save_question(save_question(true).data()), 2);
    std::vector<uint8_t> options;
    uint8_t codes[64];
    int n = vq_phone_encode(codes, 64, "Hello.");
    options.assign(codes, codes + n);
    for (uint8_t c : {247, 251, 9, 2})
        options.push_back(c);
    n = vq_phone_encode(codes, 64, "Leave");
    options.insert(options.end(), codes, codes + n);
    options.push_back(247);
    n = vq_phone_encode(codes, 64, "Use the phone");
    options.insert(options.end(), codes, codes + n);
    options.push_back(255);
    // The two kinds of page are told apart: one with the option to use the phone isn't taken for
    // the save question.
    EXPECT_EQ(vq_phone_use_option(options.data()), 1);
    EXPECT_EQ(vq_phone_save_question(options.data()), 0);

    // Room 21 has no phone: logged, nothing starts.
    enter_room("M0021I");
    // The flow must see the new room before the page is shown.
    frames(1);
    show_page(save_question());
    EXPECT_NE(play_since().find("phone room=21 story=0x0 day=1 page=7 not_phone=1"),
              std::string::npos)
        << play_since();
    vq_announce_save_committed("card");
    // Longer than the 8 free frames before a question and the 30 frames before an unsaved visit is
    // logged, so a late start would show too.
    frames(40);
    EXPECT_EQ(vq_phone_flow_state(), 0);
    EXPECT_EQ(play_since().find("saved=1"), std::string::npos);
}

TEST_F(PhoneFlow, ASaveAtAPhoneAsksOnTheEighthFreeFrame)
{
    g_vq_phone_mode = 0;
    show_page(save_question());
    // The newline in the search makes sure that nothing follows the page number, such as the
    // not_phone mark.
    EXPECT_NE(play_since().find("phone room=20 story=0x0 day=1 page=7\n"), std::string::npos)
        << play_since();
    vq_announce_save_committed("card");
    EXPECT_NE(play_since().find("phone room=20 saved=1"), std::string::npos);
    // The save is logged at once, but the question waits for the eighth free frame: seven frames
    // change nothing and the next one opens it.
    frames(7);
    EXPECT_EQ(vq_phone_flow_state(), 0);
    frames(1);
    EXPECT_EQ(vq_phone_flow_state(), 1);
    frames(1, 0x400);
}

TEST_F(PhoneFlow, WalkingAwayWithoutSaving)
{
    struct Case {
        const char *name;
        int ask_nosave;
        // The frame on which the log line must appear, counted from the page: one frame earlier it
        // must still be missing.
        int frames_to_log;
        const char *log;
        int state_after; // the flow 8 frames later
    };
    const Case cases[] = {
        {"asking without saving", 1, 10, "phone room=20 saved=0 ask=1", 1},
        {"not asking", 0, 30, "phone room=20 saved=0\n", 0},
    };
    for (const Case &c : cases) {
        g_vq_phone_ask_nosave = c.ask_nosave;
        // Drops the last case's entries, which would otherwise match the search for saved=0.
        mark_play();
        show_page(save_question());
        frames(c.frames_to_log - 1);
        EXPECT_EQ(play_since().find("saved=0"), std::string::npos) << c.name;
        frames(1);
        EXPECT_NE(play_since().find(c.log), std::string::npos) << c.name << play_since();
        frames(8);
        EXPECT_EQ(vq_phone_flow_state(), c.state_after) << c.name;
        // Cancels the question of the first case, so that the next one starts from idle.
        frames(1, 0x400);
    }
}

} // namespace
