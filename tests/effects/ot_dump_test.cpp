// The bench's ordering-table dump against packets laid by hand.
#include "fx_bench.h"

#include "game/runtime/game_state.h"
#include "game/runtime/automation/ot_dump.h"
#include "lumo/libgpu.h"
#include "temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fxtest
{
namespace
{

class OtDump : public EffectsTest
{
};

TEST_F(OtDump, PacketsInDrawOrderWithTheirFields)
{
    PolyF3 f3{};
    SetPolyF3(&f3);
    f3.r0 = 10;
    f3.g0 = 20;
    f3.b0 = 30;
    f3.x0 = 1, f3.y0 = 2, f3.x1 = 3, f3.y1 = 4, f3.x2 = 5, f3.y2 = -6;
    PolyFT4 ft4{};
    SetPolyFT4(&ft4);
    ft4.r0 = ft4.g0 = ft4.b0 = 128;
    ft4.x0 = 0, ft4.y0 = 0, ft4.u0 = 0, ft4.v0 = 0, ft4.clut = 0x1234;
    ft4.x1 = 16, ft4.y1 = 0, ft4.u1 = 16, ft4.v1 = 0, ft4.tpage = 0x1E;
    ft4.x2 = 0, ft4.y2 = 16, ft4.u2 = 0, ft4.v2 = 16;
    ft4.x3 = 16, ft4.y3 = 16, ft4.u3 = 16, ft4.v3 = 16;
    DrawTPage page{};
    SetDrawTPage(&page, 0, 0, 0x1E);
    PrimTag *ot = g_Frame.ot[0];
    AddPrim(&ot[100], &f3);
    AddPrim(&ot[100], &ft4); // linked last, drawn first
    AddPrim(&ot[5], &page);
    const std::string expected =
        " 100 #0 code 2c rgb 808080 xy 0,0 uv 0,0 clut 1234 xy 16,0 uv 16,0 tpage 001e"
        " xy 0,16 uv 0,16 xy 16,16 uv 16,16\n"
        " 100 #1 code 20 rgb 1e140a xy 1,2 xy 3,4 xy 5,-6\n"
        "   5 #2 code e1 rgb 00001e tpage 001e\n";
    EXPECT_EQ(DumpOrderingTable(0), expected);
    EXPECT_EQ(OrderingTableHash(0), OrderingTableHash(0));
    const uint64_t before = OrderingTableHash(0);
    f3.x0 = 2;
    EXPECT_NE(OrderingTableHash(0), before) << "a changed point changes the hash";
    EXPECT_EQ(DumpOrderingTable(1), "") << "the other slot is empty";
}

// The harness's file: every effect slot, the packets of the frame last
// drawn with their words (E marks those in the effect buffer), the bytes
// of the effect buffer used.
TEST_F(OtDump, HarnessFileOfTheFrameLastDrawn)
{
    vqtest::TempDir dir("vq-otdump");
    const std::string path = dir.file("ot.txt");
    EXPECT_EQ(Boot_DumpOrderingTable(path.c_str()), -1) << "nothing drawn yet";

    // Drawn: slot 1 with a flat triangle in its effect buffer and a page
    // packet outside it; slot 0 is being built.
    auto *in_buffer = reinterpret_cast<PolyF3 *>(g_Frame.packets[1] + 32);
    SetPolyF3(in_buffer);
    in_buffer->r0 = 1, in_buffer->g0 = 2, in_buffer->b0 = 3;
    in_buffer->x0 = 4, in_buffer->y0 = 5;
    DrawTPage page{};
    SetDrawTPage(&page, 0, 0, 0x1E);
    AddPrim(&g_Frame.ot[1][7], in_buffer);
    AddPrim(&g_Frame.ot[1][4000], &page);
    DrawTPage building{};
    SetDrawTPage(&building, 0, 0, 0x1E);
    AddPrim(&g_Frame.ot[0][9], &building);
    Boot_NoteFrameDrawn(1, 64);
    const int rc = Boot_DumpOrderingTable(path.c_str());
    Boot_NoteFrameDrawn(-1, 0);
    ASSERT_EQ(rc, 0);

    std::string expected;
    for (int slot = 0; slot < 22; ++slot)
        expected += "pm " + std::to_string(slot) + " 0 255 255 255 0\n";
    expected += "ot 4000 e1 0 e100001e\n"
                "ot 7 20 1 20030201 00050004 00000000 00000000\n"
                "offset 64\n";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), expected);

    // A FIFO or a link an earlier run left at the temporary name is not
    // written through: the dump goes on and the linked file keeps its bytes.
    const std::string mine = dir.file("mine.txt");
    std::ofstream(mine) << "mine";
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        std::remove(path.c_str());
        ASSERT_EQ(fifo ? mkfifo((path + ".tmp").c_str(), 0600)
                       : symlink(mine.c_str(), (path + ".tmp").c_str()),
                  0);
        EXPECT_EXIT(
            {
                alarm(20); // a hang on the FIFO ends the child
                Boot_NoteFrameDrawn(1, 64);
                std::_Exit(Boot_DumpOrderingTable(path.c_str()) == 0 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
        std::ifstream again(path);
        std::stringstream dumped;
        dumped << again.rdbuf();
        EXPECT_EQ(dumped.str(), expected);
        std::ifstream kept(mine);
        std::stringstream bytes;
        bytes << kept.rdbuf();
        EXPECT_EQ(bytes.str(), "mine");
    }
}

} // namespace
} // namespace fxtest
