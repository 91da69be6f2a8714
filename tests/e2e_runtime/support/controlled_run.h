// A headless run driven one control point at a time: the test reads the JSON
// line of each pause and then decides the next command, so it can react to
// what the game shows (and to files it leaves) instead of guessing frames.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vqtest
{

/// The command of a headless run in `dir` (its config folder and working
/// folder) of the game on `disc`, past the title, paused for control from 40
/// frames after the title and ended `frames` frames after it.
std::string TitlePassedRunCommand(const std::string &dir, const std::string &disc, int frames);

class ControlledRun
{
  public:
    /// Starts `command` through /bin/sh with its standard input and output
    /// piped and its standard error written to `err_path`. The command must
    /// end in `exec` of the program so that Kill reaches the program itself.
    ControlledRun(const std::string &command, const std::string &err_path);
    ~ControlledRun();
    ControlledRun(const ControlledRun &) = delete;
    ControlledRun &operator=(const ControlledRun &) = delete;

    bool Started() const { return pid_ > 0; }
    /// The next JSON line; false once the output ends.
    bool Next(nlohmann::json *line);
    /// Answers a pause: run `vblanks` more vblanks holding `buttons`.
    void Advance(int vblanks, uint32_t buttons = 0);
    /// Sends one command line (a line break is added): `ot-dump PATH`, `row ...`.
    void Send(const std::string &command);
    /// SIGKILL, as a crash or a power cut would end the program.
    void Kill();
    /// Closes the input and waits; the exit status (-1 when killed or lost).
    int Wait();

  private:
    pid_t pid_ = -1;
    FILE *in_ = nullptr;  // the program's standard input
    FILE *out_ = nullptr; // its standard output
};

/// What a played run left behind.
struct PlayedRun {
    nlohmann::json ended; // the control line the judge ended on; null when the run ended first
    std::string dump;     // the ordering-table dump it asked for ("" when none)
};

/// Plays the controlled run of `command` (see ControlledRun) with its standard
/// error in `dir`/err.txt, one control line at a time: `judge` answers each
/// line with the vblanks to advance, 0 for an `ot-dump` into `dir`/ot.txt, or
/// a negative number to end the run there.
PlayedRun PlayControlled(const std::string &dir, const std::string &command,
                         const std::function<int(const nlohmann::json &line)> &judge);

/// Loads the save in slot A of card folder bu00 from the title, starting at
/// the control line `line` (vblank 500 of a run paused every 2 vblanks
/// from there): Start while the prompt shows, Down to the load row and
/// confirm; then the card list (36), the slot list (37) on slot A and the
/// notification (40), each confirmed once it has had the focus for 20
/// vblanks. Returns the first control line after them without a focused
/// menu (null when the run ended first); `shown` gets the focused menus in
/// the order they took the focus.
nlohmann::json LoadSlotAFromTitle(ControlledRun &run, nlohmann::json line,
                                  std::vector<int> *shown = nullptr);

} // namespace vqtest
