// Notification windows with one confirmation, the help panel at the screen's
// edge and the Vantor spell panel. Game thread only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_LINE_BYTES = 64,
    MENU_NOTIFICATION_ID = 40,
    MENU_NOTIFICATION_SECOND_ID = 61,
    MENU_HELP_PANEL_ID = 19,
    MENU_SPELL_PANEL_ID = 30,
    MENU_SPELL_PANEL_SECOND_ID = 28,
};

typedef void (*MenuDeferredFn)(void);

/// The notification lines ([0] first text, [1] second text or a second
/// notification) and the parts after a split. Game text ending with 0xFF.
extern uint8_t g_MenuDialogLines[2][MENU_LINE_BYTES];
extern uint8_t s_MenuDialogNextLine[2][MENU_LINE_BYTES];
/// Run when the next notification closes; cleared by each new notification.
extern MenuDeferredFn g_MenuDeferredCallback;
/// The spell the spell panel shows.
extern int32_t g_MenuSpellInfoId;
/// Help texts of the five rows of list 50.
extern const int32_t g_MenuContextHelpTextIds[5];

/// Notification of menu text `text` (then menu text `more` when non-zero):
/// window 40, or 61 while 40 is open, modal under the focused node.
void Menu_CreateNotificationDialog(int text, int more);
/// Window 40 with two texts, each split on its own.
void Menu_CreateTwoLineDialog(int first, int second);
void Menu_DrawNotificationText(MenuWidgetNode *window);
void Menu_DrawTwoLineDialogText(MenuWidgetNode *window);
/// The notification's list (its OK cell).
void Menu_DrawNotificationDialogContent(MenuWidgetNode *list);
void Menu_DrawNotificationItem(MenuWidgetNode *list, int cell);
/// Closes the notification on confirm or cancel and runs the deferred
/// callback once; consumes every event.
int Menu_HandleDeferredCallbackInput(MenuWidgetNode *window, uint32_t events);
void Menu_SetDeferredCallback(MenuDeferredFn fn);
void Menu_CloseNotificationDialogs(void);
/// Bytes of the game-text letter at p: 4 from 0xF1, 2 above 0xF9, else 1;
/// never past the end byte.
int Menu_LineLetterBytes(const uint8_t *p);
/// Appends game text src (null: nothing) to the line dst (MENU_LINE_BYTES
/// bytes, ending with 0xFF) whole letters at a time, so a text that does not
/// fit is cut at a letter and the line keeps its end byte.
void Menu_AppendLineText(uint8_t *dst, const uint8_t *src);
/// Splits text at its first line break within its first 60 bytes that has
/// text after it: the rest goes to out (64 bytes). 1 when split; otherwise
/// out is empty and a trailing break is dropped.
int Menu_SplitDialogLine(uint8_t *text, uint8_t *out);

/// What the help panel shows for a focused screen: one line, which the
/// help-text hook may replace (null: none of the game's own), or two lines
/// drawn as they are (`second` set). `colour` 0 keeps the draw colour.
struct MenuHelpLines {
    const uint8_t *line, *second;
    uint32_t colour;
    bool bright;   // drawn undimmed
    bool has_rule; // the screen has a help line at all
};

void Menu_CreateContextHelpPanel(void);
void Menu_CloseContextHelpPanel(void);
/// The help lines of the focused node `focus` (null: none); for the card
/// port list it also steps the card-settle delay. Game thread.
MenuHelpLines Menu_ChooseContextHelp(const MenuWidgetNode *focus);
void Menu_DrawContextHelpText(MenuWidgetNode *window);

void Menu_CreateVantorSpellInfoPanel(int spell);
void Menu_DrawVantorSpellInfoPanel(MenuWidgetNode *window);
