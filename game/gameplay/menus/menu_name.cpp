// The name-entry screen: the player names the protagonist, a weapon or an
// armor from a grid of letters, with delete, default and finish commands
// beside it. The name data and its editing rules are in name_entry.cpp.
#include "game/gameplay/menus/menu_name.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_rows.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/name_entry.h"
#include "game/gameplay/menus/notifications.h"
#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/render/text_encoding.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/resident.h"

// Runs the name entry over a letter grid, two command lists and a display of the name. Confirms
// and cancels on them become calls that append, delete or reload letters, while Focus and
// DropCursor pass the cursor between the grid and the lists. The record pointer decides whose name
// is edited: it is chosen before the text is selected and loaded, and the display and the finish
// command read it later. The dialogue-hold flag is raised once the screen stands and dropped when
// a name is accepted.
uint8_t *g_MenuRenameTargetRecord;

namespace
{

enum : int {
    kSaveDialogWindow = 13,
    kCommandsUp = 52, // lists 24 and 25 sit 52 pixels above their descriptor
    kEditIcon0 = 102, // list 24 cell n: sprite 102 + n
    kFinishIcon0 = 98,
    kPlayerIcon = 71,
    kUnderlineStep = 11,
    kSpace = 15,
};

MenuWidgetNode *List(int id)
{
    return static_cast<MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, id));
}

/// Gives `list` the cursor in column 0 of `row` and the focus.
void Focus(MenuWidgetNode *list, int row)
{
    if (!list) return;
    list->list.cursor_column = 0;
    list->list.cursor_row = row;
    MenuWidget_ClampScroll(list);
    MenuWidget_SetCurrentNode(list);
}

// A column of -1 means that the list has no cursor. The row is left alone on purpose:
// Menu_StepNameEntryAlt reads the grid's old row to return to it.
void DropCursor(MenuWidgetNode *list)
{
    if (list) list->list.cursor_column = -1;
}

void DeleteLetter(void)
{
    if (Save_DeleteMetadataChar())
        Menu_PlayCancelSound();
    else
        Menu_PlayErrorSound();
}

/// A name may be finished when it has a byte that is not a space.
bool NameCanFinish(const uint8_t *name)
{
    // The scan ends at the 0xFF terminator or after 16 bytes. The bytes 15, 15, 0xFF are spaces
    // alone and are refused; one other byte before the terminator is enough. A null name is
    // refused as well.
    for (int i = 0; name && i < 16 && name[i] != 0xFF; ++i)
        if (name[i] != kSpace) return true;
    return false;
}

// A refused name leaves the screen open with the hold flag still set. An accepted one ends the
// menu with the cancelled result, which here does not mean that the name is dropped.
void Finish(void)
{
    const uint8_t *name = Save_GetMetadataCursor();
    if (!NameCanFinish(name)) {
        Menu_PlayErrorSound();
        return;
    }
    Inv_SetActiveList(MENU_RESULT_CANCELLED, nullptr);
    // Without a record the name is the player's, and that one is also copied to the prompt codes.
    if (!g_MenuRenameTargetRecord) Menu_CopyPromptCodes(name);
    // Undoes the hold that Menu_OpenRenameScreen set; without this the flag would outlive the
    // screen.
    g_GameState.flags &= ~uint32_t(GAME_FLAG_DIALOGUE_HOLD);
    Menu_PlayConfirmSound();
}

void AppendGridLetter(const MenuWidgetNode *grid)
{
    // The cell counts letters, not bytes, so the page is walked by VqText_NthLetter and the letter
    // is passed on together with its own byte length.
    const int cell = MenuWidget_GridCellIndex(grid);
    const uint8_t *page = Text_LookupTable4(MENU_NAME_LETTER_PAGE);
    const uint8_t *letter = page && cell >= 0 ? VqText_NthLetter(page, cell) : nullptr;
    // A cell past the page's last letter holds nothing to add.
    if (!letter || *letter == 0xFF) {
        Menu_PlayErrorSound();
        return;
    }
    Save_AppendMetadataLetter(letter, VqText_LetterBytes(letter));
    Menu_PlayConfirmSound();
}

// Cell n shows sprite0 + n, so the edit list uses 102 and 103 and the finish list 98. Cells away
// from the cursor are dimmed, and dimming is switched off again before the state is popped.
void DrawIcon(MenuWidgetNode *list, int cell, int sprite0)
{
    Draw_StatePush();
    Draw_SetTextDimmed(cell != MenuWidget_GridCellIndex(list));
    Draw_OffsetCursor(-2, -2);
    Draw_AllocSprite(sprite0 + cell);
    Draw_SetTextDimmed(0);
    Draw_StatePop();
}

void DrawEditIcon(MenuWidgetNode *list, int cell)
{
    DrawIcon(list, cell, kEditIcon0);
}

void DrawFinishIcon(MenuWidgetNode *list, int cell)
{
    DrawIcon(list, cell, kFinishIcon0);
}

} // namespace

// Resetting the queue drops waiting events and makes input inactive until no button is held, so
// the press that led here is not taken as the first confirm. This happens even when an open widget
// makes the function return early.
void Menu_OpenSaveLoadEntryPoint(int mode)
{
    MenuInput_InitQueue();
    if (MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, kSaveDialogWindow) ||
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, MENU_NAME_COMMANDS_ID))
        return;
    // A mode other than 0 and 1 opens the help panel alone.
    if (mode == 1) {
        if (Inv_GetPackedListCursor() == 0)
            Menu_RequestErrorSound(); // nothing to rename: the menu ends at once
        else
            Menu_StepInventoryRoot(0, -2, -1);
    } else if (mode == 0) {
        Menu_OpenRenameScreen(-1);
    }
    Menu_CreateContextHelpPanel();
}

// Creates every widget first and changes the edited name and the game flags only when all of them
// exist, so a failed opening leaves that state untouched.
void Menu_OpenRenameScreen(int index)
{
    MenuWidgetNode *commands =
        MenuWidget_CreateSimpleNode(MENU_NAME_COMMANDS_ID, nullptr, nullptr, 0);
    if (!commands) return;
    commands->step = Menu_StepNameEntryAlt;
    MenuWidgetNode *edit = MenuWidget_CreateNode(MENU_NAME_EDIT_LIST_ID, commands, commands);
    MenuWidgetNode *finish = MenuWidget_CreateNode(MENU_NAME_FINISH_LIST_ID, commands, commands);
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_NAME_GRID_ID, nullptr, nullptr, 0);
    MenuWidgetNode *grid =
        window ? MenuWidget_CreateNode(MENU_NAME_GRID_ID, window, window) : nullptr;
    MenuWidgetNode *display =
        MenuWidget_CreateSimpleNode(MENU_NAME_DISPLAY_ID, nullptr, nullptr, 0);
    if (!edit || !finish || !grid || !display) {
        // A limit of the widget pool: no half-built screen stays open.
        MenuWidget_DestroyNode(commands);
        MenuWidget_DestroyNode(window);
        MenuWidget_DestroyNode(display);
        return;
    }
    edit->draw = Menu_DrawNameCommandList;
    edit->y -= kCommandsUp;
    finish->draw = Menu_DrawNameFinishList;
    finish->y -= kCommandsUp;
    // The grid starts with the focus, so the finish icon must not show a cursor.
    DropCursor(finish);
    window->step = Menu_StepNameEntry;
    grid->draw = Menu_DrawItemIconList;
    Focus(grid, 0);
    display->draw = Menu_DrawSaveMetadataPreview;

    g_MenuRenameTargetRecord = index >= 0 ? Inv_LookupActiveListData(index) : nullptr;
    // The order matters: the record selects which name is edited, and then its text is loaded into
    // the editor.
    Save_SelectMetadataWindow(g_MenuRenameTargetRecord);
    Save_LoadMetadataWindowText();
    if (g_MenuRenameTargetRecord) Inv_ClearEquipFlagForKind(g_MenuRenameTargetRecord);
    g_GameState.flags |= GAME_FLAG_DIALOGUE_HOLD; // no pause while naming
}

int Menu_StepNameEntry(MenuWidgetNode *, uint32_t events)
{
    MenuWidgetNode *grid = List(MENU_NAME_GRID_ID);
    if (!grid) return 1;
    if (events & MENU_EVENT_CONFIRM) {
        AppendGridLetter(grid);
    } else if (events & MENU_EVENT_CANCEL) {
        DeleteLetter();
    } else if (events & MENU_EVENT_LEFT) {
        // LEFT leaves the grid from column 0 alone; in another column it is consumed here without
        // effect.
        if (grid->list.cursor_column != 0) return 1;
        const int row = grid->list.cursor_row;
        DropCursor(grid);
        // Rows 0 and 1 lie beside the delete and default commands and keep their row; row 2 and
        // below go to the finish command.
        if (row <= 1)
            Focus(List(MENU_NAME_EDIT_LIST_ID), row);
        else
            Focus(List(MENU_NAME_FINISH_LIST_ID), 0);
        Menu_PlayMoveSound();
    } else if (events & MENU_EVENT_START) {
        DropCursor(grid);
        Focus(List(MENU_NAME_FINISH_LIST_ID), 0);
    }
    return 1;
}

// Serves both command lists, which share window 23, and tells them apart by the focused list's id.
// If the focus is on something else, the event is consumed and nothing is done.
int Menu_StepNameEntryAlt(MenuWidgetNode *, uint32_t events)
{
    MenuWidgetNode *list = MenuWidget_GetCurrentNode();
    if (!list || list->kind != MENU_WIDGET_LIST) return 1;
    const bool on_edit = list->id == MENU_NAME_EDIT_LIST_ID;
    if (!on_edit && list->id != MENU_NAME_FINISH_LIST_ID) return 1;
    MenuWidgetNode *other = List(on_edit ? MENU_NAME_FINISH_LIST_ID : MENU_NAME_EDIT_LIST_ID);
    if (events & MENU_EVENT_CONFIRM) {
        if (!on_edit)
            Finish();
        else if (list->list.cursor_row == 1) {
            // Row 1 is the default command: loading the text again discards the letters edited so
            // far.
            Save_LoadMetadataWindowText();
            Menu_PlayConfirmSound();
        } else {
            DeleteLetter();
        }
    } else if (events & MENU_EVENT_RIGHT) {
        MenuWidgetNode *grid = List(MENU_NAME_GRID_ID);
        // From the edit list the grid row equals the command row. The finish list counts as row 2,
        // but a grid cursor left on row 3 or lower is taken up again: leaving from row 4 returns
        // to row 4, while leaving from row 1 by START returns to row 2.
        const int row = on_edit ? list->list.cursor_row : 2;
        DropCursor(list);
        if (grid) Focus(grid, row >= 2 && grid->list.cursor_row >= 3 ? grid->list.cursor_row : row);
        Menu_PlayMoveSound();
    } else if (events & (MENU_EVENT_UP | MENU_EVENT_DOWN)) {
        DropCursor(list);
        // UP enters the other list at its last row and DOWN at its first, which makes the two
        // lists behave like one column that wraps around.
        if (other) Focus(other, events & MENU_EVENT_UP ? other->list.total_rows - 1 : 0);
        Menu_PlayMoveSound();
    } else if (events & MENU_EVENT_START) {
        // START from the edit list moves to the finish command, and a second START then finishes.
        if (!on_edit)
            Finish();
        else
            Focus(other, 0);
    }
    return 1;
}

void Menu_DrawNameCommandList(MenuWidgetNode *list)
{
    Menu_DrawFramedIconList(list, DrawEditIcon);
}

void Menu_DrawNameFinishList(MenuWidgetNode *list)
{
    Menu_DrawFramedIconList(list, DrawFinishIcon);
}

void Menu_DrawSaveMetadataPreview(MenuWidgetNode *)
{
    const uint8_t *name = Save_GetMetadataCursor();
    // Measured up front, because the underlines have to start behind the name.
    int width = name ? Draw_MeasureTextWidth(name) : 0;
    Draw_StatePush();
    if (g_MenuRenameTargetRecord) {
        Draw_OffsetCursor(28, 12);
        Menu_CursorRenderData(g_MenuRenameTargetRecord);
        // A record's name needs 20 pixels more than its text before the underlines begin.
        width += 20;
    } else {
        Draw_OffsetCursor(2, 2);
        Draw_AllocSprite(kPlayerIcon);
        Draw_OffsetCursor(58, 6);
        Draw_PrintRawText(name);
    }
    Draw_OffsetCursor(width, 12);
    // With three letters free the underlines start 0, 11 and 22 pixels after the name; with none
    // free the loop draws nothing.
    for (int i = Save_GetMetadataRemainingChars(); i > 0; --i) {
        Draw_EmitWipeBarRect(9, 4, 0);
        Draw_OffsetCursor(kUnderlineStep, 0);
    }
    Draw_StatePop();
}
