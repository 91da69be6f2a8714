// The status panel beside the main menu: the player's name, level,
// experience to the next level and gear (window 18), the bonus points
// (window 24) and the stat levels with the battle modifiers (window 45).
#include "game/gameplay/menus/menu_main.h"

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/menus/menu_rows.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/name_entry.h"
#include "game/gameplay/saves/save.h"
#include "game/gameplay/inventory/stat_growth.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"

// Copies the saved stat words and bonus points into workspaces when the status windows open, then
// draws from those copies, while name, level, experience and gear are read from the live save on
// each draw. The stat workspace holds current values from index 0 and pending gains from index 9,
// and the stat list blends the two by the animation progress. Opening the view again reloads the
// values and drops pending gains. This array keeps the level of each stat as it was on opening.
uint32_t g_MenuBonusStatWorkspace[MENU_STAT_WORDS];
// Value of stat word i at [i], its pending gain at [9 + i]. The halves stay apart only while
// MENU_STAT_WORDS is at most 9.
int32_t g_MenuStatWorkspace[MENU_STAT_WORKSPACE];
// Copied from the save when the view is created; the panel draws this copy.
int32_t g_BonusPointDisplayValue;
// Share of the pending gains to show, in 128ths: 0 shows the old value, 128 the full gain.
int32_t g_BonusPointBarAnimProgress;

namespace
{

enum : int {
    kNameSprite = 71,
    kLevelSprite = 151,
    kNextLevelSprite = 152,
    kGearSprite = 148,
    kBonusPointSprite = 147,
    kStatSprite0 = 140,
    kNoGearText = 57,
    kPlusText = 111,
    kMinusText = 112,
    kLastExpLevel = 97, // the table is read up to entry 98
    kPendingIndex = 9,  // W[9 + i]: the pending gain of stat word i
    kRowStep = 14,
    kFifthRowGap = 22,
};

const uint8_t *Runtime(size_t file_offset)
{
    // Turns a save-file offset into a pointer into the live runtime state.
    return g_SaveRuntimeState + Inv_RuntimeOffset(file_offset);
}

int StatWord(int i)
{
    return vq::ReadU16(Runtime(vq::save::kStatLevels) + 2 * i);
}

int StatLevel(int i, int32_t value)
{
    int32_t level = 0;
    Ezu_StatQueryLevelAndSubLevel(i, value, &level, nullptr);
    return level;
}

// Experience still needed for the next level; 0 past the table's last level.
int ExpToNextLevel(void)
{
    const int level = *Runtime(vq::save::kLevel);
    if (level > kLastExpLevel) return 0;
    // Table entries are four bytes wide and indexed by the stored level, which starts at zero.
    // Stored level 4 reads entry 5; with 1000 there and 940 earned, 60 is returned.
    const int32_t next = int32_t(vq::ReadU32(Ezu_GetLevelExpTable() + 4 * (level + 1)));
    const int32_t have = int32_t(vq::ReadU32(Runtime(vq::save::kTotalExp)));
    // Experience already past the threshold gives 0, not a negative number.
    return next > have ? next - have : 0;
}

// The equipped item's row in the bag, or menu text 57 when nothing is
// equipped: a slot of -1 is never read from the bag.
void DrawGear(size_t slot_offset)
{
    // The slot is one signed byte, so 0xFF reads as -1, meaning nothing equipped.
    const int slot = int8_t(*Runtime(slot_offset));
    if (slot < 0)
        Draw_PrintTextById(kNoGearText);
    else
        Menu_DrawActiveListSlot(slot);
}

void AddWindow(int id, MenuWidgetDrawFn draw, const uint8_t *outline)
{
    MenuWidgetNode *w = MenuWidget_CreateSimpleNode(id, nullptr, nullptr, 0);
    // A window that could not be created is skipped, and the remaining ones are still attempted.
    if (!w) return;
    w->draw = draw;
    w->window.outline = outline;
}

} // namespace

void Menu_CreateBonusPointAllocationView(void)
{
    AddWindow(MENU_STATUS_PANEL_ID, Menu_DrawStatusPanel, g_MenuStatusPanelPoints);
    AddWindow(MENU_BONUS_POINT_ID, Menu_DrawBonusPointSlotValue, nullptr);
    AddWindow(MENU_STATS_LIST_ID, Menu_DrawStatsList, g_MenuStatsListPanelPoints);
    for (int i = 0; i < MENU_STAT_WORDS; ++i) {
        g_MenuStatWorkspace[i] = StatWord(i);
        // Clearing the gain makes the list show the plain saved value, whatever the animation
        // progress is.
        g_MenuStatWorkspace[kPendingIndex + i] = 0;
        g_MenuBonusStatWorkspace[i] = uint32_t(StatLevel(i, g_MenuStatWorkspace[i]));
    }
    g_BonusPointDisplayValue = int32_t(vq::ReadU32(Runtime(vq::save::kBonusPoints)));
}

void Menu_CloseBonusPointAllocationView(void)
{
    // Closes in the reverse of the opening order.
    for (int id : {MENU_STATS_LIST_ID, MENU_BONUS_POINT_ID, MENU_STATUS_PANEL_ID})
        MenuWidget_NavScrollTo(id);
}

void Menu_DrawStatusPanel(MenuWidgetNode *)
{
    Draw_OffsetCursor(2, 2);
    Draw_AllocSprite(kNameSprite);
    // Offsets are relative and add up. The push and pop around each value return the cursor to the
    // label, so the next row's offset is counted from there.
    Draw_StatePush();
    Draw_OffsetCursor(40, 0);
    Draw_PrintRawText(Save_GetActiveMetadataBuffer());
    Draw_StatePop();

    Draw_OffsetCursor(0, 20);
    Draw_AllocSprite(kLevelSprite);
    Draw_StatePush();
    Draw_OffsetCursor(96, 0);
    // Levels are stored from zero and shown from one.
    Draw_PrintNumberWidth3(*Runtime(vq::save::kLevel) + 1);
    Draw_StatePop();

    Draw_OffsetCursor(0, 16);
    Draw_AllocSprite(kNextLevelSprite);
    Draw_StatePush();
    Draw_OffsetCursor(60, 14);
    Draw_PrintNumberWidth6(ExpToNextLevel());
    Draw_StatePop();

    Draw_OffsetCursor(0, 32);
    Draw_AllocSprite(kGearSprite);
    Draw_OffsetCursor(4, 16);
    DrawGear(vq::save::kEquippedWeapon);
    Draw_OffsetCursor(0, 16);
    DrawGear(vq::save::kEquippedArmor);
}

void Menu_DrawBonusPointSlotValue(MenuWidgetNode *)
{
    Draw_OffsetCursor(6, 4);
    Draw_AllocSprite(kBonusPointSprite);
    // Mode 1, which the storage screen sets for its bonus-point command, puts the number 20 units
    // further right.
    Draw_OffsetCursor(g_MenuItemUseMode == 1 ? 92 : 72, 0);
    Draw_PrintNumberWidth5(g_BonusPointDisplayValue);
}

void Menu_DrawStatsList(MenuWidgetNode *)
{
    const int32_t *modifiers = Battle_GetModifierTable();
    Draw_OffsetCursor(4, 4);
    // Word 0 is loaded into the workspace but not drawn; rows start at word 1.
    for (int i = 1; i < MENU_STAT_WORDS; ++i) {
        // The fifth row gets a wider gap: the steps place rows 1 to 5 at 4, 18, 32, 46 and 68.
        if (i > 1) Draw_OffsetCursor(0, i == 5 ? kFifthRowGap : kRowStep);
        Draw_StatePush();
        Draw_AllocSprite(kStatSprite0 + i);
        // The shift divides by 128: progress 64 with a pending gain of 100 gives 6400 >> 7 = 50.
        // The 64-bit product keeps large gains from overflowing.
        const int64_t gain =
            (int64_t(g_BonusPointBarAnimProgress) * g_MenuStatWorkspace[kPendingIndex + i]) >> 7;
        const int32_t shown = int32_t(g_MenuStatWorkspace[i] + gain);
        Draw_OffsetCursor(64, 0);
        Draw_PrintNumberWidth2(StatLevel(i, shown) + 1);
        const int32_t m = modifiers[i];
        if (m != 0) {
            Draw_OffsetCursor(8, 0);
            Draw_PrintTextById(m > 0 ? kPlusText : kMinusText);
            Draw_OffsetCursor(10, 0);
            // Prints the size without its sign, -3 as 3. Negating as unsigned avoids signed
            // overflow for the lowest 32-bit value.
            Draw_PrintNumberWidth2(m > 0 ? m : int32_t(0u - uint32_t(m)));
        }
        Draw_StatePop();
    }
}
