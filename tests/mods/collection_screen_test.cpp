// The "Bestiary" screen of the item menu on the real host and menu widgets:
// where it opens (the game's simple menu descriptor 1), what its list and
// information rows print and in which colour, the looked-at mark after 30
// frames, every button of its input with the sound it plays, purchases
// through the yes/no box, the help line and closing.
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/collection/collection.h"
#include "mods/builtin/vq_profile_file.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/panel/vq_harness.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/services/vq_service.h"
#include "support/draw2d_support.h"
#include "support/field_game.h"
#include "support/menu_widgets.h"
#include "support/sound_pack.h"
#include "support/wallet_reset.h"

#include <vq/bytes_le.h>

namespace
{

// These four ids make up the sound pack that press() installs, and sounds() reports them in this
// order, whatever order they were played in.
constexpr int kConfirm = 1100, kCancel = 1101, kMove = 1102, kError = 1103;
// Besides being the colour of unmarked rows, kNormal is the colour Text() leaves set after
// printing.
constexpr uint32_t kNew = 0x408080, kNormal = 0x808080;
constexpr const char *kArea = "Screen test";

// Two creatures of an area of their own, registered once for the process.
VqCreature s_newt = {"screen/newt", "Newt", kArea,      0,       0, 12, 2,
                     1 | 8,         0,      "Tail 50%", nullptr, 6, 9};
// Made to differ from the newt: the fourth field 1 makes it a boss, and it has something to steal
// but no drop. The info rows print the mask 16 as "tranq" and 2 | 4 as "frost, cyanide"; the last
// two numbers are the Junk prices of the weaknesses and of the loot.
VqCreature s_ogre = {"screen/ogre", "Ogre",  kArea,     1,  0, 900, 30, 16,
                     2 | 4,         nullptr, "Club 5%", 20, 35};

const VqBestiaryApi *Api()
{
    return static_cast<const VqBestiaryApi *>(vq_service_get("bestiary", 1));
}

// Looks the key up before adding, because the registry outlives each test and refuses a key it
// already holds with -1. The index found is the one the first add gave.
int Index(VqCreature *c)
{
    const int i = Api()->find(c->key);
    return i >= 0 ? i : Api()->add(c);
}

// The screen's areas by the rule it follows: labels in order of first
// appearance among the registered creatures, a NULL label read as empty.
std::vector<std::string> Areas()
{
    // A label's position here is the number vq_set_area() takes. Creatures labelled A, B, A give
    // {A, B}, so B is area 1.
    std::vector<std::string> areas;
    for (int i = 0; i < vq_creature_count(); i++) {
        const std::string a = vq_creature(i)->area ? vq_creature(i)->area : "";
        if (std::find(areas.begin(), areas.end(), a) == areas.end()) areas.push_back(a);
    }
    return areas;
}

int CreaturesIn(const std::string &area)
{
    int n = 0;
    // Adds one for each match, with NULL again read as the empty label, so the counts agree with
    // the list from Areas().
    for (int i = 0; i < vq_creature_count(); i++)
        n += area == (vq_creature(i)->area ? vq_creature(i)->area : "");
    return n;
}

// The letters a draw prints, each with its colour, in drawing order; the
// drawing state is put back.
using Glyphs = std::vector<std::array<uint32_t, 3>>;
// Positions are left out on purpose of the comparison: a row drawn anywhere on the screen equals
// the same text printed by Text() if letters, colours and order match.
Glyphs Drawn(const std::function<void()> &draw)
{
    Glyphs out;
    // Masking the two low bits takes the codes 0x2C to 0x2F alike; packets of other kinds, which
    // are not letters, are dropped. A letter is known by the texture coordinates of its first
    // corner.
    for (const d2dtest::Packet &p : d2dtest::DrawnPackets(draw))
        if ((p.code & 0xFC) == 0x2C) out.push_back({uint32_t(p.u(0)), uint32_t(p.v(0)), p.rgb()});
    return out;
}

// What printing text in colour (dimmed or not) looks like.
Glyphs Text(const char *text, uint32_t colour, bool dim)
{
    // Printing goes through Drawn() as well, so expected and actual letters pass the same filter
    // and can be compared directly.
    return Drawn([&] {
        uint8_t letters[160];
        // Draw_PrintRawText() is given the game's letter codes here, not ASCII, hence the
        // conversion first.
        vq_tr_ascii(letters, sizeof letters, text);
        Draw_SetColor(colour);
        Draw_SetTextDimmed(dim);
        Draw_PrintRawText(letters);
        Draw_SetTextDimmed(0);
        Draw_SetColor(kNormal);
    });
}

std::vector<uint8_t> Letters(const uint8_t *text)
{
    // The text must end in 0xFF, since nothing else stops the count. The end mark stays out of the
    // result, and a text that starts with it gives an empty vector.
    size_t n = 0;
    while (text[n] != 0xFF)
        n++;
    return std::vector<uint8_t>(text, text + n);
}

std::vector<uint8_t> Letters(const char *text)
{
    // Encodes the expected string like the game's own text, so both overloads return bytes that
    // compare equal for the same words.
    uint8_t buf[160];
    vq_tr_ascii(buf, sizeof buf, text);
    return Letters(buf);
}

// The help line the game would show now.
std::vector<uint8_t> HelpLine()
{
    // Stays null unless a listener of the hook writes a line through the address passed below; a
    // null then becomes an empty result.
    const uint8_t *line = nullptr;
    vq_hook_dispatch(VQ_HOOK_HELP_TEXT, &line);
    return line != nullptr ? Letters(line) : std::vector<uint8_t>();
}

const VqMainMenuEntry *Entry()
{
    // Searches the visible entries alone, so the result is null while the menu hides the screen.
    // That is why SetUp() stores one met creature.
    for (int i = 0; i < vq_main_menu_visible_count(); i++)
        if (strcmp(vq_main_menu_visible(i)->label, "Bestiary") == 0) return vq_main_menu_visible(i);
    return nullptr;
}

// Swaps in an empty profile, an empty wallet and its own copy of descriptor 1 for each test, and
// puts the saved ones back afterwards. The registered creatures stay. The usual course is
// open_on(), then press() or frame(), then a look at rows(), sounds() or the packets of a row.
class BestiaryScreen : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        saved_profile_ = new VqProfile(g_vq_profile);
        g_vq_profile.count = 0;
        // A leftover read_only would block saving, and leftover dirty or retry values would shift
        // when the profile tick writes.
        g_vq_profile.read_only = g_vq_profile.dirty = g_vq_profile.retry = 0;
        // Saved because descriptor() overwrites the start of this global, which later tests would
        // otherwise inherit.
        memcpy(&saved_descriptor_, &g_MenuWidgetSimpleDescriptors[1], sizeof saved_descriptor_);
        newt_ = Index(&s_newt);
        ogre_ = Index(&s_ogre);
        ASSERT_GE(newt_, 0);
        ASSERT_GE(ogre_, 0);
        vq_profile_set_creature("vq1/rat", 1, 0); // the item menu lists the screen
        ResetWallet();
        // Lets a purchase charge the wallet directly. Without it the purchase goes through the
        // host's save, which a new game without a companion file refuses.
        g_vq_col_direct_buy = 1;
        Widgets::grid(41, 2, 1, 2); // yes / no
        MenuWidget_InitPool();
    }
    void TearDown() override
    {
        // Closing comes first, while the profile and descriptor the screen was opened with are
        // still in place.
        close();
        // As a member the pack would otherwise live until the fixture's destructor, which runs
        // after FieldGame::TearDown().
        sounds_.reset();
        g_vq_col_direct_buy = 0;
        ResetWallet();
        memcpy(&g_MenuWidgetSimpleDescriptors[1], &saved_descriptor_, sizeof saved_descriptor_);
        g_vq_profile = *saved_profile_;
        delete saved_profile_;
        // The profile tick and purchases wrote the file of this test's profile.
        unlink(dir_path("vq_collection.ini").c_str());
        FieldGame::TearDown();
    }
    static void descriptor(int32_t x, int32_t y, int32_t width)
    {
        // The descriptor starts with three little-endian 32-bit words at offsets 0, 4 and 8.
        // Negative values are stored in two's complement, and the bytes behind them are kept.
        uint8_t *d = g_MenuWidgetSimpleDescriptors[1].bytes;
        vq::WriteU32(d, uint32_t(x));
        vq::WriteU32(d + 4, uint32_t(y));
        vq::WriteU32(d + 8, uint32_t(width));
    }
    // Opens the screen on the test area with the cursor on row (0 the
    // newt, 1 the ogre) and draws it once.
    void open_on(int row)
    {
        // An ASSERT in a helper leaves the helper, not the test, so callers that need the list
        // check it once more.
        ASSERT_NE(Entry(), nullptr) << "something is met";
        Entry()->open(nullptr);
        ASSERT_NE(list(), nullptr);
        const std::vector<std::string> areas = Areas();
        // The area is chosen before the cursor because the rows to clamp against are those of the
        // area.
        vq_set_area(int(std::find(areas.begin(), areas.end(), kArea) - areas.begin()));
        MenuWidget_ClampCursor(list(), 0, row);
        draw();
    }
    static MenuWidgetNode *list()
    {
        MenuWidgetNode *n = Widgets::focus();
        // The list is recognised by its draw function. While the yes/no box has the focus, or
        // nothing is open, the answer is null.
        return n != nullptr && n->draw == vq_draw_list ? n : nullptr;
    }
    static void draw()
    {
        // Runs inside Drawn() merely to catch the packets, which are thrown away; what counts is
        // the effect of drawing on the screen's state.
        if (list() != nullptr) Drawn([] { list()->draw(list()); });
    }
    // One game frame with the screen drawn, as the item menu does.
    static void frame()
    {
        // The hook advances the frame counts behind the looked-at mark and the help line. Calling
        // draw() alone does not count as a frame.
        vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
        draw();
    }
    static bool open()
    {
        const char *mod = nullptr;
        int rows = 0, cursor = 0;
        // Also true while the full view is showing, since that belongs to the same screen.
        return vq_screen_describe(&mod, &rows, &cursor) != 0;
    }
    static void close()
    {
        // One Cancel may merely leave the full view, so several can be needed. The limit of four
        // ends the loop even if the screen stays open.
        for (int i = 0; i < 4 && open(); i++)
            Widgets::press(MENU_EVENT_CANCEL);
    }
    static int rows()
    {
        const char *mod = nullptr;
        int rows = 0, cursor = 0;
        // The -1 tells a closed screen from an area without creatures, which would give 0.
        return vq_screen_describe(&mod, &rows, &cursor) ? rows : -1;
    }
    // Presses on the list; the list's answer and the sounds played.
    int press(uint32_t buttons)
    {
        // Assigning alone would build the new pack before destroying the old one, so the old one's
        // cleanup would run last and hit the new pack. It also means sounds() covers the latest
        // press and nothing before it.
        sounds_.reset(); // the pack it installed goes first
        sounds_ = std::make_unique<battletest::SoundPackScope>(
            std::initializer_list<int>{kConfirm, kCancel, kMove, kError});
        return vq_input(list(), buttons);
    }
    int played(int id) const { return sounds_ ? sounds_->Played(id) : 0; }
    std::vector<int> sounds() const
    {
        // Turns counts into a list grouped by id: two confirms and a move give {1100, 1100, 1102}.
        // With several different sounds the result says nothing about their order in time.
        std::vector<int> out;
        for (int id : {kConfirm, kCancel, kMove, kError})
            for (int n = played(id); n > 0; n--)
                out.push_back(id);
        return out;
    }
    // The tiers are bits: 1 met, 2 weaknesses, 4 loot. So 3 is a creature whose loot is still
    // unknown, and 7 a complete one.
    static void meet(const VqCreature &c, unsigned tiers, unsigned kills = 0)
    {
        vq_profile_set_creature(c.key, tiers, kills);
    }

    int newt_ = -1, ogre_ = -1;
    Widgets widgets_;
    std::unique_ptr<battletest::SoundPackScope> sounds_;

  private:
    VqProfile *saved_profile_ = nullptr;
    MenuWidgetSimpleDescriptor saved_descriptor_;
};

/* ---- opening ---- */

TEST_F(BestiaryScreen, OpensWhereTheGamesSimpleMenuDescriptorSays)
{
    meet(s_newt, 1);
    // The ex, ey and ewidth values are what the screen should use. In the second case none of the
    // three values reaches 1, so all of them fall back, to 28, 24 and 252.
    const struct {
        const char *name;
        int32_t x, y, width;
        int ex, ey, ewidth;
    } cases[] = {
        {"the descriptor's place", 40, 30, 270, 40, 30, 270},
        {"values below 1 fall back", 0, -3, 0, 28, 24, 252},
        {"another place", 12, 50, 300, 12, 50, 300},
    };
    for (const auto &c : cases) {
        // Written before the screen opens, which is when the place is read.
        descriptor(c.x, c.y, c.width);
        MenuWidget_InitPool();
        // Sets the mark from which play_since() reads, so the log line checked below must come
        // from this opening.
        mark_play();
        open_on(0);
        MenuWidgetNode *frame = list() != nullptr ? list()->parent : nullptr;
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_EQ(frame->x, c.ex) << c.name;
        EXPECT_EQ(frame->y, c.ey) << c.name;
        // The list's frame keeps its 124 whatever the descriptor's width. The model box starts 4
        // further right and takes the rest: at x 40 and width 270 it stands at 168 and is 142
        // wide, so both end at 310.
        EXPECT_EQ(frame->window.width, 124) << c.name;
        // The model box beside the list, the info panel below it, both
        // windows of the screen.
        int lx, ly, lw, lh;
        // The inside of the list gives its lower edge, ly + lh; the info panel is expected 12
        // below that, over the full width.
        vq_screen_inside(list(), &lx, &ly, &lw, &lh);
        // Collects the other windows from the active nodes, so the checks do not depend on the
        // order in which the screen created them.
        std::vector<std::tuple<int, int, int>> windows;
        for (MenuWidgetNode *n = g_MenuWidgetActiveListHead; n != nullptr; n = n->next)
            if (n->kind == MENU_WIDGET_WINDOW && n != frame)
                windows.emplace_back(n->x, n->y, n->window.width);
        EXPECT_NE(std::find(windows.begin(), windows.end(),
                            std::make_tuple(c.ex + 128, c.ey, c.ewidth - 128)),
                  windows.end())
            << c.name << ": model box";
        EXPECT_NE(std::find(windows.begin(), windows.end(),
                            std::make_tuple(c.ex, ly + lh + 12, c.ewidth)),
                  windows.end())
            << c.name << ": info panel";
        EXPECT_NE(play_since().find("bestiary screen: list "), std::string::npos) << c.name;
        EXPECT_EQ(rows(), CreaturesIn(kArea)) << c.name;
        close();
        EXPECT_FALSE(open()) << c.name;
    }
}

/* ---- drawing ---- */

TEST_F(BestiaryScreen, ListRowsShowMetCreaturesAndTheirNewMarks)
{
    // The font prints the letters; colour and dimming show in the packets.
    ASSERT_EQ(Text("Newt", kNormal, false).size(), 4u);
    // If the captured packets lost colour or dimming, the comparisons below would hold for wrong
    // rows too. These two lines rule that out.
    ASSERT_NE(Text("Newt", kNew, false), Text("Newt", kNormal, false));
    ASSERT_NE(Text("Newt", kNormal, true), Text("Newt", kNormal, false));
    meet(s_newt, 3); // met and weaknesses, nothing looked at: NEW
    open_on(0);
    EXPECT_EQ(Drawn([] { vq_row(0); }), Text("Newt", kNew, false));
    EXPECT_EQ(Drawn([] { vq_row(1); }), Text("???", kNormal, true)) << "the ogre is not met";
    // The looked-at bits now cover both known tiers, 3 of 3, which leaves nothing new.
    vq_profile_set_creature_seen(s_newt.key, 3);
    EXPECT_EQ(Drawn([] { vq_row(0); }), Text("Newt", kNormal, false)) << "looked at";
    // The area has rows 0 and 1, so row 2 must draw no letters at all.
    EXPECT_EQ(Drawn([] { vq_row(2); }), Glyphs()) << "past the rows";
}

TEST_F(BestiaryScreen, InfoLinesFollowTheKnownTiers)
{
    // What is new are the known tiers not yet looked at. For tiers 7 and seen 3 that leaves 4, the
    // loot, so just the Drop and Steal lines take the NEW colour. Dimmed lines tell how to learn a
    // tier still missing; for a boss one defeat replaces the five kills, and its loot hint names a
    // price alone.
    const struct {
        const char *name;
        const VqCreature *c;
        int row;
        unsigned tiers, seen, kills;
        std::array<const char *, 4> lines;
        std::array<uint32_t, 4> colours;
        std::array<bool, 4> dimmed;
    } cases[] = {
        {"newt not met",
         &s_newt,
         0,
         0,
         0,
         0,
         {"???", "Not met yet: defeat one to learn about it", "", ""},
         {kNormal, kNormal, kNormal, kNormal},
         {false, false, false, false}},
        {"boss not met",
         &s_ogre,
         1,
         0,
         0,
         0,
         {"???", "Not met yet", "", ""},
         {kNormal, kNormal, kNormal, kNormal},
         {false, false, false, false}},
        {"newt met, NEW",
         &s_newt,
         0,
         1,
         0,
         3,
         {"Newt  HP 12  Def 2  Kills 3", "Weaknesses: Scan, 5 kills or 6 Junk",
          "Loot: 15 kills or 9 Junk", ""},
         {kNew, kNormal, kNormal, kNormal},
         {false, true, true, true}},
        {"boss met, looked at",
         &s_ogre,
         1,
         1,
         1,
         1,
         {"Ogre  HP 900  Def 30  Kills 1", "Weaknesses: Scan, defeat or 20 Junk", "Loot: 35 Junk",
          ""},
         {kNormal, kNormal, kNormal, kNormal},
         {false, true, true, true}},
        {"newt complete, loot NEW",
         &s_newt,
         0,
         7,
         3,
         20,
         {"Newt  HP 12  Def 2  Kills 20", "Weak: heat, acid   Strong: none", "Drop: Tail 50%",
          "Steal: -"},
         {kNormal, kNormal, kNew, kNew},
         {false, false, false, false}},
        {"boss complete",
         &s_ogre,
         1,
         7,
         7,
         2,
         {"Ogre  HP 900  Def 30  Kills 2", "Weak: tranq   Strong: frost, cyanide", "Drop: -",
          "Steal: Club 5%"},
         {kNormal, kNormal, kNormal, kNormal},
         {false, false, false, false}},
    };
    for (const auto &c : cases) {
        // Starts each case from a profile holding the rat alone, which keeps the menu entry
        // visible even when the case's creature is not met.
        g_vq_profile.count = 0;
        vq_profile_set_creature("vq1/rat", 1, 0);
        meet(*c.c, c.tiers, c.kills);
        vq_profile_set_creature_seen(c.c->key, c.seen);
        MenuWidget_InitPool();
        open_on(c.row);
        // An empty expected string prints no letters, so for the unused lines this checks that
        // nothing is drawn.
        for (int line = 0; line < 4; line++)
            EXPECT_EQ(Drawn([line] { vq_info_row(line); }),
                      Text(c.lines[size_t(line)], c.colours[size_t(line)], c.dimmed[size_t(line)]))
                << c.name << ", line " << line;
        close();
    }
}

TEST_F(BestiaryScreen, ThirtyFramesOnARowMarkItLookedAt)
{
    meet(s_newt, 3);
    open_on(0);
    // The draw in open_on() is not a frame, so the count starts at zero here and the single
    // frame() after the check is the thirtieth.
    for (int i = 0; i < 29; i++)
        frame();
    EXPECT_EQ(vq_bestiary_new(newt_), 3) << "29 frames are not enough";
    frame();
    EXPECT_EQ(vq_bestiary_new(newt_), 0);
    EXPECT_EQ(Drawn([] { vq_row(0); }), Text("Newt", kNormal, false)) << "the row at once";
    EXPECT_EQ(Drawn([] { vq_info_row(1); }), Text("Weak: heat, acid   Strong: none", kNew, false))
        << "the info lines keep the mark while it stays selected";
    // Goes to the ogre and back with a draw after each move, so the screen sees the selection
    // change. The mark kept for the newt's info lines ends with that.
    MenuWidget_ClampCursor(list(), 0, 1);
    draw();
    MenuWidget_ClampCursor(list(), 0, 0);
    draw();
    EXPECT_EQ(Drawn([] { vq_info_row(1); }),
              Text("Weak: heat, acid   Strong: none", kNormal, false));
}

/* ---- input ---- */

TEST_F(BestiaryScreen, EveryButtonDoesWhatTheScreenSays)
{
    const int areas = int(Areas().size());
    // With a single area L1 and R1 would stay where they are, and the wrapping below would prove
    // nothing.
    ASSERT_GE(areas, 2);
    // Counted from the registry, because the first and last areas depend on what else is
    // registered.
    const int first_rows = CreaturesIn(Areas().front()), last_rows = CreaturesIn(Areas().back());
    const struct {
        const char *name;
        unsigned ogre_tiers; // the newt is met
        int row;
        uint32_t buttons;
        int consumed;
        std::vector<int> sounds;
        int rows; // the list's rows afterwards (-1 closed)
        const char *help;
    } cases[] = {
        {"Circle is taken and does nothing", 0, 0, MENU_EVENT_CIRCLE, 1, {}, 2, nullptr},
        {"Triangle on a met creature", 0, 0, MENU_EVENT_TRIANGLE, 1, {kConfirm}, 2, nullptr},
        {"Triangle on an unmet boss", 0, 1, MENU_EVENT_TRIANGLE, 1, {kError}, 2, nullptr},
        {"Left turns without a sound", 0, 0, MENU_EVENT_LEFT, 1, {}, 2, nullptr},
        {"Right turns without a sound", 0, 0, MENU_EVENT_RIGHT, 1, {}, 2, nullptr},
        {"Square pauses", 0, 0, MENU_EVENT_SQUARE, 1, {kMove}, 2, nullptr},
        {"Select with no other model", 0, 0, MENU_EVENT_SELECT, 1, {kError}, 2, nullptr},
        {"Cancel closes", 0, 0, MENU_EVENT_CANCEL, 1, {kCancel}, -1, nullptr},
        {"X on an unmet creature", 0, 1, MENU_EVENT_CONFIRM, 1, {kError}, 2, "Meet it first"},
        {"X on a complete creature",
         7,
         1,
         MENU_EVENT_CONFIRM,
         1,
         {kError},
         2,
         "Everything about it is known"},
        {"X without the Junk", 0, 0, MENU_EVENT_CONFIRM, 1, {kError}, 2, "Need 6 Junk (have 5)"},
        {"Start is not taken", 0, 0, MENU_EVENT_START, 0, {}, 2, nullptr},
    };
    for (const auto &c : cases) {
        g_vq_profile.count = 0;
        vq_profile_set_creature("vq1/rat", 1, 0);
        meet(s_newt, 1);
        meet(s_ogre, c.ogre_tiers);
        ResetWallet();
        // Five is one less than the newt's weaknesses cost, so X on it is refused for its price.
        static_cast<const VqJunkApi *>(vq_service_get("junk", 1))->give_junk(5);
        MenuWidget_InitPool();
        open_on(c.row);
        EXPECT_EQ(press(c.buttons), c.consumed) << c.name;
        EXPECT_EQ(sounds(), c.sounds) << c.name;
        EXPECT_EQ(rows(), c.rows) << c.name;
        if (c.help != nullptr) {
            EXPECT_EQ(HelpLine(), Letters(c.help)) << c.name;
        }
        // After Triangle the full view is still up, so here close() needs more than one Cancel.
        close();
    }

    // L1 on the first area wraps to the last, R1 back to the first.
    MenuWidget_InitPool();
    open_on(0);
    // Starts from area 0, where going one back must wrap.
    vq_set_area(0);
    EXPECT_EQ(rows(), first_rows);
    EXPECT_EQ(press(MENU_EVENT_PAGE_UP), 1);
    EXPECT_EQ(sounds(), std::vector<int>{kMove});
    EXPECT_EQ(rows(), last_rows);
    EXPECT_EQ(press(MENU_EVENT_PAGE_DOWN), 1);
    EXPECT_EQ(rows(), first_rows);
    vq_set_area(-1);
    EXPECT_EQ(rows(), last_rows) << "a negative area counts from the end";

    // Full screen: the next X, Cancel or Triangle only leaves it.
    MenuWidget_InitPool();
    open_on(0);
    ASSERT_EQ(press(MENU_EVENT_TRIANGLE), 1);
    EXPECT_EQ(press(MENU_EVENT_CANCEL), 1);
    EXPECT_EQ(sounds(), std::vector<int>{kCancel});
    EXPECT_TRUE(open()) << "only the full view closed";
    EXPECT_EQ(press(MENU_EVENT_CANCEL), 1);
    EXPECT_FALSE(open());
}

TEST_F(BestiaryScreen, CancelRemembersTheRowOfTheArea)
{
    meet(s_newt, 1);
    open_on(1);
    ASSERT_EQ(press(MENU_EVENT_CANCEL), 1);
    ASSERT_FALSE(open());
    // Opens the entry directly, since open_on() would set area and row itself and hide whether
    // they were remembered.
    Entry()->open(nullptr);
    const char *mod = nullptr;
    // The -1 is no valid row, so a describe call that left the cursor alone would fail the check.
    int rows = 0, cursor = -1;
    ASSERT_EQ(vq_screen_describe(&mod, &rows, &cursor), 1);
    EXPECT_EQ(cursor, 1) << "the area and its row stay";
}

TEST_F(BestiaryScreen, BuyingAsksThenLearnsTheNextTier)
{
    const VqJunkApi *junk = static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
    meet(s_newt, 1);
    // With the meeting already looked at, the bought tier is the only thing that can show as new.
    vq_profile_set_creature_seen(s_newt.key, 1);
    junk->give_junk(10);
    // The cases run in order on one wallet and profile. "No" leaves 10 Junk and tiers 1; "yes"
    // pays 6, leaving 4 and tiers 1 | 2 = 3; the loot then costs 9, which 4 cannot pay, so no
    // question comes up.
    const struct {
        const char *name;
        int answer_row; // 0 yes, 1 no
        const char *question;
        const char *help;
        uint32_t junk;
        unsigned tiers;
    } cases[] = {
        {"no", 1, "Learn its weaknesses for 6 Junk?", nullptr, 10, 1},
        {"yes", 0, "Learn its weaknesses for 6 Junk?", "Learned its weaknesses   Junk 4", 4, 3},
        {"loot, too dear", -1, nullptr, "Need 9 Junk (have 4)", 4, 3},
    };
    for (const auto &c : cases) {
        MenuWidget_InitPool();
        open_on(0);
        // Kept to check that the focus returns to this very node once the box has closed.
        MenuWidgetNode *screen_list = list();
        EXPECT_EQ(press(MENU_EVENT_CONFIRM), 1) << c.name;
        if (c.question != nullptr) {
            EXPECT_EQ(sounds(), std::vector<int>{kConfirm}) << c.name;
            ASSERT_TRUE(vq_confirm_open()) << c.name;
            EXPECT_EQ(Letters(g_MenuItemLabelBuffer), Letters(c.question)) << c.name;
            // The two answers lie side by side, so the answer goes where the list passes its fixed
            // 0, and the last argument is 0 instead.
            MenuWidget_ClampCursor(Widgets::focus(), c.answer_row, 0);
            Widgets::press(MENU_EVENT_CONFIRM);
            EXPECT_FALSE(vq_confirm_open()) << c.name;
            EXPECT_EQ(Widgets::focus(), screen_list) << c.name;
        } else {
            EXPECT_EQ(sounds(), std::vector<int>{kError}) << c.name;
        }
        EXPECT_EQ(junk->junk(), c.junk) << c.name;
        EXPECT_EQ(vq_profile_creature(s_newt.key, nullptr), c.tiers) << c.name;
        if (c.help != nullptr) {
            EXPECT_EQ(HelpLine(), Letters(c.help)) << c.name;
        }
        if (c.answer_row == 0) {
            draw();
            EXPECT_EQ(Drawn([] { vq_info_row(1); }),
                      Text("Weak: heat, acid   Strong: none", kNew, false))
                << c.name << ": the bought tier shows as new";
        }
        close();
    }
}

/* ---- the help line ---- */

TEST_F(BestiaryScreen, HelpLineCyclesAndAStatusHoldsFor150Frames)
{
    meet(s_newt, 1);
    ResetWallet();
    static_cast<const VqJunkApi *>(vq_service_get("junk", 1))->give_junk(42);
    // Puts the cursor on the ogre, which is not met, so that X produces a status line.
    open_on(1);
    EXPECT_EQ(press(MENU_EVENT_CONFIRM), 1);
    const std::vector<uint8_t> status = Letters("Meet it first");
    EXPECT_EQ(HelpLine(), status);
    // The press itself is no frame. The status still stands after 149 of them, and the next frame,
    // the first of the loop below, ends it.
    for (int i = 0; i < 149; i++)
        frame();
    EXPECT_EQ(HelpLine(), status) << "149 frames later";
    // From then on the three lines take 150 frames each.
    std::vector<std::vector<uint8_t>> seen;
    for (int i = 0; i < 3 * 150; i++) {
        frame();
        // Records a line when it differs from the last one recorded, so the size of seen is the
        // number of changes plus one.
        if (seen.empty() || seen.back() != HelpLine()) seen.push_back(HelpLine());
    }
    // In "1 / 2" one of the area's two creatures is met, the newt.
    const std::vector<std::vector<uint8_t>> cycle = {
        Letters("Screen test   1 / 2   Junk 42"), Letters("L1 R1: Area   Left Right: Turn"),
        Letters("X: Buy   Triangle: View   Square: Pause")};
    ASSERT_GE(seen.size(), 3u);
    EXPECT_NE(std::find(cycle.begin(), cycle.end(), seen[0]), cycle.end());
    for (const auto &line : cycle)
        EXPECT_NE(std::find(seen.begin(), seen.end(), line), seen.end());
    // 450 frames hold three lines of 150. If counting starts in the middle of a line, that line
    // returns at the end as a fourth entry; more would mean lines change too early.
    EXPECT_LE(seen.size(), 4u) << "each line holds for 150 frames";

    // Nothing while the list is not the current node.
    close();
    EXPECT_EQ(HelpLine(), std::vector<uint8_t>());
}

} // namespace
