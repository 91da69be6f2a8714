// Targets, evasion and escape.
#pragma once

struct FieldActor;

/// Queues an attack on `enemy` outside the command menu (the counterattack).
void Battle_SetupEntityTarget(FieldActor *enemy);
