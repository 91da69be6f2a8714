// The packet queue and the library calls over it, run on the software
// renderer: ordering, overflow, custom commands, the VRAM mirror and the
// display words.
#include "lumo/libgpu.h"
#include "lumo/libgpu_driver.h"
#include "lumo/lumo_gpu.h"
#include "lumo/lumo_platform_ops.h"
#include "platform/lumo_platform.h"
#include "platform/sdl3_video.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> s_log;
void CaptureLog(void *, int, SDL_LogPriority, const char *message)
{
    s_log.push_back(message);
}

// Counts matching lines, not matches: a line holding the text twice still adds one.
int CountLog(const std::string &needle)
{
    int n = 0;
    for (const std::string &line : s_log)
        n += line.find(needle) != std::string::npos;
    return n;
}

class GpuQueue : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Whatever the previous test left queued is dealt with before the platform starts over, so
        // it cannot draw into the fresh VRAM.
        ResetGraph(5);
        DrawSync(0);
        // A fresh platform start clears VRAM and the drawing state.
        Platform_ForgetStart();
        ASSERT_EQ(InitPlatform(), 1);
        // The capture is hooked up after the start, so tests count only lines from their own
        // calls; the clear drops those of the previous test.
        s_log.clear();
        SDL_SetLogOutputFunction(CaptureLog, nullptr);
    }
    void TearDown() override { SDL_SetLogOutputFunction(nullptr, nullptr); }
};

// Reads through the renderer and not through the queue, so the caller must DrawSync first to see
// queued drawing. Red is in the low five bits, 255 giving 31.
uint16_t Pixel(int x, int y)
{
    const Rect r = {int16_t(x), int16_t(y), 1, 1};
    uint16_t pixel = 0;
    Renderer_Ops()->StoreImage(&r, &pixel);
    return pixel;
}

TEST_F(GpuQueue, ClearedTableQueuesOnlyTheTerminator)
{
    PrimTag table[4];
    ClearOTagR(table, 4);
    DrawOTag(&table[3]);
    // The count is in words, not table entries: the terminator takes four whatever the table's
    // length, the same four that bring 8100 two-word tiles to 16204 further down.
    EXPECT_EQ(Lumo_GpuQueueCount(), 4);
    DrawSync(0);
    EXPECT_EQ(Lumo_GpuQueueCount(), 0);
}

TEST_F(GpuQueue, LaterAddedPrimitiveDrawsFirst)
{
    PrimTag table[1];
    ClearOTagR(table, 1);
    Tile1 a, b;
    SetTile1(&a);
    SetTile1(&b);
    a.r0 = 255, a.g0 = a.b0 = 0, a.x0 = 5, a.y0 = 5;
    b.g0 = 255, b.r0 = b.b0 = 0, b.x0 = 5, b.y0 = 5;
    // AddPrim links right behind the table entry, so the chain becomes entry, b, a. With the
    // opposite order the pixel would be green, 31 << 5 = 992.
    AddPrim(&table[0], &a);
    AddPrim(&table[0], &b);
    DrawOTag(&table[0]);
    DrawSync(0);
    EXPECT_EQ(Pixel(5, 5), 31); // B first, then A over it
}

TEST_F(GpuQueue, PacketLongerThanTheQueueIsSkipped)
{
    // Only the header is read: a skipped packet's payload is never touched.
    PrimTag huge = {0, 20000};
    Tile1 dot;
    SetTile1(&dot);
    dot.r0 = dot.g0 = dot.b0 = 255, dot.x0 = 7, dot.y0 = 3;
    dot.tag.next = LUMO_GPU_CHAIN_END;
    huge.next = reinterpret_cast<uintptr_t>(&dot);
    DrawOTag(&huge);
    // The chain goes on from the oversized header to the dot, whose two words are all the queue
    // holds.
    EXPECT_EQ(Lumo_GpuQueueCount(), 2);
    EXPECT_EQ(CountLog("longer than the queue"), 1);
    DrawSync(0);
    EXPECT_EQ(Pixel(7, 3), 0x7FFF);
}

TEST_F(GpuQueue, FullQueueDrainsOnceAndDrawsEverything)
{
    // 10000 one-pixel tiles are 20000 words: one drain on the way.
    static Tile1 dots[10000];
    static PrimTag table[1];
    ClearOTagR(table, 1);
    for (int i = 0; i < 10000; i++) {
        SetTile1(&dots[i]);
        // 8 >> 3 leaves 1, the least red that differs from cleared VRAM, and the 1000 by 10 grid
        // gives each tile its own pixel, so a tile lost in the drain would show.
        dots[i].r0 = 8, dots[i].g0 = dots[i].b0 = 0;
        dots[i].x0 = int16_t(i % 1000), dots[i].y0 = int16_t(i / 1000);
        AddPrim(&table[0], &dots[i]);
    }
    DrawOTag(&table[0]);
    DrawSync(0);
    EXPECT_EQ(CountLog("GPU queue full, calling exeque"), 1);
    EXPECT_EQ(CountLog("likely corrupted"), 0);
    for (int i = 0; i < 10000; i++)
        ASSERT_EQ(Pixel(i % 1000, i / 1000), 1) << i;
}

TEST_F(GpuQueue, LongPacketAtAFullQueueIsReportedAsCorrupted)
{
    static Tile1 dots[8100];
    static PrimTag table[1];
    ClearOTagR(table, 1);
    for (Tile1 &d : dots) {
        SetTile1(&d);
        AddPrim(&table[0], &d);
    }
    DrawOTag(&table[0]); // 16204 words queued
    // 300 zero words for a queue that already holds 16204: the old content is drained first, so
    // only this packet's 300 are left to count. The log gives the length in hex, 300 being 0x12C.
    struct {
        PrimTag tag;
        uint64_t words[300];
    } nops = {{LUMO_GPU_CHAIN_END, 300}, {}};
    DrawOTag(&nops);
    EXPECT_EQ(CountLog("packet 0x12C long, likely corrupted"), 1);
    EXPECT_EQ(Lumo_GpuQueueCount(), 300);
    DrawSync(0);
}

struct HandlerLog {
    int calls;
    int result;
};

// The return value is the number of words the command took, its own included; `user` is the
// HandlerLog given at registration.
int Record(const uint64_t *, int, void *user)
{
    auto *log = static_cast<HandlerLog *>(user);
    log->calls++;
    return log->result;
}

// While alive, the core draws through the platform's renderer with the
// texture-page operation recorded on the way.
class TexpageRecorder
{
  public:
    TexpageRecorder() : platform_(*Lumo_Platform())
    {
        s_recorder = *Renderer_Ops();
        // Only a lambda without captures converts to a plain function pointer, hence the static
        // members, which allow one recorder at a time. It forwards through Renderer_Ops(), since
        // calling s_recorder's own entry would recurse.
        s_recorder.SetTexpageMode = [](const uint16_t *value) {
            s_last = *value;
            Renderer_Ops()->SetTexpageMode(value);
        };
        platform_.Renderer = [] { return static_cast<const RendererOps *>(&s_recorder); };
        Lumo_SetPlatformOps(&platform_);
    }
    // The core was handed the address of platform_, so the normal binding has to be back before
    // that member is gone.
    ~TexpageRecorder() { Lumo_PlatformBind(); }
    // Outlives each recorder, so it must be set back to -1 before a new case or the last page
    // value remains.
    static inline int s_last = -1;

  private:
    static inline RendererOps s_recorder;
    LumoPlatformOps platform_;
};

TEST_F(GpuQueue, CustomCommandsConsumeWhatTheyReturn)
{
    struct Case {
        const char *name;
        int result;
        bool page_applied;
        int warnings;
    } cases[] = {{"returns 2: skips the next word", 2, false, 0},
                 {"returns 0: warned, one word", 0, true, 2}};
    for (const Case &c : cases) {
        HandlerLog log = {0, c.result};
        ASSERT_EQ(Lumo_GpuRegisterCommandHandler(0x1D, Record, &log), 0);
        s_log.clear();
        TexpageRecorder texpage;
        TexpageRecorder::s_last = -1;
        // When the handler returns 2, its first call takes word 0 and the page word, so the second
        // call is for word 2 and no page is set. When it returns 0, only word 0 is taken, page 5
        // is applied, and word 2 brings the second warning. Either way there are two calls.
        struct {
            PrimTag tag;
            uint64_t words[3];
        } packet = {{LUMO_GPU_CHAIN_END, 3}, {0x1D000000, 0xE1000005, 0x1D000001}};
        DrawOTag(&packet);
        DrawSync(0);
        EXPECT_EQ(log.calls, 2) << c.name;
        EXPECT_EQ(TexpageRecorder::s_last == 5, c.page_applied) << c.name;
        EXPECT_EQ(CountLog("custom command 1D returned invalid length 0"), c.warnings) << c.name;
    }
    // Each `log` ended with its pass of the loop, so the handler pointing at it must go before 1D
    // is drawn again.
    Lumo_GpuRegisterCommandHandler(0x1D, nullptr, nullptr);
    s_log.clear();
    struct {
        PrimTag tag;
        uint64_t words[1];
    } lone = {{LUMO_GPU_CHAIN_END, 1}, {0x1D000000}};
    DrawOTag(&lone);
    DrawSync(0);
    EXPECT_EQ(CountLog("unsupported command 1D"), 1);
    EXPECT_EQ(CountLog("[DispatchPackets]"), 1);
}

TEST_F(GpuQueue, HandlersNeverTakePrimitiveCodes)
{
    HandlerLog log = {0, 1};
    // A command code is one byte, so 256 is refused. 0x68 is Tile1's code: registering succeeds,
    // but the built-in drawing keeps the code and the handler is not called.
    EXPECT_EQ(Lumo_GpuRegisterCommandHandler(256, Record, &log), -1);
    ASSERT_EQ(Lumo_GpuRegisterCommandHandler(0x68, Record, &log), 0);
    Tile1 dot;
    SetTile1(&dot);
    dot.tag.next = LUMO_GPU_CHAIN_END;
    dot.r0 = 255, dot.g0 = dot.b0 = 0, dot.x0 = 1, dot.y0 = 1;
    DrawOTag(&dot);
    DrawSync(0);
    EXPECT_EQ(log.calls, 0);
    EXPECT_EQ(Pixel(1, 1), 31);
    Lumo_GpuRegisterCommandHandler(0x68, nullptr, nullptr);
}

TEST_F(GpuQueue, MirrorFollowsFillsAndCopies)
{
    ASSERT_EQ(Lumo_GpuSetVramCopy(1), 0);
    uint8_t *known = nullptr;
    uint16_t *mirror = Lumo_GpuGetVramCopy(&known);
    ASSERT_NE(mirror, nullptr);
    // Reaches past the 1024 by 512 VRAM: only x 1000 to 1023 and y 500 to 511 may become known.
    // The flags are one byte per pixel, at y * 1024 + x.
    Rect fill = {1000, 500, 100, 100};
    ClearImage(&fill, 255, 0, 0);
    DrawSync(0);
    EXPECT_EQ(known[499 * 1024 + 1000], 0);
    EXPECT_EQ(known[500 * 1024 + 999], 0);
    EXPECT_EQ(known[500 * 1024 + 1000], 1);
    EXPECT_EQ(known[511 * 1024 + 1023], 1);
    EXPECT_EQ(mirror[505 * 1024 + 1010], 31);
    EXPECT_EQ(known[0], 0); // no wrap to the other edge

    // Overlapping copy downwards gives what a copy through a buffer gives.
    std::vector<uint16_t> rows(16 * 16);
    for (int i = 0; i < 256; i++)
        rows[i] = uint16_t(i + 1);
    const Rect src = {100, 100, 16, 16};
    LoadImage(&src, rows.data());
    // Rows 104 to 115 are both source and target. Copied top down in place, (104,108) would get
    // the 1 just written at (102,104) and not 67; the distinct values make that visible.
    ASSERT_EQ(MoveImage(&src, 102, 104), 0);
    DrawSync(0);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(mirror[(104 + y) * 1024 + 102 + x], rows[y * 16 + x]) << x << "," << y;
    Lumo_GpuSetVramCopy(0);
    EXPECT_EQ(Lumo_GpuGetVramCopy(nullptr), nullptr);
}

TEST_F(GpuQueue, TransfersRefuseOrClampAsDocumented)
{
    Rect empty = {0, 0, 0, 8};
    EXPECT_EQ(MoveImage(&empty, 10, 10), -1);
    EXPECT_EQ(Lumo_GpuQueueCount(), 0);
    Rect wide = {0, 0, 2000, 4};
    // The clamp is written back to the caller's rectangle: 2000 becomes 1023, one short of a full
    // row.
    ClearImage(&wide, 0, 0, 0);
    EXPECT_EQ(wide.w, 1023);
    DrawSync(0);
}

std::vector<uint32_t> s_ctl;
void RecordCtl(uint32_t word)
{
    s_ctl.push_back(word);
}

TEST_F(GpuQueue, DisplayEnvironmentWords)
{
    gpucb.ctl = RecordCtl;
    // In the mode's low bits 640 wide is 3, and 480 high adds 4 and 0x20, which makes 0x27 whether
    // isinter is set or not. 24-bit colour adds 0x10.
    struct Case {
        const char *name;
        int w, h, interlace, rgb24;
        uint32_t mode;
    } cases[] = {
        {"640x480", 640, 480, 0, 0, 0x08000027},
        {"640x480 interlaced", 640, 480, 1, 0, 0x08000027},
        {"320x240", 320, 240, 0, 0, 0x08000001},
        {"320x240 24-bit", 320, 240, 0, 1, 0x08000011},
        {"368 wide", 368, 240, 0, 0, 0x08000040},
        {"512 wide", 512, 240, 0, 0, 0x08000002},
    };
    for (const Case &c : cases) {
        // The two range words are equal in every case, yet all four words are expected each time;
        // blanking the display makes the next PutDispEnv send them again. It comes before the
        // clear so that a word of its own is not counted.
        SetDispMask(0);
        s_ctl.clear();
        DispEnv env;
        SetDefDispEnv(&env, 0, 256, c.w, c.h);
        env.isinter = uint8_t(c.interlace);
        env.isrgb24 = uint8_t(c.rgb24);
        PutDispEnv(&env);
        ASSERT_EQ(s_ctl.size(), 4u) << c.name;
        EXPECT_EQ(s_ctl[0], 0x05000000u | 256 << 10) << c.name;
        // 608 + 2560 = 3168 across, and 16 + 240 = 256 down, even for 480 lines: the size shows
        // only in the mode word.
        EXPECT_EQ(s_ctl[1], 0x06000000u | 608 | 3168 << 12) << c.name;
        EXPECT_EQ(s_ctl[2], 0x07000000u | 16 | 256 << 10) << c.name;
        EXPECT_EQ(s_ctl[3], c.mode) << c.name;
        // The same environment again: the area word and nothing else.
        s_ctl.clear();
        PutDispEnv(&env);
        ASSERT_EQ(s_ctl.size(), 1u) << c.name;
        EXPECT_EQ(s_ctl[0] >> 24, 0x05u) << c.name;
    }
    ResetGraph(5);
}

} // namespace
