// Battle scan and notice banners: two one-line banners across the screen, the
// scan spell's findings about an enemy and one battle message, each in the
// first dialogue text box over a 320 x 20 banner frame.
#pragma once

#include <array>
#include <cstdint>

struct FieldActor;

/// The actor the scan spell showed, or null. Game thread.
extern FieldActor *g_BattleScanPanel;
/// The scan banner's word: bits 0-7 countdown, 8-9 phase, 10-11 HP line,
/// 12-18 weakness lines pending. Game thread.
extern uint32_t g_BattleScanPanelWord;
/// Frames the notice banner has left. Game thread.
extern uint8_t g_SaveOverlayTimer;

enum {
    BANNER_FRAMES = 75,
    BANNER_SCAN_LINES = 9, // unknown HP, HP with numbers, seven weaknesses
};

/// The scan lines: the two HP lines (one text each), then the weakness lines
/// (two variants each, fixed length, chosen by the name window index).
/// The HP line with numbers takes the enemy's hp and maxHp.
extern const std::array<uint8_t, 12> g_AnalyzeHpUnknownText;
extern const std::array<uint8_t, 16> g_AnalyzeHpFormatText;
extern const std::array<uint8_t, 2 * 22> g_TextSusceptibleToPoison;
extern const std::array<uint8_t, 2 * 20> g_TextSusceptibleToAcid;
extern const std::array<uint8_t, 2 * 20> g_AnalyzeTranquilizerWeakTexts;
extern const std::array<uint8_t, 2 * 18> g_AnalyzeHeatWeakTexts;
extern const std::array<uint8_t, 2 * 18> g_AnalyzeColdWeakTexts;
extern const std::array<uint8_t, 2 * 22> g_AnalyzeStealWeakTexts;
extern const std::array<uint8_t, 2 * 21> g_AnalyzeConfusionWeakTexts;
