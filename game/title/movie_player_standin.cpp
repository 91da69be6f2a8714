// STAND-IN for the movie player: no movie is ever decoded yet. A script's
// start request is recorded and answers what the tests chose; there is never
// a frame to show, so a started movie ends on its first step.
#include "game/title/movie_player.h"

#include "game/runtime/standin_calls.h"

int MenuCardFirst_InitVideoBuffers(int layout, void *)
{
    Standin_Record("MenuCardFirst_InitVideoBuffers(%d)", layout);
    return g_StandinReplies.init_video;
}

int MenuCardFirst_OpenVideo(int movie)
{
    Standin_Record("MenuCardFirst_OpenVideo(%d)", movie);
    return g_StandinReplies.open_video;
}

void MenuCardFirst_RequestVideoDepthFlip(int on)
{
    Standin_Record("MenuCardFirst_RequestVideoDepthFlip(%d)", on);
}

int MenuCardFirst_StepVideo(void)
{
    return 0;
}
void MenuCardFirst_StopVideo(void) {}
void MenuCardFirst_ResetDisplayState(void)
{
    Standin_Record("MenuCardFirst_ResetDisplayState()");
}
