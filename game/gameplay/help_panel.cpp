// The help panel: the play time and a line about what the focused list's
// cursor points at.
#include "game/gameplay/game_timers.h"
#include "game/gameplay/menu_widget.h"
#include "game/gameplay/notifications.h"
#include "game/render/draw2d.h"
#include "game/runtime/resident.h"
#include "mods/host/vq_hook.h"

const int32_t g_MenuContextHelpTextIds[5] = {80, 46, 47, 48, 81};

namespace
{

constexpr int kClockSprite = 140, kTicksPerSecond = 60;

/// How a focused descriptor id chooses its help line.
enum HelpRule : uint8_t {
    HELP_FIXED,      // help text `base`
    HELP_BY_CELL,    // help text c + `base`
    HELP_BY_CELL_TO, // help text c + `base` while c <= `limit`
    HELP_ROW_TABLE,  // help text g_MenuContextHelpTextIds[c]
    MENU_FIXED,      // menu text `base`
    MENU_TWO_LINES,  // menu texts `base` and `second`, drawn directly, not dimmed
};

struct HelpEntry {
    int16_t id;
    HelpRule rule;
    int16_t base, second, limit;
    bool bright;
};

// Screens whose lines read the item lists, the main menu's row mask, the
// card dialogs or the storage modes add their rows with those modules.
constexpr HelpEntry kHelpTable[] = {
    {12, HELP_BY_CELL, 79, 0, 0, false},    {17, MENU_FIXED, 39, 0, 0, false},
    {27, HELP_FIXED, 82, 0, 0, false},      {28, HELP_FIXED, 82, 0, 0, false},
    {32, HELP_BY_CELL_TO, 49, 0, 3, false}, {33, HELP_BY_CELL, 58, 0, 0, false},
    {35, HELP_BY_CELL, 61, 0, 0, false},    {39, MENU_TWO_LINES, 80, 81, 0, true},
    {46, HELP_BY_CELL, 63, 0, 0, false},    {48, HELP_BY_CELL, 56, 0, 0, false},
    {49, HELP_BY_CELL, 66, 0, 0, false},    {50, HELP_ROW_TABLE, 0, 0, 0, false},
    {56, HELP_FIXED, 68, 0, 0, true},       {58, HELP_BY_CELL, 53, 0, 0, false},
    {59, HELP_BY_CELL, 75, 0, 0, false},
};

const HelpEntry *FindRule(int id)
{
    for (const HelpEntry &e : kHelpTable)
        if (e.id == id) return &e;
    return nullptr;
}

/// The chosen line, or null for none.
const uint8_t *ChooseLine(const HelpEntry &e, int c)
{
    switch (e.rule) {
    case HELP_FIXED:
        return Text_LookupTable10(e.base);
    case HELP_BY_CELL:
        return c >= 0 ? Text_LookupTable10(c + e.base) : nullptr;
    case HELP_BY_CELL_TO:
        return c >= 0 && c <= e.limit ? Text_LookupTable10(c + e.base) : nullptr;
    case HELP_ROW_TABLE:
        return c >= 0 && c < 5 ? Text_LookupTable10(g_MenuContextHelpTextIds[c]) : nullptr;
    case MENU_FIXED:
        return Text_LookupTable4(e.base);
    case MENU_TWO_LINES:
        return nullptr;
    }
    return nullptr;
}

void DrawPlayTime(const MenuWidgetNode *window)
{
    Draw_StatePush();
    Draw_OffsetCursor(window->window.width - 39, 1);
    Draw_PrintTimeValue(g_GameTimers.timer[2].current / kTicksPerSecond, 1);
    Draw_OffsetCursor(-33, 0);
    Draw_AllocSprite(kClockSprite);
    Draw_StatePop();
}

} // namespace

void Menu_CreateContextHelpPanel(void)
{
    if (MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, MENU_HELP_PANEL_ID)) return;
    MenuWidgetNode *panel = MenuWidget_CreateSimpleNode(MENU_HELP_PANEL_ID, nullptr, nullptr, 0);
    if (panel) panel->draw = Menu_DrawContextHelpText;
}

void Menu_CloseContextHelpPanel(void)
{
    MenuWidget_NavScrollTo(MENU_HELP_PANEL_ID);
}

void Menu_DrawContextHelpText(MenuWidgetNode *window)
{
    DrawPlayTime(window);
    const MenuWidgetNode *focus = MenuWidget_GetCurrentNode();
    if (!focus) return;
    const auto *list = static_cast<const MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, focus->id));
    const int c = list ? MenuWidget_GridCellIndex(list) : -1;
    const HelpEntry *e = FindRule(focus->id);
    if (!e) return;
    if (e->bright) Draw_SetTextDimmed(0);
    Draw_OffsetCursor(6, 5);
    if (e->rule == MENU_TWO_LINES) {
        Draw_PrintRawText(Text_LookupTable4(e->base));
        Draw_OffsetCursor(0, 16);
        Draw_PrintRawText(Text_LookupTable4(e->second));
        return;
    }
    const uint8_t *line = ChooseLine(*e, c);
    if (!line) return;
    // A mod may put its own line in place of the chosen one.
    vq_hook_dispatch(VQ_HOOK_HELP_TEXT, &line);
    Draw_PrintRawText(line);
    Draw_SetColor(0x808080);
}
