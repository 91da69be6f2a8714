// Recording stubs for the title's neighbours (linked in with --wrap): the
// vblanks it waits are counted, the menu word comes from a script of title
// frames, and the cards, the movie, the hook, the load dialog and the HD
// backdrop answer what a test sets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace title_test
{

struct Stubs {
    // Answers.
    bool card[2] = {false, false};
    bool clear_data_file = false;
    int movie_result = 0;
    std::vector<int32_t> dialog_results; // one per opened dialog; then 2
    // Called once per title frame (each menu word read) with the frame
    // number from 0; returns the menu word.
    std::function<uint32_t(int frame)> pad = [](int) { return 0u; };
    // Called at every hook 49 dispatch; sets the payload when it returns true.
    std::function<bool(int frame)> stop = [](int) { return false; };
    // Which backdrop files "exist" (by path suffix).
    std::vector<std::string> hd_files;

    // Records.
    uint64_t vblanks = 0;
    int frames = 0; // menu word reads
    int movies = 0;
    uint64_t polls = 0;
    std::vector<uint64_t> movie_vblanks; // vblank count when each movie started
    std::vector<uint64_t> polls_after_movie;
    int dialogs = 0;
    std::vector<int> title_styles;
    int counter0 = 0, counter2 = 0;
    std::vector<std::string> backdrop_calls; // "path w h top bottom"
};

/// The stubs' state; reset by Reset().
Stubs &S();
void Reset();

} // namespace title_test
