// The Vantor Energy spell screen (main-menu row 1) and the availability rule
// of the spells, which mods may overrule through hook 34.
#include "game/gameplay/menus/menu_spells.h"

#include <vq/bytes_le.h>

#include "game/gameplay/inventory/ammo.h"
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/saves/save.h"
#include "game/gameplay/inventory/stat_growth.h"
#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"

// Lists the packed spells, shows which ones can be cast and passes the confirmed one to
// Battle_UseItem. Opening the screen fills the packed list, and the drawing, selection and confirm
// code all turn a row into a spell through that list, so its contents must not change while the
// screen is open. A spell number plus 235 gives the item that holds its data and name. The chosen
// spell waits in this global between the question and its answer.
int32_t g_MenuSelectedSpell;

namespace
{

constexpr int kFirstSpellItem = 235;
constexpr uint32_t kNeedTargets = 0x805c0; // spells 6, 7, 8, 10 and 19
constexpr uint32_t kHealing = 0x40007;     // spells 0, 1, 2 and 18
constexpr int kLastSpell = 19;

MenuWidgetNode *SpellList()
{
    return static_cast<MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, MENU_SPELL_LIST_ID));
}

/// The spell in the cursor row of list 8, or -1.
int SpellUnderCursor()
{
    const MenuWidgetNode *list = SpellList();
    if (!list) return -1;
    const int row = list->list.cursor_row;
    // Rejects a cursor outside the packed list, so callers need only test for a negative spell.
    return row >= 0 && row < Inv_GetPackedListCount() ? Inv_GetPackedListItem(row) : -1;
}

/// Spell 6 fires the equipped weapon: it needs a weapon of ammunition
/// category 1 or 3 with rounds loaded or in reserve.
bool WeaponHasRounds()
{
    const int slot = Inv_GetWeaponSlot();
    if (slot < 0) return false; // no weapon: bag slot -1 is never read
    // The lookup below reads whichever list is active, so the bag has to be selected first.
    Inv_SelectBag();
    const uint8_t *weapon = Inv_LookupActiveListData(slot);
    if (!weapon || weapon[ITEM_KIND] == 8) return false;
    const int pool = Inv_AmmoPoolOfKind(weapon[ITEM_KIND]);
    // Pools count from zero: 0 is category 1 and 2 is category 3.
    if (pool != 0 && pool != 2) return false;
    // Reserve and loaded rounds are summed, so an empty magazine with 5 rounds in reserve still
    // passes.
    return Inv_GetWeaponCategoryAmmoBase(pool) + vq::ReadU16(weapon + ITEM_AMMO) > 0;
}

int32_t CurrentHp()
{
    // The save constants are file offsets; subtracting the start of the runtime block gives the
    // position in the live buffer. The read is signed, so a value below zero still compares as
    // less than the maximum.
    return vq::ReadS16(g_SaveRuntimeState + (vq::save::kCurrentHp - vq::save::kRuntimeState));
}

int32_t MaxHp()
{
    return vq::ReadU16(g_SaveRuntimeState + (vq::save::kMaxHp - vq::save::kRuntimeState));
}

} // namespace

void Menu_SetItemContext(int value)
{
    g_MenuItemSelectFlag = value;
}

// Starts from the item's usage flag, compares the energy with the spell's price, then lets special
// cases turn the answer to 0. A spell outside 0 to 19 has no record and so starts at 0.
int Menu_CheckItemAffordable(int spell)
{
    const uint8_t *record =
        spell >= 0 && spell <= kLastSpell ? Item_LookupBaseData(kFirstSpellItem + spell) : nullptr;
    // The shift binds tighter than the mask: bit 1 is the permission in battle equip mode, bit 0
    // the one outside it.
    const int32_t use = record ? record[ITEM_FLAGS] >> (Menu_GetBattleEquipMode() ? 1 : 0) & 1 : 0;
    int32_t max = 0;
    const int32_t energy = BattleCmd_GetRemainingAmmo(&max);
    int32_t allowed;
    // Spell 5 needs a third of the maximum in whole numbers (33 of 100), spell 6 any energy at
    // all, spell 19 a full gauge. Other spells compare with their own cost.
    if (spell == 5)
        allowed = energy >= max / 3 ? use : 0;
    else if (spell == 6)
        allowed = energy > 0 ? use : 0;
    else if (spell == 19)
        allowed = energy >= max ? use : 0;
    else
        allowed = energy >= Inv_GetSlotHighlightState(spell, energy) ? use : 0;
    const bool known = spell >= 0 && spell <= kLastSpell;
    // Testing known first keeps the shift count within 0 to 19; a negative count would be
    // undefined.
    if (g_MenuItemSelectFlag && known && (kNeedTargets >> spell & 1)) allowed = 0;
    if (spell == 5 && Battle_GetEnemyEscapeFlag()) allowed = 0;
    if (spell == 6 && !WeaponHasRounds()) allowed = 0;
    if (known && (kHealing >> spell & 1) && CurrentHp() >= MaxHp()) allowed = 0;
    // The hook gets a pointer to the local result, so a mod can grant as well as refuse. It runs
    // after every built-in rule and therefore has the last word.
    struct {
        int32_t spell, zero;
        int32_t *allowed;
    } payload = {spell, 0, &allowed};
    vq_hook_dispatch(VQ_HOOK_POWER_AVAILABLE, &payload);
    // A mod may store any number, so nonzero is folded to 1.
    return allowed ? 1 : 0;
}

int Menu_GetItemSlotAvailability(int row)
{
    if (row < 0 || row >= Inv_GetPackedListCount()) return 0;
    return Menu_CheckItemAffordable(Inv_GetPackedListItem(row));
}

void Menu_CreateSkillActionScreen(MenuWidgetNode *parent)
{
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_SPELL_LIST_ID, parent, nullptr, 0);
    if (!window) return;
    window->step = Menu_SkillActionHandler;
    MenuWidgetNode *list = MenuWidget_CreateNode(MENU_SPELL_LIST_ID, window, window);
    if (!list) return;
    list->draw = Menu_DrawEquipModList;
    list->list.selectable = Menu_GetItemSlotAvailability;
    MenuWidget_SetCurrentNode(list);
    // Packing comes before the count is read on the next line; otherwise the list would get the
    // row count of the previous contents.
    Item_PackVantorSpells();
    Draw_SetPrimCallback(list, Inv_GetPackedListCount());
}

int Menu_SkillActionHandler(MenuWidgetNode *, uint32_t events)
{
    if (events & MENU_EVENT_CONFIRM) {
        // A negative cell means there is nothing to choose; the event is still consumed, with the
        // error sound.
        if (MenuWidget_GetCellIndex(SpellList()) < 0) {
            Menu_PlayErrorSound();
            return 1;
        }
        Menu_StepItemDetailPanel2();
        Menu_PlayConfirmSound();
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        MenuWidget_NavScrollTo(MENU_SPELL_LIST_ID);
        // Brings back the three status windows and resets their pending stat gains to zero.
        Menu_CreateBonusPointAllocationView();
        Menu_PlayCancelSound();
        return 1;
    }
    return 0;
}

void Menu_StepItemDetailPanel2(void)
{
    // Stored before the dialog opens, because the answer callback receives only the window and yes
    // or no.
    g_MenuSelectedSpell = SpellUnderCursor();
    Menu_OpenItemConfirmDialog(MenuWidget_GetCurrentNode(),
                               Text_LookupTable8(kFirstSpellItem + g_MenuSelectedSpell),
                               Text_LookupTable4(26), 108, Menu_OnBattleCommandConfirm);
}

void Menu_OnBattleCommandConfirm(MenuWidgetNode *, int yes)
{
    if (!yes) return;
    // In battle equip mode the spell list is closed before the spell is used.
    if (Menu_GetBattleEquipMode()) MenuWidget_NavScrollTo(MENU_SPELL_LIST_ID);
    Battle_UseItem(g_MenuSelectedSpell);
}

void Menu_DrawEquipModList(MenuWidgetNode *list)
{
    int32_t max = 0;
    const int32_t energy = BattleCmd_GetRemainingAmmo(&max);
    const int spell = SpellUnderCursor();
    // With no spell under the cursor the cost is 0 and the gauge shows the present energy. With 60
    // energy and a cost of 20 it shows 40.
    const int cost = spell >= 0 ? Inv_GetSlotHighlightState(spell, energy) : 0;
    // The gauge shows what would remain after the cast.
    Draw_AllocColorQuad(energy - cost, max);
    MenuWidget_DrawList(list, Menu_DrawModNameItem);
}

void Menu_DrawModNameItem(MenuWidgetNode *, int row)
{
    if (row < 0 || row >= Inv_GetPackedListCount()) return;
    Draw_PrintRawText(Text_LookupTable8(kFirstSpellItem + Inv_GetPackedListItem(row)));
}
