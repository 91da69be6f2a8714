// Script sprites: the pool, the flipbook and flash lifecycles, and the
// emitted quad worked by hand (identity camera 1000 units back, projection
// 1000, no screen offset).
#include "fx_bench.h"

#include "game/effects/fx_prim.h"
#include "game/effects/script_sprites.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"
#include "lumo/libgpu.h"

#include <string>
#include <vector>

namespace fxtest
{
namespace
{

class ScriptSprites : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        SetGeomScreen(1000);
        projection_ = 1000;
        FieldFx_ClearScriptSprites();
    }
    void TearDown() override
    {
        FieldFx_ClearScriptSprites();
        EffectsTest::TearDown();
    }
    // One frame of the pass into a fresh table: its dump.
    std::string Frame()
    {
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        FieldFx_UpdateScriptSprites();
        return DumpOrderingTable(0);
    }
    // The texture u of every quad drawn this frame, in dump order.
    static std::vector<int> Us(const std::string &dump)
    {
        std::vector<int> us;
        for (size_t at = dump.find(" uv "); at != std::string::npos;
             at = dump.find(" uv ", dump.find('\n', at)))
            us.push_back(std::stoi(dump.substr(at + 4)));
        return us;
    }
};

const SVector kAt = {10, -20, 0, 0};

TEST_F(ScriptSprites, EmitsAHandProjectedAdditiveQuad)
{
    // SZ 1000: d = 1000 + 16 x 1000 = 17000; h = (1000 x 256 x 32 / 17000)
    // / 2 = 481 / 2 = 240; slot 1000 / 4 - 8 = 242.
    FieldFx_SpawnScriptSprite(&kAt, 0, 256, 3, 0, 0, 0);
    EXPECT_EQ(Frame(), " 242 #0 code 2e rgb 808080 xy -230,-260 uv 0,208 clut 77d3 xy 250,-260 uv"
                       " 16,208 tpage 0034 xy -230,220 uv 0,224 xy 250,220 uv 16,224\n");
    EXPECT_EQ(g_DrawPacketOffset, 56u);
}

TEST_F(ScriptSprites, FlipbookAtSpeedZeroShowsThreeCells)
{
    FieldFx_SpawnScriptSprite(&kAt, 0, 64, 0, 0, 0, 0);
    const std::vector<int> shown[] = {{0}, {16}, {32}, {}};
    for (const std::vector<int> &cells : shown)
        EXPECT_EQ(Us(Frame()), cells);
    EXPECT_EQ(g_FieldFxScriptSpriteList[0].state, 0);
    EXPECT_EQ(g_FieldFxScriptSpriteCount, 0);
}

TEST_F(ScriptSprites, FlipbookHoldsEachCellForSpeedPlusOneFrames)
{
    // Speed 1: cells 0, 16, 32 two frames each, 48 for one, then freed.
    FieldFx_SpawnScriptSprite(&kAt, 0, 64, 1, 0, 0, 0);
    const int expected[] = {0, 0, 16, 16, 32, 32, 48};
    for (int cell : expected)
        EXPECT_EQ(Us(Frame()), std::vector<int>{cell});
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(g_FieldFxScriptSpriteCount, 0);
}

TEST_F(ScriptSprites, FlashRisesToTheTopThenFadesOut)
{
    // Speed 64: drawn with level 0, 64, 128, 192 while rising (the level
    // then reaches 256 -> 255), then 255, 191, 127 while falling; freed when
    // it would drop below 0. Each channel dims by the level, at least 0.
    FieldFx_SpawnScriptSprite(&kAt, 1, 64, 64, 200, 100, 255);
    struct Step {
        int16_t level_after;
        uint8_t state_after;
        const char *rgb;
    };
    const Step steps[] = {
        {64, 1, "rgb ff64c8"},  {128, 1, "rgb bf2488"}, {192, 1, "rgb 7f0048"},
        {255, 2, "rgb 3f0008"}, {191, 2, "rgb 000000"}, {127, 2, "rgb 400009"},
        {63, 2, "rgb 800049"},
    };
    for (const Step &s : steps) {
        const std::string dump = Frame();
        EXPECT_NE(dump.find(s.rgb), std::string::npos) << dump;
        EXPECT_NE(dump.find("uv 192,202 clut 7713"), std::string::npos) << dump;
        EXPECT_EQ(g_FieldFxScriptSpriteList[0].state, s.state_after);
        EXPECT_EQ(g_FieldFxScriptSpriteList[0].level, s.level_after);
    }
    // The falling step below 0 draws nothing and frees the record.
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(g_FieldFxScriptSpriteList[0].state, 0);
    EXPECT_EQ(g_FieldFxScriptSpriteList[0].level, 0);
    EXPECT_EQ(g_FieldFxScriptSpriteCount, 0);
}

TEST_F(ScriptSprites, PoolFillsTwentyOneThenReusesTheFirst)
{
    for (int i = 0; i < 20; ++i) {
        const SVector at = {int16_t(i), 0, 0, 0};
        FieldFx_SpawnScriptSprite(&at, 0, 8, 50, 0, 0, 0);
    }
    EXPECT_EQ(g_FieldFxScriptSpriteCount, 20);
    const SVector twenty_first = {21, 0, 0, 0}, next = {22, 0, 0, 0};
    FieldFx_SpawnScriptSprite(&twenty_first, 1, 8, 5, 1, 2, 3);
    EXPECT_EQ(g_FieldFxScriptSpriteList[20].state, 1);
    EXPECT_EQ(g_FieldFxScriptSpriteList[20].x, 21);
    EXPECT_EQ(g_FieldFxScriptSpriteCount, 20);
    FieldFx_SpawnScriptSprite(&next, 1, 8, 5, 1, 2, 3);
    EXPECT_EQ(g_FieldFxScriptSpriteList[0].x, 22) << "all of 0..20 live: record 0 again";
    EXPECT_EQ(g_FieldFxScriptSpriteList[0].kind, 1);
    EXPECT_EQ(g_FieldFxScriptSpriteList[21].state, 0);

    // The pass visits as many records as are counted: 20 of the 21 live.
    EXPECT_EQ(Us(Frame()).size(), 20u);

    FieldFx_ClearScriptSprites();
    EXPECT_EQ(g_FieldFxScriptSpriteCount, 0);
    for (int i = 0; i < FIELDFX_SCRIPT_SPRITES; ++i)
        EXPECT_EQ(g_FieldFxScriptSpriteList[i].state, 0) << i;
    FieldFx_SpawnScriptSprite(nullptr, 0, 8, 0, 0, 0, 0);
    EXPECT_EQ(g_FieldFxScriptSpriteCount, 0) << "no position, no sprite";
}

TEST_F(ScriptSprites, AtTheBufferEndNothingIsEmitted)
{
    g_FieldFxScriptSpriteDraw = {1, 2, 3, 0, 208, 0x77D3, 0x34, kAt, 64};
    struct Case {
        const char *name;
        uint32_t offset, after;
        bool linked;
    };
    const Case cases[] = {
        {"55 bytes left", 57289, 57289, false},
        {"56 bytes left", 57288, 57344, true},
        {"past the end", 60000, 60000, false},
    };
    for (const Case &c : cases) {
        g_Frame.Clear();
        g_DrawPacketOffset = c.offset;
        FieldFx_EmitScriptSpriteQuad();
        EXPECT_EQ(g_DrawPacketOffset, c.after) << c.name;
        EXPECT_EQ(DumpOrderingTable(0) != "", c.linked) << c.name;
    }
}

TEST_F(ScriptSprites, ANegativeSlotKeepsItsSpaceButLinksNothing)
{
    // z = -980: depth 20, slot 20 / 4 - 8 = -3.
    g_FieldFxScriptSpriteDraw = {1, 2, 3, 0, 208, 0x77D3, 0x34, {0, 0, -980, 0}, 64};
    FieldFx_EmitScriptSpriteQuad();
    EXPECT_EQ(DumpOrderingTable(0), "");
    EXPECT_EQ(g_DrawPacketOffset, 56u);
    // Without a view nothing is taken.
    g_GeomScroll.camera = nullptr;
    FieldFx_EmitScriptSpriteQuad();
    EXPECT_EQ(g_DrawPacketOffset, 56u);
}

} // namespace
} // namespace fxtest
