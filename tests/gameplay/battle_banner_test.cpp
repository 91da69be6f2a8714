// The scan and notice banners frame by frame: the first text box's state,
// text and place, and the banner frame in the 2D entry.
#include "support/battle_fixture.h"
#include "support/draw2d_support.h"

#include "game/gameplay/battle/battle_banner.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/render/dialogue.h"
#include "game/runtime/loading/resident.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

enum : uint32_t {
    kPhaseOpening = 0x100,
    kHpNumbers = 0x400,
    kPoison = 1u << 12,
    kHeat = 1u << 15,
    kConfusion = 1u << 18,
};

class BattleBanner : public battletest::BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        saved_index_ = g_SaveMetadataWindowIndex;
        g_SaveMetadataWindowIndex = 1;
        Battle_SetWindowBoundsByMode(0);
        Draw_ResetTextboxes();
        E().hp = 20;
        E().max_hp = 30;
        g_BattleScanPanel = &enemy_;
    }
    void TearDown() override
    {
        Draw_ResetTextboxes();
        g_BattleScanPanel = nullptr;
        g_BattleScanPanelWord = 0;
        g_BattleSaveOverlayActive = 0;
        g_SaveMetadataWindowIndex = saved_index_;
        BattleTest::TearDown();
    }
    // What the scan spell leaves: countdown 75, phase 1, and the lines.
    static void Scan(uint32_t lines) { g_BattleScanPanelWord = 75 | kPhaseOpening | lines; }
    static uint32_t Phase() { return (g_BattleScanPanelWord >> 8) & 3; }
    static const TextboxEntry &Box() { return g_TextboxEntries[0]; }
    // Frames of the scan banner while its phase is not 0 (as the battle
    // frame calls it), at most `limit`; the text shown each frame.
    static std::vector<const uint8_t *> RunScan(int limit)
    {
        std::vector<const uint8_t *> shown;
        while (Phase() != 0 && int(shown.size()) < limit) {
            Save_DrawSlotMetadata(0);
            shown.push_back(Box().state == TEXTBOX_SHOWN ? Box().text : nullptr);
        }
        return shown;
    }
    // Consecutive runs of one text: (text, frames).
    static std::vector<std::pair<const uint8_t *, int>> Runs(const std::vector<const uint8_t *> &v)
    {
        std::vector<std::pair<const uint8_t *, int>> runs;
        for (const uint8_t *t : v) {
            if (!runs.empty() && runs.back().first == t)
                ++runs.back().second;
            else
                runs.push_back({t, 1});
        }
        return runs;
    }

    int32_t saved_index_ = 0;
};

TEST_F(BattleBanner, WithoutWeaknessTheHpLineShows75FramesThenCloses)
{
    Scan(kHpNumbers);
    const auto runs = Runs(RunScan(200));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, g_AnalyzeHpFormatText.data());
    EXPECT_EQ(runs[0].second, 75);
    EXPECT_EQ(runs[1].first, nullptr) << "closed on the next frame";
    EXPECT_EQ(runs[1].second, 1);
    EXPECT_EQ(Box().state, TEXTBOX_CLOSED);
}

TEST_F(BattleBanner, TheHpLineCarriesTheEnemysNumbers)
{
    Scan(kHpNumbers);
    Save_DrawSlotMetadata(0);
    EXPECT_EQ(Box().flags & TEXTBOX_STAY_OPEN, TEXTBOX_STAY_OPEN);
    // Digits least significant first, then their count.
    EXPECT_EQ(Box().numbers[0][0], 0);
    EXPECT_EQ(Box().numbers[0][1], 2);
    EXPECT_EQ(Box().numbers[0][5], 2);
    EXPECT_EQ(Box().numbers[1][1], 3);
    // An enemy whose HP the scan cannot read shows the unknown line.
    Scan(0);
    Save_DrawSlotMetadata(0);
    EXPECT_EQ(Box().text, g_AnalyzeHpUnknownText.data());
}

TEST_F(BattleBanner, AnHpLineWithoutTextLeavesTheBoxClosed)
{
    // Values 2 and 3 of the HP line name no text: the box stays closed rather
    // than showing a null text, and the weakness lines still follow.
    Scan(0x800 | kHeat);
    const auto runs = Runs(RunScan(1000));
    const std::vector<std::pair<const uint8_t *, int>> expected = {
        {nullptr, 75}, {g_AnalyzeHeatWeakTexts.data() + 18, 75}, {nullptr, 1}};
    EXPECT_EQ(runs, expected);
    // A notice without a text does the same.
    g_CurItemEffectData = nullptr;
    g_BattleSaveOverlayActive = 1;
    Menu_SaveOverlayDraw(0);
    EXPECT_EQ(Box().state, TEXTBOX_CLOSED);
    EXPECT_EQ(g_BattleSaveOverlayActive, 2);
}

TEST_F(BattleBanner, WeaknessLinesComeInTheFixedOrder)
{
    // Set in another order than they show: confusion, poison, heat.
    Scan(kConfusion | kPoison | kHeat);
    const auto runs = Runs(RunScan(1000));
    const int v = 1; // the name window index picks the second variant
    const std::vector<std::pair<const uint8_t *, int>> expected = {
        {g_AnalyzeHpUnknownText.data(), 75},
        {g_TextSusceptibleToPoison.data() + 22 * v, 75},
        {g_AnalyzeHeatWeakTexts.data() + 18 * v, 75},
        {g_AnalyzeConfusionWeakTexts.data() + 21 * v, 75},
        {nullptr, 1},
    };
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(g_BattleScanPanelWord & 0x7F000, 0u) << "each line's bit cleared";
}

TEST_F(BattleBanner, TheEnemysDeathOrDepartureClosesTheBanner)
{
    for (int leave = 0; leave < 2; ++leave) {
        Scan(kHpNumbers | kPoison);
        RunScan(3);
        ASSERT_EQ(Box().state, TEXTBOX_SHOWN);
        if (leave)
            g_BattleScanPanel = nullptr;
        else
            E().hp = 0;
        Save_DrawSlotMetadata(0);
        EXPECT_EQ(Phase(), 0u) << leave;
        EXPECT_EQ(Box().state, TEXTBOX_CLOSED) << leave;
        g_BattleScanPanel = &enemy_;
        E().hp = 20;
    }
}

TEST_F(BattleBanner, TheNoticeShows75FramesAndANewOneRestartsIt)
{
    static const uint8_t first[] = {16, 0xFF}, second[] = {17, 0xFF};
    g_CurItemEffectData = first;
    g_BattleSaveOverlayActive = 1;
    std::vector<const uint8_t *> shown;
    for (int frame = 0; frame < 10; ++frame) {
        Menu_SaveOverlayDraw(0);
        shown.push_back(Box().text);
    }
    g_CurItemEffectData = second;
    g_BattleSaveOverlayActive = 1;
    while (g_BattleSaveOverlayActive && shown.size() < 200) {
        Menu_SaveOverlayDraw(0);
        shown.push_back(Box().state == TEXTBOX_SHOWN ? Box().text : nullptr);
    }
    const std::vector<std::pair<const uint8_t *, int>> expected = {
        {first, 10}, {second, 75}, {nullptr, 1}};
    EXPECT_EQ(Runs(shown), expected);
}

TEST_F(BattleBanner, TheLayoutModePlacesBothBanners)
{
    static const uint8_t text[] = {16, 0xFF};
    const struct {
        int mode;
        int frame_y, text_y;
    } cases[] = {{0, 11, 15}, {1, 11, 15}, {2, 191, 195}, {3, 191, 195}};
    for (const auto &c : cases) {
        Battle_SetWindowBoundsByMode(c.mode);
        for (int banner = 0; banner < 2; ++banner) {
            d2dtest::SelectArena();
            Draw_ResetTextboxes();
            if (banner == 0) {
                Scan(kHpNumbers);
                Save_DrawSlotMetadata(0);
            } else {
                g_CurItemEffectData = text;
                g_BattleSaveOverlayActive = 1;
                Menu_SaveOverlayDraw(0);
            }
            EXPECT_EQ(Box().rect[0], 20) << c.mode << " " << banner;
            EXPECT_EQ(Box().rect[1], c.text_y) << c.mode << " " << banner;
            int top = 1000;
            for (const d2dtest::Packet &p : d2dtest::Walk())
                if (p.code != 0xE1) top = std::min(top, p.y(0));
            EXPECT_EQ(top, c.frame_y) << c.mode << " " << banner;
        }
    }
    // Without a name window the text starts further right.
    g_SaveMetadataWindowIndex = 0;
    Scan(kHpNumbers);
    Save_DrawSlotMetadata(0);
    EXPECT_EQ(Box().rect[0], 97);
}

} // namespace
