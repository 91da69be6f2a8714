// The effects test bench.
#include "fx_bench.h"

#include "game/effects/fx_prim.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"
#include "game/runtime/automation/ot_dump.h"
#include "game/runtime/scripts/pm_runner.h"
#include "host/game_areas.h"
#include "game/effects/fx_geometry.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"
#include "lumo/libgte.h"

#include <cstdio>
#include <cstring>

namespace fxtest
{

// Both sound wrappers return this value. A test sets it to choose what an effect sees when it asks
// for a sound, and SetUp puts it back to 0.
int g_SoundResult = 0;
FrameContext g_Frame;

// The list is a function-local static, so it is built on first use, whichever caller comes first.
// The reference lets SetUp clear it in place.
std::vector<SoundCall> &SoundCalls()
{
    static std::vector<SoundCall> calls;
    return calls;
}

} // namespace fxtest

// Linked in place of the sound driver's Asset_Find08w (--wrap of its
// mangled name).
extern "C" int __wrap__Z13Asset_Find08wiiiii(int id, int voice, int32_t x, int32_t y, int32_t z);
// Records the arguments and never calls the real driver, so what an effect sees depends only on
// g_SoundResult.
extern "C" int __wrap__Z13Asset_Find08wiiiii(int id, int voice, int32_t x, int32_t y, int32_t z)
{
    fxtest::SoundCalls().push_back({id, voice, x, y, z});
    return fxtest::g_SoundResult;
}

extern "C" int __wrap__Z15Asset_Find08Altiiiii(int id, int voice, int32_t x, int32_t y, int32_t z);
// Same as above, but into a list of its own, so a test can tell which of the two lookups an effect
// used.
extern "C" int __wrap__Z15Asset_Find08Altiiiii(int id, int voice, int32_t x, int32_t y, int32_t z)
{
    fxtest::CommonSoundCalls().push_back({id, voice, x, y, z});
    return fxtest::g_SoundResult;
}

extern "C" int __real__Z9Lumo_Randv(void);
extern "C" int __wrap__Z9Lumo_Randv(void);
// Unlike the sound wrappers, this one forwards to the real generator: counting a call leaves the
// number sequence as it was.
extern "C" int __wrap__Z9Lumo_Randv(void)
{
    ++fxtest::g_RandCalls;
    return __real__Z9Lumo_Randv();
}

namespace fxtest
{

// SetUp leaves this running, so a test has to compare the values before and after the code it
// measures.
uint64_t g_RandCalls;

std::vector<SoundCall> &CommonSoundCalls()
{
    static std::vector<SoundCall> calls;
    return calls;
}

namespace
{

void NoOffset(void) {}

void Identity(Matrix *m)
{
    *m = Matrix{};
    // 4096 is 1.0 in the GTE's fixed-point format. The translation stays zero from the reset
    // above.
    m->m[0][0] = m->m[1][1] = m->m[2][2] = 4096;
}

// Writes little-endian whatever the host's byte order. The vector must already hold at least `at +
// 4` bytes, because nothing is grown here.
void PutU32(std::vector<uint8_t> &v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (8 * i));
}

// A format with a single conversion simply ignores `b`. Output beyond 47 characters is cut off, so
// each piece has to stay short.
void Append(std::string *out, const char *format, uint32_t a, uint32_t b = 0)
{
    char text[48];
    std::snprintf(text, sizeof text, format, a, b);
    *out += text;
}

// One packet's GPU words as fields: code, then per vertex its colour, its
// screen point and its texture word (uv with the CLUT on the first vertex,
// with the page on the second).
std::string DecodePacket(const uint32_t *w, int words)
{
    std::string out;
    const uint32_t code = w[0] >> 24;
    Append(&out, " code %02x rgb %06x", code, w[0] & 0xFFFFFF);
    // The 16-bit casts keep the sign: a half of 0xFFF0 prints as -16, not 65520. An index past the
    // packet's end prints nothing.
    auto xy = [&](int i) {
        if (i < words)
            Append(&out, " xy %d,%d", uint32_t(int16_t(w[i])), uint32_t(int16_t(w[i] >> 16)));
    };
    int i = 1;
    if (code >= 0x20 && code < 0x40) {
        // The code's bits give the packet's shape. For example 0x3C is gouraud, textured and
        // four-sided: four colours (the first shares word 0), four points and four texture words
        // make 12 words.
        const bool gouraud = code & 0x10, textured = code & 0x04;
        const int vertices = code & 0x08 ? 4 : 3;
        for (int v = 0; v < vertices && i < words; ++v) {
            // Vertex 0 has no colour word here, since its colour came with the code in word 0. The
            // loop condition has already checked `i` for this read.
            if (gouraud && v > 0) Append(&out, " rgb %06x", w[i++] & 0xFFFFFF);
            xy(i++);
            if (textured && i < words) {
                Append(&out, " uv %d,%d", w[i] & 0xFF, (w[i] >> 8) & 0xFF);
                if (v == 0) Append(&out, " clut %04x", w[i] >> 16);
                if (v == 1) Append(&out, " tpage %04x", w[i] >> 16);
                ++i;
            }
        }
    } else if (code >= 0x40 && code < 0x60) {
        // Of a line only two points are decoded. A gouraud line has its second colour between
        // them, so the order of these reads matters.
        xy(i++);
        if ((code & 0x10) && i < words) Append(&out, " rgb %06x", w[i++] & 0xFFFFFF);
        xy(i++);
    } else if (code >= 0x60 && code < 0x80) {
        xy(i++);
        if ((code & 0x04) && i < words) {
            Append(&out, " uv %d,%d clut ", w[i] & 0xFF, (w[i] >> 8) & 0xFF);
            Append(&out, "%04x", w[i] >> 16);
            ++i;
        }
        // Bits 3 and 4 of the code hold a rectangle's size class. Only class 0 carries a size
        // word: 0x64 prints a wh field, while 0x74 gives class 2 and prints none.
        if (((code >> 3) & 3) == 0 && i < words)
            Append(&out, " wh %d,%d", w[i] & 0xFFFF, w[i] >> 16);
    } else if (code == 0xE1) {
        Append(&out, " tpage %04x", w[0] & 0x7FF);
    }
    return out;
}

} // namespace

// The actor ends up holding pointers into `f` itself, so `f` must not be copied or moved
// afterwards and must outlive the effects that use it.
void MakeEnemy(FakeActor *f, int32_t hp, uint8_t trigger, uint32_t voice, const int32_t at[3])
{
    *f = FakeActor{};
    f->actor.combat_record = &f->enemy;
    f->actor.type = 3;
    f->actor.action = 2;
    f->actor.render.bones = f->joints;
    for (Matrix &m : f->joints)
        Identity(&m);
    // Only joint 0 is moved. With a null `at` every joint stays at the origin.
    if (at)
        for (int i = 0; i < 3; ++i)
            f->joints[0].t[i] = at[i];
    f->enemy.hp = hp;
    f->enemy.slot_bit = voice;
    f->enemy.attacks[0].state = trigger;
    f->enemy.current = &f->enemy.attacks[0];
}

void MakePlayer(FakeActor *f, int16_t hp)
{
    *f = FakeActor{};
    f->actor.combat_record = &f->player;
    f->actor.action = 2;
    f->actor.render.bones = f->joints;
    for (Matrix &m : f->joints)
        Identity(&m);
    f->player.hp = hp;
    // The global now points into `f`, which has to stay alive until TearDown or another MakePlayer
    // replaces the pointer.
    g_PlayerEntity = &f->actor;
}

void MakeBare(FakeActor *f)
{
    *f = FakeActor{};
    f->actor.action = 2;
    f->actor.render.bones = f->joints;
    for (Matrix &m : f->joints)
        Identity(&m);
}

// Works on the slot g_ActiveDrawSlot selects, so set that first. The packet offset is left alone,
// and a test that wants the buffer space back has to reset it too.
void FrameContext::Clear()
{
    // Entry i links to entry i - 1; entry 0 ends the chain.
    PrimTag *t = ot[g_ActiveDrawSlot & 1];
    for (int i = kOtEntries - 1; i > 0; --i) {
        t[i].next = reinterpret_cast<uint64_t>(&t[i - 1]);
        t[i].length = 0;
    }
    t[0] = PrimTag{LUMO_GPU_CHAIN_END, 0};
}

std::string DumpOrderingTable(int slot)
{
    struct Dump {
        std::string out;
        int order = 0;
    } dump;
    // The callback has no captures, so it can pass as a plain function pointer. Its state travels
    // through the context argument instead.
    OrderingTable_ForEachPacket(
        g_Frame.ot[slot & 1], kOtEntries,
        [](void *context, int entry, const PrimTag *tag) {
            auto *d = static_cast<Dump *>(context);
            char line[32];
            std::snprintf(line, sizeof line, "%4d #%d", entry, d->order++);
            d->out += line;
            // The GPU words follow the tag directly, and the tag's length counts words, not bytes.
            d->out += DecodePacket(reinterpret_cast<const uint32_t *>(tag + 1), int(tag->length));
            d->out += '\n';
        },
        &dump);
    return dump.out;
}

// The dump holds no addresses, so equal drawing gives an equal hash from run to run. An empty
// table gives the start value, not 0.
uint64_t OrderingTableHash(int slot)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : DumpOrderingTable(slot)) {
        h ^= uint8_t(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

void KeyedBlock::Add(uint32_t key, const std::vector<uint8_t> &bytes)
{
    entries_.push_back({key, bytes});
}

// One entry of 5 bytes puts the table at 20 and the data at 32, for a size of 37. With two entries
// the table ends at 44, so the first data moves up to 48.
size_t KeyedBlock::Write(uint8_t *out, size_t capacity) const
{
    // Header (8 bytes: a spare word and the directory offset), the
    // directory's three words, the keyed table, then the data.
    const size_t directory = 8, table = directory + 12;
    size_t data = table + 12 * entries_.size();
    std::vector<uint8_t> v(data, 0);
    PutU32(v, 4, uint32_t(directory));
    // The count takes the top 10 bits and the table offset the low 22, which limits a block to
    // 1023 entries.
    PutU32(v, directory + 8, uint32_t(entries_.size()) << 22 | uint32_t(table));
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Each entry's data starts on an 8-byte boundary. The resize fills the gap with zeros.
        data = (v.size() + 7) & ~size_t(7);
        v.resize(data);
        const auto &bytes = entries_[i].second;
        PutU32(v, table + 12 * i, uint32_t(bytes.size()));
        PutU32(v, table + 12 * i + 4, uint32_t(data));
        PutU32(v, table + 12 * i + 8, entries_[i].first);
        v.insert(v.end(), bytes.begin(), bytes.end());
    }
    // A block that doesn't fit leaves `out` untouched and returns 0.
    if (v.size() > capacity) return 0;
    std::memcpy(out, v.data(), v.size());
    return v.size();
}

void EffectsTest::SetUp()
{
    ASSERT_EQ(Host_BindGameAreas(), 0);
    // The copy has to follow the bind above and precede the replacement below, because TearDown
    // binds it again.
    saved_ = g_GameAreas;
    GameAreas areas = g_GameAreas;
    areas.Render_SetGteScreenOffset = NoOffset;
    areas.Render_ResetGteScreenOffset = NoOffset;
    ASSERT_EQ(GameAreas_Bind(&areas), 0);
    std::memset(g_PmCmdHandlerArray, 0, sizeof g_PmCmdHandlerArray);
    std::memset(g_FieldFxTaskPrograms, 0, sizeof g_FieldFxTaskPrograms);
    g_PmCmdHandlerArray[PM_TASK_CLASS] = &g_FieldFxTaskClass;
    g_GameState.flags = 0;
    g_GameStateBlock = 0;
    g_GameState.work_areas.room_pack = nullptr;
    g_PlayerEntity = nullptr;
    g_FieldFxOwner = nullptr;
    g_FieldFxTaskContext = nullptr;
    g_FieldFxActiveTaskSlot = nullptr;
    SoundCalls().clear();
    CommonSoundCalls().clear();
    g_SoundResult = 0;
    // The random numbers the effects draw start where a new program's do,
    // whatever ran before.
    Lumo_Srand(1);
    // This counter is separate from the generator's seed, so it needs its own reset for repeatable
    // effects.
    g_FieldFxRandomPhaseCounter = 0;
    // The console GPU (VRAM uploads) and the field view: the camera
    // straight ahead, projection 512.
    ResetGraph(0);
    InitGeom();
    Identity(&camera_);
    camera_.t[2] = 1000;
    // These point at members of the fixture, which is destroyed after each test. TearDown
    // therefore clears them.
    g_GeomScroll.camera = &camera_;
    g_GeomScroll.projection = &projection_;
    g_ActiveDrawSlot = 0;
    // Counts down because Clear works on the active slot: each table is cleared in its turn and
    // slot 0 is left active.
    for (int s = 1; s >= 0; --s) {
        g_GameState.work_areas.ordering_tables[s] = g_Frame.ot[s];
        g_GameState.work_areas.effect_packets[s] = g_Frame.packets[s];
        g_ActiveDrawSlot = s;
        g_Frame.Clear();
    }
    g_DrawPacketOffset = 0;
    g_FieldFxSpriteParams = FieldFxSpriteParams{};
    // Comes last, once the handler table, the view and the draw buffers are in place.
    Pm_InitScene();
}

void EffectsTest::TearDown()
{
    g_GameStateBlock = 0;
    std::memset(g_PmCmdHandlerArray, 0, sizeof g_PmCmdHandlerArray);
    std::memset(g_FieldFxTaskPrograms, 0, sizeof g_FieldFxTaskPrograms);
    g_GeomScroll.camera = nullptr;
    g_GeomScroll.projection = nullptr;
    g_PlayerEntity = nullptr;
    g_FieldFxOwner = nullptr;
    g_FieldFxTaskContext = nullptr;
    g_FieldFxActiveTaskSlot = nullptr;
    GameAreas_Bind(&saved_);
}

void ExpectAllOrNothing(const char *name, uint32_t needs, const std::function<void()> &draw,
                        const std::function<void()> &prepare)
{
    // `needs` must be at least 8, or the subtraction wraps round. With needs 40 the two runs have
    // 32 and 40 bytes left.
    for (uint32_t room : {needs - 8, needs}) {
        g_Frame.Clear();
        // Runs before the offset is set, so whatever `prepare` does to the offset can't change the
        // room being tested.
        if (prepare) prepare();
        g_DrawPacketOffset = FIELDFX_PACKET_BYTES - room;
        draw();
        if (room < needs) {
            EXPECT_EQ(g_DrawPacketOffset, FIELDFX_PACKET_BYTES - room) << name;
            EXPECT_EQ(DumpOrderingTable(g_ActiveDrawSlot), "") << name;
        } else {
            // The offset must land exactly on the end, so a `needs` that is too large fails as
            // well.
            EXPECT_EQ(g_DrawPacketOffset, uint32_t(FIELDFX_PACKET_BYTES)) << name;
            EXPECT_NE(DumpOrderingTable(g_ActiveDrawSlot), "") << name << " fits exactly";
        }
    }
}

int EffectsTest::Create(int type, FieldActor *owner)
{
    return Scene_LoadRoomAssets(type, owner);
}

// Neither the ordering table nor the packet offset is reset here between frames. A test that wants
// one frame's packets alone runs one frame at a time and clears in between.
void EffectsTest::RunFrames(int n)
{
    for (int i = 0; i < n; ++i) {
        Pm_RunBatch();
        Pm_RunPrimary();
    }
}

void EffectsTest::Install(int type, const FieldFxTaskProgram *program)
{
    // Stores the pointer only, so the program must live as long as the test runs. The type isn't
    // range-checked.
    g_FieldFxTaskPrograms[type - PM_TASK_CLASS] = program;
}

} // namespace fxtest
