// The settings menu: a list of four settings, each edited in a small window
// over it. The colour and position editors change the setting live and put
// the old value back on cancel.
#include "game/gameplay/menus/menu_settings.h"

#include <algorithm>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_rows.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/saves/save.h"
#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/runtime/loading/resident.h"
#include "lumo/kernel.h"

uint32_t g_MenuBlendColorBackup;

namespace
{

// Word 27 is not among the workspace words that menu_review.h names (9..15, 18..26 and 28..43).
// Keep it apart from those when adding new ones.
enum : int {
    kSettingsText = 40,     // menu texts 40..43: the settings rows
    kOutputText = 46,       // 46, 47: mono, stereo
    kCursorModeText = 49,   // 49, 50: reset, remember
    kColourOptionText = 51, // 51, 52: done, default
    kChannelText = 53,      // 53..55: red, green, blue
    kArrowUpSprite = 74,
    kArrowDownSprite = 75,
    kEdgeSprite = 123,
    kPositionBackup = 27, // the stat workspace word that keeps the base Y
};
constexpr int kChannelStep = 2;
constexpr int kChannelMin = MENU_COLOUR_CHANNEL_MIN, kChannelMax = MENU_COLOUR_CHANNEL_MAX;
// Each channel is 64 here, which the editor shows as (64 - 32) / 2 = 16.
constexpr uint32_t kDefaultColour = 0x404040;
constexpr uint32_t kGrey = 0x808080;

MenuWidgetNode *List(int id)
{
    return static_cast<MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, id));
}

/// Window `id` with list `id` under the settings list, focused.
MenuWidgetNode *OpenChoice(int id, MenuWidgetStepFn step, MenuWidgetDrawFn draw, int rows)
{
    // Builds one of the two-row choice windows. The window carries the input step and the list
    // carries the drawing, so the step has to look its list up by id to learn the chosen row.
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(id, List(MENU_SETTINGS_ID), nullptr, 0);
    if (!window) return nullptr;
    window->step = step;
    MenuWidgetNode *list = MenuWidget_CreateNode(id, window, window);
    // Without its list the window still stays, with its step set, and is returned; only the focus
    // change and the row count are skipped.
    if (!list) return window;
    list->draw = draw;
    MenuWidget_SetCurrentNode(list);
    Draw_SetPrimCallback(list, rows);
    return window;
}

void StoreColour(uint32_t colour)
{
    // kMenuTint counts from the same origin as kRuntimeState, so the difference is the offset
    // inside g_SaveRuntimeState. Only a confirmed colour gets here; live edits touch just the
    // drawing colour.
    vq::WriteU32(g_SaveRuntimeState + (vq::save::kMenuTint - vq::save::kRuntimeState), colour);
}

int ChannelOf(uint32_t colour, int channel)
{
    // Channel 0 is the lowest byte. For 0xE84020, channel 0 is 0x20 (32), channel 1 is 0x40 (64)
    // and channel 2 is 0xE8 (232).
    return int(colour >> (8 * channel) & 0xFF);
}

void SetChannel(int channel, int value)
{
    // Clears the channel's byte, then puts the value in. With 0x404040, channel 1 and value 66 the
    // result is 0x404240. The value must fit in a byte or it would spill into the next channel;
    // the caller keeps it within 32..232.
    const uint32_t shift = uint32_t(8 * channel);
    const uint32_t colour = Draw_GetBlendColor() & ~(0xFFu << shift);
    Draw_BlendColor(colour | uint32_t(value) << shift);
}

/// Closes a choice window (confirm or cancel) with its sound.
int CloseChoice(int id, uint32_t events, void (*choose)(int row))
{
    // Confirm wins if both events arrive together. The row is read before the window closes,
    // because the list is found through its id and must still exist. A negative row is passed on,
    // and the choose functions ignore it.
    if (events & MENU_EVENT_CONFIRM) {
        Menu_PlayConfirmSound();
        choose(MenuWidget_GridCellIndex(List(id)));
        MenuWidget_NavScrollTo(id);
    } else if (events & MENU_EVENT_CANCEL) {
        MenuWidget_NavScrollTo(id);
        Menu_PlayCancelSound();
    }
    return 1;
}

void OpenSoundOutput(void)
{
    OpenChoice(MENU_SOUND_OUTPUT_ID, Menu_ActionSubmenuInputHandler, Menu_DrawActionSubmenuList, 2);
}

void OpenCursorMode(void)
{
    OpenChoice(MENU_CURSOR_MODE_ID, Menu_CursorModeInputHandler, Menu_DrawCursorModeList, 2);
}

void OpenColour(void)
{
    MenuWidgetNode *window =
        MenuWidget_CreateSimpleNode(MENU_COLOUR_ID, List(MENU_SETTINGS_ID), nullptr, 0);
    if (!window) return;
    window->window.outline = g_MenuBlendColorPanelPoints;
    window->window.bright = 1;
    window->step = Menu_StepColorSelect;
    window->draw = Menu_DrawBlendColorArrows;
    MenuWidgetNode *channels = MenuWidget_CreateNode(MENU_COLOUR_ID, window, window);
    MenuWidgetNode *options = MenuWidget_CreateNode(MENU_COLOUR_OPTIONS_ID, window, window);
    // Both lists are needed, so a half-built window is destroyed. This return comes before the
    // focus and the colour backup are touched.
    if (!channels || !options) {
        MenuWidget_DestroyNode(window);
        return;
    }
    channels->draw = Menu_DrawBlendColorChannelList;
    channels->fast_repeat = 1;
    Draw_SetPrimCallback(channels, 3);
    options->draw = Menu_DrawBlendColorOptionList;
    Draw_SetPrimCallback(options, 2);
    // Links the option list as the channel list's neighbour on the right.
    channels->list.right = options;
    // A negative column means the cursor is not in the channel list, in which case the options get
    // the focus.
    MenuWidget_SetCurrentNode(channels->list.cursor_column >= 0 ? channels : options);
    // Taken before any input step can change the colour, so cancel has the true starting value.
    g_MenuBlendColorBackup = Draw_GetBlendColor();
}

void OpenPosition(void)
{
    MenuWidgetNode *window =
        MenuWidget_CreateSimpleNode(MENU_POSITION_ID, List(MENU_SETTINGS_ID), nullptr, 1);
    if (!window) return;
    window->step = Menu_ScreenAdjustInputHandler;
    window->draw = Menu_DrawScreenAdjustPanel;
    // This editor has no list, so the window itself takes the focus.
    MenuWidget_SetCurrentNode(window);
    g_MenuStatWorkspace[kPositionBackup] = Draw_GetBaseY();
}

// Indexed by the settings row, so the order must match menu texts 40..43.
// Menu_MainMenuInputHandler checks the row against 0..3 first; a fifth entry needs that check and
// the list's row count changed too.
constexpr void (*kEditors[4])(void) = {OpenSoundOutput, OpenCursorMode, OpenColour, OpenPosition};

void ChooseOutput(int row)
{
    if (row >= 0) Menu_SetActionSubmenuSelection(row);
}

void ChooseCursorMode(int row)
{
    if (row >= 0) MenuWidget_SetColumnLayoutMode(row);
}

/// The arrows of one row: bright only for the selected channel while
/// `held` is down.
void DrawArrowRow(int sprite, int selected, bool held)
{
    Draw_StatePush();
    for (int c = 0; c < 3; ++c) {
        // With a negative selection no arrow matches, so all three are dimmed even while the key
        // is held.
        Draw_SetTextDimmed(!(held && c == selected));
        Draw_AllocSprite(sprite);
        Draw_OffsetCursor(32, 0);
    }
    Draw_SetTextDimmed(0);
    Draw_StatePop();
}

} // namespace

void Menu_CreateMainMenuView(MenuWidgetNode *parent)
{
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_SETTINGS_ID, parent, nullptr, 0);
    if (!window) return;
    window->step = Menu_MainMenuInputHandler;
    MenuWidgetNode *list = MenuWidget_CreateNode(MENU_SETTINGS_ID, window, window);
    if (!list) return;
    list->draw = Menu_DrawMainMenuList;
    MenuWidget_SetCurrentNode(list);
    Draw_SetPrimCallback(list, 4);
}

int Menu_MainMenuInputHandler(MenuWidgetNode *, uint32_t events)
{
    if (events & MENU_EVENT_CONFIRM) {
        const int row = MenuWidget_GridCellIndex(List(MENU_SETTINGS_ID));
        // A row outside the table is consumed without a sound and opens nothing.
        if (row < 0 || row > 3) return 1;
        kEditors[row]();
        Menu_PlayConfirmSound();
    } else if (events & MENU_EVENT_CANCEL) {
        MenuWidget_NavScrollTo(MENU_SETTINGS_ID);
        Menu_CreateBonusPointAllocationView();
        Menu_PlayCancelSound();
    }
    return 1;
}

int Menu_ActionSubmenuInputHandler(MenuWidgetNode *, uint32_t events)
{
    return CloseChoice(MENU_SOUND_OUTPUT_ID, events, ChooseOutput);
}

int Menu_CursorModeInputHandler(MenuWidgetNode *, uint32_t events)
{
    return CloseChoice(MENU_CURSOR_MODE_ID, events, ChooseCursorMode);
}

int Menu_StepColorSelect(MenuWidgetNode *, uint32_t events)
{
    MenuWidgetNode *channels = List(MENU_COLOUR_ID);
    MenuWidgetNode *options = List(MENU_COLOUR_OPTIONS_ID);
    const int c = MenuWidget_GridCellIndex(channels);
    // Up and down edit the channel under the cursor and do nothing when the cursor is among the
    // options.
    if (events & (MENU_EVENT_UP | MENU_EVENT_DOWN)) {
        if (c < 0 || c > 2) return 1;
        const int v = ChannelOf(Draw_GetBlendColor(), c);
        // Clamping comes before the step, so the result cannot pass the end: up from 231 gives
        // min(231, 230) + 2 = 232, and down from 33 gives max(33, 34) - 2 = 32. Up wins if both
        // events are set.
        SetChannel(c, events & MENU_EVENT_UP
                          ? std::min(v, kChannelMax - kChannelStep) + kChannelStep
                          : std::max(v, kChannelMin + kChannelStep) - kChannelStep);
        Menu_PlayMoveSound();
    } else if (events & MENU_EVENT_CONFIRM) {
        const int option = MenuWidget_GridCellIndex(options);
        // Confirming on a channel does not save yet. It moves the cursor to the first option, and
        // a second confirm there stores the colour.
        if (option < 0) {
            if (!options) return 1;
            options->list.cursor_column = options->list.cursor_row = 0;
            MenuWidget_SetCurrentNode(options);
            // Column -1 takes the cursor out of the channel list, so that only one of the two
            // lists has it.
            if (channels) channels->list.cursor_column = -1;
        } else {
            // The default replaces the live colour first, so both options then share the same
            // store and close.
            if (option == 1) Draw_BlendColor(kDefaultColour);
            StoreColour(Draw_GetBlendColor());
            MenuWidget_NavScrollTo(MENU_COLOUR_ID);
        }
        Menu_PlayConfirmSound();
    } else if (events & MENU_EVENT_CANCEL) {
        MenuWidget_NavScrollTo(MENU_COLOUR_ID);
        // Undoing the live colour is enough, since the save state is written only on confirm.
        Draw_BlendColor(g_MenuBlendColorBackup);
        Menu_PlayCancelSound();
    }
    return 1;
}

int Menu_ScreenAdjustInputHandler(MenuWidgetNode *, uint32_t events)
{
    if (events & (MENU_EVENT_UP | MENU_EVENT_DOWN)) {
        // The setter refuses a value outside 0..15; the sound plays anyway.
        Draw_SetBaseOffsetPosition(0, events & MENU_EVENT_UP ? -1 : 1);
        Menu_PlayMoveSound();
    } else if (events & MENU_EVENT_CONFIRM) {
        // The position was already applied live, so confirming only closes the window.
        MenuWidget_NavScrollTo(MENU_POSITION_ID);
        Menu_PlayConfirmSound();
    } else if (events & MENU_EVENT_CANCEL) {
        // The setter takes a change, not a position, so the way back is the difference: a start of
        // 8 and a current value of 11 give -3.
        Draw_SetBaseOffsetPosition(0, g_MenuStatWorkspace[kPositionBackup] - Draw_GetBaseY());
        MenuWidget_NavScrollTo(MENU_POSITION_ID);
        Menu_PlayCancelSound();
    }
    return 1;
}

// --- Drawing ---

void Menu_DrawMainMenuList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawMainMenuItem);
}

void Menu_DrawMainMenuItem(MenuWidgetNode *, int row)
{
    MenuWidget_DrawCenteredTableText(kSettingsText + row);
}

void Menu_DrawActionSubmenuList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawActionSubmenuItem);
}

void Menu_DrawActionSubmenuItem(MenuWidgetNode *, int row)
{
    // The shadow marks the setting in force, which may be another row than the one under the
    // cursor.
    if (row == Menu_GetActionSubmenuSelection()) Draw_DropShadow();
    MenuWidget_DrawCenteredTableText(kOutputText + row);
}

void Menu_DrawCursorModeList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawCursorModeItem);
}

void Menu_DrawCursorModeItem(MenuWidgetNode *, int row)
{
    if (row == MenuWidget_GetColumnLayoutMode()) Draw_DropShadow();
    MenuWidget_DrawCenteredTableText(kCursorModeText + row);
}

void Menu_DrawBlendColorArrows(MenuWidgetNode *)
{
    const int selected = MenuWidget_GridCellIndex(List(MENU_COLOUR_ID));
    const uint32_t held = MenuInput_GetStatusFlags();
    Draw_StatePush();
    Draw_OffsetCursor(18, 5);
    DrawArrowRow(kArrowUpSprite, selected, held & MENU_EVENT_UP);
    // DrawArrowRow leaves the cursor where it found it, so this offset counts from the up arrows'
    // first column and the two rows line up.
    Draw_OffsetCursor(0, 25);
    DrawArrowRow(kArrowDownSprite, selected, held & MENU_EVENT_DOWN);
    Draw_StatePop();
}

void Menu_DrawBlendColorChannelList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawBlendColorChannelRow);
}

void Menu_DrawBlendColorChannelRow(MenuWidgetNode *, int channel)
{
    // Also guards the shift and the text lookup below, which are meant for 0..2.
    if (channel < 0 || channel > 2) return;
    const uint8_t *name = Text_LookupTable4(kChannelText + channel);
    Draw_StatePush();
    // Puts 0x80 in the channel's own byte, so each name appears in the colour it controls: channel
    // 1 gives 0x8000, a plain green.
    Draw_SetColor(0x80u << (8 * channel));
    Draw_PrintRawText(name);
    Draw_SetColor(kGrey);
    // A missing name counts as width 0, so the number is still drawn, 10 from the start.
    Draw_OffsetCursor((name ? Draw_MeasureTextWidth(name) : 0) + 10, 0);
    // Maps the stored range to 0..100: 32 gives 0, 64 gives 16 and 232 gives 100. The mask drops
    // the lowest bit, so 65 reads as 16 too.
    Draw_PrintNumberWidth3(((ChannelOf(Draw_GetBlendColor(), channel) & 0xFE) - 32) / 2);
    Draw_StatePop();
}

void Menu_DrawBlendColorOptionList(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Menu_DrawBlendColorOptionRow);
}

void Menu_DrawBlendColorOptionRow(MenuWidgetNode *, int row)
{
    Draw_StatePush();
    Draw_OffsetCursor(0, 1);
    MenuWidget_DrawCenteredTableText(kColourOptionText + row);
    Draw_StatePop();
}

void Menu_DrawScreenAdjustPanel(MenuWidgetNode *)
{
    Draw_StatePush();
    Draw_OffsetCursor(16, 10);
    // VSync(-1) returns the running vertical-blank count without waiting. Bit 4 flips every 16
    // counts, which makes the number blink.
    Draw_SetTextDimmed(VSync(-1) & 0x10 ? 1 : 0);
    // Base Y grows downward, so it is turned round for display: 0 shows as 8, 8 as 0 and 15 as -7.
    // Pressing up therefore raises the number.
    Draw_PrintSignedNumberWidth3(8 - Draw_GetBaseY());
    Draw_SetTextDimmed(0);
    // The picture's edges: the top of the screen area and, flipped, its foot.
    Draw_OffsetCursor(0, -95);
    Draw_EmitGlyph(kEdgeSprite, 0);
    // Moving 190 down from 95 above puts the second mark 95 below the number's line, so the two
    // lie evenly around it.
    Draw_OffsetCursor(0, 190);
    Draw_EmitGlyph(kEdgeSprite, 2);
    Draw_StatePop();
}
