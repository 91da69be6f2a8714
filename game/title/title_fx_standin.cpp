// STAND-IN for the title-screen effects: their task programs are not built
// yet, so there is no shared state to reset and no program to bind (creating
// a title effect whose program is unbound is refused by the runner).
#include "game/title/title_fx.h"

void TitleFx_BindTaskPrograms(void) {}
