// STAND-IN for the movie player's title copy: no movie is decoded yet, so the
// intro movie cannot open and the title goes straight on to its picture.
// Delete this file when the movie player defines MenuCard_PlayVideo.
#include "game/title/movie_player.h"

int MenuCard_PlayVideo(int)
{
    return 0;
}
