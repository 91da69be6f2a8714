// A window, a stat bar, sprites, small numbers and the gauge drawn through
// the software renderer into VRAM and kept as a golden picture.
#include "support/draw2d_support.h"

#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/runtime/game_state.h"
#include "golden.h"
#include "host/game_areas.h"
#include "lumo/libgpu.h"
#include "platform/sdl3_common.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr int kW = 320, kH = 224;

// Page 7 (VRAM x 448) holds 4-bit texels in rows 0-199: nibble = 1 + (u / 2 +
// v / 2) % 15, so every texel is drawn. CLUT rows 15, 16, 228 and 229 from x
// 448 hold a colour ramp for all the CLUTs the fixture names.
void LoadTextures()
{
    std::vector<uint16_t> page(64 * 200);
    for (int v = 0; v < 200; ++v) {
        for (int x = 0; x < 64; ++x) {
            uint16_t word = 0;
            for (int k = 0; k < 4; ++k) {
                const int u = 4 * x + k;
                word |= uint16_t((1 + (u / 2 + v / 2) % 15) << (4 * k));
            }
            page[size_t(64 * v + x)] = word;
        }
    }
    const Rect page_rect = {448, 0, 64, 200};
    LoadImage(&page_rect, page.data());
    std::vector<uint16_t> ramp(576);
    for (int i = 0; i < 576; ++i) {
        const int k = i % 16;
        ramp[size_t(i)] = uint16_t((31 - k) | (2 * k) << 5 | (k * 31 / 15) << 10);
    }
    for (int row : {15, 16, 228, 229}) {
        const Rect r = {448, int16_t(row), 576, 1};
        LoadImage(&r, ramp.data());
    }
    DrawSync(0);
}

TEST(Draw2dPicture, WindowBarSpritesAndGauge)
{
    ResetGraph(0);
    Platform_ForgetStart();
    ASSERT_EQ(InitPlatform(), 1);
    ASSERT_EQ(Host_BindGameAreas(), 0);
    d2dtest::LoadPack();
    d2dtest::SelectArena();
    LoadTextures();
    Rect frame = {0, 0, kW, kH};
    ClearImage(&frame, 0, 0, 64);
    DrawSync(0);

    Draw_SetCursor(24, 24);
    Draw_AllocSprite(0);
    Draw_SetCursor(40, 24);
    Draw_AllocSprite(4);
    Draw_SetCursor(60, 24);
    Draw_EmitGlyph(8, 2);
    Draw_SetCursor(24, 48);
    Draw_AllocTexturedRectAlt(42, 20);
    Draw_SetCursor(24, 64);
    Draw_PrintSignedNumberWidth4(-305);
    Draw_SetCursor(24, 80);
    Draw_PrintTimeValue(3725, 0);
    Draw_SetCursor(200, 40);
    Draw_AllocColorTriGradient(100, 60, 0, 0);
    Draw_AllocColorQuad(7, 10);
    // Linked last, so drawn first: the window lies under what it holds.
    Draw_SetColor(0x404040);
    Draw_BlendColor(0x604020);
    Draw_SetCursor(16, 16);
    Draw_AllocColorGradient(160, 96, nullptr, 1);

    DrawEnv env;
    SetDefDrawEnv(&env, 0, 0, kW, kH);
    PutDrawEnv(&env);
    DrawOTag(&g_GameState.work_areas.ordering_tables[0][WORK_OT_ENTRIES - 1]);
    DrawSync(0);
    std::vector<uint16_t> vram(size_t(kW) * kH);
    StoreImage(&frame, vram.data());
    DrawSync(0);
    std::vector<uint8_t> rgb(vram.size() * 3);
    for (size_t i = 0; i < vram.size(); ++i) {
        const uint16_t p = vram[i];
        rgb[3 * i] = uint8_t((p & 31) << 3);
        rgb[3 * i + 1] = uint8_t(((p >> 5) & 31) << 3);
        rgb[3 * i + 2] = uint8_t(((p >> 10) & 31) << 3);
    }
    vqtest::ExpectGolden("draw2d_window", rgb.data(), kW, kH, 3, VQ_RENDER_GOLDEN_DIR,
                         VQ_BINARY_DIR "/tests/render/screens");
}

} // namespace
