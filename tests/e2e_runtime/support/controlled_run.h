// A headless run driven one control point at a time: the test reads the JSON
// line of each pause and then decides the next command, so it can react to
// what the game shows (and to files it leaves) instead of guessing frames.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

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
    /// Answers a pause with another control command (`ot-dump PATH`, ...).
    void Command(const std::string &line);
    /// SIGKILL, as a crash or a power cut would end the program.
    void Kill();
    /// Closes the input and waits; the exit status (-1 when killed or lost).
    int Wait();

  private:
    pid_t pid_ = -1;
    FILE *in_ = nullptr;  // the program's standard input
    FILE *out_ = nullptr; // its standard output
};

} // namespace vqtest
