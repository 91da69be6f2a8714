// Script sprites: the pool, the per-frame update pass and the quad emitter.
#include "game/effects/script_sprites.h"

#include "game/effects/fx_gte.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_prim.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"
#include "lumo/libgpu.h"
#include "lumo/pgxp.h"

#include <cstring>

// Runs a fixed pool of short-lived screen-facing sprites of two kinds, a four-cell flipbook and a
// flash. The pool must be cleared first, since that sets the list pointer the spawn and update
// calls need. Spawning claims a slot, and the per-frame pass advances the live sprites until they
// release theirs. An update copies its sprite into one shared draw record and the emitter turns
// that record into a textured quad, so it must be emitted before the next sprite overwrites it.
FieldFxScriptSprite *g_FieldFxScriptSpriteList;
int16_t g_FieldFxScriptSpriteCount;
FieldFxScriptSpriteDraw g_FieldFxScriptSpriteDraw;

using namespace fxgte;

namespace
{

FieldFxScriptSprite s_Pool[FIELDFX_SCRIPT_SPRITES];

enum : uint16_t {
    kPage = 0x0034, // 4-bit page at (256, 256), additive
    kFlipbookClut = 0x77D3,
    kFlashClut = 0x7713,
};

// The sprite passed in must be live, as a second release would lower the count again; state 0 is
// what frees the slot.
void Release(FieldFxScriptSprite *s)
{
    s->state = 0;
    --g_FieldFxScriptSpriteCount;
}

void Prepare(const FieldFxScriptSprite *s, uint8_t r, uint8_t g, uint8_t b, uint8_t u, uint8_t v,
             uint16_t clut)
{
    FieldFxScriptSpriteDraw &d = g_FieldFxScriptSpriteDraw;
    d.r = r, d.g = g, d.b = b;
    d.u = u, d.v = v;
    d.clut = clut;
    d.tpage = kPage;
    d.position = {s->x, s->y, s->z, 0};
    d.size = s->size;
}

// A quad shows the cell as it stood before this call's advance. At speed 2, cells 0, 16 and 32 are
// drawn for three calls and cell 48 for two, because the call that moves past it releases the
// sprite without drawing.
void UpdateFlipbook(FieldFxScriptSprite *s)
{
    if (s->state != 1) return;
    Prepare(s, 128, 128, 128, s->cell, 208, kFlipbookClut);
    if (s->countdown != 0) {
        --s->countdown;
        FieldFx_EmitScriptSpriteQuad();
        return;
    }
    s->cell = uint8_t(s->cell + 16);
    s->countdown = s->speed;
    if (s->cell < 49) {
        FieldFx_EmitScriptSpriteQuad();
        return;
    }
    s->cell = 0;
    Release(s);
}

uint8_t Dimmed(uint8_t c, int level)
{
    const int v = c - level;
    return uint8_t(v < 0 ? 0 : v);
}

// The colour is prepared before level moves, so a quad shows the previous level. At speed 64 the
// quads use levels 0, 64, 128, 192, 255, 191 and 127, dimming to black and brightening again; the
// next call takes level from 63 to -1 and releases.
void UpdateFlash(FieldFxScriptSprite *s)
{
    Prepare(s, Dimmed(s->r, s->level), Dimmed(s->g, s->level), Dimmed(s->b, s->level), 192, 202,
            kFlashClut);
    if (s->state == 1) {
        s->level = int16_t(s->level + s->speed);
        if (s->level >= 256) {
            s->level = 255;
            s->state = 2;
        }
        FieldFx_EmitScriptSpriteQuad();
    } else if (s->state == 2) {
        s->level = int16_t(s->level - s->speed);
        if (s->level >= 0) {
            FieldFx_EmitScriptSpriteQuad();
            return;
        }
        s->level = 0;
        Release(s);
    }
}

} // namespace

void FieldFx_ClearScriptSprites(void)
{
    g_FieldFxScriptSpriteList = s_Pool;
    for (FieldFxScriptSprite &s : s_Pool)
        s.state = 0;
    g_FieldFxScriptSpriteCount = 0;
}

void FieldFx_SpawnScriptSprite(const SVector *position, int kind, int size, int speed, int r, int g,
                               int b)
{
    FieldFxScriptSprite *list = g_FieldFxScriptSpriteList;
    if (!position || !list) return;
    int last = g_FieldFxScriptSpriteCount;
    if (last > FIELDFX_SCRIPT_SPRITE_LIVE) last = FIELDFX_SCRIPT_SPRITE_LIVE;
    // Slot 0 is the fallback when no free slot turns up, and its sprite is then replaced.
    FieldFxScriptSprite *s = &list[0];
    // With n live sprites, slots 0 to n cannot all be taken, so the search stops there.
    for (int i = 0; i <= last; ++i)
        if (list[i].state == 0) {
            s = &list[i];
            break;
        }
    s->kind = uint8_t(kind);
    s->x = position->vx, s->y = position->vy, s->z = position->vz;
    s->speed = uint8_t(speed);
    s->countdown = uint8_t(speed);
    s->cell = 0;
    s->state = 1;
    s->r = uint8_t(r), s->g = uint8_t(g), s->b = uint8_t(b);
    s->size = int16_t(size);
    s->level = 0;
    if (g_FieldFxScriptSpriteCount < FIELDFX_SCRIPT_SPRITE_LIVE) ++g_FieldFxScriptSpriteCount;
}

void FieldFx_UpdateScriptSprites(void)
{
    FieldFxScriptSprite *list = g_FieldFxScriptSpriteList;
    // Releases lower the global count during the loop, so the starting value is kept; otherwise
    // the last live sprites could miss their update.
    const int live = g_FieldFxScriptSpriteCount;
    if (!list || live <= 0) return;
    int visited = 0;
    for (int i = 0; i < FIELDFX_SCRIPT_SPRITES && visited < live; ++i) {
        FieldFxScriptSprite *s = &list[i];
        if (s->state == 0) continue;
        ++visited;
        if (s->kind == 0)
            UpdateFlipbook(s);
        else if (s->kind == 1)
            UpdateFlash(s);
    }
}

void FieldFx_EmitScriptSpriteQuad(void)
{
    const Matrix *view = g_GeomScroll.camera;
    if (g_ActiveDrawSlot < 0 || g_ActiveDrawSlot > 1 || !view || !g_GeomScroll.projection) return;
    if (!g_GameState.work_areas.ordering_tables[g_ActiveDrawSlot]) return;
    auto *p = static_cast<PolyFT4 *>(FieldFx_ReservePackets(sizeof(PolyFT4)));
    if (!p) return;
    const FieldFxScriptSpriteDraw &d = g_FieldFxScriptSpriteDraw;
    SetRotMatrix(view);
    SetTransMatrix(view);
    Rtps(d.position);
    const int32_t sz = Lumo_GteDataRead(kSz3), h = *g_GeomScroll.projection;
    // With h 256, size 100 and sz 240, depth is 256 + 3840 = 4096 and half is 256 x 100 x 32 /
    // 4096 / 2 = 100.
    const int32_t depth = WrapAdd(h, WrapMul(16, sz));
    if (depth == 0) return;
    const int32_t half = div0(div0(WrapMul(WrapMul(h, d.size), 32), depth), 2);
    const int32_t sxy = Lumo_GteDataRead(kSxy2);
    float fx = 0, fy = 0, fw = 0;
    const bool precise = Lumo_GteGetLastPgxpVertex(&fx, &fy, &fw) != 0;
    SetPolyFT4(p);
    p->code = 0x2E;
    p->r0 = d.r, p->g0 = d.g, p->b0 = d.b;
    p->clut = d.clut;
    p->tpage = d.tpage;
    const uint8_t u1 = uint8_t(d.u + 16), v1 = uint8_t(d.v + 16);
    p->u0 = d.u, p->v0 = d.v;
    p->u1 = u1, p->v1 = d.v;
    p->u2 = d.u, p->v2 = v1;
    p->u3 = u1, p->v3 = v1;
    int16_t *corners[4] = {&p->x0, &p->x1, &p->x2, &p->x3};
    const int16_t x = int16_t(sxy), y = int16_t(sxy >> 16);
    for (int k = 0; k < 4; ++k) {
        const int32_t dx = k & 1 ? half : -half, dy = k & 2 ? half : -half;
        corners[k][0] = int16_t(x + dx);
        corners[k][1] = int16_t(y + dy);
        if (precise) {
            int32_t word;
            std::memcpy(&word, corners[k], sizeof word);
            Lumo_GteStorePgxpVertex(corners[k], word, float(fx + dx), float(fy + dy), fw);
        }
    }
    // The quad goes eight entries below its quarter depth: sz 32 gives entry 0, while sz 31 gives
    // -1 and is not linked.
    const int32_t slot = sz / 4 - 8;
    if (slot >= 0 && slot < FIELDFX_OT_ENTRIES) AddPrim(FieldFx_OrderingEntry(uint32_t(slot)), p);
}
