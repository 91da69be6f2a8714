// The game window end to end. The window tests run themselves again inside
// `xvfb-run` and read the screen back from Xvfb's frame-buffer file with
// tools/xscreen.py, which also types keys through XTest; every screen they
// read is kept as a PNG under the build tree's tests/e2e_window/screens.
#include "host/host_options.h"
#include "host/overlay_font.h"
#include "host/overlay_presenter.h"
#include "host/settings_overlay.h"
#include "lumo/libgpu.h"
#include "platform/lumo_overlay.h"
#include "platform/lumo_video.h"
#include "platform/renderers/gpu/gpu_vertex.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "support/fixtures.h"
#include "support/scene.h"
#include "support/window_support.h"
#include "title_pass.h"
#include "windowed_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using namespace windowtest;

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";

// Screen pixels that differ from `want(x, y)`; the first few are reported.
template <typename Want>
int Differences(const std::vector<uint8_t> &screen, Want want, const char *what)
{
    int differences = 0;
    for (int y = 0; y < 960 && !screen.empty(); ++y)
        for (int x = 0; x < 1280; ++x) {
            const uint8_t *p = &screen[(size_t(y) * 1280 + x) * 3];
            const std::array<uint8_t, 3> w = want(x, y);
            if (p[0] == w[0] && p[1] == w[1] && p[2] == w[2]) continue;
            if (differences++ < 5)
                ADD_FAILURE() << what << ": (" << x << "," << y << ") is " << int(p[0]) << ","
                              << int(p[1]) << "," << int(p[2]) << ", expected " << int(w[0]) << ","
                              << int(w[1]) << "," << int(w[2]);
        }
    return differences;
}

// The overlay of the display-off check: a green top-right quarter, drawn with
// the fill pipeline over the whole image (VRAM units: x 512..1024, y 0..256).
void DrawGreenQuarter(SDL_GPUCommandBuffer *, SDL_GPURenderPass *pass)
{
    SDL_BindGPUGraphicsPipeline(pass, g_Platform.gpu.fill);
    const SDL_GPUBufferBinding quad = {g_Platform.gpu.quad_buffer, 0};
    SDL_BindGPUVertexBuffers(pass, 0, &quad, 1);
    SDL_DrawGPUPrimitives(pass, 4, 1, 0, 0);
}

void UploadGreenQuarter(void)
{
    GpuVertex quad[4] = {};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = int16_t((i & 1) ? 1024 : 512);
        quad[i].y = int16_t((i & 2) ? 256 : 0);
        quad[i].g = 255;
        quad[i].mark = 255;
    }
    SDL_GPUDevice *device = g_Platform.device;
    std::memcpy(SDL_MapGPUTransferBuffer(device, g_Platform.gpu.batch_upload, true), quad,
                sizeof quad);
    SDL_UnmapGPUTransferBuffer(device, g_Platform.gpu.batch_upload);
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    const SDL_GPUTransferBufferLocation src = {g_Platform.gpu.batch_upload, 0};
    const SDL_GPUBufferRegion dst = {g_Platform.gpu.quad_buffer, 0, sizeof quad};
    SDL_UploadToGPUBuffer(copy, &src, &dst, false);
    SDL_EndGPUCopyPass(copy);
    ASSERT_TRUE(SubmitCmdAndWait());
}

// The software scene fixture, shown in the 1280 x 960 window: the screen is
// the captured 320 x 240 frame scaled 4 times with nearest filtering, exactly.
// With the display off the window is black, and an overlay still draws.
TEST(WindowScreen, SceneFixtureFillsTheWindowAndTheOverlayDrawsOverBlack)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb();
    const vqtest::TempDir temp("scene");
    const std::string builder =
        "python3 '" VQ_SOURCE_DIR "/tools/fixtures/gpu_scene_fixture.py' '" + temp.path() + "'";
    ASSERT_EQ(std::system(builder.c_str()), 0) << builder;
    const std::string vram_bytes = vqtest::ReadFile(temp.path() + "/scene_vram.bin");
    const std::string fixture = vqtest::ReadFile(temp.path() + "/scene_frame.rgb");
    ASSERT_EQ(vram_bytes.size(), size_t(1024 * 512 * 2));
    ASSERT_EQ(fixture.size(), size_t(320 * 240 * 3));

    ResetGraph(0);
    std::vector<uint16_t> vram(1024 * 512);
    for (size_t i = 0; i < vram.size(); ++i)
        vram[i] = uint16_t(uint8_t(vram_bytes[2 * i]) | uint8_t(vram_bytes[2 * i + 1]) << 8);
    const Rect all = {0, 0, 1024, 512};
    LoadImage(&all, vram.data());
    DrawSync(0);
    DispEnv disp;
    SetDefDispEnv(&disp, 0, 0, 320, 240);
    PutDispEnv(&disp);
    SetDispMask(1);
    for (int i = 0; i < 8; ++i)
        Lumo_VideoVSync(0);
    ASSERT_NE(g_Platform.window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(g_Platform.window, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);

    int fw = 0, fh = 0;
    unsigned char *frame = Lumo_VideoAllocCapturedFrame(&fw, &fh);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(fw, 320);
    ASSERT_EQ(fh, 240);
    EXPECT_EQ(std::memcmp(frame, fixture.data(), fixture.size()), 0)
        << "the capture is the fixture's frame";
    const std::vector<uint8_t> screen = Capture(fbdir, "scene_window");
    EXPECT_EQ(Differences(
                  screen,
                  [&](int x, int y) {
                      const unsigned char *p = frame + (size_t(y / 4) * 320 + x / 4) * 3;
                      return std::array<uint8_t, 3>{p[0], p[1], p[2]};
                  },
                  "scene"),
              0);
    std::free(frame);

    UploadGreenQuarter();
    Lumo_OverlayRender_SDL3GPU(DrawGreenQuarter);
    SetDispMask(0);
    for (int i = 0; i < 8; ++i)
        Lumo_VideoVSync(0);
    const std::vector<uint8_t> dark = Capture(fbdir, "display_off_overlay");
    EXPECT_EQ(Differences(
                  dark,
                  [](int x, int y) {
                      const bool green = x >= 640 && y < 480;
                      return std::array<uint8_t, 3>{0, uint8_t(green ? 255 : 0), 0};
                  },
                  "display off"),
              0);
    Lumo_OverlayRender_SDL3GPU(nullptr);
}

// The scene drawn by the GPU renderer at twice the resolution in the 1280 x
// 960 window: the screen is the 640 x 480 rendered frame scaled twice with
// nearest filtering.
TEST(WindowScreen, SceneAtTwiceTheResolution)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb();
    ASSERT_EQ(Lumo_VideoSetInternalResolution(2), 0);
    vqtest::DrawSceneFrame();
    SetDispMask(1);
    for (int i = 0; i < 8; ++i)
        Lumo_VideoVSync(0);
    int fw = 0, fh = 0;
    unsigned char *frame = Lumo_VideoAllocRenderedFrame(&fw, &fh);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(fw, 640);
    ASSERT_EQ(fh, 480);
    const std::vector<uint8_t> screen = Capture(fbdir, "scene_2x");
    EXPECT_EQ(Differences(
                  screen,
                  [&](int x, int y) {
                      const unsigned char *p = frame + (size_t(y / 2) * 640 + x / 2) * 3;
                      return std::array<uint8_t, 3>{p[0], p[1], p[2]};
                  },
                  "scene at 2x"),
              0);
    std::free(frame);
}

std::vector<std::string> LinesWith(const std::string &text, const std::string &needle)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos) lines.push_back(line);
    return lines;
}

std::string RunGame(const std::string &home, const std::string &args, std::string *out,
                    std::string *err, int *rc)
{
    *rc =
        vqtest::Run("env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + home +
                        "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen "
                        "timeout 180 '" +
                        kProgram + "' " + args + " </dev/null",
                    out, err);
    return *err;
}

// The hidden GPU window draws every primitive itself; its native VRAM is the
// software run's, byte for byte, whatever the internal resolution.
TEST(GameRun, HeadlessGpuMatchesHeadlessSoftware)
{
    const std::string d = vqtest::NewTempDir("hgpu");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    std::string sw_out, sw_err;
    int rc = 0;
    RunGame(d + "/home",
            "--headless --disc '" + disc + "' --frame-limit 240 --dump-vram '" + d + "/sw.bin'",
            &sw_out, &sw_err, &rc);
    ASSERT_EQ(rc, 0) << sw_err;
    const std::string software = vqtest::ReadFile(d + "/sw.bin");
    ASSERT_EQ(software.size(), 1048576u);
    struct ScaleCase {
        const char *scale;
        const char *log; // the scaled target's line, or none at 1x
    };
    const ScaleCase cases[] = {{"1", nullptr},
                               {"2", "internal resolution set to 2x (2048x1024)"},
                               {"4", "internal resolution set to 4x (4096x2048)"}};
    for (const ScaleCase &c : cases) {
        std::string out, err;
        const std::string dump = d + "/gpu" + c.scale + ".bin";
        RunGame(d + "/home",
                std::string("--headless-gpu --internal-resolution ") + c.scale + " --disc '" +
                    disc + "' --frame-limit 240 --dump-vram '" + dump + "'",
                &out, &err, &rc);
        ASSERT_EQ(rc, 0) << c.scale << "x: " << err;
        EXPECT_EQ(LinesWith(err, "SDL_GPU with driver").size(), 1u) << err;
        if (c.log) {
            EXPECT_EQ(LinesWith(err, c.log).size(), 1u) << err;
        }
        EXPECT_EQ(LinesWith(err, "vsync forced OFF, internal frame limiter disabled").size(), 1u)
            << err;
        EXPECT_NE(out.find("\"event\":\"frame_limit\""), std::string::npos) << out;
        EXPECT_TRUE(vqtest::ReadFile(dump) == software)
            << c.scale << "x: the GPU and software VRAM dumps differ";
    }
}

// The rendered frame of a widescreen run at 2x: twice the display's lines,
// (16 x lines + 4) / 9 wide.
TEST(GameRun, HeadlessGpuWidescreenFrameIsSixteenByNine)
{
    const std::string d = vqtest::NewTempDir("hgpuwide");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    std::string out, err;
    int rc = 0;
    RunGame(d + "/home",
            "--headless-gpu --internal-resolution 2 --widescreen 1 --disc '" + disc +
                "' --frame-limit " + vqtest::After(140) + " " + vqtest::PassTitleArgs() +
                "--dump-frame '" + d + "/f.ppm'",
            &out, &err, &rc);
    ASSERT_EQ(rc, 0) << err;
    // The first scene of a new game shows a 15-bit display.
    const size_t at = out.find("\"display\":{");
    ASSERT_NE(at, std::string::npos) << out;
    const size_t lines = out.find("\"h\":", at);
    ASSERT_NE(lines, std::string::npos) << out;
    const int display_h = std::atoi(out.c_str() + lines + 4);
    EXPECT_NE(out.find("\"rgb24\":0", at), std::string::npos) << out;
    const std::string ppm = vqtest::ReadFile(d + "/f.ppm");
    std::istringstream header(ppm);
    std::string magic;
    int w = 0, h = 0, depth = 0;
    header >> magic >> w >> h >> depth;
    ASSERT_EQ(magic, "P6");
    EXPECT_EQ(depth, 255);
    EXPECT_EQ(h, 2 * display_h);
    EXPECT_EQ(w, (16 * h + 4) / 9);
    EXPECT_EQ(ppm.size() > size_t(w) * h * 3, true);
}

// The F6 view of VRAM dump `dump` (1024 x 512 little-endian 15-bit pixels)
// on the 1280 x 960 screen `view`: black bars above row 160 and below row
// 799, the VRAM between them scaled by 1.25 with nearest filtering. The pixel
// centre x + 0.5 samples VRAM column (x + 0.5) x 0.8 = (2x + 1) x 2 / 5,
// where an exact half may round either way. Colours widen as the captures
// do: round(c x 255 / 31). The pixels that differ; the first few are
// reported when `report` is set.
int VramViewDifferences(const std::string &view, const std::string &dump, bool report)
{
    if (view.size() != size_t(1280 * 960 * 3) || dump.size() != 1048576u) return 1280 * 960;
    auto lit = [&](int row) {
        for (int x = 0; x < 1280 * 3; ++x)
            if (view[size_t(row) * 1280 * 3 + x] != 0) return true;
        return false;
    };
    auto rgb = [&](int vx, int vy) {
        const size_t at = (size_t(vy) * 1024 + size_t(vx)) * 2;
        const int word = uint8_t(dump[at]) | uint8_t(dump[at + 1]) << 8;
        std::array<uint8_t, 3> out;
        for (int c = 0; c < 3; ++c)
            out[size_t(c)] = uint8_t((((word >> (5 * c)) & 31) * 255 + 15) / 31);
        return out;
    };
    int differences = 0;
    auto differ = [&](const std::string &what) {
        if (report && differences < 5) ADD_FAILURE() << what;
        ++differences;
    };
    for (int y = 0; y < 960; ++y)
        if ((y < 160 || y >= 800) && lit(y)) differ("the bars are black: row " + std::to_string(y));
    // VRAM row 0 (the textures at the top) lands on row 160.
    bool row0_lit = false;
    for (int vx = 0; vx < 1024; ++vx)
        row0_lit = row0_lit || rgb(vx, 0) != std::array<uint8_t, 3>{0, 0, 0};
    if (lit(160) != row0_lit) differ("VRAM row 0 (the textures at the top) lands on row 160");
    auto samples = [](int p) {
        const int scaled = (2 * p + 1) * 2;
        std::vector<int> cells = {scaled / 5};
        if (scaled % 5 == 0 && cells[0] > 0) cells.push_back(cells[0] - 1);
        return cells;
    };
    for (int y = 160; y < 800; ++y)
        for (int x = 0; x < 1280; ++x) {
            const uint8_t *p = reinterpret_cast<const uint8_t *>(&view[(size_t(y) * 1280 + x) * 3]);
            bool found = false;
            for (int vy : samples(y - 160))
                for (int vx : samples(x))
                    found = found || rgb(vx, vy) == std::array<uint8_t, 3>{p[0], p[1], p[2]};
            if (!found) differ("VRAM view: (" + std::to_string(x) + "," + std::to_string(y) + ")");
        }
    return differences;
}

// A windowed run past the title: driver vsync on Xvfb's 60 Hz screen, frames
// presented for seconds, and F6 showing the whole VRAM at 2:1 between black
// bars (rows 160 to 799).
TEST(GameRun, WindowedRunTakesDriverVsyncAndF6ShowsTheWholeVram)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb();
    const std::string d = vqtest::NewTempDir("window");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    // Headless, the title is passed by vblank 650: the first scene shows its display,
    // its textures lie in VRAM from row 0 (x 640 to 799), and its VRAM holds
    // still once it has started. A headless run dumps that VRAM well after
    // the start; the windowed run must come to show the same.
    std::string out, err;
    int rc = 0;
    RunGame(d + "/headless",
            "--headless --disc '" + disc + "' " + vqtest::PassTitleArgs() + "--frame-limit " +
                vqtest::After(805) + " --dump-vram '" + d + "/vram.bin'",
            &out, &err, &rc);
    ASSERT_EQ(rc, 0) << err;
    const std::string dump = vqtest::ReadFile(d + "/vram.bin");
    ASSERT_EQ(dump.size(), 1048576u);

    std::filesystem::create_directories(d + "/home");
    vqtest::WriteFile(d + "/home/vantor-qel.toml", ""); // no first-start setup
    // Return and x pass the title into the scene (a schedule of vblanks could
    // miss the prompt on a loaded machine), then F6 goes in. The view is read
    // again and again until it shows the headless run's VRAM and the window
    // has presented for seconds (one report a second); the run is then
    // stopped. A generous frame limit only ends a run left behind.
    const std::string py = "'" + Python() + "' '" + kTool + "' ";
    const char *window = "Vantor Qel (Mods) - F1: Mods";
    vqtest::WriteFile(
        d + "/run.sh",
        vqtest::WindowedGameStart(kProgram, d, "--disc '" + disc + "' --frame-limit 30000", 3,
                                  std::string(vqtest::kQuitBySignal) + "timeout 280 ") +
            "echo $game >'" + d + "/pid'\n" + IntoRoomLines(d + "/err.txt", window, 80) +
            Xscreen("grab '" + std::string(fbdir) + "' '" + d + "/game.rgb'") + "\n" +
            KeyLine("F6", window) + "echo sent >'" + d + "/f6'\nwait $game\n");
    const std::string start = "(sh '" + d + "/run.sh'; echo $? >'" + d + "/rc.tmp'; mv '" + d +
                              "/rc.tmp' '" + d + "/rc') >'" + d + "/run.txt' 2>&1 </dev/null &";
    ASSERT_EQ(std::system(start.c_str()), 0);
    const std::string view = d + "/vram_view.rgb";
    const std::string grab = py + "grab '" + fbdir + "' '" + view + "'";
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    while (!shown && !std::filesystem::exists(d + "/rc") &&
           std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(d + "/f6") && std::system(grab.c_str()) == 0)
            shown =
                VramViewDifferences(vqtest::ReadFile(view), dump, false) == 0 &&
                LinesWith(vqtest::ReadFile(d + "/err.txt"), "[Presentation FPS] actual=").size() >=
                    5;
        if (!shown) usleep(100000);
    }
    const std::string pid = vqtest::ReadFile(d + "/pid");
    if (!pid.empty()) vqtest::Run("kill " + pid + " 2>/dev/null");
    for (int i = 0; i < 600 && !std::filesystem::exists(d + "/rc"); ++i)
        usleep(100000);
    const std::string game_err = vqtest::ReadFile(d + "/err.txt");
    EXPECT_EQ(vqtest::ReadFile(d + "/rc"), "0\n") << vqtest::ReadFile(d + "/run.txt") << game_err;
    EXPECT_EQ(LinesWith(game_err, "detected 60.00 Hz monitor, use driver VSync").size(), 1u)
        << game_err;
    // The window kept presenting for seconds; how many frames a second is the
    // pacing benchmark's figure (window_pace_bench).
    EXPECT_GE(LinesWith(game_err, "[Presentation FPS] actual=").size(), 5u) << game_err;
    for (const char *name : {"game", "vram_view"}) {
        const std::string png =
            "'" + Python() + "' '" VQ_SOURCE_DIR "/tools/frame_png.py' write '" + d + "/" + name +
            ".rgb' 1280 960 '" + Screens() + "/windowed_" + name + ".png'";
        EXPECT_EQ(std::system(png.c_str()), 0) << png;
    }
    EXPECT_EQ(VramViewDifferences(vqtest::ReadFile(view), dump, true), 0)
        << "the last view read (windowed_vram_view.png) is not the scene's VRAM";
}

// The panel as Escape opens it, painted here at the 1280 x 960 window's scale
// 1.125, over the game picture dimmed to 38 %: what the screen must show.
// The game is paused while the panel is open, so the picture read just
// before Escape is the one under it. One step either way for the driver's
// rounding.
void ExpectPanelOverDimmedPicture(const std::string &before, const std::string &shown)
{
    ASSERT_EQ(before.size(), size_t(1280 * 960 * 3));
    ASSERT_EQ(shown.size(), size_t(1280 * 960 * 3));
    // Painted here with the program's own font, which this process starts.
    ASSERT_EQ(OverlayFontReady(), 1);
    Host_InitOptions(0);
    g_SettingsOverlay = {};
    g_SettingsOverlay.open = 1;
    OverlayLayout layout;
    OverlayComputeStateLayout(1280, 960, &layout);
    ASSERT_FLOAT_EQ(layout.scale, 1.125f);
    ASSERT_TRUE(Host_OverlaySizeSurface(layout.width, layout.height + 1));
    Host_OverlayPaintCurrent(layout.scale);
    const auto *panel = reinterpret_cast<const uint8_t *>(g_OverlaySurface.pixels);
    const auto *game = reinterpret_cast<const uint8_t *>(before.data());
    const auto *screen = reinterpret_cast<const uint8_t *>(shown.data());
    int differences = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) {
            const int px = x - layout.x, py = y - layout.y;
            const bool inside = px >= 0 && py >= 0 && px < layout.width && py < layout.height;
            const uint8_t *q = inside ? panel + (size_t(py) * layout.width + px) * 4 : nullptr;
            const size_t at = (size_t(y) * 1280 + x) * 3;
            for (int k = 0; k < 3; ++k) {
                const int dimmed = (game[at + k] * 38 + 50) / 100;
                const int want =
                    q ? std::min(255, q[k] + (dimmed * (255 - q[3]) + 127) / 255) : dimmed;
                if (std::abs(int(screen[at + k]) - want) <= 1) continue;
                if (differences++ < 5)
                    ADD_FAILURE() << "panel screen: (" << x << "," << y << ") channel " << k
                                  << " is " << int(screen[at + k]) << ", expected " << want;
                break;
            }
        }
    EXPECT_EQ(differences, 0);
    // The panel's own picture, kept beside the screens.
    std::string rgb(size_t(layout.width) * layout.height * 3, '\0');
    for (size_t i = 0; i < size_t(layout.width) * layout.height; ++i)
        for (int k = 0; k < 3; ++k)
            rgb[i * 3 + k] = char(panel[i * 4 + k]);
    const std::string raw = Screens() + "/overlay_panel_expected.rgb";
    vqtest::WriteFile(raw, rgb);
    const std::string png = "'" + Python() + "' '" VQ_SOURCE_DIR "/tools/frame_png.py' write '" +
                            raw + "' " + std::to_string(layout.width) + " " +
                            std::to_string(layout.height) + " '" + Screens() +
                            "/overlay_panel_expected.png'";
    EXPECT_EQ(std::system(png.c_str()), 0) << png;
}

TEST(GameRun, WindowedOverlayChangesDetailAndScreenshotIsSaved)
{
    const std::string d = vqtest::NewTempDir("overlay_run");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    std::filesystem::create_directories(d + "/home");
    // F12 takes screenshots; no first-start setup.
    vqtest::WriteFile(d + "/home/vantor-qel.toml", "[keyboard]\nScreenshot = 69\n");
    const std::string fb = d + "/fb", screens = Screens();
    std::filesystem::create_directories(fb);
    // Once the game presents: Escape opens the panel on "Picture detail",
    // Right raises it to 2x, Escape closes and saves; F12 opens the
    // screenshot dialog, Down Down Return saves it. Each picture is grabbed
    // once the screen has changed and holds still. The run is stopped once
    // the screenshot is saved; a generous frame limit only ends a run left
    // behind. Escape waits until the game's picture has held still for a
    // second: the panel is compared over the picture read before it, and a
    // loaded machine may still be fading the title in.
    auto xs = [](const std::string &command) { return Xscreen(command) + "\n"; };
    auto key = [&](const char *name) { return KeyLine(name, "Vantor Qel"); };
    const std::string script =
        vqtest::WindowedGameStart(kProgram, d, "--disc '" + disc + "' --frame-limit 30000", 2,
                                  std::string(vqtest::kQuitBySignal) + "timeout 280 ") +
        xs("grab-when '" + fb + "' '" + d + "/before.rgb' 120 lit=0-959 still=1") + key("Escape") +
        xs("grab-when '" + fb + "' '" + d + "/panel.rgb' 120 differs='" + d + "/before.rgb'") +
        key("Right") + key("Escape") +
        xs("grab-when '" + fb + "' '" + d + "/closed.rgb' 120 differs='" + d + "/panel.rgb'") +
        key("F12") +
        xs("grab-when '" + fb + "' '" + d + "/dialog.rgb' 120 differs='" + d + "/closed.rgb'") +
        key("Down") + key("Down") + key("Return") +
        PollLines("grep -q 'Screenshot saved: ' '" + d + "/err.txt'", 80) +
        "kill $game\nwait $game\n";
    vqtest::WriteFile(d + "/run.sh", script);
    std::string out, err;
    const int rc = vqtest::Run(XvfbCommand(fb) + "sh '" + d + "/run.sh'", &out, &err);
    const std::string game_err = vqtest::ReadFile(d + "/err.txt");
    ASSERT_EQ(rc, 0) << err << game_err;
    for (const char *name : {"panel", "dialog"}) {
        const std::string png = "'" + Python() +
                                "' '" VQ_SOURCE_DIR "/tools/frame_png.py' write '" + d + "/" +
                                name + ".rgb' 1280 960 '" + screens + "/overlay_" + name + ".png'";
        EXPECT_EQ(std::system(png.c_str()), 0) << png;
    }
    ExpectPanelOverDimmedPicture(vqtest::ReadFile(d + "/before.rgb"),
                                 vqtest::ReadFile(d + "/panel.rgb"));
    const std::string toml = vqtest::ReadFile(d + "/home/vantor-qel.toml");
    EXPECT_NE(toml.find("internal_resolution = 2\n"), std::string::npos) << toml;
    EXPECT_EQ(LinesWith(game_err, "internal resolution set to 2x (2048x1024)").size(), 1u)
        << game_err;
    EXPECT_EQ(LinesWith(game_err, "Screenshot saved: ").size(), 1u) << game_err;
    int pictures = 0, reports = 0;
    std::error_code missing;
    for (const auto &entry :
         std::filesystem::directory_iterator(d + "/home/screenshots", missing)) {
        pictures += entry.path().extension() == ".png";
        reports += entry.path().extension() == ".json";
    }
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(reports, 1);
}

// Escape held past the auto-repeat delay closes the panel once: its repeats
// after the close do not open it again. Escape is held once the panel shows;
// the screen after the hold is read once it has left the panel's picture and
// held still for a second (a panel opened again by a repeat is in that
// picture, or in the last grab kept at the limit); the run is then stopped.
// The hold itself is timed: it is the behaviour under test.
TEST(GameRun, EscapeHeldToCloseThePanelKeepsItClosed)
{
    const std::string d = vqtest::NewTempDir("escape_held");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    std::filesystem::create_directories(d + "/home");
    vqtest::WriteFile(d + "/home/vantor-qel.toml", "");
    const std::string fb = d + "/fb";
    std::filesystem::create_directories(fb);
    const std::string script =
        vqtest::WindowedGameStart(kProgram, d, "--disc '" + disc + "' --frame-limit 30000", 2,
                                  std::string(vqtest::kQuitBySignal) + "timeout 150 ") +
        Xscreen("grab '" + fb + "' '" + d + "/before.rgb'") + "\n" +
        KeyLine("Escape", "Vantor Qel") +
        Xscreen("grab-when '" + fb + "' '" + d + "/panel.rgb' 120 differs='" + d + "/before.rgb'") +
        "\n" + Xscreen("hold Escape 1.5 'Vantor Qel'") + "\n" +
        Xscreen("grab-when '" + fb + "' '" + d + "/after.rgb' 120 differs='" + d +
                "/panel.rgb' still=1") +
        "\nkill $game\nwait $game\n";
    vqtest::WriteFile(d + "/run.sh", script);
    std::string out, err;
    const int rc = vqtest::Run(XvfbCommand(fb) + "sh '" + d + "/run.sh'", &out, &err);
    ASSERT_EQ(rc, 0) << err << vqtest::ReadFile(d + "/err.txt");
    // No panel: its top-left corner mark is not on the screen.
    const std::string after = vqtest::ReadFile(d + "/after.rgb");
    ASSERT_EQ(after.size(), size_t(1280 * 960 * 3));
    g_SettingsOverlay = {};
    g_SettingsOverlay.open = 1;
    OverlayLayout layout;
    OverlayComputeStateLayout(1280, 960, &layout);
    const size_t corner = (size_t(layout.y + 1) * 1280 + size_t(layout.x + 1)) * 3;
    for (int c = 0; c < 3; ++c)
        EXPECT_LT(uint8_t(after[corner + c]), 100) << "channel " << c;
}

} // namespace
