// STAND-IN for the item and spell effects: the battle engine that applies
// them is built later, so the calls are only recorded.
#include "game/gameplay/battle_effects.h"

#include "game/runtime/standin_calls.h"

void Battle_ApplyDamage(int item)
{
    Standin_Record("Battle_ApplyDamage(%d)", item);
}

void Battle_ApplySpellEffect(int type, FieldActor *target)
{
    Standin_Record("Battle_ApplySpellEffect(%d, %s)", type, target ? "actor" : "null");
}
