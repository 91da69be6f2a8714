// The battle HUD: the templates of both draw slots, the player panel, the
// pop-up numbers, the target panel, the range ring and the cure sparkle.
#include "game/gameplay/battle/battle_hud.h"

#include "game/gameplay/inventory/ammo.h"
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/render/field_frame.h"
#include "game/render/render_object.h"
#include "game/render/view_state.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/resident.h"
#include "lumo/libgte.h"

#include <algorithm>

// Keeps a full set of drawing packets for each draw slot and links those needed into the ordering
// table of the active slot. Battle_DrawHPBar fills in the constant parts of the packets and has to
// run first; the drawing functions then patch positions, colours and glyphs and link the result.
// The panel's corner comes from Battle_SetWindowBoundsByMode, and the values come from the combat
// records, the action queue and the pop-ups. A packet may be linked only once a frame, which is
// why each digit, icon and mark has its own.
HudTile g_BattleAtbTracks[HUD_SLOTS];
PolyG4 g_BattleAtbGauges[HUD_SLOTS];
// Left and right colour of the gauge. DrawAtbGauge reads them every frame, so they replace the
// colours PrepareSlot gave the template.
uint8_t g_BattleAtbColours[2][3] = {{0, 70, 130}, {159, 255, 249}};
HudSprite g_BattleAtbMarkers[HUD_SLOTS];
HudSprite g_BattleAtbLabels[HUD_SLOTS];
PolyG4 g_BattleVqGauges[HUD_SLOTS][2];
HudSprite g_BattleVqLabels[HUD_SLOTS];
HudSprite g_BattleHpDigits[HUD_SLOTS][4];
// Entry 0 holds the separator between HP and max HP, entries 1 to 4 the digits.
HudSprite g_BattleMaxHpDigits[HUD_SLOTS][5];
HudSprite g_BattleHpLabels[HUD_SLOTS];
HudTile g_BattleStatusBackgrounds[HUD_SLOTS];
HudSprite g_StatusIconPackets[HUD_SLOTS][HUD_STATUS_ICONS];
HudSprite g_StatusMarkerPackets[HUD_SLOTS];
HudSprite g_BattlePanelDigits[HUD_SLOTS][HUD_POPUPS][HUD_POPUP_DIGITS];
HudTile g_BattleStatusBarTiles[HUD_SLOTS][3];
HudSprite g_BattleStatusSymbolSprites[HUD_SLOTS];
PolyF3 g_BattleStatusPointerTriangles[HUD_SLOTS];
LineF2 g_BattleStatusPointerLines[HUD_SLOTS][2];
HudSprite g_BattleStatusPointerSprites[HUD_SLOTS];
HudSprite g_BattleStatusValueMarkers[HUD_SLOTS];
HudSprite g_BattleStatusValueDigits[HUD_SLOTS][2];
HudSprite g_BattleStatusValueLabelSprites[HUD_SLOTS];
HudSprite g_BattleRemainingActionSprites[HUD_SLOTS][HUD_ROUND_ICONS];
HudSprite g_BattleAmmoDigitSprites[HUD_SLOTS][4];
HudSprite g_BattleAmmoLabelSprites[HUD_SLOTS];
HudSprite g_BattleTargetHighlightSprites[HUD_SLOTS][3];
PolyFT4 g_BattleEndPanels[HUD_SLOTS];

int16_t g_HudOrigin[2];
int g_MenuActiveMode;
uint8_t g_BattleSpritePrimCountdown;
// The next free set of pop-up digits. Battle_DrawStatusPanel raises it with each pop-up and draws
// nothing once it reaches HUD_POPUPS, so it must be back at 0 before the next frame's pop-ups.
uint8_t g_BattleStatusPanelSlot;

namespace
{

struct Rgb {
    uint8_t r, g, b;
};

// Ordering-table entries: higher entries are drawn first.
enum : int { ENTRY_RING = 2, ENTRY_FRONT = 4, ENTRY_FILL = 5, ENTRY_TRACK = 6, ENTRY_BACK = 7 };

enum : int {
    kHudClutX = 304,
    kHudClutY = 504,
    kStatusIconDescriptor = 106,
    kEndPanelDescriptor = 139,
    kDigitPitch = 6,
    kHpRow = 232, // HUD texture rows of the digit glyphs
    kSmallDigitRow = 242,
    kPopupRow = 224,
    kHpSeparatorGlyph = 10,
    kGaugeWidth = 56,
    kRingSound = 1111,
    kRingBudget = WORK_EFFECT_PACKETS,
};

constexpr Rgb kGrey = {128, 128, 128};
constexpr Rgb kAtbLeft = {0, 70, 130}, kAtbRight = {159, 255, 249};
constexpr Rgb kVqFillLeft = {0, 130, 54}, kVqFillRight = {74, 255, 59};
constexpr Rgb kVqRestLeft = {255, 61, 129}, kVqRestRight = {131, 19, 1};
constexpr Rgb kMarkNear = {150, 20, 20}, kMarkFar = {50, 10, 10};
/// The bevel's grey levels: outer, middle, inner.
constexpr uint8_t g_BattleStatusShades[3] = {224, 96, 16};
// A full gauge blinks through four brightness steps (of 128) picked by the frame counter.
constexpr int kBlinkSteps[4] = {128, 104, 80, 104};

/// Corner modes: origin, where the status icons start and their step.
struct CornerBounds {
    int16_t x, y, icon_x, icon_y, icon_step;
};
// The icons start at the opposite side from the panel and run towards it: with the panel at x 221
// they go right from 15, with the panel at 15 they go left from 289.
constexpr CornerBounds g_MenuWindowModeBounds[4] = {
    {221, 177, 15, 193, 16},
    {15, 177, 289, 193, -16},
    {15, 15, 289, 15, -16},
    {221, 15, 15, 15, 16},
};

/// Target panel captions: cell, width (all 7 high), x offset into the panel.
struct Caption {
    uint8_t u, v, w, x;
};
// Indexed by the mode of Battle_DrawStatusOverlay. Modes 0 and 3 have no caption, so their entries
// stay empty and are not drawn.
constexpr Caption kCaptions[9] = {
    {},
    {0, 248, 40, 20},
    {212, 240, 20, 30},
    {},
    {144, 232, 64, 8},
    {40, 248, 40, 20},
    {180, 239, 28, 26},
    {80, 248, 48, 16},
    {88, 232, 56, 12},
};

uint16_t HudPage()
{
    // A texture page begins at a multiple of 256 rows, so row 480 selects the page at 256, and the
    // HUD glyphs are reached with v from 224 up.
    return GetTPage(0, 1, 256, 480);
}

uint16_t IconPage()
{
    return GetTPage(0, 0, 448, 0);
}

void Paint(Sprt &s, Rgb c)
{
    s.r0 = c.r, s.g0 = c.g, s.b0 = c.b;
}

void InitSprite(HudSprite *s, int page, int clut, int u, int v, int w, int h, Rgb c = kGrey)
{
    Draw_InitDrawModeSprtPacket(s, page);
    s->sprt.clut = uint16_t(clut);
    s->sprt.u0 = uint8_t(u), s->sprt.v0 = uint8_t(v);
    s->sprt.w = int16_t(w), s->sprt.h = int16_t(h);
    Paint(s->sprt, c);
}

// A sprite of the HUD texture with the CLUT at (304, 504 + clut_row).
void InitHud(HudSprite *s, int u, int v, int w, int h, Rgb c = kGrey, int clut_row = 0)
{
    InitSprite(s, HudPage(), GetClut(kHudClutX, kHudClutY + clut_row), u, v, w, h, c);
}

void InitLabel(HudSprite *s, int u, int v, int w, int h)
{
    InitHud(s, u, v, w, h);
    // Turns colour modulation off: labels show their texture colours as they are, whatever colour
    // the packet holds.
    SetShadeTex(&s->sprt, 1);
}

void InitTile(HudTile *t, int w, int h, Rgb c)
{
    Draw_InitDrawModeTilePacket(t, GetTPage(0, 0, 0, 0));
    t->tile.w = int16_t(w), t->tile.h = int16_t(h);
    t->tile.r0 = c.r, t->tile.g0 = c.g, t->tile.b0 = c.b;
}

void ShadeQuad(PolyG4 *p, Rgb left, Rgb right)
{
    SetPolyG4(p);
    // Corners 0 and 2 form the left edge, 1 and 3 the right, so the colour changes only across the
    // width. Span places the corners in the same order.
    p->r0 = p->r2 = left.r, p->g0 = p->g2 = left.g, p->b0 = p->b2 = left.b;
    p->r1 = p->r3 = right.r, p->g1 = p->g3 = right.g, p->b1 = p->b3 = right.b;
}

void Span(PolyG4 *p, int x0, int x1, int y0, int y1)
{
    p->x0 = p->x2 = int16_t(x0), p->x1 = p->x3 = int16_t(x1);
    p->y0 = p->y1 = int16_t(y0), p->y2 = p->y3 = int16_t(y1);
}

void PrepareSlot(int s)
{
    // Sets what stays the same from frame to frame. Glyphs given as 0 here get their real
    // coordinates when they are drawn.
    InitTile(&g_BattleAtbTracks[s], kGaugeWidth, 3, {29, 62, 50});
    ShadeQuad(&g_BattleAtbGauges[s], kAtbLeft, kAtbRight);
    InitHud(&g_BattleAtbMarkers[s], 200, 224, 4, 8, kAtbRight);
    InitLabel(&g_BattleAtbLabels[s], 80, 244, 8, 4);
    ShadeQuad(&g_BattleVqGauges[s][0], kVqFillLeft, kVqFillRight);
    ShadeQuad(&g_BattleVqGauges[s][1], kVqRestLeft, kVqRestRight);
    InitLabel(&g_BattleVqLabels[s], 96, 244, 8, 4);
    for (HudSprite &d : g_BattleHpDigits[s])
        InitHud(&d, 0, kHpRow, 6, 10);
    for (HudSprite &d : g_BattleMaxHpDigits[s])
        InitHud(&d, 0, kHpRow, 6, 10);
    InitLabel(&g_BattleHpLabels[s], 88, 244, 8, 4);
    InitTile(&g_BattleStatusBackgrounds[s], 84, 25, {48, 48, 48});
    SetSemiTrans(&g_BattleStatusBackgrounds[s].tile, 1);
    for (int i = 0; i < HUD_STATUS_ICONS; ++i) {
        const GlyphDescriptor *d = Draw_LookupGlyphDescriptor(kStatusIconDescriptor + i);
        if (d)
            InitSprite(&g_StatusIconPackets[s][i], IconPage(), d->clut, d->u, d->v, d->w, d->h);
        else
            InitSprite(&g_StatusIconPackets[s][i], IconPage(), 0, 0, 0, 0, 0);
    }
    // Only the size is final; Draw_SetupSprites copies in the glyph and palette of an icon.
    InitSprite(&g_StatusMarkerPackets[s], IconPage(), 0, 0, 0, 16, 16);
    for (auto &popup : g_BattlePanelDigits[s])
        for (HudSprite &d : popup)
            InitHud(&d, 0, kPopupRow, 8, 8);
    for (int i = 0; i < 3; ++i) {
        const uint8_t g = g_BattleStatusShades[i];
        InitTile(&g_BattleStatusBarTiles[s][i], 80 - 2 * i, 40 - 2 * i, {g, g, g});
    }
    // Has no width until PutCaption fills in the cell of the current mode.
    InitHud(&g_BattleStatusSymbolSprites[s], 0, 0, 0, 7, {128, 128, 0});
    SetPolyF3(&g_BattleStatusPointerTriangles[s]);
    for (int i = 0; i < 2; ++i) {
        LineF2 &l = g_BattleStatusPointerLines[s][i];
        SetLineF2(&l);
        l.r0 = l.g0 = l.b0 = g_BattleStatusShades[i];
    }
    InitHud(&g_BattleStatusPointerSprites[s], 232, 224, 24, 24, kMarkNear);
    InitHud(&g_BattleStatusValueMarkers[s], 124, 239, 36, 5);
    for (HudSprite &d : g_BattleStatusValueDigits[s])
        InitHud(&d, 0, kSmallDigitRow, 6, 6);
    InitHud(&g_BattleStatusValueLabelSprites[s], 104, 244, 24, 4, kGrey, 1);
    for (HudSprite &d : g_BattleRemainingActionSprites[s])
        InitHud(&d, 212, 224, 4, 16, kGrey, 2);
    for (HudSprite &d : g_BattleAmmoDigitSprites[s])
        InitHud(&d, 0, kSmallDigitRow, 6, 6);
    InitHud(&g_BattleAmmoLabelSprites[s], 88, 239, 36, 5);
    for (HudSprite &d : g_BattleTargetHighlightSprites[s])
        InitHud(&d, 176, 224, 24, 8);

    PolyFT4 &q = g_BattleEndPanels[s];
    SetPolyFT4(&q);
    SetSemiTrans(&q, 1);
    // Shade 0 multiplies the texture down to black.
    q.r0 = q.g0 = q.b0 = 0;
    q.tpage = IconPage();
    if (const GlyphDescriptor *d = Draw_LookupGlyphDescriptor(kEndPanelDescriptor)) {
        q.clut = d->clut;
        q.u0 = q.u2 = d->u, q.u1 = q.u3 = uint8_t(d->u + d->w);
        q.v0 = q.v1 = d->v, q.v2 = q.v3 = uint8_t(d->v + d->h);
    }
}

PrimTag *Table(void)
{
    // The callers that use this lookup treat null as nothing to draw, which keeps a bad slot
    // number from indexing the packet arrays.
    if (g_ActiveDrawSlot < 0 || g_ActiveDrawSlot >= HUD_SLOTS) return nullptr;
    return g_GameState.work_areas.ordering_tables[g_ActiveDrawSlot];
}

void Link(PrimTag *table, int entry, void *packet)
{
    AddPrim(&table[entry], packet);
}

void Put(PrimTag *table, int entry, HudSprite &s, int x, int y)
{
    s.sprt.x0 = int16_t(x), s.sprt.y0 = int16_t(y);
    // Links the mode packet, not the sprite inside it: a sprite primitive carries no texture page
    // of its own and relies on the draw mode set just before it.
    Link(table, entry, &s.mode);
}

void PutTile(PrimTag *table, int entry, HudTile &t, int x, int y, int w, int h)
{
    t.tile.x0 = int16_t(x), t.tile.y0 = int16_t(y);
    t.tile.w = int16_t(w), t.tile.h = int16_t(h);
    Link(table, entry, &t.mode);
}

// The digits of v (0..max), most significant first; their count.
int Digits(int v, int max, int out[5])
{
    v = std::clamp(v, 0, max);
    int tmp[5], n = 0;
    // The test comes last so that 0 still gives one digit. 305 is collected as 5, 0, 3 and turned
    // round below into 3, 0, 5.
    do {
        tmp[n++] = v % 10;
        v /= 10;
    } while (v && n < 5);
    for (int i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i];
    return n;
}

// A digit glyph: digit n at u = 8n of its row.
void PutDigit(PrimTag *table, int entry, HudSprite &s, int digit, int x, int y)
{
    s.sprt.u0 = uint8_t(8 * digit);
    Put(table, entry, s, x, y);
}

// Digits right-aligned so the last one sits at x_last, `pitch` apart.
void PutNumber(PrimTag *table, int entry, HudSprite *sprites, int max_digits, int value, int x_last,
               int y, Rgb c = kGrey)
{
    int d[5];
    // Only the digits the value has are linked, so there are no leading zeros. 120 uses three
    // sprites, at x_last - 12, x_last - 6 and x_last. Larger values show as 99 or 9999.
    const int n = Digits(value, max_digits == 2 ? 99 : 9999, d);
    for (int i = 0; i < n; ++i) {
        Paint(sprites[i].sprt, c);
        PutDigit(table, entry, sprites[i], d[i], x_last - kDigitPitch * (n - 1 - i), y);
    }
}

const WeaponCombatBlock *Weapon(const CombatRecord *r)
{
    return r ? static_cast<const WeaponCombatBlock *>(r->weapon_block) : nullptr;
}

int Scale(int v, int step)
{
    // A step of 128 keeps the value; 104 turns 255 into 207 and 80 turns it into 159.
    return v * step / 128;
}

// Step 2 of the panel: the active-time gauge; it blinks while full and a
// command may be given.
void DrawAtbGauge(PrimTag *t, int s, const CombatRecord *r, int x0, int y0)
{
    // A multiply and shift in place of a division: it gives gauge * 56 / 9000, rounded down, so
    // 4500 is 28 pixels and 9000 the full 56. The product needs 64 bits.
    const int w = int((uint64_t(r->gauge) * 213793944u) >> 35);
    int step = 128;
    // Blinks only when a command could be given: active time, a full gauge, no halt and an enemy
    // still alive. Only the right colour changes, and the marker takes it too.
    if (g_BattleModeState == BATTLE_ACTIVE_TIME && r->gauge >= HUD_GAUGE_FULL &&
        !(r->status & STATUS_HALT) && g_BattleLiveEnemyCount)
        step = kBlinkSteps[g_FrameRngCounter & 3];
    const uint8_t *second = g_BattleAtbColours[1];
    const Rgb left = {g_BattleAtbColours[0][0], g_BattleAtbColours[0][1], g_BattleAtbColours[0][2]};
    const Rgb right = {uint8_t(Scale(second[0], step)), uint8_t(Scale(second[1], step)),
                       uint8_t(Scale(second[2], step))};
    PolyG4 &fill = g_BattleAtbGauges[s];
    ShadeQuad(&fill, left, right);
    Span(&fill, x0 + 8, x0 + 8 + w, y0 + 4, y0 + 7);
    Paint(g_BattleAtbMarkers[s].sprt, right);
    PutTile(t, ENTRY_TRACK, g_BattleAtbTracks[s], x0 + 8, y0 + 4, kGaugeWidth, 3);
    Link(t, ENTRY_FILL, &fill);
    Put(t, ENTRY_FRONT, g_BattleAtbMarkers[s], x0 + 8 + w, y0 + 2);
    Put(t, ENTRY_FRONT, g_BattleAtbLabels[s], x0 + 68, y0 + 3);
}

void DrawEnergyGauge(PrimTag *t, int s, const CombatRecord *r, int x0, int y0)
{
    const int32_t max = r->energy_max >> 16;
    // Energy is 16.16 fixed point and only whole points count: 30 of 120 gives 30 * 56 / 120 = 14
    // pixels. Both quads meet at this x, so together they fill the 56 pixels. A maximum of 0
    // leaves the gauge empty.
    const int m = x0 + 8 + (max > 0 ? int(int64_t(r->energy >> 16) * kGaugeWidth / max) : 0);
    Span(&g_BattleVqGauges[s][0], x0 + 8, m, y0 + 25, y0 + 28);
    Span(&g_BattleVqGauges[s][1], m, x0 + 64, y0 + 25, y0 + 28);
    Link(t, ENTRY_FILL, &g_BattleVqGauges[s][0]);
    Link(t, ENTRY_FILL, &g_BattleVqGauges[s][1]);
    Put(t, ENTRY_FRONT, g_BattleVqLabels[s], x0 + 68, y0 + 24);
}

// Step 5: HP and max HP on one row, the max HP's last digit at x0 + 56.
void Battle_DrawEnemyHP(PrimTag *t, int s, const CombatRecord *r, int x0, int y0)
{
    // A triangle wave over 32 frames: it climbs from 0 to 16 and falls back, so a counter of 20
    // gives 12. The pulsing colours below follow it.
    int l = g_BattleFrameCounter & 31;
    if (l > 16) l = 32 - l;
    const Rgb max_colour =
        (r->status & STATUS_AUTO_REVIVE) ? Rgb{uint8_t(6 * l + 32), uint8_t(l + 96), 128} : kGrey;
    // Pulses between green {0, 128, 32} at 0 and the plain grey {128, 128, 128} at 16, so the
    // colour meets the normal one without a jump.
    const Rgb hp_colour =
        (r->status & STATUS_REGENERATION) ? Rgb{uint8_t(8 * l), 128, uint8_t(6 * l + 32)} : kGrey;
    const int y = y0 + 11;
    int d[5];
    // Needed for the digit count alone: the separator and the HP shift with the length of the
    // maximum.
    const int n_max = Digits(r->max_hp, 9999, d);
    HudSprite *max = g_BattleMaxHpDigits[s];
    PutNumber(t, ENTRY_FILL, max + 1, 4, r->max_hp, x0 + 56, y, max_colour);
    // With a maximum of 1200 its digits start at x0 + 38, the separator sits at x0 + 32 and the
    // last HP digit at x0 + 26.
    const int separator = x0 + 56 - kDigitPitch * n_max;
    Paint(max[0].sprt, kGrey);
    PutDigit(t, ENTRY_FILL, max[0], kHpSeparatorGlyph, separator, y);
    PutNumber(t, ENTRY_FILL, g_BattleHpDigits[s], 4, r->hp, separator - kDigitPitch, y, hp_colour);
    Put(t, ENTRY_FRONT, g_BattleHpLabels[s], x0 + 68, y0 + 14);
}

// Step 6: the icons of the ailments and effects the player has.
void Draw_StatusIcons(PrimTag *t, int s, uint32_t status)
{
    const CornerBounds &c = g_MenuWindowModeBounds[g_MenuActiveMode & 3];
    int icons[HUD_STATUS_ICONS], n = 0;
    // Ailment fields (2 bits): the first icon, or its protected form for 3.
    const struct {
        int shift, icon;
    } fields[] = {{2, 0}, {4, 1}, {6, 2}, {0, 3}};
    for (const auto &f : fields) {
        const uint32_t v = (status >> f.shift) & 3;
        // A value of 3 in the field at shift 4 shows icon 5 instead of 1. Each field adds at most
        // one icon, and no number occurs twice, so no icon packet is linked twice in a frame.
        if (v) icons[n++] = v == 3 ? f.icon + 4 : f.icon;
    }
    const struct {
        uint32_t bit;
        int icon;
    } effects[] = {{STATUS_DEFENSE_DOWN, 8},
                   {STATUS_HASTE, 9},
                   {STATUS_REGENERATION, 10},
                   {STATUS_AUTO_REVIVE, 11},
                   {STATUS_BARRIER, 12}};
    for (const auto &e : effects)
        if (status & e.bit) icons[n++] = e.icon;
    for (int i = 0; i < n; ++i)
        Put(t, ENTRY_BACK, g_StatusIconPackets[s][icons[i]], c.icon_x + c.icon_step * i, c.icon_y);
}

// --- Target panel ---

// The pointer at the target; places the panel at (x, y).
void Battle_BuildStatusPrimHeader(PrimTag *t, int s, const RenderObject *render, Rgb mark, int *x,
                                  int *y)
{
    // The screen position packs x in the low and y in the high 16 bits; the casts bring back the
    // sign of points off the screen.
    const int sx = int16_t(render->base_screen & 0xFFFF), sy = int16_t(render->base_screen >> 16);
    // The panel goes towards the roomier side: a target at x 100 gets it at 135, one at x 200 at
    // 85, where its 80 pixels end at 165. Both times the near edge is 35 pixels from the target,
    // where the pointer lines end.
    const int dx = sx < 167 ? 1 : -1, dy = sy < 82 ? 1 : -1;
    *x = sx < 167 ? sx + 35 : sx - 115;
    *y = sy < 82 ? sy + 35 : sy - 35;
    // Two lines one pixel apart, in the outer and middle grey of the bevel, make one shaded line.
    for (int i = 0; i < 2; ++i) {
        LineF2 &l = g_BattleStatusPointerLines[s][i];
        l.x0 = int16_t(sx + 8 * dx + i), l.y0 = int16_t(sy + 8 * dy);
        l.x1 = int16_t(sx + 35 * dx + i), l.y1 = int16_t(sy + 35 * dy);
        Link(t, ENTRY_TRACK, &l);
    }
    HudSprite &end = g_BattleStatusPointerSprites[s];
    Paint(end.sprt, mark);
    Put(t, ENTRY_FILL, end, sx - 12, sy - 12);
    // One turn in 64 frames.
    const int a = int(g_GlobalFrameCounter & 63) * 64;
    const int c = rcos(a), n = rsin(a);
    // The tip at (0, 0) is the centre of rotation and stays on the target while the base swings
    // round it. After 16 frames the corner (-3, -16) has moved to (16, -3).
    const int corners[3][2] = {{-3, -16}, {3, -16}, {0, 0}};
    int16_t out[3][2];
    for (int i = 0; i < 3; ++i) {
        const int px = corners[i][0], py = corners[i][1];
        out[i][0] = int16_t(sx + ((px * c - py * n) >> 12));
        out[i][1] = int16_t(sy + ((px * n + py * c) >> 12));
    }
    PolyF3 &tri = g_BattleStatusPointerTriangles[s];
    tri.r0 = mark.r, tri.g0 = mark.g, tri.b0 = mark.b;
    tri.x0 = out[0][0], tri.y0 = out[0][1];
    tri.x1 = out[1][0], tri.y1 = out[1][1];
    tri.x2 = out[2][0], tri.y2 = out[2][1];
    Link(t, ENTRY_FILL, &tri);
}

// Each layer is one pixel further in on all sides: a height of 40 gives tiles of 80 by 40, 78 by
// 38 and 76 by 36. The sizes are rewritten at each draw because the height depends on the mode.
void Bevel(PrimTag *t, int s, int x, int y, int h)
{
    // Added inner first: within an entry the last added is drawn first.
    for (int i = 2; i >= 0; --i)
        PutTile(t, ENTRY_BACK, g_BattleStatusBarTiles[s][i], x + i, y + i, 80 - 2 * i, h - 2 * i);
}

void PutCaption(PrimTag *t, int s, int mode, int x, int y)
{
    // The mode is not checked here; the callers pass only modes that have a caption.
    const Caption &c = kCaptions[mode];
    HudSprite &sp = g_BattleStatusSymbolSprites[s];
    sp.sprt.u0 = c.u, sp.sprt.v0 = c.v;
    sp.sprt.w = c.w, sp.sprt.h = 7;
    Put(t, ENTRY_FRONT, sp, x + c.x, y + 8);
}

// A rounds icon: 16 high on row 224, CLUT (304, 504 + clut_row).
void Cell(HudSprite &s, int u, int w, int clut_row)
{
    // The same sprite may have been the wide icon of another weapon in an earlier frame, so cell,
    // size and palette are all written again.
    s.sprt.u0 = uint8_t(u), s.sprt.v0 = 224;
    s.sprt.w = int16_t(w), s.sprt.h = 16;
    s.sprt.clut = GetClut(kHudClutX, kHudClutY + clut_row);
}

int TargetingMode(const WeaponCombatBlock *w)
{
    // Bits 6 and 7 of the effects word; no weapon counts as mode 0.
    return w ? int((w->effects >> 6) & 3) : 0;
}

// Step 4: the rounds left in the command.
void Battle_DrawSpellName(PrimTag *t, int s, const WeaponCombatBlock *w, int x, int y)
{
    const int kind_class = w ? int((w->rounds >> 20) & 3) : 0;
    HudSprite *icons = g_BattleRemainingActionSprites[s];
    // This class shows a single wide icon and no count.
    if (kind_class == 2) {
        Cell(icons[0], 224, 8, 5);
        Put(t, ENTRY_FRONT, icons[0], x + 60, y + 4);
        return;
    }
    int u = 212, clut_row = 2;
    if (kind_class == 3)
        u = 216, clut_row = 3;
    else if (TargetingMode(w) == 2)
        u = 220, clut_row = 4;
    // Capped at the number of sprites. The icons run from right to left, 6 pixels apart, starting
    // at x + 60.
    const int n = std::min<int>(g_BattleRemainingActions, HUD_ROUND_ICONS);
    for (int i = 0; i < n; ++i) {
        Cell(icons[i], u, 4, clut_row);
        Put(t, ENTRY_FRONT, icons[i], x + 60 - 6 * i, y + 4);
    }
}

// Step 5: the rounds the weapon still has once the queue has fired.
void Battle_DrawATBGauge(PrimTag *t, int s, const WeaponCombatBlock *w, int x, int y)
{
    int n = 0;
    if (w) {
        // The low 10 bits are the weapon's own rounds, to which the ammunition pool of its kind is
        // added.
        n = int(w->rounds & 0x3FF) + Inv_GetWeaponCategoryAmmoBase(Inv_AmmoPoolOfKind(w->kind));
        // A queued volley costs one round in mode 1, the per-command count in mode 3 and nothing
        // in the other modes. With 42 rounds, two shots and a mode 3 volley of 3 leave 42 - 2 - 3
        // = 37.
        const int mode = TargetingMode(w), per_command = int(w->effects & 0xF);
        for (int i = 0; i < g_BattleActionQueueCount && i < BATTLE_ACTION_QUEUE; ++i) {
            const int code = g_BattleActionQueue[i].code;
            if (code == BATTLE_CODE_SHOT || code == BATTLE_CODE_SPELL + 6)
                n -= 1;
            else if (code == BATTLE_CODE_VOLLEY && mode == 1)
                n -= 1;
            else if (code == BATTLE_CODE_VOLLEY && mode == 3)
                n -= per_command;
        }
    }
    Put(t, ENTRY_FRONT, g_BattleAmmoLabelSprites[s], x + 8, y + 22);
    PutNumber(t, ENTRY_FRONT, g_BattleAmmoDigitSprites[s], 4, std::max(n, 0), x + 64 - kDigitPitch,
              y + 21);
}

// Step 6: the target's number under its label.
void Battle_DrawStatusValue(PrimTag *t, int s, int number, int row, Rgb mark, int x, int y)
{
    Put(t, ENTRY_FRONT, g_BattleStatusValueMarkers[s], x + 8, y + row);
    // The digits are a little brighter in red than the pointer: 190 for a near target, 90 for a
    // far one.
    const Rgb c = {uint8_t(std::min(mark.r + 40, 255)), mark.g, mark.b};
    PutNumber(t, ENTRY_FRONT, g_BattleStatusValueDigits[s], 2, number, x + 64 - kDigitPitch,
              y + row - 1, c);
}

// Step 7: one mark per command of the turn, the current one lit.
void DrawCommandMarks(PrimTag *t, int s, const WeaponCombatBlock *w, int x, int y)
{
    // Two bits, so at most 3, which is also the number of mark sprites. A single command needs no
    // marks.
    const int commands = w ? int((w->effects >> 4) & 3) : 0;
    if (commands < 2) return;
    // The turn slot counts down: with three commands, slot 3 lights the first mark and slot 1 the
    // last.
    const int current = commands - g_BattleActiveTurnSlot;
    for (int i = 0; i < commands; ++i) {
        HudSprite &m = g_BattleTargetHighlightSprites[s][i];
        // The lit glyph differs by position, at u 104, 128 or 152; unlit marks share the one at
        // 176.
        m.sprt.u0 = uint8_t(i == current ? 104 + 24 * i : 176);
        m.sprt.v0 = 224;
        Put(t, ENTRY_FRONT, m, x + 24 * i, y - 8);
    }
}

} // namespace

void Battle_DrawHPBar(void)
{
    // Draws nothing itself. Both slots are prepared because the drawing functions change only some
    // fields of each packet and take the rest from here.
    for (int s = 0; s < HUD_SLOTS; ++s)
        PrepareSlot(s);
}

void Battle_SetWindowBoundsByMode(int mode)
{
    // An unknown mode keeps the current corner, so the mode always indexes the corner table.
    if (mode < 0 || mode > 3) return;
    g_HudOrigin[0] = g_MenuWindowModeBounds[mode].x;
    g_HudOrigin[1] = g_MenuWindowModeBounds[mode].y;
    g_MenuActiveMode = mode;
}

int Menu_GetActiveMode(void)
{
    return g_MenuActiveMode;
}

void Battle_DrawActiveStatus(void)
{
    const bool battle = (g_GameStateBlock & STATE_BATTLE) != 0;
    // In battle the active actor is left as it was set; outside battle the panel always shows the
    // player.
    if (!battle) g_ActiveActor = Battle_PlayerRecord();
    CombatRecord *r = g_ActiveActor;
    if (!r) return;
    // The limits are written back to the record, not just to the display, and before the table is
    // looked up, so they hold even when nothing can be drawn.
    r->gauge = std::min<uint16_t>(r->gauge, HUD_GAUGE_FULL);
    // The inner max keeps the upper bound from falling below 0, since clamp needs its bounds in
    // order.
    r->energy = std::clamp(r->energy, 0, std::max(r->energy_max, 0));
    r->hp = std::min(r->hp, r->max_hp);
    PrimTag *t = Table();
    if (!t) return;
    const int s = g_ActiveDrawSlot, x0 = g_HudOrigin[0], y0 = g_HudOrigin[1];
    if (battle) DrawAtbGauge(t, s, r, x0, y0);
    // The background ends at y0 + 25 without the energy gauge and at y0 + 32 with it, because the
    // gauge starts at y0 + 25.
    int height = 25;
    // Bit 2 of the main menu's row mask: the energy spells are open.
    if (Menu_GetItemContextFlag() & 2) {
        DrawEnergyGauge(t, s, r, x0, y0);
        height = 32;
    }
    // Outside battle the row of the active-time gauge is empty, so the background starts 7 lower
    // and is 7 shorter; its bottom edge stays in place.
    const int lower = battle ? 0 : 7;
    PutTile(t, ENTRY_BACK, g_BattleStatusBackgrounds[s], x0, y0 + lower, 84, height - lower);
    Battle_DrawEnemyHP(t, s, r, x0, y0);
    Draw_StatusIcons(t, s, r->status);
}

void Battle_DrawStatusPanel(int kind, void *popup)
{
    if (g_BattleStatusPanelSlot >= HUD_POPUPS || !popup) return;
    PrimTag *t = Table();
    if (!t) return;
    const auto *pop = static_cast<const BattlePopup *>(popup);
    // Each pop-up takes a set of its own, also when it only shows the miss word.
    HudSprite *digits = g_BattlePanelDigits[g_ActiveDrawSlot][g_BattleStatusPanelSlot++];
    // The fewer frames a pop-up has, the darker and higher it is drawn: 10 frames give brightness
    // 40, and from 64 on it is full.
    const int f = std::min(4 * pop->frames, 255);
    const int row = pop->y + pop->frames - BATTLE_POPUP_FRAMES;
    // Only kind 1 shows a negative value as a miss; with other kinds Digits turns it into 0.
    if (pop->value < 0 && kind == 1) {
        HudSprite &miss = digits[0];
        miss.sprt.u0 = 80, miss.sprt.v0 = kPopupRow;
        miss.sprt.w = 24, miss.sprt.h = 8;
        Paint(miss.sprt, {uint8_t(f), 0, 0});
        Put(t, ENTRY_BACK, miss, pop->x - 16, row);
        return;
    }
    const uint8_t c = uint8_t(f);
    const Rgb styles[4] = {{c, c, c}, {0, c, 0}, {c, c, 0}, {c, 0, c}};
    int d[5];
    const int n = Digits(pop->value, 99999, d);
    // Centres the number on pop->x + 8: one digit starts at x + 4, three start at x - 4.
    const int first = pop->x - 4 * (n - 1) + 4;
    for (int i = 0; i < n; ++i) {
        HudSprite &sp = digits[i];
        // Row and size are set again because a miss may have left its wide cell in the first
        // sprite.
        sp.sprt.v0 = kPopupRow;
        sp.sprt.w = 8, sp.sprt.h = 8;
        Paint(sp.sprt, styles[pop->style & 3]);
        PutDigit(t, ENTRY_BACK, sp, d[i], first + 8 * i, row);
    }
}

void Battle_DrawStatusOverlay(RenderObject *render, int mode, int out_of_range, int number)
{
    PrimTag *t = Table();
    if (!t) return;
    const int s = g_ActiveDrawSlot;
    const WeaponCombatBlock *w = Weapon(g_ActiveActor);
    const Rgb mark = out_of_range ? kMarkFar : kMarkNear;
    // The place of the panels that do not point at a target. Mode 8 is 8 pixels lower in height,
    // so it starts 4 further down and keeps the same centre as modes 1 and 2.
    int x = 120, y = 104;
    if (mode == 8) {
        y = 108;
        Bevel(t, s, x, y, 24);
        PutCaption(t, s, 8, x, y);
        DrawCommandMarks(t, s, w, x, y);
        return;
    }
    if (mode != 1 && mode != 2) {
        // The other modes take their place from the target and cannot be drawn without one.
        if (!render) return;
        Battle_BuildStatusPrimHeader(t, s, render, mark, &x, &y);
    }
    static constexpr int kHeights[8] = {40, 32, 32, 28, 40, 32, 32, 32};
    if (mode >= 0 && mode < 8) {
        Bevel(t, s, x, y, kHeights[mode]);
        if (mode != 0 && mode != 3) PutCaption(t, s, mode, x, y);
        if (mode == 0) Battle_DrawSpellName(t, s, w, x, y);
        if (mode <= 2 || mode == 4) Battle_DrawATBGauge(t, s, w, x, y);
        if (mode == 3) Put(t, ENTRY_FRONT, g_BattleStatusValueLabelSprites[s], x + 28, y + 8);
        // Row of the target's number, depending on what stands above it; 0 means the mode shows
        // none, as in modes 1 and 2.
        const int row = mode == 0 || mode == 4 ? 30 : mode == 3 ? 18 : mode >= 5 ? 22 : 0;
        if (row) Battle_DrawStatusValue(t, s, number, row, mark, x, y);
    }
    DrawCommandMarks(t, s, w, x, y);
}

void Render_AnimationFrame(void)
{
    FieldActor *p = g_PlayerEntity;
    const CombatRecord *r = Battle_PlayerRecord();
    // Leaving when the offset is past the budget also keeps the unsigned subtraction below from
    // wrapping round to a huge remaining size.
    if (!p || !r || g_ActiveDrawSlot < 0 || g_ActiveDrawSlot >= HUD_SLOTS ||
        g_DrawPacketOffset > kRingBudget)
        return;
    const WeaponCombatBlock *w = Weapon(r);
    const int n = g_BattleAttackAnimFrame;
    // Only a field value of exactly 0x10 cuts the range to 200; any other value leaves the
    // weapon's range, or 0 without a weapon.
    const int64_t range = (r->status & STATUS_DARK_FIELD) == 0x10 ? 200 : (w ? w->range : 0);
    // The ring opens over the first ten frames: a range of 200 has radius 0 at frame 0, 100 at
    // frame 5 and 200 from frame 10 on. The 64-bit product leaves room for the fixed-point shift.
    const int32_t radius = int32_t(n <= 9 ? (range << 16) * n / 10 : range << 16);
    const int32_t spin = n <= 9 ? 64 * n : 16 * n + 10;
    // Frame 0 is the only one with the sound, so setting the frame counter back to 0 starts the
    // ring and its sound afresh.
    if (n == 0) Battle_PlaySoundAt(kRingSound, p, false);
    GameWorkAreas &areas = g_GameState.work_areas;
    PrimTag *table = areas.ordering_tables[g_ActiveDrawSlot];
    uint8_t *buffer = areas.effect_packets[g_ActiveDrawSlot];
    if (table && buffer) {
        const int32_t position[3] = {p->position.vx, p->position.vy, p->position.vz};
        Render_SetGteScreenOffset();
        // The offset grows by what the call returns, so later packets in the same buffer follow
        // the ring's instead of overwriting them.
        g_DrawPacketOffset += uint32_t(Render_DrawWireframeModel(
            g_GameState.range_ring_model, position, radius, spin, &table[ENTRY_RING],
            buffer + g_DrawPacketOffset, kRingBudget - g_DrawPacketOffset));
        Render_ResetGteScreenOffset();
    }
    // Advances even when there was no table or buffer to draw into.
    g_BattleAttackAnimFrame = n + 1;
}

void Draw_SetupSprites(FieldActor *actor, int, int icon)
{
    if (!actor || icon < 0 || icon >= HUD_STATUS_ICONS) return;
    // Centres the 16-pixel icon on the actor's screen position and puts it just above.
    const int x = int16_t(actor->render.base_screen & 0xFFFF) - 8;
    const int y = int16_t(actor->render.base_screen >> 16) - 16;
    // Both slots get the icon, since the slot drawn next may be either one.
    for (int s = 0; s < HUD_SLOTS; ++s) {
        Sprt &to = g_StatusMarkerPackets[s].sprt;
        const Sprt &from = g_StatusIconPackets[s][icon].sprt;
        to.u0 = from.u0, to.v0 = from.v0, to.clut = from.clut;
        to.x0 = int16_t(x), to.y0 = int16_t(y);
    }
    g_BattleSpritePrimCountdown = HUD_SPARKLE_FRAMES;
}

void Draw_QueuePrimitive(void)
{
    if (!g_BattleSpritePrimCountdown) return;
    PrimTag *t = Table();
    if (t) {
        HudSprite &s = g_StatusMarkerPackets[g_ActiveDrawSlot];
        // Each slot keeps its own height and rises 2 pixels only when it is the one drawn, so with
        // alternating slots the icon climbs 2 pixels every two frames.
        s.sprt.y0 = int16_t(s.sprt.y0 - 2);
        Link(t, ENTRY_BACK, &s.mode);
    }
    // Counts down even when nothing could be linked, so the sparkle ends on time.
    g_BattleSpritePrimCountdown--;
}
