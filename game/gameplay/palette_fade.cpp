// The background palette fade: capture the palette strip, then every second
// frame upload a copy recoloured by the next strength of the curve.
#include "game/gameplay/palette_fade.h"

#include "game/render/view_state.h"
#include "game/runtime/frame.h"
#include "lumo/libgpu.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr uint8_t kDefaultLut[] = {0, 144, 207, 234, 246, 251, 253, 254, 255};
static_assert(sizeof(kDefaultLut) <= FADE_LUT_MAX);

Rect StripRect(void)
{
    return Rect{FADE_STRIP_X, FADE_STRIP_Y, FADE_STRIP_WIDTH, int16_t(g_MenuSaveBgFadeHeight)};
}

void ToState(int32_t state)
{
    g_MenuSaveBgFadeState = state;
}

void Capture(void)
{
    if (g_MenuSaveBgFadeHeight > 0) {
        const Rect r = StripRect();
        StoreImage(&r, g_MenuSaveBgCapturedStrip);
    }
    ToState(FADE_CAPTURED);
}

void StepDue(void)
{
    ToState(FADE_STEP_SHOWN);
    Menu_SaveBgApplyFadeStep(); // may end the fade (idle) or hold it (7)
}

using StateStep = void (*)(void);
// What one frame does in each state; a null entry leaves the state alone.
constexpr StateStep kStates[FADE_STATES] = {
    nullptr,                        // idle
    [] { ToState(FADE_WAITING); },  // started
    [] { ToState(FADE_CAPTURE); },  // waiting one frame
    Capture,                        // capture
    [] { ToState(FADE_STEP_DUE); }, // captured
    StepDue,                        // step due
    [] { ToState(FADE_STEP_DUE); }, // step shown
    nullptr,                        // held until the way back
};

// One 5-bit channel at bit `shift` moved by the step's weights.
uint16_t Channel(uint16_t p, int shift, int32_t d, int32_t m)
{
    const int32_t c = (p >> shift) & 31;
    return uint16_t(((d + m * c) / 65536) << shift);
}

} // namespace

int32_t g_MenuSaveBgFadeState = FADE_IDLE;
int32_t g_MenuSaveBgFadeStep = 0;
int32_t g_MenuSaveBgFadeIndex = 0;
// The defaults hold before the menus' start-up resets them, so a fade started
// by a script before then still has a curve.
int32_t g_MenuSaveBgFadeHeight = FADE_STRIP_ROWS;
uint8_t g_MenuSaveBgFadeLut[FADE_LUT_MAX] = {0, 144, 207, 234, 246, 251, 253, 254, 255};
int32_t g_MenuSaveBgFadeLutLen = int32_t(sizeof(kDefaultLut));
int32_t g_MenuSaveBgFadeTint = FADE_TINT;
uint16_t g_MenuSaveBgCapturedStrip[FADE_STRIP_ROWS * FADE_STRIP_WIDTH];
uint16_t g_MenuSaveBgFadedStrip[FADE_STRIP_ROWS * FADE_STRIP_WIDTH];

void Menu_SaveBgInitFade(void)
{
    g_MenuSaveBgFadeState = FADE_IDLE;
    g_MenuSaveBgFadeStep = 0;
    g_MenuSaveBgFadeHeight = FADE_STRIP_ROWS;
    std::memset(g_MenuSaveBgFadeLut, 0, sizeof(g_MenuSaveBgFadeLut));
    std::memcpy(g_MenuSaveBgFadeLut, kDefaultLut, sizeof(kDefaultLut));
    g_MenuSaveBgFadeLutLen = int32_t(sizeof(kDefaultLut));
    g_MenuSaveBgFadeTint = FADE_TINT;
}

void Menu_ComputeGammaLut(int32_t a, int32_t limit)
{
    g_MenuSaveBgFadeLut[0] = 0;
    int len = 1;
    if (limit >= 1) {
        g_MenuSaveBgFadeLut[len++] = uint8_t(a);
        // 64-bit, so any script operand gives the same low byte as the
        // 32-bit arithmetic would.
        while (g_MenuSaveBgFadeLut[len - 1] < uint32_t(limit) && len < FADE_LUT_MAX) {
            const int64_t last = g_MenuSaveBgFadeLut[len - 1];
            g_MenuSaveBgFadeLut[len] = uint8_t(int64_t(a) + ((256 - int64_t(a)) * last) / 256);
            ++len;
        }
    }
    g_MenuSaveBgFadeLutLen = len;
}

void MemCard_InitSlotState(int)
{
    g_MenuSaveBgFadeState = FADE_STARTED;
    g_MenuSaveBgFadeStep = 1;
    g_MenuSaveBgFadeIndex = 0;
    g_MenuSaveBgFadeHeight = std::min<int32_t>(g_GeomScroll.clut_mark, FADE_STRIP_ROWS);
}

void Menu_SaveBgStartFadeOut(void)
{
    g_MenuSaveBgFadeState = FADE_STEP_DUE;
    g_MenuSaveBgFadeStep = -1;
}

int Menu_SaveBgIsFadeActive(void)
{
    return g_MenuSaveBgFadeState != FADE_IDLE;
}

void Menu_SaveBgAdvanceFade(void)
{
    const int32_t state = g_MenuSaveBgFadeState;
    if (state < 0 || state >= FADE_STATES || !kStates[state]) return;
    kStates[state]();
}

void Menu_DrawSaveBg(void)
{
    if (g_MenuSaveBgFadeState != FADE_STEP_SHOWN || g_MenuSaveBgFadeHeight <= 0) return;
    const Rect r = StripRect();
    LoadImage(&r, g_MenuSaveBgFadedStrip);
}

void Menu_SaveBgApplyFadeStep(void)
{
    int32_t &index = g_MenuSaveBgFadeIndex;
    index += g_MenuSaveBgFadeStep;
    if (index < 0) {
        index = 0;
        g_MenuSaveBgFadeStep = 0;
        g_MenuSaveBgFadeState = FADE_IDLE;
    } else if (index >= g_MenuSaveBgFadeLutLen) {
        index = g_MenuSaveBgFadeLutLen - 1;
        g_MenuSaveBgFadeStep = 0;
        g_MenuSaveBgFadeState = FADE_HELD;
    }
    const int32_t s = g_MenuSaveBgFadeLut[index];
    const int32_t t = g_MenuSaveBgFadeTint;
    const int32_t d = t * s * 32;
    const int32_t m = 65536 - s * (t + 256); // negative for strong steps
    const int pixels =
        std::clamp<int32_t>(g_MenuSaveBgFadeHeight, 0, FADE_STRIP_ROWS) * FADE_STRIP_WIDTH;
    for (int i = 0; i < pixels; ++i) {
        const uint16_t p = g_MenuSaveBgCapturedStrip[i];
        // Colour 0 is the transparent entry and stays so.
        g_MenuSaveBgFadedStrip[i] = p == 0 ? 0
                                           : uint16_t(Channel(p, 0, d, m) | Channel(p, 5, d, m) |
                                                      Channel(p, 10, d, m) | (p & 0x8000));
    }
    const uint8_t grey = uint8_t(d / 8192);
    for (DrawEnv &env : g_RenderDrawEnvArray)
        env.r0 = env.g0 = env.b0 = grey;
}
