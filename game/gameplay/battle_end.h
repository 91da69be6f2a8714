// Battle end sequences and scripted phases.
#pragma once

/// The fight is won: the victory sequence starts (the argument is ignored).
void Battle_StartDeathAnim(int unused);
