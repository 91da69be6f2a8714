// The JSON state line and the capture files of the automation harness.
#include "game/runtime/diagnostics.h"

#include "game/runtime/automation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/runtime/scene_token.h"
#include "lumo/libgpu.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"

#include <cstdlib>
#include <cstring>

namespace
{

// Prints the harness's state as one JSON line on stdout and writes its VRAM, picture and audio
// captures. Boot_PrintHostDiagnosticJson opens the object, lets PrintFieldState add the middle
// part, then closes and flushes the line. Boot_WriteHostCaptures writes the VRAM and picture files
// in one go, whereas audio is streamed: Boot_OpenHostAudioCapture installs Boot_CaptureHostAudio,
// which appends samples until Boot_CloseHostAudioCapture removes it. A capture that cannot be
// opened or written in full ends in Fail.
FILE *s_audio;
uint16_t s_vram[1024 * 512];

// Callers go on to use the file or buffer they have just tested, with no return after this call,
// so Boot_HostFail must not come back.
[[noreturn]] void Fail(const char *message)
{
    Boot_HostFail(message);
}

// The format must take a string and then an unsigned value. The string is the comma, left out for
// the first item: count 3 with value 0 gives 0,0,0 and count 0 prints nothing.
void List(FILE *o, const char *format, int count, uint32_t value)
{
    for (int i = 0; i < count; ++i)
        std::fprintf(o, format, i ? "," : "", value);
}

void Zeros(FILE *o, int count)
{
    List(o, "%s%u", count, 0);
}

// Two digits stand for one byte, so 4096 bytes become 8192 characters.
void HexZeros(FILE *o, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputs("00", o);
}

// The areas below belong to the field, battle, menu and inventory code, which
// is not part of the build yet: they print their empty states.
void PrintFieldState(FILE *o)
{
    // Each group in this function begins with its own comma, so the caller must already have
    // printed a member of the open object.
    std::fputs(",\"dialogue\":[", o);
    for (int i = 0; i < 4; ++i)
        std::fprintf(o, "%s{\"state\":0,\"page\":0}", i ? "," : "");
    std::fputs("]", o);
    // The layout member is left out unless the variable is exactly 1.
    const char *layout = std::getenv("VQ_TEST_TEXTBOX_LAYOUT");
    if (layout && std::strcmp(layout, "1") == 0)
        std::fputs(",\"dialogue_layout\":[null,null,null,null]", o);
    std::fputs(",\"actors\":[],\"menu\":null,\"combat\":{\"mode\":0,\"live_enemies\":0}", o);
    std::fputs(",\"battle_rewards\":{\"result_phase\":false,\"exp\":0,\"vq_bonus\":0,\"rolled\":[",
               o);
    for (int i = 0; i < 10; ++i)
        std::fprintf(o, "%s{\"id\":0,\"extra\":0}", i ? "," : "");
    std::fputs("],\"remaining\":null}", o);
    // Unlike the fixed values around them, these settings are read from the video layer on each
    // call.
    std::fprintf(
        o, ",\"graphics\":{\"resolution\":%u,\"geometry\":%d,\"antialiasing\":%d,\"filtering\":%d}",
        unsigned(Lumo_VideoGetInternalResolution()), Lumo_VideoGetGeometryCorrection(),
        Lumo_VideoGetAntialiasing(), Lumo_VideoGetModelFiltering());
    std::fputs(",\"inventory\":{\"capacity\":0,\"slots\":[", o);
    Zeros(o, 50);
    std::fputs("],\"equipment_records\":\"", o);
    HexZeros(o, 4096);
    std::fputs("\",\"special_records\":\"", o);
    HexZeros(o, 288);
    std::fputs("\",\"category_counts\":[", o);
    Zeros(o, 6);
    std::fputs("],\"storage\":[", o);
    Zeros(o, 100);
    std::fputs("],\"special_storage\":[", o);
    Zeros(o, 82);
    std::fputs("],\"weapon_slot\":0,\"armor_slot\":0}", o);
    std::fputs(",\"character\":{\"level_index\":0,\"level\":1,\"total_exp\":0,\"saved_hp\":0,"
               "\"saved_max_hp\":0,"
               "\"bonus_points\":0,\"new_game_count\":0,\"spell_flags\":0,\"vq_bonus_pool\":0,"
               "\"stat_allocation\":[",
               o);
    Zeros(o, 7);
    std::fputs("]}", o);
}

} // namespace

void Boot_PrintHostDiagnosticJson(int frame_limit)
{
    FILE *o = stdout;
    const GameState &g = g_GameState;
    DispEnv disp;
    GetDispEnv(&disp);
    // The keys do not follow the variable names: scene is g_SceneDispatchToken, flags is
    // g_GameStateBlock, and game_flags is the flags word of g_GameState.
    std::fprintf(o,
                 "{\"event\":\"%s\",\"vblanks\":%u,\"scene\":%u,\"flags\":%u,\"draw_slot\":%d,"
                 "\"movie\":%d,\"pad\":%u,"
                 "\"game_flags\":%u,\"video_state\":%u,\"game_frame\":%u,\"movie_frame\":%d,\"move_"
                 "lock\":%d,"
                 "\"display\":{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"rgb24\":%d}",
                 frame_limit ? "frame_limit" : "control", g_BootHostVBlankCount,
                 g_SceneDispatchToken, g_GameStateBlock, g_ActiveDrawSlot, int(g.movie),
                 g_FieldPadBits, g.flags, unsigned(g.video_state), g_GlobalFrameCounter,
                 int(g.movie_frame), int(g_FieldMoveLock), disp.disp.x, disp.disp.y, disp.disp.w,
                 disp.disp.h, int(disp.isrgb24));
    PrintFieldState(o);
    std::fprintf(o, ",\"story_stage\":%u,\"timers\":[",
                 g_ScriptVariableBank[SCRIPT_VAR_STORY_STAGE]);
    for (int i = 0; i < 4; ++i)
        std::fprintf(o, "%s{\"flags\":0,\"current\":0,\"limit\":0}", i ? "," : "");
    std::fputs("],\"script_variables\":[", o);
    for (int i = 0; i < 512; ++i)
        std::fprintf(o, "%s%u", i ? "," : "", g_ScriptVariableBank[i]);
    std::fputs("],\"glyph_selection\":{\"active\":0,\"code_index\":0,\"code\":0,\"selected\":255,"
               "\"load_failed\":0,"
               "\"seed\":0,\"table\":null}",
               o);
    std::fprintf(o,
                 ",\"battle_detail\":{\"frame\":0,\"rng_frame\":%u,\"player\":null,\"enemies\":[]}",
                 g_FrameRngCounter);
    // This group and the next depend on the run's settings, so a reader of the line must accept
    // that either is absent.
    if (g_BootHostControlAt != 0)
        std::fputs(
            ",\"control\":{\"item_state\":0,\"target_cycle\":0,\"target_index\":0,\"turn_slot\":0,"
            "\"remaining_actions\":0,\"queue_count\":0,\"range\":null,\"bonus_points\":0,"
            "\"targets\":[]}",
            o);
    if (g_BootHostHealthEventCount > 0)
        std::fprintf(o,
                     ",\"coverage_only\":true,\"ordinary_campaign_proof\":false,\"diagnostic_hp\":{"
                     "\"scheduled\":%u,"
                     "\"applied\":%u}",
                     g_BootHostHealthEventCount, g_BootHostHealthApplied);
    std::fputs("}\n", o);
    // Without the flush the line could stay in the buffer when stdout is a pipe or a file.
    std::fflush(o);
}

// Expects tightly packed rows of three bytes per pixel, so 320 x 240 needs 230400 bytes. Returns
// 0, or -1 on a failed or short write. The file stays open, and the caller must still check the
// close, where buffered data may fail.
int Boot_WritePpm(FILE *f, const unsigned char *rgb, int width, int height)
{
    if (std::fprintf(f, "P6\n%d %d\n255\n", width, height) < 0) return -1;
    const size_t bytes = size_t(width) * size_t(height) * 3;
    return std::fwrite(rgb, 1, bytes, f) == bytes ? 0 : -1;
}

void Boot_WriteHostCaptures(void)
{
    if (s_audio && std::fflush(s_audio) != 0) Fail("Cannot flush audio capture\n");
    if (g_BootHostVramPath) {
        const Rect all = {0, 0, 1024, 512};
        // The transfer may still be queued when StoreImage returns, so DrawSync must finish before
        // s_vram is read.
        StoreImage(&all, s_vram);
        DrawSync(0);
        FILE *f = std::fopen(g_BootHostVramPath, "wb");
        if (!f) Fail("Cannot write VRAM capture\n");
        // Little-endian pixels, row by row.
        uint8_t row[2048];
        bool ok = true;
        for (int y = 0; y < 512 && ok; ++y) {
            for (int x = 0; x < 1024; ++x) {
                // Splitting by shifts fixes the byte order whatever the host's own is: 0x7C1F is
                // stored as 1F 7C.
                row[2 * x] = uint8_t(s_vram[y * 1024 + x]);
                row[2 * x + 1] = uint8_t(s_vram[y * 1024 + x] >> 8);
            }
            ok = std::fwrite(row, 1, sizeof row, f) == sizeof row;
        }
        // The close comes first in the test, so the file is closed even after a short write has
        // ended the loop.
        if (std::fclose(f) != 0 || !ok) Fail("Cannot finish VRAM capture\n");
    }
    if (g_BootHostFramePath) {
        int width = 0, height = 0;
        // The returned buffer belongs to this function and is freed on each path, before Fail
        // where there is an error.
        unsigned char *rgb = Lumo_VideoAllocRenderedFrame(&width, &height);
        if (!rgb || width <= 0 || height <= 0) {
            std::free(rgb);
            Fail("Cannot capture rendered display\n");
        }
        FILE *f = std::fopen(g_BootHostFramePath, "wb");
        if (!f) {
            std::free(rgb);
            Fail("Cannot write rendered capture\n");
        }
        const int written = Boot_WritePpm(f, rgb, width, height);
        std::free(rgb);
        if (std::fclose(f) != 0 || written != 0) Fail("Cannot finish rendered capture\n");
    }
}

void Boot_OpenHostAudioCapture(const char *path)
{
    s_audio = std::fopen(path, "wb");
    if (!s_audio) Fail("Cannot open audio capture\n");
    // The close is registered before the callback is installed, so samples are not captured
    // without a clean-up in place.
    if (std::atexit(Boot_CloseHostAudioCapture) != 0) {
        std::fclose(s_audio);
        s_audio = nullptr;
        Fail("Cannot register audio capture cleanup\n");
    }
    Lumo_AudioSetCaptureCallback(Boot_CaptureHostAudio, s_audio);
}

// Receives the capture file as user and 2 * frames interleaved samples. A call with 2500 frames is
// written as 1024, 1024 and 452; zero frames write nothing.
void Boot_CaptureHostAudio(const int16_t *samples, int frames, void *user)
{
    FILE *f = static_cast<FILE *>(user);
    // Little-endian stereo frames, at most 1024 per write.
    uint8_t chunk[1024 * 4];
    for (int done = 0; done < frames;) {
        const int n = frames - done < 1024 ? frames - done : 1024;
        for (int i = 0; i < 2 * n; ++i) {
            const uint16_t v = uint16_t(samples[2 * done + i]);
            chunk[2 * i] = uint8_t(v);
            chunk[2 * i + 1] = uint8_t(v >> 8);
        }
        if (std::fwrite(chunk, 4, size_t(n), f) != size_t(n)) Fail("Cannot write audio capture\n");
        done += n;
    }
}

// The callback is removed before the file is closed, so that no later samples go to a closed file.
// Clearing s_audio makes a second call, such as the one at exit, skip the close.
void Boot_CloseHostAudioCapture(void)
{
    Lumo_AudioSetCaptureCallback(nullptr, nullptr);
    FILE *f = s_audio;
    s_audio = nullptr;
    if (f && std::fclose(f) != 0) Fail("Cannot finish audio capture\n");
}
