// The movie player, one implementation with two instances: the title's
// (MenuCard) and the in-game one (MenuCardFirst). Frames are decoded one step
// ahead: each step shows the frame decoded last while the next one's sectors
// are read and its bitstream decoded.
#include "game/title/movie_player.h"

#include "game/runtime/frame.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/sound/orvo_setup.h"
#include "game/title/movie_decode.h"
#include "host/disc/disc_image.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"
#include "lumo/mdec.h"
#include "platform/sdl3_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Rows differ only in name and length, a frame count that ReadFrame compares with the stream's own
// frame numbers to fade the sound and to end the movie.
#define MOVIE_ROW(name, length)                                                                    \
    {                                                                                              \
        name, 0, 0, 1, 0, length, 0, 0, 320, 240, 0                                                \
    }
// The order is part of the interface: a movie number is an index here, and Open also picks the
// disc folder from it. Index 20, FMV017B, is the last one looked up under FMV1; index 21, FMV018,
// is the first under FMV2. Inserting a row means moving that boundary too.
#define MOVIE_ROWS                                                                                 \
    MOVIE_ROW("\\FMV000.STR;1", 150), MOVIE_ROW("\\FMV001.STR;1", 2077),                           \
        MOVIE_ROW("\\FMV002.STR;1", 1021), MOVIE_ROW("\\FMV003.STR;1", 1151),                      \
        MOVIE_ROW("\\FMV004.STR;1", 561), MOVIE_ROW("\\FMV005.STR;1", 231),                        \
        MOVIE_ROW("\\FMV006.STR;1", 744), MOVIE_ROW("\\FMV006C.STR;1", 205),                       \
        MOVIE_ROW("\\FMV007.STR;1", 449), MOVIE_ROW("\\FMV008.STR;1", 220),                        \
        MOVIE_ROW("\\FMV009.STR;1", 275), MOVIE_ROW("\\FMV010.STR;1", 507),                        \
        MOVIE_ROW("\\FMV011.STR;1", 554), MOVIE_ROW("\\FMV012.STR;1", 359),                        \
        MOVIE_ROW("\\FMV013.STR;1", 375), MOVIE_ROW("\\FMV014.STR;1", 424),                        \
        MOVIE_ROW("\\FMV015.STR;1", 340), MOVIE_ROW("\\FMV016A.STR;1", 104),                       \
        MOVIE_ROW("\\FMV016B.STR;1", 97), MOVIE_ROW("\\FMV017A.STR;1", 459),                       \
        MOVIE_ROW("\\FMV017B.STR;1", 194), MOVIE_ROW("\\FMV018.STR;1", 729),                       \
        MOVIE_ROW("\\FMV019.STR;1", 353), MOVIE_ROW("\\FMV020A.STR;1", 556),                       \
        MOVIE_ROW("\\FMV020B.STR;1", 1113), MOVIE_ROW("\\FMV021.STR;1", 186),                      \
        MOVIE_ROW("\\FMV023A.STR;1", 397), MOVIE_ROW("\\FMV023B.STR;1", 545),                      \
        MOVIE_ROW("\\FMV024A.STR;1", 39), MOVIE_ROW("\\FMV024B1.STR;1", 579),                      \
        MOVIE_ROW("\\FMV024B3.STR;1", 39), MOVIE_ROW("\\FMV024C.STR;1", 120),                      \
        MOVIE_ROW("\\FMV024C2.STR;1", 56), MOVIE_ROW("\\FMV024E.STR;1", 163),                      \
        MOVIE_ROW("\\FMV024F.STR;1", 665), MOVIE_ROW("\\FMV025.STR;1", 367),                       \
        MOVIE_ROW("\\FMV026.STR;1", 310), MOVIE_ROW("\\FMV027.STR;1", 497),                        \
        MOVIE_ROW("\\FMV028.STR;1", 120), MOVIE_ROW("\\FMV029.STR;1", 438),                        \
        MOVIE_ROW("\\FMV030.STR;1", 296), MOVIE_ROW("\\FMV031.STR;1", 451),                        \
        MOVIE_ROW("\\FMV032.STR;1", 226), MOVIE_ROW("\\FMV033A.STR;1", 262),                       \
        MOVIE_ROW("\\FMV033B.STR;1", 482), MOVIE_ROW("\\FMV034.STR;1", 219),                       \
        MOVIE_ROW("\\FMV035.STR;1", 720)

// Each instance has its own copy because MenuCard_PlayVideo writes colour24 into this one, and the
// in-game table must keep its own depth.
MovieEntry g_MenuCardScreenVideoTable[MOVIE_COUNT] = {MOVIE_ROWS};
MovieEntry g_MenuCardVideoTable[MOVIE_COUNT] = {MOVIE_ROWS};

namespace
{

enum : uint32_t {
    GAME_FLAG_KEEP_LOW_VRAM = 0x8000000,                // a script keeps (0, 448, 320, 64) in place
    SKIP_BUTTONS = GAME_BUTTON_RUN | GAME_BUTTON_START, // Circle (mapped to the run bit) or Start
};
// A raw sector carries its user data at byte 24. Those 2048 bytes split into a 32-byte chunk
// header and 2016 bytes of bitstream, so 65 chunks plus one header need 32 + 65 x 2016 = 131072
// bytes in the frame buffer.
enum {
    SECTOR_RAW = 2352,
    USER_DATA = 24,
    CHUNK_HEADER = 32,
    CHUNK_DATA = 2016,
    MAX_CHUNKS = 65,
    MODE_15BIT = 2,
    MODE_24BIT = 3,
    VOLUME_START = 152,
};

// Everything here is double buffered: rl_index names the run-length buffer decoded last,
// slice_index the slice being received, page the VRAM page being filled. UploadSlice advances the
// last two from the decoder's output callback while Step is reading the next frame.
struct MovieDisplay {
    uint8_t *rl[2];
    uint8_t rl_index;
    uint8_t *slices[2];
    uint8_t slice_index;
    Rect frame[2];
    uint8_t page;
    Rect slice;
    uint8_t frame_done;
};

// Image and file are set and cleared together under the audio lock, so the read callback finds
// either a complete source or none.
struct MovieAudioSource {
    DiscImage *image; // null when no audio runs
    DiscFile file;
};

// One instance of the player; the game-state fields (movie state, 24-bit
// flag, frame counter, volume, movie number) are shared by both.
struct MoviePlayer {
    MovieEntry *table;
    void (*upload)(void);
    CdReadCallback read;
    MovieDisplay display;
    const MovieEntry *entry;
    DiscFile file;
    // Counted from the start of the file, not of the disc.
    uint32_t next_sector;
    int decode_mode;
    int depth_switch; // 0 none, 1 requested, 2 switched, the other slot waits
    // Set by ReadFrame when the frame numbers run out or go backwards; Step then ends the movie.
    int finished;
    int16_t last_frame;
    int16_t width, height;
    // Size of the current bitstream with its header; it bounds what DecDCTvlc2 may read.
    uint32_t frame_bytes;
    // These point into memory the caller supplied through BindBuffers. The player does not own it,
    // and ResetDisplay only clears the pointers.
    uint8_t *rl[2], *frame, *code, *slices[2];
    DispEnv saved_disp[2];
    DrawEnv saved_draw[2];
    MovieAudioSource audio; // audio lock
};

void TitleUpload(void);
void GameUpload(void);

// The initialisers are positional, so a field added to MoviePlayer must be added here and in
// g_Game at the same place. The -1 is last_frame.
MoviePlayer g_Title = {g_MenuCardScreenVideoTable,
                       TitleUpload,
                       MenuCard_ReadMovieAudio,
                       {},
                       nullptr,
                       {},
                       0,
                       0,
                       0,
                       0,
                       -1,
                       0,
                       0,
                       0,
                       {},
                       nullptr,
                       nullptr,
                       {},
                       {},
                       {},
                       {}};
MoviePlayer g_Game = {g_MenuCardVideoTable,
                      GameUpload,
                      MenuCardFirst_ReadMovieAudio,
                      {},
                      nullptr,
                      {},
                      0,
                      0,
                      0,
                      0,
                      -1,
                      0,
                      0,
                      0,
                      {},
                      nullptr,
                      nullptr,
                      {},
                      {},
                      {},
                      {}};

alignas(16) uint8_t g_TitleBuffers[MOVIE_LAYOUT1_BYTES];

// Reads byte by byte, so stream fields need no alignment and are little-endian on any host.
uint16_t Get16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t *p)
{
    return uint32_t(Get16(p)) | uint32_t(Get16(p + 2)) << 16;
}

Rect MakeRect(int x, int y, int w, int h)
{
    return Rect{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
}

// The slots mirror each other: slot 0 draws at y 0 and shows y 240, slot 1 the reverse. VRAM is
// addressed in 16-bit units, so a 24-bit line of 320 pixels is 960 bytes, or 480 units; the
// displayed width is then put back to 480 x 2 / 3 = 320 pixels.
void SetDisplay(MoviePlayer &p, int slot, int colour24)
{
    DispEnv &disp = g_RenderDispEnvArray[slot];
    DrawEnv &draw = g_RenderDrawEnvArray[slot];
    const int shown_y = slot == 0 ? 240 : 0, drawn_y = slot == 0 ? 0 : 240;
    if (!colour24) {
        p.decode_mode = MODE_15BIT;
        SetDefDispEnv(&disp, 0, shown_y, 320, 240);
        SetDefDrawEnv(&draw, 0, drawn_y, 320, 240);
    } else {
        p.decode_mode = MODE_24BIT;
        SetDefDispEnv(&disp, 0, shown_y, 480, 240);
        disp.isrgb24 = 1;
        disp.disp.w = 480 * 2 / 3;
        SetDefDrawEnv(&draw, 0, drawn_y, 480, 240);
        draw.clip.w = 320;
    }
    draw.dtd = 1;
    draw.dfe = 0;
    draw.isbg = 1;
    draw.r0 = draw.g0 = draw.b0 = 0;
}

// The first block holds both run-length buffers and then the frame; the second holds the code
// table and then both slices. No sizes are checked, so the caller must provide blocks large enough
// for this layout.
void BindBuffers(MoviePlayer &p, uint8_t *first, uint8_t *second)
{
    p.rl[0] = first;
    p.rl[1] = first + MOVIE_RL_BYTES;
    p.frame = first + 2 * MOVIE_RL_BYTES;
    p.code = second;
    p.slices[0] = second + MOVIE_TABLE_BYTES;
    p.slices[1] = second + MOVIE_TABLE_BYTES + MOVIE_SLICE_BYTES;
}

// Binding the buffers moves two blocks of VRAM out of the movie pages (the
// low one unless a script keeps it); the reset moves them back.
void MoveParkedVram(bool park)
{
    // A 24-bit page spans x 0 to 479, which would overwrite this area from x 320 on.
    Rect high = park ? MakeRect(320, 0, 192, 256) : MakeRect(512, 0, 192, 256);
    MoveImage(&high, park ? 512 : 320, 0);
    // The flag is read both when parking and when restoring, so it has to keep its value in
    // between for the two low moves to pair up.
    if (g_GameState.flags & GAME_FLAG_KEEP_LOW_VRAM) return;
    Rect low = park ? MakeRect(0, 448, 320, 64) : MakeRect(512, 256, 320, 64);
    MoveImage(&low, park ? 512 : 0, park ? 256 : 448);
}

// Buffers bound: movie state 1 with the start volume, environments saved.
void BeginBound(MoviePlayer &p)
{
    // The shared movie state starts its cycle here: 1 bound, 2 playing after Open, back to 1 when
    // playback ends, 0 after ResetDisplay. The environments must be saved before Open calls
    // SetDisplay, which overwrites them.
    GameState &g = g_GameState;
    g.video_state = 1;
    g.video_entry = VOLUME_START;
    g.movie_frame = 0;
    p.last_frame = -1;
    std::memcpy(p.saved_disp, g_RenderDispEnvArray, sizeof p.saved_disp);
    std::memcpy(p.saved_draw, g_RenderDrawEnvArray, sizeof p.saved_draw);
    MoveParkedVram(true);
}

void StopAudio(MoviePlayer &p)
{
    Lumo_AudioLock();
    // The CD is stopped only if this instance has a source, so a repeated call does not disturb
    // other CD use. The callback is removed before the source is cleared, and the CD command
    // follows once the lock is released.
    if (p.audio.image) {
        Lumo_CdSetReadCB(nullptr);
        p.audio = MovieAudioSource{};
        Lumo_AudioUnlock();
        CdControlB(CdlStop, nullptr, nullptr);
        return;
    }
    Lumo_AudioUnlock();
}

int ReadAudio(MoviePlayer &p, CdReadRequest *request)
{
    Lumo_AudioLock();
    int result = -1;
    DiscImage *image = p.audio.image;
    // Comparing with g_CdImage refuses reads when the mounted disc is no longer the one the movie
    // was opened from.
    if (image && image == g_CdImage && image->file && request && request->buffer &&
        request->size == SECTOR_RAW) {
        const DiscFile &file = p.audio.file;
        const uint32_t sectors = (file.size + 2047) / 2048;
        // Requests use disc sectors. A 4096-byte file at sector 1000 accepts 1000 and 1001 and
        // refuses 1002; testing the lower bound first keeps the unsigned subtraction from
        // wrapping.
        if (request->sector >= file.sector && request->sector - file.sector < sectors &&
            vq_disc_read_raw(image, &file, request->sector - file.sector, request->buffer))
            result = SECTOR_RAW;
    }
    Lumo_AudioUnlock();
    return result;
}

void ResetDisplay(MoviePlayer &p)
{
    // Audio is stopped even when no buffers are bound; the rest runs once per binding.
    StopAudio(p);
    GameState &g = g_GameState;
    if (!g.video_state) return;
    p.rl[0] = p.rl[1] = p.frame = p.code = p.slices[0] = p.slices[1] = nullptr;
    p.display = MovieDisplay{};
    g.video_state = 0;
    // Pending transfers finish and the screen is blanked before the environments and the parked
    // VRAM come back, so the movie pages are not seen being overwritten.
    DrawSync(0);
    VSync(0);
    SetDispMask(0);
    std::memcpy(g_RenderDispEnvArray, p.saved_disp, sizeof p.saved_disp);
    std::memcpy(g_RenderDrawEnvArray, p.saved_draw, sizeof p.saved_draw);
    MoveParkedVram(false);
}

bool IsVideoSector(const uint8_t *user)
{
    return Get16(user) == 0x0160 && Get16(user + 2) == 0x8001;
}

// Assembles the next frame's chunks; its bitstream, or null at the end of
// the data, on a read error or a malformed frame.
uint8_t *ReadFrame(MoviePlayer &p)
{
    if (!g_CdImage) return nullptr;
    const uint32_t sectors = (p.file.size + 2047) / 2048;
    uint8_t raw[SECTOR_RAW];
    uint32_t chunks = 0, count = 0;
    const uint8_t *first = p.frame;
    // The count is unknown until chunk 0 arrives, so the loop also runs while no chunk has been
    // taken. Sectors that are not video, such as interleaved audio, are skipped.
    while (!(chunks && chunks == count)) {
        if (p.next_sector >= sectors) {
            // Running out between frames is the normal end. Running out inside a frame leaves
            // chunks below count, which the check after the loop rejects.
            if (!chunks) return nullptr;
            break;
        }
        if (!vq_disc_read_raw(g_CdImage, &p.file, p.next_sector++, raw)) return nullptr;
        const uint8_t *user = raw + USER_DATA;
        if (!IsVideoSector(user)) continue;
        if (!chunks) {
            count = Get16(user + 6);
            const uint32_t number = Get32(user + 8), bytes = Get32(user + 12);
            const uint16_t w = Get16(user + 16), h = Get16(user + 18);
            // The limits protect later steps: the number has to fit the 16-bit last_frame, the
            // chunks have to fit the frame buffer, and the picture has to fit a 320 x 240 page.
            // With 5 chunks, at most 10080 bytes may be claimed.
            if (Get16(user + 4) != 0 || number > 32767 || count < 1 || count > MAX_CHUNKS ||
                bytes < 12 || bytes > CHUNK_DATA * count || w < 1 || w > 320 || h < 1 || h > 240)
                return nullptr;
            std::memcpy(p.frame, user, CHUNK_HEADER);
        } else if (Get16(user + 4) != chunks || std::memcmp(user + 6, first + 6, 14) != 0) {
            // Reached for a repeated, skipped or foreign chunk. The 14 bytes compared are count,
            // frame number, byte size, width and height; the chunk index lies before them and is
            // checked separately.
            return nullptr;
        }
        std::memcpy(p.frame + CHUNK_HEADER + CHUNK_DATA * chunks, user + CHUNK_HEADER, CHUNK_DATA);
        ++chunks;
    }
    uint8_t *bitstream = p.frame + CHUNK_HEADER;
    const uint16_t size = Get16(bitstream);
    // The size is the number of 32-bit run-length words after the output header, so 15999 caps the
    // decoded frame at 4 + 4 x 15999 = 64000 bytes.
    if (chunks != count || size < 1 || size > 15999) return nullptr;

    GameState &g = g_GameState;
    const int frame = int(Get32(p.frame + 8));
    const int length = p.entry->length;
    // Fades the sound over the last frames. With length 150 and volume 152, frame 134 gives 14 x
    // 152 / 2 / 7 = 152, frame 141 gives 76, and frame 148 gives 0; max keeps frame 149 from going
    // negative.
    if (frame >= length - 16)
        Spu_SetVoiceVolume(uint32_t(std::max(0, length - frame - 2) * g.video_entry / 2 / 7));
    // The frame that sets this is still decoded, but Step returns 0 in the same call.
    if (frame < p.last_frame || frame >= length) p.finished = 1;
    p.last_frame = int16_t(frame);
    const int w = Get16(p.frame + 16), h = Get16(p.frame + 18);
    // Clears both pages so a smaller picture is not framed by remains of a larger one. Open zeroes
    // the size, which makes the first frame clear them too.
    if (w != p.width || h != p.height) {
        Rect all = MakeRect(0, 0, g.video_depth_flip ? 480 : 320, 480);
        ClearImage(&all, 0, 0, 0);
        p.width = int16_t(w);
        p.height = int16_t(h);
    }
    for (Rect &r : p.display.frame) {
        // Widths are in 16-bit VRAM units: 320 pixels take 480 in 24-bit mode.
        r.w = int16_t(g.video_depth_flip ? w * 3 / 2 : w);
        r.h = int16_t(h);
    }
    p.display.slice.h = int16_t(h);
    p.frame_bytes = Get32(p.frame + 12);
    return bitstream;
}

// Decodes a frame into the other run-length buffer.
bool DecodeFrame(MoviePlayer &p, const uint8_t *bitstream)
{
    MovieDisplay &d = p.display;
    // Switching first leaves the other buffer, which Step has just handed to the motion decoder,
    // untouched during decoding.
    d.rl_index ^= 1;
    return DecDCTvlc2(bitstream, d.rl[d.rl_index], p.code, p.frame_bytes) == 0;
}

void PageOrigin(MoviePlayer &p)
{
    MovieDisplay &d = p.display;
    d.slice.x = d.frame[d.page].x;
    d.slice.y = d.frame[d.page].y;
}

void UploadSlice(MoviePlayer &p)
{
    MovieDisplay &d = p.display;
    // Copied before the position moves on, since this is where the slice just received belongs.
    const Rect done = d.slice;
    const uint8_t received = d.slice_index;
    d.slice_index ^= 1;
    d.slice.x = int16_t(d.slice.x + d.slice.w);
    const Rect &page = d.frame[d.page];
    // A 320-unit page takes 16-unit slices at x 0 to 304, a 480-unit page 24-unit slices at x 0 to
    // 456: 20 either way. The next output is started into the other buffer before the received
    // slice is loaded.
    if (d.slice.x < page.x + page.w) {
        DecDCTout(reinterpret_cast<uint32_t *>(d.slices[d.slice_index]), d.slice.w * d.slice.h / 2);
    } else {
        d.frame_done = 1;
        d.page ^= 1;
        PageOrigin(p);
        // The depth changes only between pages, so no page mixes two slice widths. The new width
        // is chosen from the old flag: leaving 24-bit gives 16, and the flag is inverted
        // afterwards. Only the inactive slot is changed here; Step does the other one.
        if (p.depth_switch == 1) {
            GameState &g = g_GameState;
            d.slice.w = g.video_depth_flip ? 16 : 24;
            g.video_depth_flip ^= 1;
            SetDisplay(p, g_ActiveDrawSlot ^ 1, g.video_depth_flip);
            p.depth_switch = 2;
        }
    }
    LoadImage(&done, reinterpret_cast<const uint16_t *>(d.slices[received]));
}

void TitleUpload(void)
{
    UploadSlice(g_Title);
}
void GameUpload(void)
{
    UploadSlice(g_Game);
}

// Leaves the movie state alone: after a failed Open the buffers are still bound, and the caller
// has to reset the display.
int OpenFail(void)
{
    DecDCToutCallback(nullptr);
    return 0;
}

// Needs buffers bound by BindBuffers. It sets up display and decoder, decodes the first frame so
// that Step has one to show, then starts the audio; the state goes to 2 only when all of that has
// worked.
int Open(MoviePlayer &p, int n)
{
    StopAudio(p);
    DecDCToutCallback(nullptr);
    if (n < 0 || n >= MOVIE_COUNT || !g_CdImage || !p.rl[0] || !p.frame) return OpenFail();
    GameState &g = g_GameState;
    g.movie = uint8_t(n);
    p.entry = &p.table[n];
    g.video_depth_flip = p.entry->colour24;
    SetDisplay(p, 0, g.video_depth_flip);
    SetDisplay(p, 1, g.video_depth_flip);
    char path[48];
    // Row names begin with a backslash, so movie 0 becomes \FMV1\FMV000.STR;1. At most 5 + 31
    // characters and the terminator are written, within the 48 bytes.
    std::snprintf(path, sizeof path, "%s%.31s", n <= 20 ? "\\FMV1" : "\\FMV2", p.entry->name);
    if (!vq_disc_find(g_CdImage, path, &p.file) || p.file.directory) return OpenFail();

    p.next_sector = 0;
    MovieDisplay &d = p.display;
    d = MovieDisplay{};
    // Page 0 is the lower half of VRAM, the part slot 0 shows. Sizes stay zero until ReadFrame
    // learns the picture size.
    d.frame[0] = MakeRect(p.entry->x, p.entry->y + 240, 0, 0);
    d.frame[1] = MakeRect(p.entry->x, p.entry->y, 0, 0);
    d.rl[0] = p.rl[0];
    d.rl[1] = p.rl[1];
    d.slices[0] = p.slices[0];
    d.slices[1] = p.slices[1];
    d.page = uint8_t(g_ActiveDrawSlot & 1);
    PageOrigin(p);
    d.slice.w = g.video_depth_flip ? 24 : 16;
    p.depth_switch = 0;
    p.width = p.height = 0;

    DecDCTReset(0);
    DecDCToutCallback(p.upload);
    Spu_SetVoiceVolume(g.video_entry);
    // Removes the output limit, because DecodeFrame treats a decode that stopped part-way as a
    // failure.
    DecDCTvlcSize2(0);
    // Must come before the first DecodeFrame, which looks its codes up in this table.
    MdecDiag_ExpandDecoderTable(p.code);

    const uint8_t *bitstream = ReadFrame(p);
    if (!bitstream || !DecodeFrame(p, bitstream)) return OpenFail();
    g.movie_frame = int16_t(g.movie_frame + 1);

    // Audio: streamed by the CD emulation from the first audio sector's channel.
    StopAudio(p);
    DiscImage *image = g_CdImage;
    // The audio needs whole 2352-byte sectors with their subheaders, so an image with another
    // sector size cannot play.
    if (!image->file || p.file.directory || image->sector_size != SECTOR_RAW) return OpenFail();
    const uint32_t sectors = (p.file.size + 2047) / 2048;
    uint8_t raw[SECTOR_RAW];
    bool audio = false;
    for (uint32_t s = 0; s < sectors && !audio; ++s) {
        if (!vq_disc_read_raw(image, &p.file, s, raw)) return OpenFail();
        // Byte 18 is the subheader's submode; both the real-time and the audio bit must be set.
        // The loop stops before another read, so raw still holds this sector and its file and
        // channel numbers become the filter. A movie with no such sector plays silently.
        audio = (raw[18] & 0x44) == 0x44;
    }
    if (audio) {
        const uint8_t filter[2] = {raw[16], raw[17]};
        Lumo_AudioInit(); // without a device the sound is consumed silently
        Lumo_AudioLock();
        // The source has to be in place before the CD starts reading, or the first requests would
        // be answered with -1.
        p.audio = MovieAudioSource{image, p.file};
        Lumo_CdSetReadCB(p.read);
        Lumo_AudioUnlock();
        CdPos pos;
        CdIntToPos(int(p.file.sector), &pos);
        const uint8_t mode = CdlModeSpeed | CdlModeRT | CdlModeSF;
        if (CdControlB(CdlSetmode, &mode, nullptr) < 1 ||
            CdControlB(CdlSetfilter, filter, nullptr) < 1 ||
            CdControlB(CdlSetloc, &pos.minute, nullptr) < 1 ||
            CdControlB(CdlReadS, nullptr, nullptr) < 1) {
            // Takes back the callback and source registered above, so a refused command leaves no
            // audio attached.
            StopAudio(p);
            return OpenFail();
        }
    }
    // Cleared here because reading the first frame may already have set it.
    p.finished = 0;
    g.movie_frame = 1;
    g.video_state = uint8_t(g.video_state + 1);
    return 1;
}

void SwitchPage(MoviePlayer &p)
{
    p.display.page ^= 1;
    PageOrigin(p);
}

int Step(MoviePlayer &p)
{
    GameState &g = g_GameState;
    if (g.video_state < 2) return 0;
    MovieDisplay &d = p.display;
    // The frame before changed one slot's depth; this call converts the remaining slot and
    // completes the switch.
    if (p.depth_switch == 2) {
        SetDisplay(p, g_ActiveDrawSlot ^ 1, g.video_depth_flip);
        p.depth_switch = 0;
    }
    // This is the frame decoded by the previous Step or by Open. It must be handed over before
    // DecodeFrame below switches rl_index.
    uint32_t *rl = reinterpret_cast<uint32_t *>(d.rl[d.rl_index]);
    // The low half of the header word counts the words that follow, so one is added for the header
    // itself.
    DecDCTin(rl, p.decode_mode, 1 + (rl[0] & 0xFFFF));
    DecDCTout(reinterpret_cast<uint32_t *>(d.slices[d.slice_index]), d.slice.w * d.slice.h / 2);
    bool stepped = false;
    if (const uint8_t *bitstream = ReadFrame(p)) {
        if (DecodeFrame(p, bitstream)) {
            g.movie_frame = int16_t(g.movie_frame + 1);
            stepped = true;
        }
    }
    // If the callback has not reached the page's end by now, the page is switched here, so the
    // next frame still goes to the other one.
    if (!d.frame_done) SwitchPage(p);
    d.frame_done = 0;
    if (p.finished || !stepped) {
        // Drops from 2 to 1, so further steps return 0. Buffers and parked VRAM stay as they are
        // until the display is reset.
        if (g.video_state) --g.video_state;
        StopAudio(p);
        DecDCToutCallback(nullptr);
        return 0;
    }
    return 1;
}

// Silences the movie and makes Step return 0, but the audio source, buffers and environments stay
// in place; the display reset releases them.
void StopRequest(void)
{
    GameState &g = g_GameState;
    if (g.video_state) --g.video_state;
    Spu_SetVoiceVolume(0);
    DecDCToutCallback(nullptr);
}

} // namespace

// --- Title copy ---

int MenuCard_OpenVideo(int movie)
{
    return Open(g_Title, movie);
}
int MenuCard_StepVideo(void)
{
    return Step(g_Title);
}
void MenuCard_ResetDisplayState(void)
{
    ResetDisplay(g_Title);
}
void MenuCard_StopMovieAudio(void)
{
    StopAudio(g_Title);
}
int MenuCard_ReadMovieAudio(CdReadRequest *request)
{
    return ReadAudio(g_Title, request);
}

// Blocks until the movie is over. The result is 1 only for a skip before frame
// MOVIE_SKIP_NOTED_BELOW; a movie played to its end, a later skip and a failure all give 0.
int MenuCard_PlayVideo(int movie)
{
    GameState &g = g_GameState;
    if (movie < 0 || movie >= MOVIE_COUNT || g.video_state) return 0;
    g.flags |= GAME_FLAG_MOVIE_MODE;
    // Title movies always show in 24-bit colour.
    g_MenuCardScreenVideoTable[movie].colour24 = 1;
    SetDispMask(0);
    DrawSync(0);
    ResetGraph(1);
    // The second block directly follows the first inside the one static buffer.
    BindBuffers(g_Title, g_TitleBuffers, g_TitleBuffers + 2 * MOVIE_RL_BYTES + MOVIE_FRAME_BYTES);
    BeginBound(g_Title);
    int result = 0;
    bool ended = false;
    if (MenuCard_OpenVideo(movie)) {
        while (g.video_state) {
            if (g.movie_frame < 1) break;
            Field_HandleStateTransition();
            if (!MenuCard_StepVideo()) {
                // Sets the state to 0, so the loop ends after one more rendered frame, which
                // already uses the restored environments.
                MenuCard_ResetDisplayState();
            } else if (g_FieldPadBits & SKIP_BUTTONS) {
                StopRequest();
                const int noted = g.movie_frame;
                MenuCard_ResetDisplayState();
                if (noted < MOVIE_SKIP_NOTED_BELOW) {
                    VSync(0);
                    SetDispMask(0);
                    result = 1;
                }
            }
            Draw_RenderFrame();
        }
        ended = !g.video_state;
    }
    // Reached when opening failed or the loop was left early; the buffers are still bound then and
    // have to be released.
    if (!ended) {
        DecDCToutCallback(nullptr);
        MenuCard_ResetDisplayState();
    }
    g.flags &= ~GAME_FLAG_MOVIE_MODE;
    return result;
}

// --- In-game copy ---

int MenuCardFirst_InitVideoBuffers(int layout, void **regions)
{
    // Refused while any movie is bound, in either instance, since the state is shared. The regions
    // must stay valid until the display is reset.
    if (!regions || !regions[0] || g_GameState.video_state != 0) return 0;
    uint8_t *first = static_cast<uint8_t *>(regions[0]);
    if (layout == 1) {
        BindBuffers(g_Game, first, first + 2 * MOVIE_RL_BYTES + MOVIE_FRAME_BYTES);
    } else if (layout == 2 && regions[1]) {
        BindBuffers(g_Game, first, static_cast<uint8_t *>(regions[1]));
    } else {
        return 0;
    }
    BeginBound(g_Game);
    return 1;
}

int MenuCardFirst_OpenVideo(int movie)
{
    return Open(g_Game, movie);
}

void MenuCardFirst_RequestVideoDepthFlip(int want24)
{
    // Only records the request; UploadSlice carries it out when the current page is complete.
    // Asking for the depth already shown does nothing.
    if ((want24 != 0) != (g_GameState.video_depth_flip != 0)) g_Game.depth_switch = 1;
}

int MenuCardFirst_StepVideo(void)
{
    return Step(g_Game);
}

void MenuCardFirst_StopVideo(void)
{
    StopRequest();
}

void MenuCardFirst_ResetDisplayState(void)
{
    ResetDisplay(g_Game);
}
void MenuCardFirst_StopMovieAudio(void)
{
    StopAudio(g_Game);
}
int MenuCardFirst_ReadMovieAudio(CdReadRequest *request)
{
    return ReadAudio(g_Game, request);
}
