// The settings menu (main-menu row 5): sound output, cursor memory, the
// colour of the menu windows and the vertical position of the picture.
// Menu_CreateMainMenuView, which opens it, is declared in menu_open.h.
// Game thread only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_SETTINGS_ID = 32,     // window and list 32: the four settings
    MENU_SOUND_OUTPUT_ID = 33, // window and list 33
    MENU_CURSOR_MODE_ID = 35,  // window and list 35
    MENU_COLOUR_ID = 46,       // window 46 and its channel list 46
    MENU_COLOUR_OPTIONS_ID = 49,
    MENU_POSITION_ID = 56, // window 56
    MENU_COLOUR_CHANNEL_MIN = 32,
    MENU_COLOUR_CHANNEL_MAX = 232,
};

/// The window colour when the colour editor opened (restored on cancel).
extern uint32_t g_MenuBlendColorBackup;

// Input steps; each consumes every event.
int Menu_MainMenuInputHandler(MenuWidgetNode *window, uint32_t events);
int Menu_ActionSubmenuInputHandler(MenuWidgetNode *window, uint32_t events);
int Menu_CursorModeInputHandler(MenuWidgetNode *window, uint32_t events);
int Menu_StepColorSelect(MenuWidgetNode *window, uint32_t events);
int Menu_ScreenAdjustInputHandler(MenuWidgetNode *window, uint32_t events);

// Drawing.
void Menu_DrawMainMenuList(MenuWidgetNode *list);
void Menu_DrawMainMenuItem(MenuWidgetNode *list, int row);
void Menu_DrawActionSubmenuList(MenuWidgetNode *list);
void Menu_DrawActionSubmenuItem(MenuWidgetNode *list, int row);
void Menu_DrawCursorModeList(MenuWidgetNode *list);
void Menu_DrawCursorModeItem(MenuWidgetNode *list, int row);
void Menu_DrawBlendColorArrows(MenuWidgetNode *window);
void Menu_DrawBlendColorChannelList(MenuWidgetNode *list);
void Menu_DrawBlendColorChannelRow(MenuWidgetNode *list, int channel);
void Menu_DrawBlendColorOptionList(MenuWidgetNode *list);
void Menu_DrawBlendColorOptionRow(MenuWidgetNode *list, int row);
void Menu_DrawScreenAdjustPanel(MenuWidgetNode *window);
