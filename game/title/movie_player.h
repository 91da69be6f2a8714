// The movie player: the title's copy (MenuCard, played to its end in its own
// loop) and the in-game copy (MenuCardFirst, started by the scripts and
// stepped once per game frame by the frame loop). Both read the movie's video
// sectors, decode each frame's bitstream and upload it slice by slice, and
// stream the movie's XA audio through a CD read callback. Game thread, except
// the read callbacks (audio thread, under the audio lock).
#pragma once

#include "lumo/libcd.h"

#include <cstdint>

/// One row of a movie table (24 bytes on the console).
struct MovieEntry {
    const char *name; // "\FMV001.STR;1": after "\FMV1" for rows 0-20, "\FMV2" after
    uint8_t colour24; // 1 = decode and show in 24-bit colour
    uint8_t pad0;
    uint8_t flag; // 1 in every row; not read
    uint8_t pad1;
    int16_t length; // last frame number
    int16_t x, y;
    int16_t width, height; // not read: the frame's own header gives its size
    int16_t pad2;
};

enum {
    MOVIE_COUNT = 47,
    MOVIE_RL_BYTES = 64000,
    MOVIE_FRAME_BYTES = 131072,
    MOVIE_TABLE_BYTES = 69632,
    MOVIE_SLICE_BYTES = 11520,
    MOVIE_LAYOUT1_BYTES = 351744,
    MOVIE_LAYOUT2_FIRST_BYTES = 259072,
    MOVIE_LAYOUT2_SECOND_BYTES = 92672,
    MOVIE_SKIP_NOTED_BELOW = 1400, // a title movie skipped before this frame counts as skipped
};

extern MovieEntry g_MenuCardScreenVideoTable[MOVIE_COUNT];
extern MovieEntry g_MenuCardVideoTable[MOVIE_COUNT];

// --- Title copy ---
/// Plays title movie 0-46 to its end; 1 when the player skipped it before
/// frame 1400, else 0.
int MenuCard_PlayVideo(int movie);
int MenuCard_OpenVideo(int movie);
int MenuCard_StepVideo(void);
void MenuCard_ResetDisplayState(void);
void MenuCard_StopMovieAudio(void);
/// CD read callback: 2352, or -1 for a sector outside the movie file on the
/// bound image.
int MenuCard_ReadMovieAudio(CdReadRequest *request);

// --- In-game copy ---
/// Binds the in-game buffers: layout 1 one block of 351744 bytes at
/// regions[0]; layout 2 259072 bytes at regions[0] and 92672 at regions[1].
/// Saves the display state; 1, or 0 (nothing changed) while a movie is bound.
int MenuCardFirst_InitVideoBuffers(int layout, void **regions);
/// Opens in-game movie 0-46 from the disc, decodes its first frame and starts
/// its audio; 1 when started.
int MenuCardFirst_OpenVideo(int movie);
/// Requests the switch to 24-bit colour (want24 non-zero) or 15-bit.
void MenuCardFirst_RequestVideoDepthFlip(int want24);
/// Shows the frame decoded last and decodes the next: 1 continue, 0 ended.
int MenuCardFirst_StepVideo(void);
/// Stops the playing movie.
void MenuCardFirst_StopVideo(void);
/// Gives the display back to the field after a movie.
void MenuCardFirst_ResetDisplayState(void);
void MenuCardFirst_StopMovieAudio(void);
int MenuCardFirst_ReadMovieAudio(CdReadRequest *request);
