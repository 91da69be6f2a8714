// Script opcodes of the view, screen fades, the field background, the
// dialogue boxes and the effect modules.
#include "game/render/dialogue.h"
#include "game/render/view_state.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/runtime/scripts/script_ops.h"
#include "support/bg_fixture.h"
#include "support/script_scene.h"
#include "vq/bytes_le.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using rt::Imm;
using rt::Operand;
using rt::Script;
using rt::Var;

// Every forwarding call the fakes saw, as "name(a,b,...)".
std::vector<std::string> s_calls;
// What the fake for the page state returns. With 0, no box shows the page and opcode 34 does not
// wait.
int s_page_state = 0;
// 255 stands for no option confirmed; opcode 67 turns it into -1.
int s_choice = 255;

// Puts a whole call into one string, so a test checks the function, the order of the arguments and
// their values in one comparison: Record("Hold", 2, 3, 6) adds "Hold(2,3,6)".
template <typename... A> void Record(const char *name, A... args)
{
    std::string s = name;
    s += '(';
    const long values[] = {long(args)...};
    for (size_t i = 0; i < sizeof...(args); ++i)
        s += (i ? "," : "") + std::to_string(values[i]);
    s_calls.push_back(s + ')');
}

int FakeScroll(int x, int y, int f, int e)
{
    Record("Scroll", x, y, f, e);
    return 0;
}
int FakeToPoint(const Vector *p, int f, int m)
{
    // The coordinates have 16 fraction bits. They are recorded as whole units to keep the expected
    // strings readable.
    Record("ToPoint", p->vx >> 16, p->vy >> 16, p->vz >> 16, f, m);
    return 0;
}
int FakeCamera(int n)
{
    Record("Camera", n);
    return 0;
}
void FakeFadeBlack(int f)
{
    Record("FadeBlack", f);
}
void FakeFadeClear(int f)
{
    Record("FadeClear", f);
}
void FakeFadeTo(int f, int r, int g, int b, int m)
{
    Record("FadeTo", f, r, g, b, m);
}
void FakeVisible(int n, int on)
{
    Record("Visible", n, on);
}
void FakeOrigin(int dx, int dy, int d)
{
    Record("Origin", dx, dy, d);
}
void FakeLimit(int n, int k)
{
    Record("Limit", n, k);
}
void FakeRun(int n, int on)
{
    Record("Run", n, on);
}
void FakeStep(int n, int v)
{
    Record("Step", n, v);
}
void FakeFill(int n, int t)
{
    Record("Fill", n, t);
}
void FakeHold(int n, int k, int t)
{
    Record("Hold", n, k, t);
}
void FakeSlot(int n, int from, int to)
{
    Record("PlayTo", n, from, to);
}
void FakeScrolled(int n, int a, int b, int c)
{
    Record("Scrolled", n, a, b, c);
}
void FakeMirrored(int n, int a, int b, int c)
{
    Record("Mirrored", n, a, b, c);
}
void FakePlace(int n, int x, int y)
{
    Record("Place", n, x, y);
}
void FakeOpen(int page, int style, const int16_t *numbers)
{
    // 99 marks a null pointer. The forwarding test expects -1 here, so the opcode has to pass a
    // real list whose first number is -1.
    Record("Open", page, style, numbers ? numbers[0] : 99);
}
void FakeClose(int page)
{
    Record("Close", page);
}
int FakePageState(int page)
{
    // The page asked for is recorded, but the answer is the same for any page.
    Record("State", page);
    return s_page_state;
}
void FakeRect(int x, int y, int w, int h)
{
    Record("Rect", x, y, w, h);
}
int FakeChoice(void)
{
    // Leaves no record, unlike its neighbours. Its test looks at the value that opcode 67 writes
    // to the script variable.
    return s_choice;
}
void FakeMove(void)
{
    Record("Move");
}
void FakeHoldPlayer(void)
{
    Record("Hold");
}

class SceneOps : public rt::ScriptScene
{
  protected:
    void SetUp() override
    {
        rt::ScriptScene::SetUp();
        // Kept so that TearDown can bind the real functions again after a test that called
        // BindFakes.
        bound_ = g_GameAreas;
        Render_InitViewState(nullptr, nullptr);
        s_calls.clear();
        s_page_state = 0;
        s_choice = 255;
    }
    void TearDown() override
    {
        GameAreas_Bind(&bound_);
        // Tests place their own background block and record table in the game state. These fields
        // are cleared so that no later test works with a block that is gone.
        g_GameState.field_background = nullptr;
        g_GameState.geometry_length = g_GameState.geometry_prims_offset = 0;
    }
    // The renderer's setters replaced by recording fakes.
    void BindFakes()
    {
        // Starts from a copy of the bound table and replaces only the functions listed, so
        // whatever else the opcodes call stays real.
        GameAreas a = g_GameAreas;
        a.Render_SetScrollMode = FakeScroll;
        a.Render_UpdateScrollPosition = FakeToPoint;
        a.Render_LoadGeomState = FakeCamera;
        // The member names are no guide to what the opcodes use them for: the fade to black of
        // opcode 133 goes through this one, and opcode 154 plays a group through
        // Menu_SetSlotEntry. Go by the fake on the right.
        a.CdRom_SetSeekPos = FakeFadeBlack;
        a.Render_SetFadeColour = FakeFadeClear;
        a.CdRom_SetScreenPos = FakeFadeTo;
        a.Render_SetEntryVisible = FakeVisible;
        a.Render_ClipPoint = FakeOrigin;
        a.Render_SetEntryLimit = FakeLimit;
        a.Render_SetFlagSlot = FakeRun;
        a.Render_SetEntryField8 = FakeStep;
        a.Render_FillEntrySlotValues = FakeFill;
        a.Render_SetEntrySlotValue = FakeHold;
        a.Menu_SetSlotEntry = FakeSlot;
        a.Render_SetEntryScrolled = FakeScrolled;
        a.Render_SetEntryMirrored = FakeMirrored;
        a.Render_SetEntryPosition = FakePlace;
        a.Render_SetupColorTable = FakeOpen;
        a.Draw_CloseTextboxPage = FakeClose;
        a.Draw_GetTextboxPageState = FakePageState;
        a.Menu_SetTextCursorRect = FakeRect;
        a.Menu_GetEquipSlotIndex = FakeChoice;
        a.Script_EnableMovement = FakeMove;
        a.Script_DisableMovement = FakeHoldPlayer;
        ASSERT_EQ(GameAreas_Bind(&a), 0);
    }
    // The marked instruction (see LoadMarked) and the actor of type 1 on it.
    FieldActor *LoadOne(uint32_t opcode, const std::vector<Operand> &operands)
    {
        LoadMarked(opcode, operands);
        // Returned before it has run, so a test can still set flags or spawn other actors between
        // loading and the pass.
        return Spawn(1);
    }
    // Runs one instruction once; true when it continued.
    bool RunOne(uint32_t opcode, const std::vector<Operand> &operands)
    {
        RunQueue(LoadOne(opcode, operands));
        // Var 40 is set by the marker behind the instruction. It stays 0 when the instruction
        // waits, so false means "would run again next frame".
        return g_ScriptVariableBank[40] == 1;
    }
    GameAreas bound_{};
};

std::vector<Operand> Immediates(const std::vector<uint32_t> &words)
{
    std::vector<Operand> out;
    for (uint32_t w : words)
        out.push_back(Imm(w));
    return out;
}

uint32_t U32(int32_t v)
{
    // Lets a table hold a negative operand as a script word: -1 becomes 0xFFFFFFFF.
    return uint32_t(v);
}

TEST_F(SceneOps, ViewFlagOpcodes)
{
    // Opcode 73 turns 0x4B into 0xC8: the low bits 0x3 go, 0x8 and 0x40 stay and 0x80 is added.
    // Opcode 71 compares the low three bits with 4 and does not test a single bit: 0x4C gives 4
    // and answers 1, while 0x45 gives 5 and answers 0.
    struct Case {
        const char *name;
        uint32_t opcode;
        uint32_t before;
        uint32_t expected;
        bool continues;
        uint32_t out; // var[41] after
    } cases[] = {
        {"73 clears the transition and marks the view changed", 73, 0x4B, 0xC8, true, 0},
        {"91 clears 0x40 and 0x80", 91, 0xC3, 0x03, true, 0},
        {"92 sets 0x40 and 0x80", 92, 0x01, 0xC1, true, 0},
        {"71 mode 4 answers 1", 71, 0x4C, 0x4C, true, 1},
        {"71 mode 3 answers 0", 71, 0x43, 0x43, true, 0},
        {"71 mode 5 answers 0", 71, 0x45, 0x45, true, 0},
        {"165 waits while a transition starts", 165, 0x41, 0x41, false, 0},
        {"165 waits while it runs", 165, 0x42, 0x42, false, 0},
        {"165 goes on while a view is held", 165, 0x44, 0x44, true, 0},
    };
    for (const Case &c : cases) {
        // 7 is neither of the two answers, so a 0 afterwards was really written by opcode 71.
        g_ScriptVariableBank[41] = 7;
        FieldActor *a = c.opcode == 71 ? LoadOne(c.opcode, {Var(41)}) : LoadOne(c.opcode, {});
        // Set after loading and right before the pass, so the expected value follows from the
        // opcode alone.
        g_GeomScroll.flags = c.before;
        RunQueue(a);
        EXPECT_EQ(g_GeomScroll.flags, c.expected) << c.name;
        EXPECT_EQ(g_ScriptVariableBank[40] == 1, c.continues) << c.name;
        if (c.opcode == 71) {
            EXPECT_EQ(g_ScriptVariableBank[41], c.out) << c.name;
        }
    }
}

TEST_F(SceneOps, ScrollAnglesAndMeshFadeLevel)
{
    // Scrolls start from the current scroll position (view active at 0x70).
    g_GeomScroll.scroll[0] = 5;
    ASSERT_TRUE(RunOne(3, {Imm(100), Imm(U32(-50)), Imm(12)}));
    EXPECT_EQ(g_GeomScroll.transition_target[0], 100);
    EXPECT_EQ(g_GeomScroll.transition_target[1], -50);
    EXPECT_EQ(g_GeomScroll.transition_frames, 12);
    EXPECT_EQ(g_GeomScroll.transition_start[0], 5);
    // The low bits hold mode 1, a transition that is starting. Opcode 70 starts the same scroll
    // with 8 added, which gives the 9 below.
    EXPECT_EQ(g_GeomScroll.flags & 0xF, 0x1u);
    ASSERT_TRUE(RunOne(70, {Imm(1), Imm(2), Imm(3)}));
    EXPECT_EQ(g_GeomScroll.flags & 0xF, 0x9u) << "cosine easing";

    ASSERT_TRUE(RunOne(132, {Imm(0x12345678), Imm(0xFFFF8000)}));
    // Both angles keep the low 16 bits of their word: 0x12345678 gives 0x5678, and 0xFFFF8000
    // gives 0x8000, which is -32768 when read as signed.
    EXPECT_EQ(g_GeomScroll.digital_yaw, 0x5678);
    EXPECT_EQ(g_GeomScroll.analogue_yaw, -32768);

    ASSERT_TRUE(RunOne(225, {Imm(U32(-3))}));
    EXPECT_EQ(g_GeomScroll.mesh_fade_level, -3);
}

TEST_F(SceneOps, ScreenFades)
{
    // Opcode 133 takes its frames from the low 16 bits: 0x1001E gives 0x1E = 30. Opcode 135 has
    // the colour first, then the frames and the blend, and a blend of 5 is stored as 1.
    struct Case {
        const char *name;
        uint32_t opcode;
        std::vector<uint32_t> operands;
        uint8_t mode, blend;
        int16_t target[3];
        uint16_t frames;
    } cases[] = {
        {"133 fades to black over the low 16 bits", 133, {0x1001E}, 2, 2, {255, 255, 255}, 30},
        {"134 fades back to clear", 134, {15}, 6, 2, {0, 0, 0}, 15},
        {"135 fades to a colour", 135, {10, 20, 30, 40, 3}, 2, 3, {10, 20, 30}, 40},
        {"135 with blend 5 takes 1", 135, {10, 20, 30, 40, 5}, 2, 1, {10, 20, 30}, 40},
    };
    for (const Case &c : cases) {
        // The view state is set up again for each case, so no fade of the case before is still in
        // progress.
        Render_InitViewState(nullptr, nullptr);
        g_GeomScroll.fade_blend = 2;
        RunQueue(LoadOne(c.opcode, Immediates(c.operands)));
        EXPECT_EQ(g_ScriptVariableBank[40], 1u) << c.name;
        EXPECT_EQ(g_GeomScroll.fade_mode, c.mode) << c.name;
        EXPECT_EQ(g_GeomScroll.fade_blend, c.blend) << c.name;
        EXPECT_EQ(g_GeomScroll.fade_frames, c.frames) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g_GeomScroll.fade_target[i], c.target[i]) << c.name;
    }
}

TEST_F(SceneOps, FadeStatusOpcodes)
{
    // Opcode 136 clears only 0x40: 0x46 becomes 0x06. Both cases of opcode 156 have 0x40 set, so
    // the choice between waiting and going on comes from the low bits, 2 against 1.
    struct Case {
        const char *name;
        uint32_t opcode;
        uint8_t before, after;
        bool continues;
    } cases[] = {
        {"136 clears the scene-start mark", 136, 0x46, 0x06, true},
        {"156 waits while a fade runs", 156, 0x42, 0x42, false},
        {"156 goes on while a fade holds", 156, 0x41, 0x41, true},
    };
    for (const Case &c : cases) {
        FieldActor *a = LoadOne(c.opcode, {});
        // Written after loading, so the opcode meets exactly this mode.
        g_GeomScroll.fade_mode = c.before;
        RunQueue(a);
        EXPECT_EQ(g_GeomScroll.fade_mode, c.after) << c.name;
        EXPECT_EQ(g_ScriptVariableBank[40] == 1, c.continues) << c.name;
    }
}

TEST_F(SceneOps, ForwardingOpcodesPassTheirOperands)
{
    BindFakes();
    FieldActor *player = nullptr;
    // The expected strings also fix the order of the arguments. Opcode 135 has its frames fourth
    // in the script, but the function takes them first, so 1, 2, 3, 4, 5 arrives as 4, 1, 2, 3, 5.
    struct Case {
        const char *name;
        uint32_t opcode;
        std::vector<uint32_t> operands;
        const char *expected;
    } cases[] = {
        {"3 scrolls linearly", 3, {7, 8, 9}, "Scroll(7,8,9,0)"},
        {"70 scrolls with easing", 70, {7, 8, 9}, "Scroll(7,8,9,8)"},
        {"72 scrolls toward the player", 72, {}, "ToPoint(3,-4,5,-1,-1)"},
        {"130 selects a camera", 130, {2}, "Camera(2)"},
        {"133 keeps the low 16 bits", 133, {0xFFFF0010}, "FadeBlack(16)"},
        {"134 keeps the low 16 bits", 134, {0x20008}, "FadeClear(8)"},
        {"135 takes r, g, b, frames, blend", 135, {1, 2, 3, 4, 5}, "FadeTo(4,1,2,3,5)"},
        {"114 shows an entry", 114, {3, 1}, "Visible(3,1)"},
        {"115 moves the origin", 115, {U32(-4), 6, 2}, "Origin(-4,6,2)"},
        {"116 jumps a group", 116, {1, 4}, "Limit(1,4)"},
        {"117 runs a group", 117, {1, 0}, "Run(1,0)"},
        {"123 sets the step", 123, {1, 512}, "Step(1,512)"},
        {"124 fills the holds", 124, {2, 6}, "Fill(2,6)"},
        {"125 sets one hold", 125, {2, 3, 6}, "Hold(2,3,6)"},
        {"154 plays to a frame", 154, {1, 5, 2}, "PlayTo(1,5,2)"},
        {"187 scrolls an entry", 187, {1, 1, 256, 512}, "Scrolled(1,1,256,512)"},
        {"188 mirrors an entry", 188, {1, 0, 256, 512}, "Mirrored(1,0,256,512)"},
        {"230 places an entry", 230, {2, 30, 40}, "Place(2,30,40)"},
        {"13 opens a bottom box without numbers", 13, {0x10005}, "Open(5,0,-1)"},
        {"209 opens a framed box", 209, {6}, "Open(6,1,-1)"},
        {"34 asks the page's state", 34, {0x20006}, "State(6)"},
        {"35 closes the page", 35, {0x10006}, "Close(6)"},
        {"180 lets the player move", 180, {}, "Move()"},
        {"181 holds the player", 181, {}, "Hold()"},
        {"208 sets the rectangle", 208, {40, 40, 200, 60}, "Rect(40,40,200,60)"},
    };
    for (const Case &c : cases) {
        // Emptied for each case, since the checks below want exactly one call from one
        // instruction.
        s_calls.clear();
        LoadMarked(c.opcode, Immediates(c.operands));
        // Opcode 72 scrolls to the player although an actor of type 1 runs the script, so a player
        // with a known position has to exist.
        player = Spawn(0);
        player->position = {3 << 16, -4 * 65536, 5 << 16, 0};
        FieldActor *a = Spawn(1);
        RunQueue(a);
        EXPECT_EQ(g_ScriptVariableBank[40], 1u) << c.name;
        // Ends the test when nothing was recorded, before the next line reads the first entry.
        ASSERT_EQ(s_calls.size(), 1u) << c.name;
        EXPECT_EQ(s_calls[0], c.expected) << c.name;
    }
}

TEST_F(SceneOps, TextboxWaitAndChoice)
{
    BindFakes();
    struct Case {
        const char *name;
        uint32_t opcode;
        int page_state, choice;
        bool continues;
        uint32_t out;
    } cases[] = {
        {"34 for a page no box shows continues at once", 34, 0, 255, true, 7},
        {"34 waits while the page's box is opened", 34, 1, 255, false, 7},
        {"34 waits while it is shown", 34, 2, 255, false, 7},
        {"67 gives -1 while no option is confirmed", 67, 0, 255, true, U32(-1)},
        {"67 gives the confirmed option", 67, 0, 2, true, 2},
    };
    for (const Case &c : cases) {
        s_page_state = c.page_state;
        s_choice = c.choice;
        g_ScriptVariableBank[41] = 7;
        // Var 41 plays two parts. Opcode 34 reads it as the page number and must leave the 7
        // alone, while opcode 67 writes its answer there.
        EXPECT_EQ(RunOne(c.opcode, {Var(41)}), c.continues) << c.name;
        EXPECT_EQ(g_ScriptVariableBank[41], c.out) << c.name;
    }
}

TEST_F(SceneOps, ChoiceRightAfterAnOpenIsMinusOne)
{
    // The dialogue boxes themselves: an open resets the choice result.
    Script s;
    // Written out by hand, without LoadMarked, because both instructions have to run in the same
    // pass: the choice is read before anything else can change it.
    s.Op(13, {Imm(1)});
    s.Op(67, {Var(41)});
    s.Op(2, {Imm(0)});
    StartScene();
    Load({s, s, s});
    // Any value but -1 will do, so that the result is known to come from opcode 67.
    g_ScriptVariableBank[41] = 7;
    RunQueue(Spawn(1));
    EXPECT_EQ(int32_t(g_ScriptVariableBank[41]), -1);
}

TEST_F(SceneOps, ThirteenWithFourBoxesOpenContinues)
{
    // The dialogue boxes themselves: all four busy, the open does nothing
    // and the script goes on.
    Render_SetupFogLayer(nullptr);
    for (int page = 1; page <= 4; ++page)
        Render_SetupColorTable(page, 0, nullptr);
    // Page 9 finds no free box. The instruction must still continue, or the script would hang here
    // until a box closes.
    EXPECT_TRUE(RunOne(13, {Imm(9)}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_TextboxEntries[i].page, i + 1) << "box " << i;
        EXPECT_EQ(g_TextboxEntries[i].state, TEXTBOX_OPENED) << "box " << i;
    }
    EXPECT_EQ(Draw_GetTextboxPageState(9), 0);
    // Empties the boxes again, so the four pages opened here are not still up in the next test.
    Render_SetupFogLayer(nullptr);
}

// A background of two entries and one group of three frames; entry 0
// has bounds so that moves clamp.
std::vector<uint8_t> TwoEntries(uint32_t group_flags)
{
    bgtest::Entry e;
    e.base_x = 10;
    e.base_y = 20;
    e.depth = 5;
    bgtest::Group g{group_flags, 0, {{0, 1}, {1, 2}, {0, 3}}};
    std::vector<uint8_t> b = bgtest::Build({e, e}, {bgtest::Camera{}}, {g});
    // The word at byte 20 of the block is the offset of the entries. The bounds are written into
    // the built block at byte 16 of entry 0, as min x, max x, min y and max y.
    const size_t slot = vq::ReadU32(b.data() + 20);
    const int16_t bounds[4] = {0, 40, 0, 30};
    for (int i = 0; i < 4; ++i)
        vq::WriteU16(b.data() + slot + 16 + 2 * i, uint16_t(bounds[i]));
    return b;
}

uint32_t GroupFlags(const bgtest::Scene &scene)
{
    const uint8_t *bg = scene.block.data();
    // The word at byte 16 is the offset of the first group. The low byte of the group's first word
    // holds the flags and the upper 24 bits the frame count, so the count is masked off.
    return vq::ReadU32(bg + vq::ReadU32(bg + 16)) & 0xFF;
}

TEST_F(SceneOps, GroupModeBits)
{
    // The two opcodes treat their bits differently. Opcode 126 masks with 0x30 and ORs the rest
    // in: 0x2F gives 0x20. Opcode 127 turns 0x20 into 0x10, leaves a 0x20 that is already set, and
    // does nothing for 0x30.
    struct Case {
        const char *name;
        uint32_t opcode, bits, before, expected;
    } cases[] = {
        {"127 with 0x20 sets 0x10 only", 127, 0x20, 0x00, 0x10},
        {"127 with 0x20 leaves a set 0x20", 127, 0x20, 0x20, 0x30},
        {"127 with 0x30 sets nothing", 127, 0x30, 0x02, 0x02},
        {"126 ORs in 0x20 and 0x10 only", 126, 0x2F, 0x00, 0x20},
    };
    for (const Case &c : cases) {
        // A new block for each case, so the flags start from the case's own value.
        bgtest::Scene scene(TwoEntries(c.before));
        ASSERT_TRUE(RunOne(c.opcode, {Imm(0), Imm(c.bits)})) << c.name;
        EXPECT_EQ(GroupFlags(scene), c.expected) << c.name;
    }
}

TEST_F(SceneOps, GroupFrameIsRead)
{
    bgtest::Scene scene(TwoEntries(0));
    ASSERT_TRUE(RunOne(116, {Imm(0), Imm(2)}));
    EXPECT_EQ(GroupFlags(scene), 0x02u) << "jumping sets the group running";
    // 9 is not a frame of this group, so the 2 below must have been read from it.
    g_ScriptVariableBank[41] = 9;
    ASSERT_TRUE(RunOne(122, {Imm(0), Var(41)}));
    EXPECT_EQ(g_ScriptVariableBank[41], 2u);
}

TEST_F(SceneOps, MoveABackgroundEntryOrRecord)
{
    bgtest::Scene scene(TwoEntries(0));
    uint8_t *bg = scene.block.data();
    uint8_t *entry0 = bg + vq::ReadU32(bg + 20);
    // dx 50 clamps to max x 40; dy -30 to min y 0; depth 5 + 0x10003 as 16 bits = 8.
    ASSERT_TRUE(RunOne(113, {Imm(0), Imm(50), Imm(U32(-30)), Imm(0x10003)}));
    // Base x is 10, so the sum is 60 before the clamp, and base y gives 20 - 30 = -10. The results
    // go to bytes 12 and 14, while the base values at 8 and 10 are the start of the sum.
    EXPECT_EQ(vq::ReadS16(entry0 + 12), 40);
    EXPECT_EQ(vq::ReadS16(entry0 + 14), 0);
    // The depth is a 12-bit field that starts at bit 8 of the first word.
    EXPECT_EQ((vq::ReadU32(entry0) >> 8) & 0xFFF, 8u);

    // Past the two entries the number picks a 56-byte record of the table
    // at the stored offset: with offset 64 record 2 starts at 176.
    uint8_t *record = bg + 64 + 56 * 2;
    std::memset(record, 0, 48);
    vq::WriteU16(record + 8, 100);  // base x
    vq::WriteU16(record + 10, 100); // base y
    const int16_t bounds[4] = {0, 200, 0, 200};
    for (int i = 0; i < 4; ++i)
        vq::WriteU16(record + 16 + 2 * i, uint16_t(bounds[i]));
    g_GameState.geometry_prims_offset = 64;
    // Records lie 56 bytes apart, but only the first 48 bytes of the last one have to fit in the
    // table. One byte less is the -1 case below.
    g_GameState.geometry_length = 64 + 56 * 2 + 48;
    uint32_t words[4] = {2, 5, U32(-5), 1};
    // The opcode's function is called directly with pointers to the operand words. It returns 1 to
    // go on and -1 when it fails.
    uint32_t *ops[4] = {&words[0], &words[1], &words[2], &words[3]};
    EXPECT_EQ(Script_SetSceneEntryAnim(ops, 4), 1);
    EXPECT_EQ(vq::ReadS16(record + 12), 105);
    EXPECT_EQ(vq::ReadS16(record + 14), 95);
    EXPECT_EQ((vq::ReadU32(record) >> 8) & 0xFFF, 1u);

    struct Case {
        const char *name;
        uint32_t n, offset, length;
        // A negative number must not be taken as signed into the table. With offset 64, record -1
        // would start at 64 - 56 = 8, and with offset 400, record -7 at 400 - 392 = 8, both inside
        // the block's own header.
        int32_t expected;
    } bad[] = {
        {"record past the table", 2, 64, 64 + 56 * 2 + 47, -1},
        {"a negative number names no entry", U32(-1), 64, 4096, 1},
        {"nor a record before the table", U32(-7), 400, 4096, 1},
    };
    for (const Case &c : bad) {
        // A copy of the whole block, so a write at any place in it shows, not just one in the
        // expected record.
        const std::vector<uint8_t> before = scene.block;
        g_GameState.geometry_prims_offset = c.offset;
        g_GameState.geometry_length = c.length;
        words[0] = c.n;
        EXPECT_EQ(Script_SetSceneEntryAnim(ops, 4), c.expected) << c.name;
        EXPECT_EQ(scene.block, before) << c.name;
    }
}

TEST_F(SceneOps, ExtremeOperandsWrapAsThirtyTwoBitWords)
{
    // Script operands are whole words: the setters add and subtract them in
    // 32 bits, wrapping, and keep what lands in their 16-bit fields.
    bgtest::Scene scene(TwoEntries(0));
    uint8_t *bg = scene.block.data();
    // Entries are 64 bytes long, so this is the second one. It has none of the bounds that
    // TwoEntries writes into entry 0.
    uint8_t *entry1 = bg + vq::ReadU32(bg + 20) + 64;

    // 188: (0x10000 - 0x80000001) = 0x8000FFFF, >> 8 = 0xFF8000FF: rate 0x00FF;
    // (0x10000 - 0x8000) >> 8 = 0x80.
    ASSERT_TRUE(RunOne(188, {Imm(1), Imm(1), Imm(0x80000001), Imm(0x8000)}));
    EXPECT_EQ(vq::ReadS16(entry1 + 28), 0xFF);
    EXPECT_EQ(vq::ReadS16(entry1 + 30), 0x80);

    // 115 with the base origin (5, -5) and base depth 1: 5 + 0x7FFFFFFF wraps
    // to 0x80000004 and clamps to the block's min x -32768; -5 + 0x80000000
    // wraps to 0x7FFFFFFB, max y 32767; 1 + 0x7FFFFFFF keeps its low 16
    // bits, 0.
    vq::WriteU16(bg + 40, 5);
    vq::WriteU16(bg + 42, uint16_t(-5));
    vq::WriteU16(bg + 36, 1);
    ASSERT_TRUE(RunOne(115, {Imm(0x7FFFFFFF), Imm(0x80000000), Imm(0x7FFFFFFF)}));
    // The sum has to be made in 32 bits before the clamp. Cut to 16 bits first, 0x7FFFFFFF would
    // be 0xFFFF and the sum 5 + 0xFFFF would come out as 4.
    EXPECT_EQ(vq::ReadS16(bg + 44), -32768);
    EXPECT_EQ(vq::ReadS16(bg + 46), 32767);
    EXPECT_EQ(vq::ReadS16(bg + 38), 0);
}

TEST_F(SceneOps, GroupFramesPastTheBlockAreLeftAlone)
{
    // A group whose frame list starts at its own record (the loader takes
    // it: one frame, entry 0): the hold byte of frame 0 is the low byte of
    // the frame count, so 125 can raise the count to 200, whose frames would
    // reach 400 bytes past the group, beyond the block's end.
    std::vector<uint8_t> b = TwoEntries(0);
    const uint32_t group = vq::ReadU32(b.data() + 16), length = vq::ReadU32(b.data());
    // Count 1 in the upper 24 bits and flags 0. The word at byte 12 is the offset of the frame
    // list from the group, and 0 lays the list over the group itself.
    vq::WriteU32(b.data() + group, 0x100);
    vq::WriteU32(b.data() + group + 12, 0);
    // Makes sure that the 400 bytes end inside the guard area. Beyond it a stray write would miss
    // the vector and the check could not see it.
    ASSERT_LT(group + 400, length + 512);
    // The vector grows, but the length word at the start of the block stays as it was, so for the
    // opcodes the block still ends at the old length.
    b.resize(length + 512, 0xA5); // guard bytes after the block
    bgtest::Scene scene(b);
    ASSERT_TRUE(RunOne(125, {Imm(0), Imm(0), Imm(200)}));
    // The hold of frame 0 has become the count, which proves that the set-up works and that the
    // next two opcodes meet 200 frames.
    ASSERT_EQ(vq::ReadU32(scene.block.data() + group) >> 8, 200u);
    ASSERT_TRUE(RunOne(124, {Imm(0), Imm(7)}));
    ASSERT_TRUE(RunOne(154, {Imm(0), Imm(0), Imm(199)}));
    int changed = 0;
    for (uint32_t i = length; i < length + 512; ++i)
        changed += scene.block[i] != 0xA5;
    EXPECT_EQ(changed, 0) << "bytes written past the block";
    // Frames inside the block still take their holds.
    EXPECT_EQ(scene.block[group + 3], 7);
}

// Effect modules: a class that counts stops and shows what commands saw.
struct PmCalls {
    int stops = 0;
    // -1 means that no command has arrived yet.
    int command = -1, sub = -1;
    intptr_t values[3] = {};
};
PmCalls s_pm;
int PmCreate(PmInstance *)
{
    return 0;
}
int PmCommand(PmInstance *, int command, int sub, intptr_t a, intptr_t b, intptr_t c)
{
    s_pm.command = command;
    s_pm.sub = sub;
    // Command 0 carries plain numbers. For other commands the three arguments are addresses of the
    // operand words, and the class answers by writing through them.
    if (command == 0) {
        s_pm.values[0] = a;
        s_pm.values[1] = b;
        s_pm.values[2] = c;
    } else if (sub == 1) {
        *reinterpret_cast<int32_t *>(a) = 11; // a class answering
    }
    return 0;
}
int PmStop(PmInstance *)
{
    // Only counted, so that a test can tell how many instances an opcode stopped.
    ++s_pm.stops;
    return 0;
}
const PmClass kCounting = {nullptr, PmCreate, PmCommand, nullptr, nullptr, PmStop, nullptr};

class SceneEffectOps : public SceneOps
{
  protected:
    void SetUp() override
    {
        SceneOps::SetUp();
        std::memcpy(saved_classes_, g_PmCmdHandlerArray, sizeof saved_classes_);
        // Leaves class 3 as the only one installed. The test that creates type 4 needs an empty
        // place there to get -8.
        std::memset(g_PmCmdHandlerArray, 0, sizeof g_PmCmdHandlerArray);
        g_PmCmdHandlerArray[3] = &kCounting;
        s_pm = PmCalls{};
        Pm_InitScene();
    }
    void TearDown() override
    {
        // Done before the table is put back, so the counting class is still installed while its
        // instances are stopped.
        Pm_StopAllBoth();
        std::memcpy(g_PmCmdHandlerArray, saved_classes_, sizeof saved_classes_);
        SceneOps::TearDown();
    }
    const PmClass *saved_classes_[PM_CLASSES] = {};
};

TEST_F(SceneEffectOps, CreateGivesTheSlotOrTheCode)
{
    struct Case {
        const char *name;
        uint32_t type;
        int32_t expected;
    } cases[] = {
        {"an installed class takes slot 0", 3, 0},
        {"a class that is not installed writes -8", 4, -8},
        {"a type past 191 writes -7", 192, -7},
    };
    for (const Case &c : cases) {
        // Frees slot 0, which the installed class is expected to get.
        Pm_StopAllBoth();
        // 99 is neither a slot nor one of the error codes expected here.
        g_ScriptVariableBank[41] = 99;
        FieldActor *a = LoadOne(106, {Imm(c.type), Var(41)});
        RunQueue(a);
        EXPECT_EQ(g_ScriptVariableBank[40], 1u) << c.name;
        EXPECT_EQ(int32_t(g_ScriptVariableBank[41]), c.expected) << c.name;
        if (c.expected >= 0) {
            // The instance belongs to the actor whose script created it. The opcode that stops a
            // slot depends on this owner.
            EXPECT_EQ(Pm_Slot(c.expected)->owner, a) << c.name;
        }
    }
}

TEST_F(SceneEffectOps, StopOnlyWhatTheActorOwns)
{
    FieldActor *a = LoadOne(151, {Imm(0)});
    FieldActor *other = Spawn(2);
    // Creates an instance of class 3 owned by the other actor and returns its slot. It has to be
    // slot 0, the one that the script names.
    ASSERT_EQ(Scene_LoadRoomAssets(3, other), 0);
    RunQueue(a);
    EXPECT_EQ(g_ScriptVariableBank[40], 1u);
    EXPECT_EQ(Pm_Slot(0)->state, PM_CREATED) << "another actor's instance keeps running";
    EXPECT_EQ(s_pm.stops, 0);

    a = LoadOne(151, {Imm(0)});
    // Loading gave a new actor, and slot 0 still holds the other actor's instance. It is stopped
    // to free the slot, and the count is cleared afterwards because that stop was counted as well.
    Pm_StopAllBoth();
    s_pm.stops = 0;
    ASSERT_EQ(Scene_LoadRoomAssets(3, a), 0);
    RunQueue(a);
    EXPECT_EQ(s_pm.stops, 1) << "its own instance stops";
}

TEST_F(SceneEffectOps, StopEverythingOfAFoundActorOrOfAll)
{
    // 152 finds type 2 subtype 0 and stops its two instances, not the third.
    FieldActor *a = LoadOne(152, {Imm(2), Imm(0)});
    FieldActor *other = Spawn(2);
    ASSERT_EQ(Scene_LoadRoomAssets(3, other), 0);
    ASSERT_EQ(Scene_LoadRoomAssets(3, other), 1);
    // The third instance belongs to the actor that runs the script, which shows that opcode 152
    // goes by the actor it finds and not by the one running.
    ASSERT_EQ(Scene_LoadRoomAssets(3, a), 2);
    RunQueue(a);
    EXPECT_EQ(s_pm.stops, 2);
    EXPECT_EQ(Pm_Slot(2)->state, PM_CREATED);

    s_pm.stops = 0;
    a = LoadOne(152, {Imm(2), Imm(1)});
    RunQueue(a);
    EXPECT_EQ(g_ScriptVariableBank[40], 1u) << "nobody found: nothing";
    EXPECT_EQ(s_pm.stops, 0);

    // Loading another script does not stop instances, so the one in slot 2 is still there and is
    // the only one left to count.
    ASSERT_TRUE(RunOne(153, {}));
    EXPECT_EQ(s_pm.stops, 1) << "153 stops the rest";
}

TEST_F(SceneEffectOps, CommandsStateAndAnswers)
{
    FieldActor *a = LoadOne(107, {Imm(0), Imm(4), Imm(U32(-1)), Imm(2), Imm(3)});
    ASSERT_EQ(Scene_LoadRoomAssets(3, a), 0);
    RunQueue(a);
    EXPECT_EQ(s_pm.command, 0);
    EXPECT_EQ(s_pm.sub, 4);
    // The operand word 0xFFFFFFFF arrives as -1: it is widened with its sign to the size of a
    // pointer.
    EXPECT_EQ(s_pm.values[0], -1);
    EXPECT_EQ(s_pm.values[1], 2);
    EXPECT_EQ(s_pm.values[2], 3);

    // 108 sub 0: the runner writes arg_a, arg_b and age into the operands.
    Pm_Slot(0)->arg_a = 7;
    Pm_Slot(0)->arg_b = 8;
    Pm_Slot(0)->age = 9;
    // Cleared first, so the values below must come from the answer.
    g_ScriptVariableBank[41] = g_ScriptVariableBank[42] = g_ScriptVariableBank[43] = 0;
    ASSERT_TRUE(RunOne(108, {Imm(0), Imm(0), Var(41), Var(42), Var(43)}));
    EXPECT_EQ(g_ScriptVariableBank[41], 7u);
    EXPECT_EQ(g_ScriptVariableBank[42], 8u);
    EXPECT_EQ(g_ScriptVariableBank[43], 9u);
    // Sub 1 is passed on to the class, which writes 11 through its first argument. Sub 0 above was
    // answered by the runner from the slot.
    ASSERT_TRUE(RunOne(108, {Imm(0), Imm(1), Var(41), Var(42), Var(43)}));
    EXPECT_EQ(g_ScriptVariableBank[41], 11u) << "the class answers through the operand";

    ASSERT_TRUE(RunOne(109, {Imm(0), Imm(2)}));
    // The 2 in the script is the value of PM_RUNNING, and opcode 110 below reads the same number
    // back.
    EXPECT_EQ(Pm_Slot(0)->state, PM_RUNNING);
    g_ScriptVariableBank[44] = 0;
    ASSERT_TRUE(RunOne(110, {Imm(0), Var(44)}));
    EXPECT_EQ(g_ScriptVariableBank[44], 2u);
    ASSERT_TRUE(RunOne(110, {Imm(30), Var(44)})) << "a bad slot is ignored";
    // The variable keeps the 2 of the read before, so a bad slot writes nothing, not even an error
    // code.
    EXPECT_EQ(g_ScriptVariableBank[44], 2u);
}

} // namespace
