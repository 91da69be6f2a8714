// Disc model sources, preview models (decode, pose, software render), the
// model cache and the preview stage, and the skin checks that decode.
#include <math.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "mods/host/previews/vq_disc_model.h"
#include "mods/host/previews/vq_preview.h"
#include "mods/host/previews/vq_skin.h"
#include "mods/host/previews/vq_stage.h"
#include "support/model_pack.h"
#include "support/modhost_fixture.h"

using namespace modelpack;

namespace
{

// An archive in memory behind fake disc calls.
struct FakeDisc {
    DiscImage image{};
    // The disc code is given the address of this pointer, so a test can take the disc away after
    // binding by setting it to null.
    DiscImage *bound = &image;
    Bytes archive;
    // Indexed by room number minus one: room 5 is rooms[4].
    RoomSectorEntry rooms[450]{};
    // Entry e runs from sectors[e] up to sectors[e + 1], so the last entry needs one extra element
    // for its end.
    uint16_t sectors[ARCHIVE_ENTRIES + 1]{};
    int finds = 0;

    // Appends parts as whole sectors; returns the first sector.
    uint32_t add(const Bytes &data)
    {
        // The division is exact because each add pads the archive to whole sectors.
        const uint32_t first = uint32_t(archive.size() / 2048);
        archive.insert(archive.end(), data.begin(), data.end());
        // Rounds up to the next multiple of 2048: 100 bytes take 2048, 3000 take 4096, and empty
        // data takes no sector at all.
        archive.resize((archive.size() + 2047) / 2048 * 2048, 0);
        return first;
    }
    // Packs the three lengths in sectors into one word: a from bit 0, b from bit 8, c from bit 20.
    // Parts of 100, 3000 and 2048 bytes take 1, 2 and 1 sectors, which gives 0x00100201.
    void room(uint32_t n, const Bytes &a, const Bytes &b, const Bytes &c)
    {
        // The declarations run left to right, so the parts lie one after another, and the start of
        // b and of c also marks the end of the part before.
        const uint32_t first = add(a), after_a = add(b), after_b = add(c);
        const uint32_t end = uint32_t(archive.size() / 2048);
        rooms[n - 1] = {first,
                        (after_a - first) | (after_b - after_a) << 8 | (end - after_b) << 20};
    }
    void bind();
};

// The fake calls reach the archive through this pointer, as their parameters carry no test data.
// The bound FakeDisc must outlive every disc call.
FakeDisc *s_disc;

// Counts each lookup, found or not. The size is taken at this moment, so parts have to be added
// before the first lookup, or FakeRead will refuse offsets beyond the old end.
int FakeFind(DiscImage *, const char *path, DiscFile *out)
{
    s_disc->finds++;
    if (strcmp(path, "\\VQ.IMG;1") != 0) return 0;
    *out = {0, uint32_t(s_disc->archive.size()), 0};
    return 1;
}

// The sum is made in 64 bits, so an offset near 4 GiB cannot wrap round and pass the bounds check.
// A read that goes past the end copies nothing.
int FakeRead(DiscImage *, const DiscFile *file, uint32_t offset, void *buffer, uint32_t length)
{
    if (uint64_t(offset) + length > file->size) return 0;
    memcpy(buffer, s_disc->archive.data() + offset, length);
    return 1;
}

void FakeDisc::bind()
{
    s_disc = this;
    // The table members are passed by address, so a test can edit sectors or clear bound after
    // bind() and the disc code sees the change.
    const VqDiscSource source = {&bound, rooms, sectors, FakeFind, FakeRead};
    vq_disc_bind(&source);
}

// Reads the file anew on each call, because the log grows while a test runs.
std::string log_of(const ModhostDir &d)
{
    return d.read("vq_mods.log");
}

// A flat quad in the y-z plane at x (both triangles), textured or Gouraud.
Model wall(int16_t x, bool textured, uint16_t first = 0)
{
    Model m;
    m.groups = {{first, 4, 1, 0}};
    m.vertices = {{x, -10, -10}, {x, -10, 10}, {x, 10, -10}, {x, 10, 10}};
    // List 0 holds textured quads and list 2 Gouraud ones. Indices count from first, so a second
    // wall can be appended to a model without renumbering its faces.
    m.faces[textured ? 0 : 2] = {
        {uint16_t(first), uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 3)}};
    // With all coordinates 0, every pixel of the wall samples texel (0, 0), so an image of one
    // word decides its whole colour.
    if (textured) m.uv = {{{0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0x100}}; // 15-bit page at (0, 0)
    m.program = {0};
    return m;
}

// Two walls as two groups of one model: a textured one in front (x 10) and
// a Gouraud one behind (x -10).
Model two_walls()
{
    // The back wall is built with first = 4, so its face already points at vertices 4 to 7, where
    // the insert below puts them.
    Model front = wall(10, true), back = wall(-10, false, 4);
    Model m = front;
    m.groups.push_back({4, 4, 1, 0});
    m.vertices.insert(m.vertices.end(), back.vertices.begin(), back.vertices.end());
    m.faces[2] = back.faces[2];
    // Part 0, push, part 1, pop. Both groups have offset 0, so the walls stay where their vertices
    // put them.
    m.program = {0, -1, 1, -2};
    return m;
}

// The result only borrows the two buffers: they must outlive the decode, and it must not go to
// vq_disc_room_free. An empty a becomes a null pointer, meaning no images, and part b stays null.
VqDiscParts parts_of(Bytes &a, Bytes &c)
{
    VqDiscParts p{};
    p.a = a.empty() ? nullptr : a.data();
    p.size_a = uint32_t(a.size());
    p.c = c.data();
    p.size_c = uint32_t(c.size());
    return p;
}

// Works out the fit and renders into a buffer prefilled with 0xEE. A pixel the renderer fails to
// write would keep that value, so finding zeros outside the model proves that the background is
// written too. The picture starts at size 0 x 0 and takes its size from the render.
std::vector<uint8_t> render(const VqPreviewModel &m, int w, int h, int angle, int silhouette)
{
    VqModelFit fit{};
    EXPECT_EQ(vq_model_fit(&m, &fit), 1);
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 0xEE);
    VqPicture picture = {0, 0, px.data()};
    const VqRenderView view = {w, h, angle, 0, silhouette, 0x112233};
    EXPECT_EQ(vq_model_render(&m, &fit, &view, &picture), 1);
    EXPECT_EQ(picture.w, w);
    return px;
}

// Packs the four bytes back into 0xRRGGBBAA, the form in which the cases give their colours. Rows
// follow each other without padding.
uint32_t pixel(const std::vector<uint8_t> &px, int w, int x, int y)
{
    const uint8_t *p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

// Sizes come back in whole sectors, not in the bytes first stored. A room that fails in any way
// must leave all three pointers null and all sizes 0, and write one line that names it.
VQ_PROCESS_TEST(DiscModels, RoomPartsAndNoRoomLines)
{
    ModhostDir d;
    use_mod_table({});
    start_host(d);
    FakeDisc disc;
    disc.room(5, Bytes(100, 0xA1), Bytes(3000, 0xB2), Bytes(2048, 0xC3));
    disc.room(6, Bytes(10, 1), Bytes(10, 2), Bytes());
    // Index 6 is room 7. It starts on the archive's last sector and asks for two, so its end lies
    // one sector too far.
    disc.rooms[6] = {uint32_t(disc.archive.size() / 2048) - 1, 1 | 1 << 20}; // past the end
    disc.bind();
    struct Case {
        const char *name;
        uint32_t room;
        int expected;
        uint32_t sizes[3];
        const char *line;
    } cases[] = {
        {"room 5", 5, 1, {2048, 4096, 2048}, nullptr},
        {"room 0", 0, 0, {}, "host: disc: no room M000 (no disc bound, or no such room)"},
        {"room 451", 451, 0, {}, "host: disc: no room M451 (no disc bound, or no such room)"},
        {"part c empty", 6, 0, {}, "host: disc: room M006 could not be read"},
        {"past the archive", 7, 0, {}, "host: disc: room M007 could not be read"},
    };
    for (const Case &c : cases) {
        VqDiscParts p{};
        EXPECT_EQ(vq_disc_room(c.room, &p), c.expected) << c.name;
        EXPECT_EQ(p.size_a, c.sizes[0]) << c.name;
        EXPECT_EQ(p.size_b, c.sizes[1]) << c.name;
        EXPECT_EQ(p.size_c, c.sizes[2]) << c.name;
        if (c.expected) {
            // Looks at the last byte of parts a and b and the first of c, which would differ if a
            // part began at the wrong sector.
            EXPECT_EQ(static_cast<uint8_t *>(p.a)[99], 0xA1);
            EXPECT_EQ(static_cast<uint8_t *>(p.b)[2999], 0xB2);
            EXPECT_EQ(static_cast<uint8_t *>(p.c)[0], 0xC3);
        } else {
            EXPECT_TRUE(p.a == nullptr && p.b == nullptr && p.c == nullptr) << c.name;
        }
        if (c.line) {
            EXPECT_NE(log_of(d).find(c.line), std::string::npos) << c.name;
        }
        // Called after failures too, so freeing has to accept parts that were never filled.
        vq_disc_room_free(&p);
    }
    EXPECT_EQ(disc.finds, 1); // the archive is looked up once per bound image
    // Nothing is bound again here. The pointer is read afresh, so a room that loaded before now
    // fails although the archive was already found.
    disc.bound = nullptr;
    VqDiscParts p{};
    EXPECT_EQ(vq_disc_room(5, &p), 0);
}

// A bank maps to two archive entries, returned as parts b and c, while part a stays null. Both
// entries must be non-empty. Banks 9 and 11 are refused.
VQ_PROCESS_TEST(DiscModels, HeroineBanks)
{
    FakeDisc disc;
    disc.add(Bytes(2048, 0));
    // Entries from 19 on start and end at sector 19, which makes them empty.
    for (int e = 0; e <= ARCHIVE_ENTRIES; e++)
        disc.sectors[e] = uint16_t(e < 19 ? e : 19); // entries 0-18 one sector each
    disc.add(Bytes(30 * 2048, 0x5A));
    disc.bind();
    struct Case {
        uint32_t bank;
        int expected;
    } cases[] = {{10, 1}, {12, 0}, {13, 0}, {11, 0}, {9, 0}};
    // Bank 10 reads entries 13 and 18; bank 12's model entry (20) and bank
    // 13's (21) are empty ranges.
    for (const Case &c : cases) {
        VqDiscParts p{};
        EXPECT_EQ(vq_disc_player(c.bank, &p), c.expected) << c.bank;
        EXPECT_EQ(p.size_b, c.expected ? 2048u : 0u) << c.bank;
        EXPECT_EQ(p.size_c, c.expected ? 2048u : 0u) << c.bank;
        EXPECT_EQ(p.a, nullptr);
        vq_disc_room_free(&p);
    }
    // The table is changed in place while bound. Now each entry spans one sector, so banks 12 and
    // 13, refused above, load as well.
    for (int e = 0; e <= ARCHIVE_ENTRIES; e++)
        disc.sectors[e] = uint16_t(e);
    for (uint32_t bank : {10u, 12u, 13u}) {
        VqDiscParts p{};
        EXPECT_EQ(vq_disc_player(bank, &p), 1) << bank;
        vq_disc_room_free(&p);
    }
}

// With two models of the same bank the last one is used, which the smaller vertex count reveals.
// Any fault in a block refuses the whole model and leaves nothing behind: no vertices and no vram
// to free.
VQ_PROCESS_TEST(PreviewModel, DecodeFindsTheModelAndChecksIt)
{
    Model small = cube(5);
    small.vertices.resize(3);
    // The group's count has to shrink with the vertices, or the block would claim vertices it
    // lacks.
    small.groups[0].count = 3;
    small.faces[2] = {{0, 1, 2, 2}};
    Model bad = cube(5);
    // The cube's vertices are 0 to 7, so 8 is the first index that must be refused.
    bad.faces[2][1][3] = 8; // a face index equal to the vertex count
    Model no_groups = cube(5);
    no_groups.groups.clear();
    const Bytes whole = model_block(cube(5));
    struct Case {
        const char *name;
        std::vector<ModelEntry> models;
        uint32_t bank;
        int expected;
        int vertices;
    } cases[] = {
        {"later entry wins",
         {{1, model_block(cube(5))}, {2, model_block(cube(6))}, {1, model_block(small)}},
         1,
         1,
         3},
        {"only entry", {{1, model_block(cube(5))}}, 1, 1, 8},
        {"no such bank", {{1, model_block(cube(5))}}, 2, 0, 0},
        {"face index = V", {{1, model_block(bad)}}, 1, 0, 0},
        {"no groups", {{1, model_block(no_groups)}}, 1, 0, 0},
        {"cut short", {{1, Bytes(whole.begin(), whole.begin() + 100)}}, 1, 0, 0},
    };
    for (const Case &c : cases) {
        Bytes a, pack = model_pack(c.models, {});
        const VqDiscParts parts = parts_of(a, pack);
        VqPreviewModel m{};
        EXPECT_EQ(vq_decode(&parts, c.bank, 0, &m), c.expected) << c.name;
        EXPECT_EQ(m.vertices, c.vertices) << c.name;
        // No images are given here, yet a decoded model still owns a vram buffer.
        EXPECT_EQ(m.vram != nullptr, c.expected == 1) << c.name;
        if (c.expected) {
            EXPECT_EQ(m.faces, c.vertices == 8 ? 6 : 1) << c.name;
        }
        vq_model_free(&m);
    }
}

// Kind 2 of the model's bank is preferred, then the smallest kind; between equal kinds the first
// entry wins, unlike models, where the last does. A heroine takes kind 21 whatever its bank: 9 is
// accepted for model bank 0. With no usable clip the model counts one frame.
VQ_PROCESS_TEST(PreviewModel, ClipChoiceAndLength)
{
    // Frame counts tell the clips apart.
    auto clip = [](uint8_t frames) {
        // Six channels are three for translation and three for the rotation of a single bone.
        return clip16(frames, std::vector<std::vector<int16_t>>(6, {0}));
    };
    // 3 translation and 3 x 45 rotation channels of 255 frames: 70668 bytes.
    const Bytes huge =
        clip16(255, std::vector<std::vector<int16_t>>(138, std::vector<int16_t>(255, 7)));
    // Guards the last case: if the helper made a smaller clip, it would no longer test the size
    // limit.
    ASSERT_GT(huge.size(), 70000u);
    struct Case {
        const char *name;
        std::vector<ClipEntry> clips;
        int heroine;
        int frames;
    } cases[] = {
        {"kind 2 of the bank", {{1, 1, clip(3)}, {2, 2, clip(4)}, {2, 1, clip(5)}}, 0, 5},
        {"smallest kind", {{7, 1, clip(3)}, {4, 1, clip(4)}, {4, 1, clip(5)}}, 0, 4},
        {"other bank only", {{2, 2, clip(3)}}, 0, 1},
        {"heroine kind 21", {{2, 0, clip(3)}, {21, 9, clip(6)}}, 1, 6},
        {"70000-byte clip dropped", {{2, 1, huge}}, 0, 1},
    };
    for (const Case &c : cases) {
        Bytes a, pack = model_pack({{uint8_t(c.heroine ? 0 : 1), model_block(cube(5))}}, c.clips);
        const VqDiscParts parts = parts_of(a, pack);
        VqPreviewModel m{};
        ASSERT_EQ(vq_decode(&parts, c.heroine ? 0 : 1, c.heroine, &m), 1) << c.name;
        EXPECT_EQ(vq_model_frames(&m), c.frames) << c.name;
        vq_model_free(&m);
    }
    // Without its clip the huge one's angles (7) never reach the pose.
    Bytes a, pack = model_pack({{1, model_block(cube(5))}}, {{2, 1, huge}});
    const VqDiscParts parts = parts_of(a, pack);
    VqPreviewModel m{};
    ASSERT_EQ(vq_decode(&parts, 1, 0, &m), 1);
    EXPECT_EQ(m.clip, nullptr);
    float posed[8][3];
    // Frame 3 is asked of a model that has one frame. Without a clip the vertices are copied as
    // they are, so the comparison can be exact.
    vq_pose(&m, 3, posed);
    for (int v = 0; v < 8; v++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(posed[v][c], m.vertex[v][c]);
    vq_model_free(&m);
}

// A part's last group number is its offset along z, and the clip holds three translation channels,
// then three rotations per part: 3 + 3 x 3 = 12. Angles count 4096 to a turn, so 1024 is the
// quarter. Part 2's vertex (0, 5, 0) goes to (50, 5, 0) after offset and turn, then to (53, 9, 5)
// with the root's move. Hung on part 1 by mistake, its x would be 153.
VQ_PROCESS_TEST(PreviewModel, PoseFollowsTheProgram)
{
    // Part 0 turned a quarter about y, parts 1 and 2 hang 100 along the
    // parent's z; the program places part 2 on part 0 (push, 1, pop, 2).
    Model m;
    m.groups = {{0, 1, 1, 0}, {1, 1, 1, 100}, {2, 1, 1, 50}};
    m.vertices = {{10, 0, 0}, {0, 0, 0}, {0, 5, 0}};
    m.faces[3] = {{0, 1, 2}};
    // -1 saves the current placement and -2 brings it back, so part 2 starts from part 0 and not
    // from part 1.
    m.program = {0, -1, 1, -2, 2};
    const Bytes clip = clip16(1, {{3}, {4}, {5}, {0}, {1024}, {0}, {0}, {0}, {0}, {0}, {0}, {0}});
    Bytes a, pack = model_pack({{1, model_block(m)}}, {{2, 1, clip}});
    const VqDiscParts parts = parts_of(a, pack);
    VqPreviewModel model{};
    ASSERT_EQ(vq_decode(&parts, 1, 0, &model), 1);
    float posed[3][3];
    vq_pose(&model, 0, posed);
    // R_y(90) maps x to -z and z to x; the root moves by (3, 4, 5).
    const float expected[3][3] = {{3, 4, -5}, {103, 4, 5}, {53, 9, 5}};
    // The turn goes through floating-point sines and cosines, so a small tolerance is needed.
    for (int v = 0; v < 3; v++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(posed[v][c], expected[v][c], 1e-3) << v << "," << c;
    vq_model_free(&model);
}

VQ_PROCESS_TEST(PreviewModel, TexturePlacementAndImages)
{
    Model m = wall(0, true);
    // In order: four u values, four v values, the clut word and the page word.
    m.uv[0] = {{1, 2, 3, 4}, {5, 6, 130, 8}, 0x7080, 8};
    struct Case {
        const char *name;
        // Bit 8 switches the placement on; with 0 the face keeps its own page and clut. Setting
        // bit 16 as well leaves the clut at 0x7080 and flips the top bit of v, so 5 becomes 133.
        uint32_t attribute;
        uint16_t page, clut;
        uint8_t v0;
    } cases[] = {
        {"no placement", 0, 8, 0x7080, 5},
        {"page +2, clut +64", 1 << 8 | 10 << 12 | 3 << 18, 10, 0x7080 + 64, 5},
        {"page y 128 toggles v", 1 << 8 | 10 << 12 | 1 << 16 | 3 << 18, 10, 0x7080, 5 ^ 0x80},
    };
    for (const Case &c : cases) {
        // Four words a row from column 1022 put words 3, 4, 7 and 8 at columns 1024 and 1025,
        // outside the memory. The two rows, 510 and 511, both fit.
        Bytes a = image_pack(1022, 510, 4, {1, 2, 3, 4, 5, 6, 7, 8});
        Bytes pack = model_pack({{1, model_block(m), c.attribute}}, {});
        const VqDiscParts parts = parts_of(a, pack);
        VqPreviewModel model{};
        ASSERT_EQ(vq_decode(&parts, 1, 0, &model), 1) << c.name;
        EXPECT_EQ(model.face[0].page, c.page) << c.name;
        EXPECT_EQ(model.face[0].clut, c.clut) << c.name;
        EXPECT_EQ(model.face[0].v[0], c.v0) << c.name;
        // Only the words inside 1024 x 512 land: (1022..1023, 510..511).
        EXPECT_EQ(model.vram[510 * 1024 + 1022], 1);
        EXPECT_EQ(model.vram[510 * 1024 + 1023], 2);
        EXPECT_EQ(model.vram[511 * 1024 + 1022], 5);
        EXPECT_EQ(model.vram[0], 0); // the row's words 3 and 4 do not wrap
        vq_model_free(&model);
    }
}

// At angle 0 the view runs along x, so the textured wall hides the grey one. A texel of 0 writes
// neither colour nor depth, and the grey wall shows through; if it wrote depth, the centre would
// stay empty. The silhouette follows the same rule and only replaces the colour. Texel 0x7C00 has
// 31 in blue, shown as 31 x 8 = 0xF8.
VQ_PROCESS_TEST(PreviewRender, DepthTransparencyAndSilhouette)
{
    struct Case {
        const char *name;
        uint16_t texel;
        int silhouette;
        uint32_t centre; // 0xRRGGBBAA
    } cases[] = {
        {"texel in front", 0x7C00, 0, 0x0000F8FF},
        {"transparent texel keeps depth", 0, 0, 0xE6E6E6FF}, // 80 + 150 facing along x
        {"silhouette", 0x7C00, 1, 0x112233FF},
        {"silhouette behind a transparent texel", 0, 1, 0x112233FF},
    };
    for (const Case &c : cases) {
        // A single word at (0, 0) is the texel that the front wall samples everywhere.
        Bytes a = image_pack(0, 0, 1, {c.texel}),
              pack = model_pack({{1, model_block(two_walls())}}, {});
        const VqDiscParts parts = parts_of(a, pack);
        VqPreviewModel m{};
        ASSERT_EQ(vq_decode(&parts, 1, 0, &m), 1) << c.name;
        const std::vector<uint8_t> px = render(m, 64, 64, 0, c.silhouette);
        EXPECT_EQ(pixel(px, 64, 32, 32), c.centre) << c.name;
        EXPECT_EQ(pixel(px, 64, 0, 0), 0u) << c.name; // outside: transparent black
        vq_model_free(&m);
    }
}

// Triangles without area still decode and must draw nothing, at an eighth of a turn here. Null
// arguments and a width of 0 make the render return 0.
VQ_PROCESS_TEST(PreviewRender, DegenerateTrianglesAndBadViews)
{
    Model m = wall(0, false);
    m.faces[2].clear();
    m.faces[3] = {{0, 0, 1}, {2, 3, 3}}; // two equal corners each
    Bytes a, pack = model_pack({{1, model_block(m)}}, {});
    const VqDiscParts parts = parts_of(a, pack);
    VqPreviewModel model{};
    ASSERT_EQ(vq_decode(&parts, 1, 0, &model), 1);
    const std::vector<uint8_t> px = render(model, 32, 32, 512, 0);
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint8_t b) { return b == 0; }));

    VqModelFit fit{};
    ASSERT_EQ(vq_model_fit(&model, &fit), 1);
    // Exactly 2 x 2 pixels of 4 bytes, the size of the valid view below.
    uint8_t buffer[16];
    VqPicture picture = {0, 0, buffer};
    const VqRenderView ok = {2, 2, 0, 0, 0, 0}, wide = {0, 2, 0, 0, 0, 0};
    EXPECT_EQ(vq_model_render(nullptr, &fit, &ok, &picture), 0);
    EXPECT_EQ(vq_model_render(&model, &fit, &wide, &picture), 0);
    VqPicture no_pixels = {0, 0, nullptr};
    EXPECT_EQ(vq_model_render(&model, &fit, &ok, &no_pixels), 0);
    vq_model_free(&model);
}

namespace
{
int s_loads;
// Stays the property of the tests: the cache hands out this very address, so TurnPlaceAndDraw
// frees the decoded contents itself.
VqPreviewModel s_custom;
// Returns the same model for every argument, so only s_loads can tell a cache hit from a new load.
VqPreviewModel *CountingLoader(void *)
{
    s_loads++;
    return &s_custom;
}
VqPreviewModel *NullLoader(void *)
{
    s_loads++;
    return nullptr;
}
} // namespace

// Kind, name text, loader and argument all take part in the comparison, and a hit must not call
// the loader. Each expected count builds on the one before, so the order of the requests matters.
VQ_PROCESS_TEST(ModelCache, FourEntriesComparedByFields)
{
    vq_model_cache_clear();
    s_loads = 0;
    // Only the addresses are used, to make requests differ; the values are never set or read.
    int args[6];
    auto request = [&](int arg, const char *name = nullptr) {
        return VqModelRequest{VQ_MODEL_CUSTOM, 0, 0, name, CountingLoader, &args[arg]};
    };
    for (int i = 0; i < 5; i++) {
        const VqModelRequest r = request(i);
        EXPECT_EQ(vq_model_load(&r), &s_custom);
    }
    EXPECT_EQ(s_loads, 5);
    const VqModelRequest first = request(0), last = request(4);
    // Four entries hold arguments 1 to 4 by now, so argument 0 has to load again and pushes out
    // another one. Argument 4, the newest before it, must survive that.
    EXPECT_EQ(vq_model_load(&first), &s_custom); // evicted by the fifth
    EXPECT_EQ(s_loads, 6);
    EXPECT_EQ(vq_model_load(&last), &s_custom); // still cached
    EXPECT_EQ(s_loads, 6);

    // Names compare as text: another address with the same text hits.
    std::string a = "skin/a", same = a, other = "skin/b";
    // The strings a and same hold equal text in separate buffers, so comparing the pointers would
    // cause an extra load here.
    const VqModelRequest ra = request(5, a.c_str()), rsame = request(5, same.c_str()),
                         rother = request(5, other.c_str());
    vq_model_load(&ra);
    vq_model_load(&rsame);
    EXPECT_EQ(s_loads, 7);
    vq_model_load(&rother);
    EXPECT_EQ(s_loads, 8);

    // A name of 160 characters is refused before any loading, so it cannot be cut short and
    // mistaken for another one.
    const std::string long_name(160, 'n');
    const VqModelRequest too_long = request(5, long_name.c_str());
    const VqModelRequest failing = {VQ_MODEL_CUSTOM, 0, 0, nullptr, NullLoader, nullptr};
    const VqModelRequest unknown = {4, 0, 0, nullptr, nullptr, nullptr};
    EXPECT_EQ(vq_model_load(&too_long), nullptr);
    EXPECT_EQ(vq_model_load(nullptr), nullptr);
    EXPECT_EQ(vq_model_load(&unknown), nullptr);
    EXPECT_EQ(vq_model_load(&failing), nullptr);
    EXPECT_EQ(vq_model_load(&failing), nullptr); // a failure is not cached
    // Two more than before, both from the failing request. The long name, the null request and the
    // unknown kind 4 never called a loader.
    EXPECT_EQ(s_loads, 10);
}

// Follows a room model from sectors to cache. The parts arrive padded with zeros to whole sectors,
// so the decoder has to put up with bytes after the real data.
VQ_PROCESS_TEST(ModelCache, RoomModelsFromTheDisc)
{
    ModhostDir d;
    use_mod_table({});
    start_host(d);
    vq_model_cache_clear();
    FakeDisc disc;
    // Part a carries the texture and part c the model pack; the check of vram[0] shows that the
    // two are joined.
    disc.room(431, image_pack(0, 0, 1, {0x7C00}), Bytes(16, 0),
              model_pack({{1, model_block(two_walls())}}, {}));
    disc.bind();
    const VqModelRequest good = {VQ_MODEL_ROOM, 1, 431, nullptr, nullptr, nullptr};
    const VqModelRequest bad = {VQ_MODEL_ROOM, 7, 431, nullptr, nullptr, nullptr};
    const VqPreviewModel *m = vq_model_load(&good);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->vertices, 8);
    EXPECT_EQ(m->vram[0], 0x7C00);
    // The same pointer shows that the second request was served from the cache.
    EXPECT_EQ(vq_model_load(&good), m);
    EXPECT_EQ(disc.finds, 1);
    // The room itself reads well but has no model for bank 7, so the log blames the decode and not
    // the disc.
    EXPECT_EQ(vq_model_load(&bad), nullptr);
    EXPECT_NE(log_of(d).find("host: model: M431 slot 7 did not decode"), std::string::npos);
}

// The stage ties the cache, the renderer and a picture slot together: show picks the model, and
// each draw renders it and hands the result to the slot given at init. Draw returns 0 whether or
// not a picture appears, so the slot is what the checks look at.
VQ_PROCESS_TEST(PreviewStage, TurnPlaceAndDraw)
{
    vq_model_cache_clear();
    Bytes a, pack = model_pack({{1, model_block(cube(20))}}, {});
    const VqDiscParts parts = parts_of(a, pack);
    ASSERT_EQ(vq_decode(&parts, 1, 0, &s_custom), 1);
    int arg = 0;
    const VqModelRequest r = {VQ_MODEL_CUSTOM, 0, 0, nullptr, CountingLoader, &arg};

    VqStage stage;
    vq_stage_init(&stage, 1, 0x102030);
    vq_stage_place(&stage, 200, 16, 96, 96);
    ASSERT_EQ(vq_stage_show(&stage, &r, 0), 1);
    EXPECT_EQ(stage.angle, 3072);
    EXPECT_EQ(vq_stage_draw(&stage), 0);
    // Each unpaused draw adds 10 to the angle until the model is turned by hand.
    EXPECT_EQ(stage.angle, 3082); // the automatic turn
    EXPECT_EQ(stage.frame_counter, 1);
    const VqPictureSlot *slot = vq_present_slot(1);
    ASSERT_EQ(slot->active, 1);
    EXPECT_EQ(slot->x, 200);
    EXPECT_EQ(slot->w, 96);
    // The corner shows the background (0x102030 as 15-bit), the centre the
    // cube's grey (80 to 230, equal channels).
    const uint16_t background = 0x10 >> 3 | (0x20 >> 3) << 5 | (0x30 >> 3) << 10;
    // 0x10, 0x20 and 0x30 become 2, 4 and 6, which makes 0x1882.
    EXPECT_EQ(slot->pixels[0], background);
    const uint16_t centre = slot->pixels[48 * 96 + 48];
    EXPECT_EQ(centre & 31, (centre >> 5) & 31);
    EXPECT_EQ(centre & 31, (centre >> 10) & 31);
    EXPECT_GE(centre & 31, 80 >> 3);

    // The same request changes nothing; a manual turn stops the automatic one.
    EXPECT_EQ(vq_stage_show(&stage, &r, 0), 1);
    // Starting over would have put the angle back to 3072.
    EXPECT_EQ(stage.angle, 3082);
    stage.angle = 3072;
    // Angles wrap at 4096, so adding 4095 turns back by one: 3072 + 4095 - 4096 = 3071.
    vq_stage_turn(&stage, 4095);
    EXPECT_EQ(stage.angle, 3071);
    EXPECT_EQ(stage.manual_turn, 1);
    // Pausing holds the frame counter, but a paused stage still draws: the stage stays paused for
    // the cases below, and two of them expect a picture.
    vq_stage_pause(&stage, 1);
    vq_stage_draw(&stage);
    EXPECT_EQ(stage.angle, 3071);
    EXPECT_EQ(stage.frame_counter, 1);

    // A window 321 wide or 0 high gives no picture. Full screen ignores the placement altogether,
    // so the same 321 is harmless there and x 5 becomes 0.
    struct Case {
        const char *name;
        int full;
        int32_t x, w, h;
        int result, active, slot_w, slot_h;
    } cases[] = {
        {"w 321 window", 0, 0, 321, 96, 0, 0, 0, 0},
        {"h 0 window", 0, 0, 96, 0, 0, 0, 0, 0},
        {"w 321 full screen", 1, 5, 321, 96, 0, 1, 320, 224},
        {"window", 0, 8, 10, 12, 0, 1, 10, 12},
    };
    for (const Case &c : cases) {
        // Without this an active slot could be left over from the case before.
        vq_present_hide(1);
        vq_stage_fullscreen(&stage, c.full);
        vq_stage_place(&stage, c.x, 0, c.w, c.h);
        EXPECT_EQ(vq_stage_draw(&stage), c.result) << c.name;
        EXPECT_EQ(slot->active, c.active) << c.name;
        EXPECT_EQ(slot->w, c.slot_w) << c.name;
        EXPECT_EQ(slot->h, c.slot_h) << c.name;
        if (c.full) {
            EXPECT_EQ(slot->x, 0) << c.name;
        }
    }

    // No model: the slot empties, so the panel's "No preview" under it shows;
    // hide keeps it empty.
    EXPECT_EQ(vq_stage_show(&stage, nullptr, 0), 1);
    // The last case left a picture in the slot, so this draw really has to take it down.
    EXPECT_EQ(vq_stage_draw(&stage), 0);
    EXPECT_EQ(slot->active, 0);
    vq_stage_hide(&stage);
    EXPECT_EQ(slot->active, 0);
    EXPECT_EQ(stage.shown, 0);
    // Hiding does not release the stage's pixel buffer, so the test has to.
    free(stage.rgba);
    vq_model_free(&s_custom);
}

// A heroine-shaped model: `parts` one-vertex parts placed by `program`, and
// a fifth list of one kind-21 clip with `bones` bones.
static Bytes heroine(int parts, const std::vector<int8_t> &program, int bones = 29)
{
    Model m;
    for (int p = 0; p < parts; p++) {
        m.groups.push_back({uint16_t(p), 1, 1, 10});
        m.vertices.push_back({int16_t(p), 0, 0});
    }
    // The model needs a face, and this one uses vertices 0 to 2, so parts must be at least 3.
    m.faces[3] = {{0, 1, 2}};
    m.program = program;
    // 29 bones need 3 + 3 x 29 = 90 channels, each of one value as the clip has one frame.
    std::vector<std::vector<int16_t>> channels(3 + 3 * size_t(bones), {0});
    return model_pack({{0, model_block(m)}}, {{21, 0, clip16(1, channels)}});
}

// Part i lands at index 2 x i + 1. Nothing is popped, so the parts form one long chain.
static std::vector<int8_t> in_order(int n)
{
    std::vector<int8_t> p;
    for (int i = 0; i < n; i++) {
        p.push_back(-1); // pushes and pops are not group steps
        p.push_back(int8_t(i));
    }
    return p;
}

// The checks go in a fixed order and report the first failure: the 28-part model also has a
// 28-bone clip, yet the reason speaks of its parts. Each part has to be visited once, in rising
// order, with none left out at the end.
VQ_PROCESS_TEST(SkinCheck, ModelLayoutReasons)
{
    std::vector<int8_t> skipped = in_order(29);
    skipped[7] = 4; // the fourth group step names part 4
    // The day files are good in every case, so a reason can only come from the model.
    const Bytes day = heroine(29, in_order(29));
    struct Case {
        const char *name;
        Bytes model;
        int expected;
        const char *reason;
    } cases[] = {
        {"fits", heroine(29, in_order(29)), 1, ""},
        {"does not decode", Bytes(64, 0), 0, "model.bin doesn't decode"},
        {"28 parts", heroine(28, in_order(28), 28), 0, "only 28 parts (not Ezu's layout)"},
        {"out of order", heroine(29, skipped), 0, "commands visit part 4 where 3 belongs"},
        {"short program", heroine(29, in_order(28)), 0, "commands reach 28 of 29 parts"},
        {"clip bones", heroine(29, in_order(29), 30), 0, "model.bin row 0 has 30 parts, not 29"},
    };
    for (const Case &c : cases) {
        VqSkinFiles f = {};
        f.model = c.model.data();
        f.model_size = uint32_t(c.model.size());
        // All eight must be filled, because a missing day is a failure of its own.
        for (auto &d : f.day)
            d = day.data();
        for (auto &s : f.day_size)
            s = uint32_t(day.size());
        char reason[96] = "";
        EXPECT_EQ(vq_model_check_skin(&f, reason, sizeof reason), c.expected) << c.name;
        EXPECT_STREQ(reason, c.reason) << c.name;
    }
}

// A named skin is read from its folder, while an empty or null name takes the bank from the disc.
// Bank 10's entries hold only zeros here, so the first case can succeed only through the folder.
VQ_PROCESS_TEST(SkinCheck, SkinLoadFromFolderOrDisc)
{
    ModhostDir d;
    use_mod_table({});
    start_host(d);
    // The texture is one word placed at (3, 4), which the check finds again at 4 x 1024 + 3.
    const Bytes model = heroine(29, in_order(29)), texture = image_pack(3, 4, 1, {0x1234});
    mkdir(d.path("vq_skins").c_str(), 0755);
    mkdir(d.path("vq_skins/red").c_str(), 0755);
    d.write("vq_skins/red/model.bin", std::string(model.begin(), model.end()));
    d.write("vq_skins/red/texture.bin", std::string(texture.begin(), texture.end()));
    FakeDisc disc;
    disc.add(Bytes(2048, 0));
    for (int e = 0; e <= ARCHIVE_ENTRIES; e++)
        disc.sectors[e] = uint16_t(e);
    Bytes sectors(30 * 2048, 0);
    const uint32_t texture_at = 15 * 2048, model_at = 20 * 2048; // bank 12: entries 15 and 20
    // The buffer goes into the archive after one filler sector, so each position in it is 2048
    // lower than in the archive.
    std::copy(texture.begin(), texture.end(), sectors.begin() + texture_at - 2048);
    std::copy(model.begin(), model.end(), sectors.begin() + model_at - 2048);
    disc.add(sectors);
    disc.bind();
    // The log names the skin that was asked for, or Ezu when the name is null.
    struct Case {
        const char *name;
        const char *skin;
        uint16_t bank;
        int expected;
        const char *line;
    } cases[] = {
        {"skin folder", "red", 10, 1, nullptr},
        {"disc bank 12", "", 12, 1, nullptr},
        {"disc bank 11", nullptr, 11, 0, "host: wardrobe: preview unavailable for Ezu (bank 11)"},
        {"missing skin", "blue", 13, 0, "host: wardrobe: preview unavailable for blue (bank 13)"},
    };
    for (const Case &c : cases) {
        const VqModelRequest r = {VQ_MODEL_PLAYER, 0, c.bank, c.skin, nullptr, nullptr};
        VqPreviewModel m{};
        EXPECT_EQ(vq_model_skin_load(&r, &m), c.expected) << c.name;
        if (c.expected) {
            EXPECT_EQ(m.parts, 29) << c.name;
            EXPECT_EQ(m.vram[4 * 1024 + 3], 0x1234) << c.name;
        }
        if (c.line) {
            EXPECT_NE(log_of(d).find(c.line), std::string::npos) << c.name;
        }
        vq_model_free(&m);
    }
}

// The cache does not keep failures, so the stage itself must remember the request. Otherwise every
// frame would call the loader again.
VQ_PROCESS_TEST(PreviewStage, AFailedShowIsNotRetriedEachFrame)
{
    vq_model_cache_clear();
    s_loads = 0;
    const VqModelRequest r = {VQ_MODEL_CUSTOM, 0, 0, nullptr, NullLoader, nullptr};
    VqStage stage;
    vq_stage_init(&stage, 2, 0x000000);
    vq_stage_place(&stage, 0, 0, 8, 8);
    EXPECT_EQ(vq_stage_show(&stage, &r, 0), 0);
    // The first show returned 0 for the failure; a repeat is seen as no change and returns 1
    // without loading.
    EXPECT_EQ(vq_stage_show(&stage, &r, 0), 1); // the same request again changes nothing
    for (int frame = 0; frame < 3; frame++)
        EXPECT_EQ(vq_stage_draw(&stage), 0);
    // One load in all, after two shows and three draws.
    EXPECT_EQ(s_loads, 1);
    EXPECT_EQ(vq_present_slot(2)->active, 0); // no picture over the panel
    vq_stage_hide(&stage);
    free(stage.rgba);
}
