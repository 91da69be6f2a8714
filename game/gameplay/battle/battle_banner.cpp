// Battle scan and notice banners: each frame of either banner steps its
// state, puts its line into the first dialogue text box and draws the frame.
#include "game/gameplay/battle/battle_banner.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/runtime/actors/combat_records.h"
#include "game/gameplay/menus/name_entry.h"
#include "game/render/dialogue.h"
#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/loading/resident.h"

#include <cstddef>

FieldActor *g_BattleScanPanel;
uint32_t g_BattleScanPanelWord;
uint8_t g_SaveOverlayTimer;

namespace
{

// The dialogue font's cell of an ASCII letter; '#' stands for a number slot
// (two bytes) and is handled by the encoder.
constexpr uint8_t DialogueCell(char c)
{
    if (c >= '0' && c <= '9') return uint8_t(c - '0');
    if (c >= 'A' && c <= 'Z') return uint8_t(16 + c - 'A');
    if (c >= 'a' && c <= 'z') return uint8_t(48 + c - 'a');
    constexpr char kMarks[] = "&!?\"'.";
    for (int i = 0; kMarks[i]; ++i)
        if (c == kMarks[i]) return uint8_t(42 + i);
    switch (c) {
    case '+':
        return 10;
    case '-':
        return 11;
    case '%':
        return 14;
    case ':':
        return 74;
    case ',':
        return 75;
    case '/':
        return 76;
    default:
        return 15; // the space
    }
}

enum : uint8_t { kEscape = 0xFB, kEscapeNumber = 8, kEnd = 0xFF };

// Not constant: reaching it while encoding fails the build.
inline void TextLongerThanItsField(void) {}

// Encodes `text` into a field of `length` bytes, ended and padded with the
// end code; a text that does not fit fails the build.
constexpr void EncodeInto(uint8_t *out, size_t length, const char *text)
{
    size_t n = 0;
    for (const char *p = text; *p; ++p) {
        if (n + (*p == '#' ? 2 : 1) >= length) TextLongerThanItsField();
        if (*p == '#') {
            out[n++] = kEscape;
            out[n++] = kEscapeNumber;
        } else {
            out[n++] = DialogueCell(*p);
        }
    }
    while (n < length)
        out[n++] = kEnd;
}

template <size_t N> constexpr std::array<uint8_t, N> Text(const char *text)
{
    std::array<uint8_t, N> out{};
    EncodeInto(out.data(), N, text);
    return out;
}

// Two variants of `length` bytes: the short one for index 0, the full line
// for the name window index 1 the game always uses.
template <size_t L>
constexpr std::array<uint8_t, 2 * L> Variants(const char *short_text, const char *text)
{
    std::array<uint8_t, 2 * L> out{};
    EncodeInto(out.data(), L, short_text);
    EncodeInto(out.data() + L, L, text);
    return out;
}

} // namespace

constexpr std::array<uint8_t, 12> g_AnalyzeHpUnknownText = Text<12>("HP: ???");
constexpr std::array<uint8_t, 16> g_AnalyzeHpFormatText = Text<16>("HP: # / #");
constexpr std::array<uint8_t, 2 * 22> g_TextSusceptibleToPoison =
    Variants<22>("Poison", "Weak to poison.");
constexpr std::array<uint8_t, 2 * 20> g_TextSusceptibleToAcid =
    Variants<20>("Acid", "Weak to acid.");
constexpr std::array<uint8_t, 2 * 20> g_AnalyzeTranquilizerWeakTexts =
    Variants<20>("Sleep", "Tranquilizer works.");
constexpr std::array<uint8_t, 2 * 18> g_AnalyzeHeatWeakTexts =
    Variants<18>("Heat", "Weak to heat.");
constexpr std::array<uint8_t, 2 * 18> g_AnalyzeColdWeakTexts =
    Variants<18>("Cold", "Weak to cold.");
constexpr std::array<uint8_t, 2 * 22> g_AnalyzeStealWeakTexts =
    Variants<22>("Steal", "Items can be stolen.");
constexpr std::array<uint8_t, 2 * 21> g_AnalyzeConfusionWeakTexts =
    Variants<21>("Confuse", "Easily confused.");

namespace
{

enum : uint32_t {
    SCAN_COUNTDOWN = 0xFF,
    SCAN_PHASE_SHIFT = 8,
    SCAN_HP_LINE_SHIFT = 10,
    SCAN_FIRST_WEAKNESS = 12,
    SCAN_WEAKNESSES = 7,
};

enum : uint8_t { NOTICE_OFF = 0, NOTICE_REQUESTED = 1, NOTICE_SHOWING = 2 };

struct ScanLine {
    const uint8_t *table;
    int length;
};
// Message numbers 0 to 8: the HP lines, then the weaknesses in display order.
const ScanLine kScanLines[BANNER_SCAN_LINES] = {
    {g_AnalyzeHpUnknownText.data(), 0},          {g_AnalyzeHpFormatText.data(), 0},
    {g_TextSusceptibleToPoison.data(), 22},      {g_TextSusceptibleToAcid.data(), 20},
    {g_AnalyzeTranquilizerWeakTexts.data(), 20}, {g_AnalyzeHeatWeakTexts.data(), 18},
    {g_AnalyzeColdWeakTexts.data(), 18},         {g_AnalyzeStealWeakTexts.data(), 22},
    {g_AnalyzeConfusionWeakTexts.data(), 21},
};

const uint8_t *ScanLineText(int n)
{
    return Text_LookupBattleMessage(n, kScanLines[n].table, kScanLines[n].length);
}

// Both banners sit at the top unless the HUD panel is there too.
bool AtTop(void)
{
    return g_MenuActiveMode == 0 || g_MenuActiveMode == 1;
}

constexpr int16_t kNoNumbers[1] = {-1};

// Opens text box 0 on `text` with the number parameters ending at -1. The
// reset leaves no previous text, and a shown box without one would make the
// dialogue drawing read through a null text: without a text the box stays
// closed.
void OpenLine(const uint8_t *text, const int16_t *numbers)
{
    Draw_ResetTextboxes();
    if (!text) return;
    Menu_SetTextCursorRect(Save_GetMetadataWindowIndex() ? 20 : 97, AtTop() ? 15 : 195, 0, 0);
    Render_SetupColorTable(0, 2, numbers);
    TextboxEntry &box = g_TextboxEntries[0];
    box.state = TEXTBOX_SHOWN;
    box.text = text;
    box.flags |= TEXTBOX_STAY_OPEN;
}

// The next line in the open text box, or in a new one when none is open.
void ShowLine(const uint8_t *text)
{
    if (g_TextboxEntries[0].state == TEXTBOX_SHOWN)
        g_TextboxEntries[0].text = text;
    else
        OpenLine(text, kNoNumbers);
}

void DrawBannerFrame(void)
{
    Draw_SetCursor(0, AtTop() ? 11 : 191);
    Draw_AllocColorGradient(320, 20, nullptr, 0);
}

uint32_t Phase(void)
{
    return (g_BattleScanPanelWord & BATTLE_SCAN_PHASE) >> SCAN_PHASE_SHIFT;
}

void SetPhase(uint32_t phase)
{
    g_BattleScanPanelWord =
        (g_BattleScanPanelWord & ~uint32_t(BATTLE_SCAN_PHASE)) | phase << SCAN_PHASE_SHIFT;
}

void SetCountdown(uint32_t frames)
{
    g_BattleScanPanelWord = (g_BattleScanPanelWord & ~uint32_t(SCAN_COUNTDOWN)) | (frames & 0xFF);
}

void CloseScan(void)
{
    Draw_ResetTextboxes();
    SetPhase(0);
}

// The next pending weakness line in the fixed order, its bit cleared; null
// when none is left.
const uint8_t *NextWeakness(void)
{
    for (uint32_t i = 0; i < SCAN_WEAKNESSES; ++i) {
        const uint32_t bit = 1u << (SCAN_FIRST_WEAKNESS + i);
        if (!(g_BattleScanPanelWord & bit)) continue;
        g_BattleScanPanelWord &= ~bit;
        return ScanLineText(int(2 + i));
    }
    return nullptr;
}

void StepScan(void)
{
    const FieldActor *actor = g_BattleScanPanel;
    const auto *record =
        actor ? static_cast<const EnemyCombatRecord *>(actor->combat_record) : nullptr;
    if (!record || record->hp < 1) {
        CloseScan();
        return;
    }
    if (Phase() == 1) {
        const int16_t numbers[3] = {int16_t(record->hp), int16_t(record->max_hp), -1};
        const uint32_t line = (g_BattleScanPanelWord >> SCAN_HP_LINE_SHIFT) & 3;
        OpenLine(line <= 1 ? ScanLineText(int(line)) : nullptr, numbers);
        SetPhase(2);
    }
    if (Phase() == 2 && (g_BattleScanPanelWord & SCAN_COUNTDOWN) == 0) {
        SetCountdown(BANNER_FRAMES);
        if (const uint8_t *text = NextWeakness())
            ShowLine(text);
        else
            CloseScan();
    }
}

} // namespace

void Save_DrawSlotMetadata(int)
{
    StepScan();
    SetCountdown((g_BattleScanPanelWord & SCAN_COUNTDOWN) - 1);
    DrawBannerFrame();
}

void Menu_SaveOverlayDraw(int)
{
    if (g_BattleSaveOverlayActive == NOTICE_REQUESTED) {
        OpenLine(g_CurItemEffectData, kNoNumbers);
        g_SaveOverlayTimer = BANNER_FRAMES;
        g_BattleSaveOverlayActive = NOTICE_SHOWING;
    } else if (g_BattleSaveOverlayActive == NOTICE_SHOWING && g_SaveOverlayTimer == 0) {
        Draw_ResetTextboxes();
        g_BattleSaveOverlayActive = NOTICE_OFF;
    }
    g_SaveOverlayTimer--;
    DrawBannerFrame();
}
