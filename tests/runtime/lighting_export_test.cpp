// The lit-mesh export: the whole JSON text of a small posed model, the VRAM
// file beside it, and the refusals that leave earlier files untouched.
#include "game/render/render_object.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/automation/automation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/automation/lighting_export.h"
#include "host/game_areas.h"

#include "lumo/lumo_gpu.h"

#include "../render/support/model_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string Read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return in ? s.str() : std::string("<missing>");
}

// Group 0 (projected) holds vertices 0-3 under a bone turned 90 degrees
// about y at (100, 200, 300); group 1 (not projected) holds vertex 4.
struct Mesh {
    std::vector<uint8_t> model, block;
    RenderObject ro{};
    SVector normals[LIGHTING_NORMAL_COUNT] = {};
    Vector origin = {10 << 16, 20 << 16, 30 << 16, 0};

    Mesh()
    {
        std::vector<vqtest::FixtureGroup> groups(2);
        groups[0].count = 4;
        groups[1].first = 4;
        groups[1].count = 1;
        groups[1].kind = 0;
        const std::vector<vqtest::FixtureVertex> vertices = {
            {8, -4, 2, 0}, {0, 0, 0, 300}, {4096, 0, 0, -1}, {0, 0, 4096, 300}, {1, 2, 3, 300}};
        const std::vector<uint8_t> uv = {1, 2, 0x40, 0x70, 3, 4, 8, 0, 5, 6, 0, 0, 7, 8, 0, 0};
        model = vqtest::BuildModel(
            groups, vertices, {0, 1}, nullptr,
            {{0, 0, {0, 1, 2, 3}, uv}, {3, 0, {0, 1, 4, 0}, {}}, {3, 0, {0, 1, 2, 0}, {}}});
        const uint8_t colours[5][4] = {
            {10, 20, 30, 0}, {40, 50, 60, 1}, {70, 80, 90, 0}, {100, 110, 120, 0}, {1, 1, 1, 0}};
        const size_t at = 28 + 12 * groups.size() + 8 * vertices.size();
        for (size_t v = 0; v < 5; ++v)
            for (size_t b = 0; b < 4; ++b)
                model[at + 4 * v + b] = colours[v][b];
        block.assign(2048, 0);
        g_ActiveDrawSlot = 0;
        Render_SetupEntityPrims(&ro, model.data(), block.data(), 0, 0, 0, 450, 0, nullptr, 1);
        ro.bones[0] = Matrix{{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}, {100, 200, 300}};
        normals[0] = {374, 4079, 0, 0};
    }
};

struct VramCopy {
    VramCopy() { Lumo_GpuSetVramCopy(1); }
    ~VramCopy() { Lumo_GpuSetVramCopy(0); }
};

TEST(LightingExport, WritesMeshAndVram)
{
    VramCopy vram;
    Mesh m;
    uint16_t *pixels = Lumo_GpuGetVramCopy(nullptr);
    ASSERT_NE(pixels, nullptr);
    pixels[0] = 0x1234;
    pixels[1024 * 512 - 1] = 0xBEEF;
    vqtest::TempDir dir("vq-light");
    const std::string path = dir.file("ezu.json");
    ASSERT_EQ(Boot_ExportLitMesh(&m.ro, m.origin, m.normals, path.c_str()), 0);
    // Vertex 0: (100, 200, 300) - (10, 20, 30) + (2, -4, -8); its normal turned:
    // (0, 4079/4096, -374/4096). Indices past the table and negative ones: (0, -1, 0).
    // The Gouraud triangle naming vertex 4 (an unprojected joint) is left out.
    const std::string expected =
        "{\"format\":1,\"origin\":[10,20,30],\"vertices\":["
        "[92,176,262,0,0.99584961,-0.091308594],[90,180,270,0,-1,0],"
        "[90,180,-3826,0,-1,0],[4186,180,270,0,-1,0],[-9,-18,-27,0,-1,0]],\"faces\":["
        "{\"indices\":[0,1,2,3],\"uv\":[[1,2],[3,4],[5,6],[7,8]],\"page\":8,\"clut\":28736,"
        "\"colors\":[[10,20,30],[40,50,60],[70,80,90],[100,110,120]]},"
        "{\"indices\":[0,1,2],\"uv\":[[0,0],[0,0],[0,0]],\"page\":-1,\"clut\":0,"
        "\"colors\":[[10,20,30],[40,50,60],[70,80,90]]}]}\n";
    EXPECT_EQ(Read(path), expected);
    const std::string bytes = Read(path + ".vram");
    ASSERT_EQ(bytes.size(), 1048576u);
    EXPECT_EQ(uint8_t(bytes[0]), 0x34);
    EXPECT_EQ(uint8_t(bytes[1]), 0x12);
    EXPECT_EQ(uint8_t(bytes[1048574]), 0xEF);
    EXPECT_EQ(uint8_t(bytes[1048575]), 0xBE);
    EXPECT_EQ(Read(path + ".part"), "<missing>");
}

TEST(LightingExport, RefusalsLeaveOldFiles)
{
    vqtest::TempDir dir("vq-light");
    const std::string path = dir.file("ezu.json");
    struct Case {
        const char *name;
        bool vram;
        void (*spoil)(Mesh &);
        std::string path;
    } cases[] = {
        {"vram copy off", false, [](Mesh &) {}, path},
        {"no joints", true, [](Mesh &m) { m.model[MODEL_GROUP_COUNT] = 0; }, path},
        {"no vertices", true, [](Mesh &m) { m.model[MODEL_VERTEX_COUNT] = 0; }, path},
        {"over 8192 vertices", true,
         [](Mesh &m) { vqtest::Put16(m.model, MODEL_VERTEX_COUNT, 8193); }, path},
        {"no primitives", true, [](Mesh &m) { m.ro.has_primitives = 0; }, path},
        {"no joint matrices", true, [](Mesh &m) { m.ro.bones = nullptr; }, path},
        {"path too long", true, [](Mesh &) {}, dir.file(std::string(1040, 'x'))},
        {"folder missing", true, [](Mesh &) {}, dir.file("none/ezu.json")},
    };
    for (const Case &c : cases) {
        {
            std::ofstream old(path);
            old << "old";
        }
        Mesh m;
        c.spoil(m);
        if (c.vram) Lumo_GpuSetVramCopy(1);
        EXPECT_EQ(Boot_ExportLitMesh(&m.ro, m.origin, m.normals, c.path.c_str()), -1) << c.name;
        Lumo_GpuSetVramCopy(0);
        EXPECT_EQ(Read(path), "old") << c.name;
        EXPECT_EQ(Read(path + ".vram"), "<missing>") << c.name;
        EXPECT_EQ(Read(path + ".part"), "<missing>") << c.name;
    }
    // A folder where the VRAM copy goes: the mesh beside it is not replaced.
    ASSERT_TRUE(std::filesystem::create_directory(path + ".vram"));
    Mesh m;
    Lumo_GpuSetVramCopy(1);
    EXPECT_EQ(Boot_ExportLitMesh(&m.ro, m.origin, m.normals, path.c_str()), -1);
    Lumo_GpuSetVramCopy(0);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Read(path + ".part"), "<missing>");
    EXPECT_EQ(Read(path + ".vram.part"), "<missing>");
}

// What an earlier run left at the temporary names is never written through:
// a FIFO there would hold the run, a link would lead the write into the
// file it names. The export goes on and the named file keeps its bytes.
TEST(LightingExport, LeftoversAtTheTemporaryNamesAreNotOpened)
{
    vqtest::TempDir dir("vq-light");
    const std::string path = dir.file("ezu.json"), mine = dir.file("mine.txt");
    {
        std::ofstream(mine) << "mine";
    }
    ASSERT_EQ(mkfifo((path + ".part").c_str(), 0600), 0);
    ASSERT_EQ(symlink(mine.c_str(), (path + ".vram.part").c_str()), 0);
    VramCopy vram;
    Mesh m;
    EXPECT_EXIT(
        {
            alarm(20); // a hang on the FIFO ends the child
            std::_Exit(Boot_ExportLitMesh(&m.ro, m.origin, m.normals, path.c_str()) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Read(mine), "mine");
    EXPECT_EQ(Read(path + ".vram").size(), 1048576u);
    EXPECT_EQ(Read(path).substr(0, 12), "{\"format\":1,");
}

// The command at a control point: the export is written and the run stops
// again at the very next vblank.
TEST(LightingExport, ControlCommandGoesOnToNextVblank)
{
    ASSERT_EQ(Host_BindGameAreas(), 0);
    VramCopy vram;
    Mesh m;
    FieldActor player{};
    player.render = m.ro;
    player.position = m.origin;
    vqtest::TempDir dir("vq-light");
    const std::string path = dir.file("ezu.json");
    const std::string line = "lighting-export " + path + "\n";
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    ASSERT_EQ(write(pipe_fds[1], line.data(), line.size()), ssize_t(line.size()));
    close(pipe_fds[1]);
    const int saved_stdin = dup(STDIN_FILENO);
    dup2(pipe_fds[0], STDIN_FILENO);
    close(pipe_fds[0]);

    FieldActor *saved_player = g_PlayerEntity;
    g_PlayerEntity = &player;
    g_BootHostVBlankLimit = 0;
    g_BootHostControlAt = g_BootHostVBlankCount + 1;
    testing::internal::CaptureStdout();
    Boot_PollHost();
    const std::string out = testing::internal::GetCapturedStdout();
    const uint32_t at = g_BootHostControlAt, count = g_BootHostVBlankCount;
    g_BootHostControlAt = 0;
    g_PlayerEntity = saved_player;
    dup2(saved_stdin, STDIN_FILENO);
    close(saved_stdin);

    EXPECT_NE(out.find("\"event\":\"control\""), std::string::npos);
    EXPECT_EQ(at, count + 1);
    EXPECT_EQ(Read(path).rfind("{\"format\":1,", 0), 0u);
    EXPECT_EQ(Read(path + ".vram").size(), 1048576u);
}

} // namespace
