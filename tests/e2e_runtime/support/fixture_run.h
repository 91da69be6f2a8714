// A headless new game on a fixture disc played one control point at a time,
// a frame dumped at every pause: the tests step, press and wait on what the
// JSON lines show.
#pragma once

#include "controlled_run.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vqtest
{

class FixtureRun
{
  public:
    /// Runs the disc built with `disc_args` (once per program) in a new
    /// folder named after `tag` and starts the game past the title, under control from vblank 40;
    /// `program_args` go to the program first (default: --headless); a
    /// non-empty `mods_ini` becomes the run's vq_mods.ini. With `frames` the
    /// game dumps the displayed frame to FramePath() at every control point
    /// (a download and a file write each: only for the tests that read it).
    /// The run ends `limit` vblanks past the title.
    FixtureRun(const std::string &tag, const std::string &disc_args,
               const std::string &program_args = "--headless", const std::string &mods_ini = "",
               bool frames = false, unsigned limit = 40000);
    ~FixtureRun();

    bool Live() const { return live_; }
    const nlohmann::json &Line() const { return line_; }
    const nlohmann::json &Facts() const { return facts_; }
    std::string FramePath() const { return dir_ + "/f.ppm"; }
    /// The run's folder, also its config home (the mod logs).
    const std::string &Dir() const { return dir_; }

    /// One control step holding `buttons`; false once the run has ended.
    bool Step(uint32_t buttons = 0);
    /// Lets `vblanks` pass without input in one command, as a player who
    /// reads the screen; false once the run has ended.
    bool Idle(int vblanks);
    /// A press: held for one step, released for the next.
    bool Press(uint32_t buttons) { return Step(buttons) && Step(0); }
    /// Steps without input until `done` holds, at most `steps` times.
    bool Until(const std::function<bool(const nlohmann::json &)> &done, int steps = 2000);
    /// Presses `buttons` until `done` holds, at most `presses` times.
    bool PressUntil(uint32_t buttons, const std::function<bool(const nlohmann::json &)> &done,
                    int presses = 20);
    /// Sends a command during the pause (`row PAGE/LABEL`) and returns its
    /// answer line (null once the run has ended); the pause goes on.
    nlohmann::json Send(const std::string &command);

  private:
    bool Read();

    std::string dir_, disc_;
    nlohmann::json facts_, line_;
    std::unique_ptr<ControlledRun> run_;
    bool live_ = false;
};

/// The battle bit of a line's "flags".
bool InBattle(const nlohmann::json &line);
/// The battle's mode (0 active time, 1 the command menu, 2 victory, ...).
int BattleMode(const nlohmann::json &line);
/// The player's battle gauge, 0 outside a battle.
int Atb(const nlohmann::json &line);
/// In active time with the player's gauge full.
bool GaugeFull(const nlohmann::json &line);

} // namespace vqtest
