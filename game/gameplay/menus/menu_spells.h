// The Vantor Energy spell screen: the learned spells with the energy gauge,
// the rule that decides which can be cast now, and the cast question.
// Game thread only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum { MENU_SPELL_LIST_ID = 8 };

/// The spell of the open cast question. Game thread.
extern int32_t g_MenuSelectedSpell;

/// Opens the spell list under `parent` (main-menu list 0).
void Menu_CreateSkillActionScreen(MenuWidgetNode *parent);
/// Input step of window 8.
int Menu_SkillActionHandler(MenuWidgetNode *window, uint32_t events);
/// Opens the cast question for the spell under the cursor; its routine.
void Menu_StepItemDetailPanel2(void);
void Menu_OnBattleCommandConfirm(MenuWidgetNode *window, int yes);
/// 1 when spell 0..19 can be cast now (after hook 34), else 0.
int Menu_CheckItemAffordable(int spell);
/// Selectable operation of list 8: the rule for the spell in packed row
/// `row`, 0 past the end.
int Menu_GetItemSlotAvailability(int row);
/// Draw callback of list 8 (the gauge, then the rows) and its row callback.
void Menu_DrawEquipModList(MenuWidgetNode *list);
void Menu_DrawModNameItem(MenuWidgetNode *list, int row);
