// STAND-IN for the movie player: no movie is ever started yet, so there is
// never a frame to show and nothing to stop or hand back.
#include "game/title/movie_player.h"

int MenuCardFirst_StepVideo(void)
{
    return 0;
}
void MenuCardFirst_StopVideo(void) {}
void MenuCardFirst_ResetDisplayState(void) {}
