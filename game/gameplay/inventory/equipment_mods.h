// Equipment mods: moving one mod, or all stat bonuses, from one item to
// another with a tool. The two items are the ones held in selection memories
// 0 and 1; either may be the source. Game thread.
#pragma once

/// Tools 0..3: bit 0 chooses the kind (clear: kind 12, the source is used up;
/// set: kind 13, the source stays), bit 1 where the tool is taken from
/// (clear: the bag; set: the storage).
enum {
    EQUIP_TOOL_KEEPS_SOURCE = 1,
    EQUIP_TOOL_FROM_STORAGE = 2,
    /// A tool count at or above this is never used up.
    EQUIP_TOOL_UNLIMITED = 999,
};

/// Results of Inv_CheckItemEquippable.
enum {
    EQUIP_CHECK_BAG_FULL = 0,    // the moved bonus-slot mod leaves too few bag slots
    EQUIP_CHECK_ALLOWED = 1,     // the move is possible
    EQUIP_CHECK_NO_ROOM = 3,     // the target has no place for the mod
    EQUIP_CHECK_HAS_MOD = 4,     // the target already carries this mod byte
    EQUIP_CHECK_ARMOR_NEEDS = 5, // a used-up equipped armor would take bag slots
};

/// Whether the mod in slot pos of memory src's item (pos negative: its stat
/// bonuses) may move to the other memory's item: EQUIP_CHECK_*. May leave
/// g_InvPendingCompactCount set for the compaction after the commit; leaves
/// one of the two lists active.
int Inv_CheckItemEquippable(int src, int pos);
/// Moves the mod (or the stat bonuses) and uses up the tool (unless
/// toolCount is EQUIP_TOOL_UNLIMITED or more) and, for a kind-12 tool, the
/// source. 1 when the move was made; 0 when a guard refused it or the mod
/// found no place (notification 7 shown, nothing changed, nothing used up).
int Inv_TransferItemBetweenLists(int src, int pos, int tool, int toolCount);
