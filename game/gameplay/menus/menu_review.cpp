// The experience review after a won battle, the level-up panel and the
// pickup of the reward items, run by the menu frame while the battle waits
// for the menu to close with 1000.
#include "game/gameplay/menus/menu_review.h"

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_found.h"
#include "game/gameplay/inventory/inventory_move.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/inventory/item_list.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_rows.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/notifications.h"
#include "game/gameplay/saves/save.h"
#include "game/gameplay/inventory/stat_growth.h"
#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <algorithm>
#include <cstdint>

// Counts a battle's gains up on screen, stores them, and then offers the reward items for the bag.
// Ezu_SetTotalExp fills the shared workspace W with pairs of shown and target values and opens the
// review; its confirm stores the experience and opens the level-up panel if the level changed, and
// that panel's confirm stores the rest. The draw callbacks do the counting, so the figures advance
// once per drawn frame, while the input steps jump them to their targets.
// Menu_InitBonusPointAllocState enters at the level-up panel directly, for an award of bonus
// points alone.
int32_t g_MenuBonusPointDisplayTarget;
// Added to the bar progress on each drawn frame. At 2, the full 128 units take 64 frames.
int32_t g_BonusPointBarAnimStep;
// Nonzero while the level-up panel still counts. It decides whether a confirm skips ahead or
// commits.
int32_t g_MenuBonusPointBarAnimActive;

namespace
{

namespace sf = vq::save;

constexpr int32_t kBonusPointCap = 99999;
constexpr int kTopLevel = 98;
constexpr int kGainPerLevel = 10;
constexpr int kBannerFrames = 60;
constexpr int kLevelStepFrames = 29; // a level every 31 frames
constexpr int kBarFull = 48;
constexpr int kCommittedWords = 9; // the stat-word array the commit writes
constexpr int32_t kGrey = 0x808080, kHighlight = 0x008080;
// The level-up panel's outline gives its left column three cells of 72 x 36,
// one for each counted figure: its sprite at the cell's top left, its number
// under it; the stat rows and bars fill the part right of the column.
constexpr int kFigureCell = 36, kFigureNumberX = 16, kFigureNumberY = 14;

// A reference and not a copy, so writes through W are seen by all users of g_MenuStatWorkspace.
int32_t (&W)[MENU_STAT_WORKSPACE] = g_MenuStatWorkspace;

// Turns a save-file offset into an address in the live state by subtracting where that block
// starts in the file. The offset must not lie before sf::kRuntimeState, or the unsigned
// subtraction wraps.
uint8_t *Runtime(size_t file_offset)
{
    return g_SaveRuntimeState + (file_offset - sf::kRuntimeState);
}

// The saved total is unsigned. Capping it before the cast keeps a huge value from turning
// negative: 0xFFFFFFFF reads as 2147483647.
int32_t TotalExp()
{
    return int32_t(std::min<uint32_t>(vq::ReadU32(Runtime(sf::kTotalExp)), INT32_MAX));
}

// Counts from 0; the panel adds 1 when it prints the level.
int32_t LevelIndex()
{
    return *Runtime(sf::kLevel);
}

int32_t MaxHp()
{
    return vq::ReadU16(Runtime(sf::kMaxHp));
}

int32_t BonusPoints()
{
    return int32_t(std::min<uint32_t>(vq::ReadU32(Runtime(sf::kBonusPoints)), INT32_MAX));
}

// The words are signed, 16 bits wide and packed, so stat 3 lies at byte 6 of the array.
int32_t StatWord(int i)
{
    return vq::ReadS16(Runtime(sf::kStatLevels) + 2 * size_t(i));
}

/// The level index (0..98) an experience total has reached.
int32_t ExpLevel(int32_t exp)
{
    const uint8_t *table = Ezu_GetLevelExpTable();
    return table ? Ezu_StatBinarySearch(exp, table) : 0;
}

int32_t StatLevel(int stat, int32_t value)
{
    int32_t level = 0;
    Ezu_StatQueryLevelAndSubLevel(stat, value, &level, nullptr);
    return level;
}

/// Stat word i with the part of its gain the bars show.
int32_t ShownStat(int i)
{
    return W[i] + int32_t(int64_t(g_BonusPointBarAnimProgress) * W[MENU_W_GAINS + i] >> 7);
}

/// W[0..6] := the stat words with their levels, each gaining `gain`.
void LoadStatWords(int32_t gain)
{
    for (int i = 0; i < MENU_STAT_WORDS; ++i) {
        W[i] = StatWord(i);
        g_MenuBonusStatWorkspace[i] = uint32_t(StatLevel(i, W[i]));
        W[MENU_W_GAINS + i] = gain;
    }
}

// Gives the mask rebuild the signature of a widget callback; the node is not needed.
void RebuildMask(MenuWidgetNode *)
{
    Menu_RebuildSelectableMask();
}

MenuWidgetNode *FindWindow(int id)
{
    return static_cast<MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, id));
}

MenuWidgetNode *FindList(int id)
{
    return static_cast<MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, id));
}

/// Window 21 with list 47 (`dy` pixels lower), focused and counting.
void OpenLevelPanel(int dy)
{
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_LEVEL_PANEL_ID, nullptr, nullptr, 0);
    if (!window) return;
    window->y += dy;
    window->step = Menu_StepVantorScreen;
    window->draw = Menu_DrawBonusPointAnimFrame;
    window->window.outline = g_MenuLevelUpPanelPoints;
    if (MenuWidgetNode *list = MenuWidget_CreateNode(MENU_LEVEL_LIST_ID, window, window)) {
        MenuWidget_OffsetPosition(list, 68, 2);
        list->list.row_height -= 2;
        list->draw = Menu_DrawStatAllocationList;
        Draw_SetPrimCallback(list, MENU_STAT_WORDS - 1); // stat words 1 to 6
        list->list.cursor_column = -1;
    }
    MenuWidget_SetCurrentNode(window);
    g_MenuBonusPointBarAnimActive = 1;
    // The review used this timer as the banner's countdown, while the panel counts it up between
    // levels. A leftover 45 would pass the limit of 29 and raise the first level at once.
    W[MENU_W_LEVEL_TIMER] = 0;
    Menu_InitStateTables(0, 0);
}

/// After the review or the level-up panel: the pickup when the battle left
/// reward items, else the menu ends with 1000.
void ReviewDone()
{
    if (Menu_GetBattleCount() > 0)
        Menu_StepSaveLoadScreen();
    else
        Inv_SetActiveList(MENU_RESULT_CLOSED, nullptr);
}

/// Prints a counted figure under its sprite, in the highlight colour while
/// it is above the stored value.
void PrintCounted(int sprite, int32_t shown, int32_t stored)
{
    Draw_StatePush();
    Draw_AllocSprite(sprite);
    Draw_OffsetCursor(kFigureNumberX, kFigureNumberY);
    Draw_SetColor(uint32_t(shown > stored ? kHighlight : kGrey));
    Draw_PrintNumberWidth5(shown);
    // Back to grey, so that what is drawn next does not take on the highlight.
    Draw_SetColor(kGrey);
    Draw_StatePop();
}

/// Stores the level-up results and goes on.
void CommitLevelUp()
{
    uint8_t *words = Runtime(sf::kStatLevels);
    for (int i = 0; i < kCommittedWords; ++i)
        vq::WriteU16(words + 2 * i, uint16_t(W[i] + W[MENU_W_GAINS + i]));
    *Runtime(sf::kLevel) = uint8_t(W[MENU_W_LEVEL_SHOWN]);
    vq::WriteU16(Runtime(sf::kMaxHp), uint16_t(W[MENU_W_HP_SHOWN]));
    vq::WriteU32(Runtime(sf::kBonusPoints), uint32_t(g_BonusPointDisplayValue));
    // Comes after the writes above, so that whatever it derives from the saved stats uses the new
    // values.
    Inv_RecalcSlotStats();
    MenuWidget_NavScrollTo(MENU_LEVEL_PANEL_ID);
    MenuWidget_NavScrollTo(MENU_SPELL_PANEL_ID);
    MenuWidget_NavScrollTo(MENU_SPELL_PANEL_SECOND_ID);
    Orvo_FlushBgmVolumeFade();
    // Last, because it may open the pickup or end the menu, and the level-up windows should be
    // gone by then.
    ReviewDone();
}

/// The reward slots as the found-items record: 10 pairs {u16 item, u16 extra}.
void LoadRewards(const BattleRewardSlot *slots)
{
    if (!slots) {
        Inv_LoadDirazItemsAsOverride(nullptr);
        return;
    }
    // Four bytes per slot: slot 3 has its item at bytes 12 and 13 and its extra at 14 and 15.
    uint8_t found[4 * INV_FOUND_SLOTS];
    for (int i = 0; i < INV_FOUND_SLOTS; ++i) {
        vq::WriteU16(found + 4 * i, slots[i].item);
        vq::WriteU16(found + 4 * i + 2, uint16_t(slots[i].extra));
    }
    Inv_LoadDirazItemsAsOverride(found);
}

} // namespace

// --- The review ---

void Ezu_SetTotalExp(int32_t exp, int32_t bonus, BattleRewardSlot *slots)
{
    // The hook runs before any total changes. The code below goes on using the parameters, so a
    // handler's change to these fields has no effect here, while one made to the array behind
    // `slots` does.
    struct {
        int32_t exp, zero;
        BattleRewardSlot *slots;
    } payload = {exp, 0, slots};
    vq_hook_dispatch(VQ_HOOK_BATTLE_REWARDS, &payload);
    Menu_SetBattleEquipMode(0);
    BattleCmd_SyncActiveAmmo();

    const int32_t total = TotalExp();
    W[MENU_W_EXP_SHOWN] = total;
    // Adds in 64 bits and clamps, so a large award stops at INT32_MAX and a negative one at 0.
    W[MENU_W_EXP_TARGET] = int32_t(std::clamp<int64_t>(int64_t(total) + exp, 0, INT32_MAX));
    // The last level the banner has announced. Starting from the old level means that only levels
    // passed during this review raise it.
    W[MENU_W_REVIEW_LEVEL] = ExpLevel(total);
    g_MenuSelectionLocked = 1;

    uint8_t *pool = Runtime(sf::kEnergyBonusPool);
    vq::WriteU16(pool, uint16_t(vq::ReadU16(pool) + bonus));

    W[MENU_W_LEVEL_SHOWN] = LevelIndex();
    W[MENU_W_HP_SHOWN] = MaxHp();
    g_MenuBonusPointDisplayTarget = g_BonusPointDisplayValue = BonusPoints();

    W[MENU_W_LEVEL_TARGET] = ExpLevel(W[MENU_W_EXP_TARGET]);
    // Measured from the saved level, not from the level of the old experience. A save at level
    // index 4 whose new total reaches 7 gains 3 levels.
    const int32_t gained = W[MENU_W_LEVEL_TARGET] - W[MENU_W_LEVEL_SHOWN];
    if (gained > 0) {
        // Bonus points of battles without a level-up wait in the pool.
        const int32_t target = g_MenuBonusPointDisplayTarget;
        // The inner minimum applies the cap and the outer maximum keeps it from taking points
        // away. 99990 with 40 in the pool gives 99999, while a balance already at 120000 stays
        // there.
        g_MenuBonusPointDisplayTarget = std::max(
            target,
            int32_t(std::min<int64_t>(int64_t(target) + vq::ReadU16(pool), kBonusPointCap)));
        vq::WriteU16(pool, 0);
    }
    // A save whose level runs ahead of its experience gains nothing (and
    // loses nothing).
    LoadStatWords(std::max(gained, 0) * kGainPerLevel);
    // Maximum health follows from stat word 0 with its whole gain added. Two levels add 20 to the
    // word, and the stat level of that sum picks the health to scale.
    W[MENU_W_HP_TARGET] =
        Battle_GetScaledMaxHP(Ezu_LookupLevelStats(StatLevel(0, W[0] + W[MENU_W_GAINS])));

    g_BonusPointBarAnimStep = 2;
    LoadRewards(slots);

    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_REVIEW_ID, nullptr, nullptr, 0);
    if (window) {
        window->step = Menu_ConfirmExpAllocation;
        window->draw = Menu_DrawExpReviewPanel;
        window->window.outline = g_MenuExpReviewPanelPoints;
        MenuWidget_SetCurrentNode(window);
    }
    Orvo_SetBgmVolumeFade();
    Menu_ResetInputState();
}

// Advances the experience count by one per drawn frame as well as drawing it, so an award of 300
// takes 300 frames unless a confirm cuts it short.
void Menu_DrawExpReviewPanel(MenuWidgetNode *)
{
    // Taken before the count moves, so a new level is noticed on the frame after the total reaches
    // it.
    const int32_t level = ExpLevel(W[MENU_W_EXP_SHOWN]);
    if (W[MENU_W_EXP_SHOWN] < W[MENU_W_EXP_TARGET])
        ++W[MENU_W_EXP_SHOWN];
    else
        Orvo_FlushBgmVolumeFade();
    // Stays 0 at the top level, which has no following table entry, and when there is no table.
    // Otherwise it is the next threshold less the advanced count: 1000 less 940 leaves 60.
    int32_t next = 0;
    const uint8_t *table = Ezu_GetLevelExpTable();
    if (level <= kTopLevel - 1 && table)
        next = std::max<int32_t>(0, int32_t(vq::ReadU32(table + 4 * (level + 1))) -
                                        W[MENU_W_EXP_SHOWN]);

    // The banner shows 60 frames for each level passed.
    if (level > W[MENU_W_REVIEW_LEVEL]) {
        W[MENU_W_REVIEW_LEVEL] = level;
        W[MENU_W_LEVEL_TIMER] = kBannerFrames;
        // A banner still open from the level before is kept and only its timer starts again, so
        // quick level-ups do not stack windows.
        if (!FindWindow(MENU_LEVEL_BANNER_ID)) {
            MenuWidgetNode *banner =
                MenuWidget_CreateSimpleNode(MENU_LEVEL_BANNER_ID, nullptr, nullptr, 0);
            if (banner) banner->draw = Menu_DrawLevelUpBanner;
        }
    } else if (W[MENU_W_LEVEL_TIMER] != 0 && --W[MENU_W_LEVEL_TIMER] == 0) {
        // Reached just once per banner, on the frame the timer goes from 1 to 0.
        MenuWidget_NavScrollTo(MENU_LEVEL_BANNER_ID);
    }

    Draw_OffsetCursor(4, 4);
    Draw_PrintTextById(9);
    Draw_StatePush();
    Draw_OffsetCursor(80, 0);
    // The cap keeps the figure within six digits; the count itself runs on past it.
    Draw_PrintNumberWidth6(std::min(W[MENU_W_EXP_SHOWN], 999999));
    Draw_AllocSprite(138);
    Draw_StatePop();
    Draw_OffsetCursor(0, 14);
    Draw_PrintTextById(10);
    Draw_StatePush();
    Draw_OffsetCursor(80, 0);
    Draw_PrintNumberWidth6(std::min(next, 999999));
    Draw_AllocSprite(138);
    Draw_StatePop();
    Draw_OffsetCursor(0, 20);
    Draw_PrintTextById(12);
    Draw_OffsetCursor(116, 0);
    Draw_PrintNumberWidth2(Menu_GetBattleCount());
}

// While experience is still counting, a confirm only completes the count. The next one stores it
// and moves on, so the player always sees the final total first.
int Menu_ConfirmExpAllocation(MenuWidgetNode *, uint32_t events)
{
    if (!(events & MENU_EVENT_CONFIRM)) return 1;
    if (W[MENU_W_EXP_SHOWN] < W[MENU_W_EXP_TARGET]) {
        W[MENU_W_EXP_SHOWN] = W[MENU_W_EXP_TARGET];
        Menu_PlayConfirmSound();
        return 1;
    }
    MenuWidget_NavScrollTo(MENU_REVIEW_ID);
    MenuWidget_NavScrollTo(MENU_LEVEL_BANNER_ID);
    Orvo_FlushBgmVolumeFade();
    // Must come before the write below: TotalExp reads the saved total, and after the write both
    // sides would be equal and the level-up panel would never open.
    const bool same = ExpLevel(W[MENU_W_EXP_SHOWN]) == ExpLevel(TotalExp());
    vq::WriteU32(Runtime(sf::kTotalExp), uint32_t(W[MENU_W_EXP_SHOWN]));
    if (same) {
        ReviewDone();
    } else {
        OpenLevelPanel(0);
        Orvo_SetBgmVolumeFade();
    }
    Menu_PlayConfirmSound();
    return 1;
}

void Menu_DrawLevelUpBanner(MenuWidgetNode *)
{
    Draw_OffsetCursor(0, 4);
    Draw_PrintCenteredText(Text_LookupTable4(25));
}

// --- The level-up panel ---

void Menu_DrawBonusPointAnimFrame(MenuWidgetNode *)
{
    // Set when level, health or points still moved in this frame, which keeps the animation active
    // even if the bars are done.
    bool counted = false;
    if (W[MENU_W_LEVEL_SHOWN] < W[MENU_W_LEVEL_TARGET]) {
        counted = true;
        if (W[MENU_W_LEVEL_TIMER] > kLevelStepFrames) {
            W[MENU_W_LEVEL_TIMER] = 0;
            // The shown level goes up first, so the spell lookup gets the level just reached.
            Ezu_UnlockVantorSpellById(++W[MENU_W_LEVEL_SHOWN]);
        } else {
            ++W[MENU_W_LEVEL_TIMER];
        }
    }
    if (W[MENU_W_HP_SHOWN] < W[MENU_W_HP_TARGET]) {
        counted = true;
        ++W[MENU_W_HP_SHOWN];
    }
    if (g_BonusPointDisplayValue < g_MenuBonusPointDisplayTarget) {
        counted = true;
        ++g_BonusPointDisplayValue;
    }
    if (g_MenuBonusPointBarAnimActive) {
        if (g_BonusPointBarAnimProgress <= 127)
            g_BonusPointBarAnimProgress += g_BonusPointBarAnimStep;
        // Full bars alone do not end the animation. The flag falls on the first frame in which no
        // figure moved, so at the earliest one frame after the last count.
        if (!counted && g_BonusPointBarAnimProgress > 127) {
            g_BonusPointBarAnimProgress = 128;
            g_MenuBonusPointBarAnimActive = 0;
        }
    }

    Draw_StatePush();
    Draw_OffsetCursor(4, 4);
    // Both values get the same 1 added, so index 0 prints as level 1 and the highlight comparison
    // is unaffected.
    PrintCounted(151, W[MENU_W_LEVEL_SHOWN] + 1, LevelIndex() + 1);
    Draw_OffsetCursor(0, kFigureCell);
    PrintCounted(153, W[MENU_W_HP_SHOWN], MaxHp());
    Draw_OffsetCursor(0, kFigureCell);
    PrintCounted(147, g_BonusPointDisplayValue, BonusPoints());
    Draw_StatePop();

    Draw_OffsetCursor(120, 4);
    // Starts at 1 because stat word 0, which determines maximum health, has no bar of its own.
    for (int i = 1; i < MENU_STAT_WORDS; ++i) {
        Menu_UpdateStatBarAnimation(i);
        Draw_OffsetCursor(0, 16);
    }
    if (!g_MenuBonusPointBarAnimActive) Orvo_FlushBgmVolumeFade();
}

void Menu_UpdateStatBarAnimation(int stat)
{
    if (stat < 0 || stat >= MENU_STAT_WORDS) return;
    int32_t left = 0, fill = 0;
    Ezu_StatQueryDistanceAndSubLevel(stat, ShownStat(stat), &left, &fill);
    fill = std::clamp(fill, 0, kBarFull);
    // References into W, so the bar's width and hold carry over from one frame to the next.
    int32_t &width = W[MENU_W_BAR_WIDTHS + stat];
    int32_t &hold = W[MENU_W_BAR_TIMERS + stat];
    if (fill < width) {
        // The stat passed a level: the bar fills, holds, then starts over.
        if (width < kBarFull) {
            width = kBarFull;
            // Falls by 2 per frame. The full bar is drawn on this frame and the next, and on the
            // third it drops to the new fill.
            hold = 4;
        } else if ((hold -= 2) <= 0) {
            hold = 0;
            width = fill;
        }
    } else {
        // Closes half the gap on each frame, rounded down: a width of 10 with a fill of 30 goes to
        // 20, 25, 27.
        width = (width + fill) / 2;
    }
    Draw_AllocTexturedRectAlt(left, width);
}

// Skips while the panel counts and commits once it is still. After several levels with spells it
// can take a number of confirms to get through.
int Menu_StepVantorScreen(MenuWidgetNode *, uint32_t events)
{
    if (!(events & MENU_EVENT_CONFIRM)) return 1;
    if (g_MenuBonusPointBarAnimActive) {
        // The active flag is left alone here. The next draw clears it if nothing remains to count;
        // if the loop below stopped early, the remaining levels go on counting and another confirm
        // skips further.
        g_BonusPointBarAnimProgress = 128;
        W[MENU_W_HP_SHOWN] = W[MENU_W_HP_TARGET];
        g_BonusPointDisplayValue = g_MenuBonusPointDisplayTarget;
        // The skip stops at a level that teaches a spell, so its panel shows.
        while (W[MENU_W_LEVEL_SHOWN] < W[MENU_W_LEVEL_TARGET])
            if (Ezu_UnlockVantorSpellById(++W[MENU_W_LEVEL_SHOWN])) break;
        Menu_PlayConfirmSound();
        return 1;
    }
    CommitLevelUp();
    Menu_PlayConfirmSound();
    return 1;
}

void Menu_DrawStatAllocationList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawStatAllocationItem);
}

// Row r stands for stat word r + 1, so row 0 shows word 1 beside sprite 141. The number comes from
// the animated value and climbs together with the bar.
void Menu_DrawStatAllocationItem(MenuWidgetNode *, int row)
{
    if (row < 0 || row >= MENU_STAT_WORDS - 1) return;
    Draw_OffsetCursor(6, 0);
    Draw_AllocSprite(141 + row);
    Draw_OffsetCursor(74, 0);
    Draw_PrintNumberWidth2(StatLevel(row + 1, ShownStat(row + 1)) + 1);
}

// Zeroes W from the bar timers to the end of the workspace, so any field placed after them in the
// layout is reset too. The first argument is handed back unchanged and the second is ignored.
int32_t Menu_InitStateTables(int32_t p, int32_t)
{
    std::fill(W + MENU_W_BAR_TIMERS, W + MENU_STAT_WORKSPACE, 0);
    return p;
}

// Sets experience, level and health to the same shown and target values, so only the bonus points
// count. With 200 saved and 50 awarded the figure runs from 200 to 250; a negative award counts as
// 0.
void Menu_InitBonusPointAllocState(int points)
{
    BattleCmd_SyncActiveAmmo();
    W[MENU_W_EXP_SHOWN] = W[MENU_W_EXP_TARGET] = TotalExp();
    W[MENU_W_LEVEL_SHOWN] = W[MENU_W_REVIEW_LEVEL] = W[MENU_W_LEVEL_TARGET] = LevelIndex();
    W[MENU_W_HP_SHOWN] = W[MENU_W_HP_TARGET] = MaxHp();
    g_BonusPointDisplayValue = BonusPoints();
    g_MenuBonusPointDisplayTarget = int32_t(
        std::min<int64_t>(int64_t(g_BonusPointDisplayValue) + std::max(points, 0), INT32_MAX));
    // No gain, so the bars stay where they are and the stat words are stored with their old
    // values.
    LoadStatWords(0);
    g_BonusPointBarAnimStep = 2;
    Inv_LoadDirazItemsAsOverride(nullptr);
    OpenLevelPanel(32);
    if (points > 0) Orvo_SetBgmVolumeFade();
    Menu_ResetInputState();
}

// --- The pickup ---

void Menu_StepSaveLoadScreen(void)
{
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_PICKUP_ID, nullptr, nullptr, 0);
    if (!window) return;
    window->step = Menu_SaveLoadNavigate;
    MenuWidgetNode *rows = MenuWidget_CreateNode(MENU_PICKUP_ID, window, window);
    if (!rows) return;
    rows->draw = Menu_DrawArmorListContainer;
    Draw_SetPrimCallback(rows, 3);
    MenuWidget_SetCurrentNode(rows);

    MenuWidgetNode *found_window =
        MenuWidget_CreateSimpleNode(MENU_PICKUP_FOUND_ID, rows, nullptr, 0);
    MenuWidgetNode *found =
        found_window ? MenuWidget_CreateNode(MENU_PICKUP_FOUND_ID, found_window, found_window)
                     : nullptr;
    if (!found) return;
    found_window->window.bright = 1;
    found_window->step = Menu_InventoryInputHandler;
    found->draw = Menu_DrawArmorSelectionList;
    found->list.swap = Inv_TransferItem;
    found->list.memory_slot = -1;
    // One row per reward, so the list has no empty tail.
    Draw_SetPrimCallback(found, Menu_GetBattleCount());

    MenuWidgetNode *bag_window = MenuWidget_CreateSimpleNode(MENU_PICKUP_BAG_ID, found, nullptr, 0);
    MenuWidgetNode *bag =
        bag_window ? MenuWidget_CreateNode(MENU_PICKUP_BAG_ID, bag_window, bag_window) : nullptr;
    if (!bag) return;
    bag_window->step = Menu_InventoryInputHandler;
    bag->draw = Menu_DrawSelectableEquipSlotList;
    bag->list.swap = Inv_TransferItem;
    bag->list.cancel_mark = RebuildMask;
    g_InvSwapSourceList = g_InvSwapTargetIndex = -1;
    Draw_SetPrimCallback(bag, Inv_GetEzuSlotLimit());
    // Links the two lists in both directions, so the cursor can cross from the rewards to the bag
    // and back.
    found->list.right = bag;
    bag->list.left = found;

    // Show the bag where the rewards would go: the end of the first free run
    // long enough for all of them, else a little past the first free slot.
    const int count = Menu_GetBattleCount();
    int row = Inv_FindFirstEmptySlot(count);
    if (row >= 0) {
        // From the first row of the run to its last: 3 rewards and a run starting at row 10 give
        // row 12.
        row += count - 1;
    } else if ((row = Inv_FindFirstEmptySlot(1)) >= 0) {
        row += 7;
    }
    // With no free slot at all the bag list keeps the cursor it has. Otherwise the row is held to
    // the last one, as the 7 added above can run past the end.
    if (row >= 0) {
        MenuWidget_ClampCursor(bag, 0, std::min(row, bag->list.total_rows - 1));
        bag->list.cursor_column = -1;
    }
    Menu_CreateContextHelpPanel();
    g_MenuActionSubmenuOpen = 0;
}

// Returns 0 for anything but a confirm on the menu's own rows, which marks the event as unclaimed,
// and 1 once a row has acted.
int Menu_SaveLoadNavigate(MenuWidgetNode *, uint32_t events)
{
    MenuWidgetNode *rows = FindList(MENU_PICKUP_ID);
    // Confirms of the reward and bag lists come up here unclaimed.
    if (!(events & MENU_EVENT_CONFIRM) || !rows || MenuWidget_GetCurrentNode() != rows) return 0;
    switch (rows->list.cursor_row) {
    case 0:
        Inv_TransferItemAlt();
        // Moves on to the last row, so that the next confirm leaves the pickup.
        rows->list.cursor_row = 2;
        break;
    case 1:
        if (MenuWidgetNode *found = FindList(MENU_PICKUP_FOUND_ID)) {
            found->list.cursor_column = 0;
            found->list.cursor_row = 0;
            MenuWidget_SetCurrentNode(found);
        }
        break;
    default:
        // What is not taken is lost.
        Inv_ClearDisplaySlots();
        MenuWidget_InitPool();
        Inv_SetActiveList(MENU_RESULT_CLOSED, nullptr);
        break;
    }
    Menu_PlayConfirmSound();
    return 1;
}

void Menu_DrawArmorListContainer(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawArmorListItem);
}

// Each row draws a sprite of its own, 96 to 98, at full brightness under the cursor and dimmed
// elsewhere. Sprite 104 follows, dimmed on every row, and dimming is switched off again for
// whatever comes next.
void Menu_DrawArmorListItem(MenuWidgetNode *list, int row)
{
    if (row < 0 || row > 2) return;
    Draw_SetTextDimmed(row != list->list.cursor_row);
    Draw_AllocSprite(96 + row);
    Draw_SetTextDimmed(1);
    Draw_AllocSprite(104);
    Draw_SetTextDimmed(0);
}

void Menu_DrawArmorSelectionList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawArmorEquipItem);
}

void Menu_DrawArmorEquipItem(MenuWidgetNode *, int row)
{
    Inv_ShowItemDescriptionPanel(row);
}

static_assert(MENU_REWARD_DESCRIBE_WORDS == MENU_REWARD_DESCRIBE_VALUES * int(INV_FOUND_SLOTS));

// `out` must have room for MENU_REWARD_DESCRIBE_WORDS values. Returns the number of rewards
// described, or -1 when no widget has the focus or the reward list is not the active one.
int Menu_DescribeRewardList(int32_t *out)
{
    if (!MenuWidget_GetCurrentNode()) return -1;
    // Compares addresses, not contents: the override must point at the found-items array itself.
    if (g_InvActiveListOverride != reinterpret_cast<uint16_t *>(g_InvActiveListItems)) return -1;
    const int count = g_InvActiveListCount;
    // Bounds the writes below to the size of `out` that the assertion fixes.
    if (count < 0 || count > INV_FOUND_SLOTS) return -1;
    for (int i = 0; i < count; ++i) {
        int32_t *o = out + MENU_REWARD_DESCRIBE_VALUES * i;
        o[0] = Inv_ListGet(g_InvActiveListItems, i);
        const uint8_t *data = Inv_LookupData(o[0]);
        // Tells an id without a record, whose remaining values are all 0, from a real item that
        // happens to have zeros there.
        o[1] = data ? 1 : 0;
        o[2] = data ? data[ITEM_BASE_ID] : 0;
        o[3] = data ? data[ITEM_KIND] : 0;
        o[4] = data ? vq::ReadU16(data + ITEM_AMMO) : 0;
    }
    return count;
}
