// The field frame: the view and background preparation at scene start, the
// background's frame update, and the full-screen fade tile.
#include "game/render/field_frame.h"

#include "game/render/bone_transform.h"
#include "game/render/field_background.h"
#include "game/render/view_state.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "lumo/libgte.h"
#include "lumo/lumo_gte.h"
#include "vq/bytes_le.h"

namespace
{

// The field projection distance, behind the camera matrix.
int32_t s_projection = 240;

// Divides by frames - 1 so that a blend shows the start colour at counter 0 and exactly the target
// on its last frame. From 0 to 255 over 5 frames the divisor is 4 and the values are 0, 63, 127,
// 191, 255. Frame counts of 0 and 1 use divisor 1, which avoids a division by zero.
uint8_t FadeChannel(const GeomScrollState &v, int i)
{
    if ((v.fade_mode & 3) != FADE_BLEND) return uint8_t(v.fade_target[i]);
    const int32_t divisor = (v.fade_frames < 2 ? 2 : v.fade_frames) - 1;
    const int32_t start = v.fade_start[i];
    return uint8_t(start + (v.fade_target[i] - start) * int32_t(v.fade_counter) / divisor);
}

} // namespace

int CdRom_InitScreenState(void)
{
    GeomScrollState &v = g_GeomScroll;
    for (int slot = 0; slot < 2; ++slot) {
        Tile &t = v.fade_tiles[slot];
        t = Tile{};
        t.tag.length = 3;
        t.r0 = t.g0 = t.b0 = 0xFF;
        t.code = 0x62;
        t.w = 320;
        t.h = 224;
        DrawTPage &p = v.fade_pages[slot];
        p = DrawTPage{};
        p.tag.length = 1;
        p.code[0] = 0xE1000440u;
    }
    for (int i = 0; i < 3; ++i) {
        v.fade_target[i] = 255;
        v.fade_start[i] = 0;
    }
    v.fade_mode = FADE_HOLD;
    v.fade_blend = 2; // subtractive white: the screen starts black
    v.fade_frames = v.fade_counter = 0;
    return 0;
}

int Render_SetCDDCSlot(void)
{
    GeomScrollState &v = g_GeomScroll;
    if ((v.fade_mode & 3) == FADE_OFF) return 0;
    const int slot = g_ActiveDrawSlot & 1;
    Tile &tile = v.fade_tiles[slot];
    tile.r0 = FadeChannel(v, 0);
    tile.g0 = FadeChannel(v, 1);
    tile.b0 = FadeChannel(v, 2);
    DrawTPage &page = v.fade_pages[slot];
    // Rebuilt each frame because fade_blend may change; blend 2 gives 0xE1000440, the word set at
    // start-up.
    page.code[0] = 0xE1000400u | uint32_t(v.fade_blend & 3) << 5;
    PrimTag *table = g_GameState.work_areas.ordering_tables[slot];
    if (table) {
        AddPrim(&table[3], &tile);
        // Added after the tile because AddPrim puts the newest packet at the head of the list: the
        // blend mode has to reach the GPU first.
        AddPrim(&table[3], &page);
    }
    // Steps after drawing, so counter 0 is shown, and also runs without a table so that a fade
    // still ends.
    if ((v.fade_mode & 3) == FADE_BLEND && ++v.fade_counter >= v.fade_frames)
        v.fade_mode = (v.fade_mode & FADE_END_OFF) ? FADE_OFF : FADE_HOLD;
    return 0;
}

int Render_PrepareFrame(void)
{
    uint8_t *bg = Render_Background();
    uint8_t *mesh = g_GameState.work_areas.room_background;
    if (!bg || !mesh) return -2;
    // Each sprite takes 144 bytes, so 8 MiB holds 58254 sprites over all entries. Comparing before
    // subtracting keeps the unsigned budget from wrapping.
    uint32_t budget = BG_PACKET_AREA;
    for (int n = 0; uint8_t *entry = Render_BackgroundEntry(n); ++n) {
        const uint32_t need = uint32_t(vq::ReadU16(entry + ENTRY_SPRITES)) * BG_SPRITE_PACKET_BYTES;
        if (need > budget) return -2;
        budget -= need;
    }
    Render_InitViewState(&g_EntityRenderScratch, &s_projection);
    if (Render_DrawMeshList(mesh, nullptr) != 0) return -2;
    // Stays after Render_InitViewState, which is handed the address of s_projection.
    SetGeomScreen(s_projection);
    Render_ResetAllEntries();
    Render_ProjectPlayerPoint(); // also leaves the GTE offset at (160, 112)
    return 0;
}

int Render_Update(void)
{
    Render_DrawSprite();
    Render_StepGroupAnimations();
    Render_ScrollEntries();
    Render_BuildMeshList();
    Render_StepFade();
    Render_ApplyScreenTint();
    return 0;
}
