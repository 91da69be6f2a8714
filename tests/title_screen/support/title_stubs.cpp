/*
 * Replaces the title's neighbours at link time, with calls answered from and recorded in one
 * shared Stubs object. A test resets it, sets the answers, runs the title and then reads the
 * records. Reading the menu word is what advances the frame number, and the scripts for the pad
 * and the stop hook both depend on that count.
 */
#include "support/title_stubs.h"

#include <cstdio>
#include <cstring>

namespace title_test
{
static Stubs s_stubs;
Stubs &S()
{
    return s_stubs;
}
void Reset()
{
    // Replacing the whole object also puts the pad and stop functions back to their defaults, so
    // answers must be set after a reset.
    s_stubs = Stubs{};
}
} // namespace title_test

using title_test::S;

extern "C" {

int __wrap__Z5VSynci(int mode)
{
    // A mode above 1 waits that many vblanks, so 2 adds 2; 0, 1 and negative modes add one.
    S().vblanks += mode > 1 ? uint64_t(mode) : 1;
    return 0;
}
void __wrap__Z27Field_HandleStateTransitionv() {}
uint32_t __wrap__Z21Draw_RemapStatusFlagsv()
{
    // The script sees the number before the increment, so the first read is frame 0.
    return S().pad(S().frames++);
}
int __wrap__Z18MenuCard_PlayVideoi(int)
{
    ++S().movies;
    S().movie_vblanks.push_back(S().vblanks);
    S().polls_after_movie.push_back(S().polls);
    return S().movie_result;
}
void __wrap__Z25MemCard_UpdateSavePollingv()
{
    ++S().polls;
}
int __wrap__Z21MemCard_IsPortPresenti(int port)
{
    return port >= 0 && port < 2 && S().card[port];
}
int __wrap__Z25MemCard_HasAnyPresentFilev()
{
    return S().clear_data_file;
}
void __wrap__Z17MemCard_InitStatev() {}
void __wrap__Z23MemCard_SetDialogActivei(int) {}
int __wrap__Z16vq_hook_dispatchiPv(int id, void *payload)
{
    // The frame number of the menu word read earlier in the same frame.
    if (id == 49 && S().stop(S().frames - 1)) *static_cast<int32_t *>(payload) = 1;
    return 0;
}
int32_t __wrap__Z20Menu_RunFrameWithArgPv(void *)
{
    // The first opened dialog uses result 0. Before any dialog the index -1 wraps to a huge value
    // and gives the default 2.
    const size_t n = size_t(S().dialogs - 1);
    return n < S().dialog_results.size() ? S().dialog_results[n] : 2;
}
void __wrap__Z28Menu_OpenMemCardSelectDialogi(int)
{
    ++S().dialogs;
}
void __wrap__Z22Save_SetTitleStyleFlagi(int flag)
{
    S().title_styles.push_back(flag);
}
void __wrap__Z21Menu_PlayConfirmSoundv() {}
void __wrap__Z18Menu_PlayMoveSoundv() {}
void __wrap__Z21GameTime_InitCounter0v()
{
    ++S().counter0;
}
void __wrap__Z21GameTime_InitCounter2v()
{
    ++S().counter2;
}
void __wrap__Z16Draw_InitBuffersv() {}
void __wrap__Z17Draw_SelectBufferv() {}
void __wrap__Z17Draw_PresentFramei(int) {}
void __wrap__Z22Draw_SetPresentEnabledi(int) {}
void __wrap__Z20Draw_SetPresentImagePKt(const uint16_t *) {}
int __wrap__Z26Lumo_VideoSetRgb24BackdropPKcPKhiiii(const char *path, const unsigned char *, int w,
                                                    int h, int top, int bottom)
{
    if (!path) return 0;
    char line[4200];
    std::snprintf(line, sizeof line, "%s %d %d %d %d", path, w, h, top, bottom);
    // Recorded before the answer is known, so failed attempts appear in the list too.
    S().backdrop_calls.push_back(line);
    const size_t n = std::strlen(path);
    // Files match by the end of the path, which leaves the folder free.
    for (const std::string &file : S().hd_files)
        if (n >= file.size() && file == path + n - file.size()) return 1;
    return 0;
}

} // extern "C"
