// The menu openers the field scripts use: the save dialog, the item panel,
// the equipment, bag and name screens, and the item menu's context value.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

/// Opens the card port list in save mode.
void Menu_OpenStartupMemCardDialog(void);
/// Opens the panel of a received item.
void Menu_CreateItemUsePanel(int item);
/// Opens the equipment screen over `list`.
void Menu_OpenEquipScreen(const uint32_t *list);
/// Opens the name-entry screen (mode 0) or the bag root; nothing while a save
/// widget is open.
void Menu_OpenSaveLoadEntryPoint(int mode);
/// Opens the full-bag screen to give up an item for *held_item: 0, or 1 and
/// nothing done while a bag screen is open.
int Menu_OpenEquipSlotSwap(const uint32_t *held_item);
/// The main menu's row mask := low 9 bits of v, or 511 when they are 0 (the
/// mask is never empty). Game thread.
void Menu_ClampRange(int v);
/// The next save is a clear-data save.
void Menu_SetMemCardConfirmPending(void);
/// Opens the level-up panel without experience, adding points (0 or more).
void Menu_InitBonusPointAllocState(int points);
/// Opens the weapon and armor picker (kind filter, source, preselected slot).
void Menu_StepInventoryRoot(int filter, int source, int preselect);
/// Opens the name entry for the item of active-list slot `index` (-1: the
/// player's name).
void Menu_OpenRenameScreen(int index);
/// Opens the choice of storage that the storage-access item offers.
void Menu_OpenSkillSelectionView(void);
/// Non-zero while the equipment screen's mode is on.
int Menu_GetEquipMode(void);
/// The main menu's row mask: bit k enables row k. Game thread.
uint32_t Menu_GetItemContextFlag(void);
/// The mask itself; in battle bits 0 to 4 are the item, power, weapon, armor
/// and escape rows. Game thread.
extern uint32_t g_MenuItemContextFlag;
/// Opens the settings list under main-menu list 0.
void Menu_CreateMainMenuView(MenuWidgetNode *parent);
/// Opens the sort menu (fromStorage 0) or the storage's sort view.
void Menu_CreateInvSwapView(MenuWidgetNode *parent, int fromStorage);
