// The save and card dialogs: the card port list, the save slot list of a
// card with one cell per slot, the overwrite and format questions, the
// progress window and the result dialogs. They start the card manager's
// operations and are closed by it.
#include "game/gameplay/saves/save_dialogs.h"

#include <string.h>

#include <algorithm>

#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/notifications.h"
#include "game/gameplay/saves/save.h"
#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/runtime/loading/resident.h"

// Drives the card dialogs as a chain of menu windows whose step routines turn confirm and cancel
// events into card manager calls. A confirmed port starts a card read, and the slot list built for
// that port leads to an overwrite question, a notice or the progress window. Writes, reads and
// formats are not started here directly but handed to the card manager as a delayed callback. The
// choice travels in globals: the dialog mode, the port, the cell and its status, so they must be
// set before that callback runs. One set of question statics serves both yes/no questions, so only
// one can be open at a time.
int32_t g_McDialogMode;
int32_t g_SaveSelectedSlot, g_SaveSlotCellIndex, g_SaveSelectedSlotState;
int32_t g_MenuMemCardConfirmPending;
int32_t g_MemCardProgressPrimList;
MenuWidgetNode *g_MenuActiveWidget;

namespace
{

// Game text ends in 0xFF rather than NUL, so C string functions do not work on it.
constexpr uint8_t kEnd = 0xFF;
// Rows 0 and 1 of the port list are the ports themselves; this row closes the dialog.
constexpr int kLeaveRow = 2;
constexpr int kOptionTexts = 108;   // yes, then no
constexpr int kOptionsWidth = 108;  // the option list's width
constexpr int kRuntimeColour = 100; // runtime-state offset of the window colour

// Runs after StepQuestion has called MenuWidget_DestroyNode on the window it receives, so a
// handler should rely on `yes` alone.
typedef void (*ConfirmFn)(MenuWidgetNode *node, int yes);

// The open yes/no question: its routine and its (split) question lines.
ConfirmFn s_confirm;
// DrawQuestion reads these lines at every draw, so they must stay unchanged for as long as the
// question is open.
uint8_t s_question[2][MENU_LINE_BYTES];

/// Appends game text src to the 64-byte line dst, cut at its end.
void Append(uint8_t *dst, const uint8_t *src)
{
    // dst must already hold an end byte, as OpenQuestion arranges. Both loops stop one short of
    // the line size, so with 64 bytes the last text byte lands at index 62 and the end byte at 63
    // at the latest. A null src appends nothing.
    size_t at = 0;
    while (at < MENU_LINE_BYTES - 1 && dst[at] != kEnd)
        ++at;
    while (src && *src != kEnd && at < MENU_LINE_BYTES - 1)
        dst[at++] = *src++;
    dst[at] = kEnd;
}

int LineWidth(const uint8_t *line)
{
    // The second question line is empty when the text was not split; it counts as width 0 without
    // being measured.
    return line[0] == kEnd ? 0 : Draw_MeasureTextWidth(line);
}

void DrawQuestion(MenuWidgetNode *)
{
    Draw_OffsetCursor(0, 10);
    for (const uint8_t *line : s_question) {
        if (line[0] == kEnd) continue;
        Draw_PrintCenteredText(line);
        Draw_OffsetCursor(0, 14);
    }
}

void DrawOptionRow(MenuWidgetNode *, int row)
{
    // Row 0 draws text 108 (yes) and row 1 text 109 (no), the same order StepQuestion relies on
    // when it takes cell 0 as yes.
    MenuWidget_DrawCenteredTableText(kOptionTexts + row);
}

void DrawOptions(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, DrawOptionRow);
}

int StepQuestion(MenuWidgetNode *window, uint32_t events)
{
    if (!(events & (MENU_EVENT_CONFIRM | MENU_EVENT_CANCEL))) return 1;
    const MenuWidgetNode *list = MenuWidget_GetChild(window, 0);
    // The cell has to be read before the window is destroyed. Cancel, or a missing option list,
    // counts as no; if both events arrive together, confirm wins.
    const int yes = (events & MENU_EVENT_CONFIRM) && list && MenuWidget_GridCellIndex(list) == 0;
    const ConfirmFn fn = s_confirm;
    // Cleared before the call, so a routine that opens another question does not have its new
    // handler wiped afterwards.
    s_confirm = nullptr;
    MenuWidget_DestroyNode(window);
    if (events & MENU_EVENT_CONFIRM)
        Menu_PlayConfirmSound();
    else
        Menu_PlayCancelSound();
    if (fn) fn(window, yes);
    return 1;
}

/// A yes/no question (window and list `id`, modal, under `parent`), the
/// cursor on "no"; `fn` gets 1 for yes and 0 for no or cancel.
void OpenQuestion(int id, MenuWidgetNode *parent, int first, int second, ConfirmFn fn)
{
    s_question[0][0] = s_question[1][0] = kEnd;
    Append(s_question[0], Text_LookupTable4(first));
    if (second) Append(s_question[0], Text_LookupTable4(second));
    const int lines = 1 + Menu_SplitDialogLine(s_question[0], s_question[1]);
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(id, parent, nullptr, 1);
    if (!window) return;
    // The text area is at least 120 wide, giving a window of 140, placed at x = (300 - 140) / 2 =
    // 80 with the option list at (140 - 108) / 2 = 16 inside it.
    const int w = std::max({120, LineWidth(s_question[0]), LineWidth(s_question[1])}) + 20;
    window->window.width = w;
    window->window.height = second ? (lines > 1 ? 80 : 66) : 50;
    window->x = (300 - w) / 2;
    window->step = StepQuestion;
    window->draw = DrawQuestion;
    s_confirm = fn;
    MenuWidgetNode *list = MenuWidget_CreateNode(id, window, window);
    if (list) {
        list->x = (w - kOptionsWidth) / 2;
        list->y = window->window.height - 20;
        list->draw = DrawOptions;
        MenuWidget_SetCursorCell(list, 1); // "no", in a row or a column of options
    }
    MenuWidget_SetCurrentNode(list ? list : window);
    MenuInput_InitQueue();
}

void OpenProgress(int text, MemCardCallbackFn fn)
{
    // The caller's window is closed first. `fn` is only registered here, after the progress window
    // exists; the card manager calls it later.
    MenuWidget_NavScrollTo(MENU_CALLER_WINDOW_ID);
    Menu_CreateMemCardProgressWidget(text);
    MemCard_SetDelayedCallback(fn);
}

bool ModalOpen(void)
{
    // Used to keep a list created or reactivated underneath a modal window from taking the input
    // away from it.
    for (MenuWidgetNode *n = g_MenuWidgetActiveListHead; n; n = n->next)
        if (n->kind == MENU_WIDGET_WINDOW && n->window.modal) return true;
    return false;
}

void CloseCardDialog(void)
{
    // The slot list windows are created under the port list, so they are closed before it.
    // MenuWidget_NavScrollTo takes a window id and closes that window, whatever its name suggests.
    MenuWidget_NavScrollTo(MENU_CARD_SLOT_LIST_ID);
    MenuWidget_NavScrollTo(MENU_CARD_SLOT_LIST_ID + 1);
    MenuWidget_NavScrollTo(MENU_CARD_PORT_LIST_ID);
}

} // namespace

void Menu_OpenMemCardSelectDialog(int mode)
{
    g_McDialogMode = mode;
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_CARD_PORT_LIST_ID,
                                                         MenuWidget_GetCurrentNode(), nullptr, 0);
    if (window) {
        window->step = Menu_MemCardPortSelectHandler;
        MenuWidgetNode *list = MenuWidget_CreateNode(MENU_CARD_PORT_LIST_ID, window, window);
        if (list) {
            list->draw = Menu_DrawMemCardPortList;
            list->list.selectable = Menu_IsMemCardSlotSelectable;
            // Keeps the dialog from opening on the leave row, where the first confirm would close
            // it again.
            if (MenuWidget_GridCellIndex(list) == kLeaveRow) MenuWidget_ClampCursor(list, 0, 0);
            MenuWidget_SetCurrentNode(list);
        }
    }
    // An already open help panel is reused; its height is set in either case.
    if (!MenuWidget_FindWindow(MENU_HELP_PANEL_ID)) Menu_CreateContextHelpPanel();
    if (MenuWidgetNode *help = MenuWidget_FindWindow(MENU_HELP_PANEL_ID)) help->window.height = 36;
    if (mode == 1) {
        MemCard_SetDialogActive(1);
        MemCard_InitState();
    }
    MenuInput_InitQueue();
}

void Menu_OpenStartupMemCardDialog(void)
{
    Menu_OpenMemCardSelectDialog(1);
}

void Menu_SetMemCardConfirmPending(void)
{
    // Read by Menu_StepSaveSelect when a slot is confirmed in save mode, and dropped when the
    // player leaves the port list.
    g_MenuMemCardConfirmPending = 1;
}

int Menu_MemCardPortSelectHandler(MenuWidgetNode *window, uint32_t events)
{
    const MenuWidgetNode *list = MenuWidget_FindList(MENU_CARD_PORT_LIST_ID);
    const int row = list ? MenuWidget_GridCellIndex(list) : -1;
    const bool cancel = (events & MENU_EVENT_CANCEL) != 0;
    // Cancel leaves from any row, confirm only from the leave row. Both close the slot lists of
    // both ports before this window and report the menu as cancelled.
    if (cancel || ((events & MENU_EVENT_CONFIRM) && row == kLeaveRow)) {
        MenuWidget_NavScrollTo(MENU_CARD_SLOT_LIST_ID);
        MenuWidget_NavScrollTo(MENU_CARD_SLOT_LIST_ID + 1);
        MenuWidget_DestroyNode(window);
        MenuWidget_NavScrollTo(MENU_HELP_PANEL_ID);
        MemCard_SetDialogActive(0);
        Inv_SetActiveList(MENU_RESULT_CANCELLED, nullptr);
        // Without this, a clear-data request that was abandoned here would mark the next ordinary
        // save as clear data.
        g_MenuMemCardConfirmPending = 0;
        if (cancel)
            Menu_PlayCancelSound();
        else
            Menu_PlayConfirmSound();
        return 1;
    }
    if (!(events & MENU_EVENT_CONFIRM)) return 1;
    // Also catches row -1, which stands for a missing list.
    if (row != 0 && row != 1) {
        Menu_PlayErrorSound();
        return 1;
    }
    // The row number doubles as the port number. When there is no card or an operation is still
    // pending, the confirm is ignored without a sound. The state is reset before the read starts,
    // so nothing of a previously read card remains.
    if (MemCard_CheckPresent(row) && MemCard_IsPortPresent(row) && !MemCard_IsOperationPending()) {
        MemCard_CloseAllAndResetState();
        MemCard_StartRead(row, 1);
        Menu_PlayConfirmSound();
    }
    return 1;
}

int Menu_CreateSaveSlotListView(int port, int count)
{
    MenuWidgetNode *ports = MenuWidget_FindList(MENU_CARD_PORT_LIST_ID);
    const int id = MENU_CARD_SLOT_LIST_ID + port;
    // If the window cannot be created, 0 is returned and g_SaveSelectedSlot keeps its old port.
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(id, ports, nullptr, 0);
    if (!window) return 0;
    window->step = Menu_StepSaveSelect;
    MenuWidgetNode *list = MenuWidget_CreateNode(id, window, window);
    int cell = 0;
    if (list) {
        list->draw = Menu_DrawSaveSlotList;
        list->list.selectable = Menu_IsMemCardSlotCompatible;
        Draw_SetPrimCallback(list, count);
        // Column -1 hides the cursor and leaves the modal window current; Menu_DrawSaveSlotEntry
        // then treats no cell as selected.
        if (ModalOpen()) {
            list->list.cursor_column = -1;
        } else {
            list->list.cursor_column = 0;
            MenuWidget_SetCurrentNode(list);
        }
        // A negative index is raised to 0 so that the caller gets a usable cell.
        cell = std::max(MenuWidget_GridCellIndex(list), 0);
        if (MenuWidgetNode *label =
                MenuWidget_CreateSimpleNode(MENU_CARD_LABEL_ID, list, nullptr, 0))
            label->draw = Menu_DrawSaveSlotPortLabel;
        // The preview search starts at the cursor even while it is hidden.
        if (list->list.cursor_column < 0) cell = list->list.cursor_row * list->list.columns;
    }
    MenuInput_InitQueue();
    g_SaveSelectedSlot = port;
    return cell;
}

int Menu_StepSaveSelect(MenuWidgetNode *window, uint32_t events)
{
    if (events & MENU_EVENT_CANCEL) {
        MenuWidget_NavScrollTo(MENU_CARD_LABEL_ID);
        MenuWidget_DestroyNode(window);
        MemCard_CloseAllAndResetState();
        Menu_PlayCancelSound();
        return 1;
    }
    if (!(events & MENU_EVENT_CONFIRM)) return 1;
    const MenuWidgetNode *list = MenuWidget_GetChild(window, 0);
    const int cell = list ? MenuWidget_GetCellIndex(list) : -1;
    // Stored before the slot is looked up, so it changes even when the confirm ends in the error
    // sound.
    g_SaveSlotCellIndex = cell;
    const MemCardSlotEntry *slot = MemCard_GetSlot(g_SaveSelectedSlot, cell);
    if (!slot) {
        Menu_PlayErrorSound();
        return 1;
    }
    if (g_McDialogMode) {
        g_SaveSelectedSlotState = slot->status;
        // Set before any question or progress window, because the write itself starts later. It
        // therefore also changes when the player then answers no.
        Save_SetTitleStyleFlag(g_MenuMemCardConfirmPending);
        // The occupied case is tested first, so a save can still be overwritten on a port whose
        // sequence is past the limit. For a free slot, sequence 14 still starts a write, while 15
        // shows the notice (text 71 for port 0, 72 for port 1).
        if (slot->status != MEMCARD_SLOT_FREE) {
            OpenQuestion(MENU_CARD_OVERWRITE_ID,
                         MenuWidget_FindList(MENU_CARD_SLOT_LIST_ID + g_SaveSelectedSlot), 68, 0,
                         Menu_TriggerSaveWrite);
        } else if (MemCard_GetPortSequence(g_SaveSelectedSlot) > 14) {
            if (!MenuWidget_FindWindow(MENU_NOTIFICATION_ID))
                Menu_CreateTwoLineDialog(71 + g_SaveSelectedSlot, 67);
        } else {
            OpenProgress(69, Save_StartSelectedWriteSlot);
        }
        Menu_PlayConfirmSound();
        return 1;
    }
    // Only free slots are refused here; filtering by title style is left to the list's selectable
    // routine.
    if (slot->status == MEMCARD_SLOT_FREE) {
        Menu_PlayErrorSound();
        return 1;
    }
    g_SaveSelectedSlotState = slot->status;
    OpenProgress(70, Save_StartSelectedReadSlot);
    Menu_PlayConfirmSound();
    return 1;
}

void Menu_TriggerSaveWrite(MenuWidgetNode *, int yes)
{
    // On no there is nothing to undo: StepQuestion has already closed the question and the slot
    // list is still open.
    if (yes) OpenProgress(69, Save_StartSelectedWriteSlot);
}

void Menu_CreateMemCardProgressWidget(int text)
{
    // The text number also selects the layout, since MemCard_DrawProgress leaves out the bar for
    // 64.
    g_MemCardProgressPrimList = text;
    MenuWidgetNode *window =
        MenuWidget_CreateSimpleNode(MENU_CARD_PROGRESS_ID, MenuWidget_GetCurrentNode(), nullptr, 1);
    if (!window) return;
    window->step = Menu_MemCardProgressInputHandler;
    window->draw = MemCard_DrawProgress;
    MenuWidget_SetCurrentNode(window);
}

void Menu_DestroyMemCardProgressWidget(void)
{
    MenuWidget_NavScrollTo(MENU_CARD_PROGRESS_ID);
}

int Menu_MemCardProgressInputHandler(MenuWidgetNode *, uint32_t)
{
    // Swallows confirm and cancel, so the player cannot close the window while the card is busy.
    // It goes away through Menu_DestroyMemCardProgressWidget or Menu_CloseSaveSlotListView.
    return 1;
}

void MemCard_DrawProgress(MenuWidgetNode *)
{
    Draw_StatePush();
    Draw_OffsetCursor(0, 10);
    Draw_PrintCenteredText(Text_LookupTable4(g_MemCardProgressPrimList));
    Draw_StatePop();
    if (g_MemCardProgressPrimList == 64) return;
    // The bar has eight blocks: a count of 3 draws three of sprite 131 and then five of 130, and
    // counts above 8 just fill it.
    const int filled = MemCard_GetActiveProgressBlocks();
    Draw_StatePush();
    Draw_OffsetCursor(16, 30);
    for (int i = 0; i < 8; ++i) {
        Draw_AllocSprite(i < filled ? 131 : 130);
        Draw_OffsetCursor(16, 0);
    }
    Draw_StatePop();
}

void Menu_CloseSaveSlotListView(int port)
{
    MenuWidget_NavScrollTo(MENU_NOTIFICATION_ID);
    // Taken and cleared before the call, so it runs once and may register a successor. This
    // happens even when the port's slot list is not open, ahead of the check below.
    const MenuDeferredFn fn = g_MenuDeferredCallback;
    g_MenuDeferredCallback = nullptr;
    if (fn) fn();
    const int id = MENU_CARD_SLOT_LIST_ID + port;
    if (!MenuWidget_FindWindow(id) || g_SaveSelectedSlot != port) return;
    MenuWidget_NavScrollTo(MENU_CARD_LABEL_ID);
    MenuWidget_NavScrollTo(MENU_CARD_PROGRESS_ID);
    MenuWidget_NavScrollTo(MENU_CARD_OVERWRITE_ID);
    MenuWidget_NavScrollTo(MENU_CALLER_WINDOW_ID);
    MenuWidget_NavScrollTo(id);
    if (MenuWidgetNode *ports = MenuWidget_FindList(MENU_CARD_PORT_LIST_ID)) {
        // The port list gets its cursor back in any case, but becomes current only when no modal
        // window is on top.
        ports->list.cursor_column = 0;
        if (!ModalOpen()) MenuWidget_SetCurrentNode(ports);
    }
}

void Menu_ShowMemCardErrorDialog(int port)
{
    // Shows text 66 in load mode and 67 in save mode, and does nothing while another notification
    // is open.
    if (!MenuWidget_FindWindow(MENU_NOTIFICATION_ID))
        Menu_CreateTwoLineDialog(71 + port, 66 + g_McDialogMode);
}

void Menu_StepItemGrid2(void)
{
    const int port = MemCard_GetActivePort();
    if (g_McDialogMode) {
        // Both branches return when their window is already open, so repeated calls do not stack
        // prompts. Save mode offers to format; load mode only reports the card and leaves clearing
        // the prompt to the deferred callback.
        if (MenuWidget_FindWindow(MENU_CARD_FORMAT_ID)) return;
        // The current node is saved first because OpenQuestion makes its own option list current.
        MenuWidget_SaveAndSetCurrentNode(MenuWidget_GetCurrentNode());
        OpenQuestion(MENU_CARD_FORMAT_ID, MenuWidget_FindList(MENU_CARD_PORT_LIST_ID), 71 + port,
                     73, Menu_HandleMemCardWriteOrError);
        return;
    }
    if (MenuWidget_FindWindow(MENU_NOTIFICATION_ID)) return;
    Menu_CreateNotificationDialog(71 + port, 73);
    Menu_SetDeferredCallback(MemCard_ClearActivePrompt);
}

void Menu_HandleMemCardWriteOrError(MenuWidgetNode *, int yes)
{
    // Yes opens the progress window directly instead of through OpenProgress, so the caller's
    // window stays open. No shows a notice and clears the port's prompt through the deferred
    // callback.
    if (yes) {
        Menu_CreateMemCardProgressWidget(64);
        MemCard_SetDelayedCallback(MemCard_MarkActivePortState13);
        return;
    }
    Menu_CreateTwoLineDialog(71 + MemCard_GetActivePort(), 75);
    Menu_SetDeferredCallback(MemCard_ClearActivePrompt);
}

void Menu_NavToSaveConfirmDialog(void)
{
    // Closes the format question; it does not open or move to a dialog.
    MenuWidget_NavScrollTo(MENU_CARD_FORMAT_ID);
}

int Menu_IsMemCardDialogOpen(void)
{
    // The port list stays open beneath the slot list, questions and progress window, so this holds
    // for the whole flow.
    return MenuWidget_FindWindow(MENU_CARD_PORT_LIST_ID) != nullptr;
}

int MemCard_GetDialogMode(void)
{
    return g_McDialogMode;
}

void Save_CancelUiFlow(void)
{
    CloseCardDialog();
    Inv_SetActiveList(MENU_RESULT_LOADED, nullptr);
}

void Menu_DrawSaveSlotList(MenuWidgetNode *list)
{
    g_MenuActiveWidget = list;
    MenuWidget_DrawList(list, Menu_DrawSaveSlotEntry);
    uint32_t colour;
    // The rows change the blend colour and the cursor row sets the blend base, so both are put
    // back after the list. memcpy is used because the state is a plain byte array with no
    // alignment promise for a 32-bit read.
    memcpy(&colour, g_SaveRuntimeState + kRuntimeColour, sizeof colour);
    Draw_BlendColor(colour);
    Menu_SetSaveSlotBlendBase(0);
}

void Menu_DrawSaveSlotEntry(MenuWidgetNode *list, int cell)
{
    // List ids follow the port: 37 gives port 0 and 38 gives port 1.
    const int port = list->id - MENU_CARD_SLOT_LIST_ID;
    const MemCardSlotEntry *s = MemCard_GetSlot(port, cell);
    if (!s) return;
    if (s->status != MEMCARD_SLOT_SAVE) {
        Draw_OffsetCursor(0, 18);
        MenuWidget_DrawCenteredTableText(s->status == MEMCARD_SLOT_FREE ? 65 : 118);
        Draw_OffsetCursor(92, -16);
        return;
    }
    const MenuWidgetList &l = list->list;
    // With one column, cursor row 4 gives cell 4. A hidden cursor gives -1, which matches no cell,
    // so every save row gets its own colour bar.
    const int cursor = l.cursor_column >= 0 ? l.cursor_column + l.cursor_row * l.columns : -1;
    if (cell == cursor) {
        Menu_SetSaveSlotBlendBase(s->window_colour);
    } else {
        uint32_t colour;
        memcpy(&colour, g_SaveRuntimeState + kRuntimeColour, sizeof colour);
        // The push and pop keep the bar's -2, -2 shift away from the text that follows; the blend
        // colour is set back explicitly.
        Draw_StatePush();
        Draw_OffsetCursor(-2, -2);
        Draw_BlendColor(s->window_colour);
        Draw_EmitWipeBarRect(l.column_width, l.row_height, 1);
        Draw_BlendColor(colour);
        Draw_StatePop();
    }
    Draw_OffsetCursor(2, 2);
    // One byte longer than the stored name, so a name that fills its field still gets an end byte.
    uint8_t name[sizeof s->short_name + 1];
    memcpy(name, s->short_name, sizeof s->short_name);
    name[sizeof s->short_name] = kEnd;
    Draw_PrintRawText(name);
    Draw_OffsetCursor(88, 0);
    // The vertical steps 2, 1 and -3 cancel out, so the slot number sits at the same height with
    // or without the badge. A count of 1 is shown as 2.
    if (s->new_game_count) {
        Draw_AllocSprite(149);
        Draw_OffsetCursor(26, 2);
        Draw_AllocSprite(150);
        Draw_OffsetCursor(34, 1);
        Draw_PrintNumberWidth2(s->new_game_count + 1);
        Draw_OffsetCursor(4, -3);
    } else {
        Draw_OffsetCursor(74, 0);
    }
    Draw_PrintTextById(90);
    Draw_OffsetCursor(25, 0);
    Draw_PrintNumberWidth2(cell + 1);
    Draw_OffsetCursor(-196, 15);
    Draw_AllocSprite(83);
    Draw_OffsetCursor(30, 1);
    // The level is stored from zero: 0 is shown as 1.
    Draw_PrintNumberWidth3(s->level + 1);
    Draw_OffsetCursor(8, -1);
    Draw_AllocSprite(84);
    Draw_OffsetCursor(16, 1);
    Draw_PrintNumberWidth4(s->hp);
    Draw_AllocSprite(76);
    Draw_OffsetCursor(5, 0);
    Draw_PrintNumberWidth4(s->max_hp);
    Draw_OffsetCursor(8, -1);
    Draw_AllocSprite(85);
    Draw_OffsetCursor(26, 1);
    // Capped at the largest int, since a bigger unsigned value would turn negative in the cast.
    Draw_PrintTimeValue(int(std::min<uint32_t>(s->play_seconds, 0x7FFFFFFF)), 0);
    Draw_OffsetCursor(-192, 12);
    // A clear-data save shows text 96 in place of the story day and location.
    if (s->clear_flag) {
        Draw_PrintTextById(96);
        return;
    }
    Draw_PrintTextById(11);
    Draw_OffsetCursor(30, 0);
    Draw_PrintNumberWidth2(s->story_day);
    Draw_OffsetCursor(20, 0);
    Draw_PrintRawText(Text_LookupMapLocationText(s->map));
}

void Menu_DrawSaveSlotPortLabel(MenuWidgetNode *window)
{
    const MenuWidgetNode *list = window->parent;
    if (!list) return;
    Draw_OffsetCursor(0, 2);
    // The parent is the slot list, so ids 37 and 38 give texts 20 and 21.
    Draw_PrintTextById(list->id - 17);
}
