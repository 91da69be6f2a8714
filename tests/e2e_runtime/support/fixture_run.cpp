/*
 * Starts the program on a prepared disc and steps it through a ControlledRun, keeping the latest
 * control line in line_. Each step sends an advance and then calls Read, which replaces line_ and
 * decides live_; once live_ is false, no more commands are sent. The free functions at the top
 * read battle state out of such a line.
 */
#include "fixture_run.h"

#include <fstream>

#include "title_pass.h"
#include "support/fixtures.h"

namespace vqtest
{

namespace
{
constexpr int kStep = 4; // vblanks per control point
constexpr unsigned kBattleBit = 0x2;
constexpr int kModeActive = 0, kGaugeFull = 9000;
} // namespace

bool InBattle(const nlohmann::json &line)
{
    return (line["flags"].get<unsigned>() & kBattleBit) != 0;
}

int BattleMode(const nlohmann::json &line)
{
    return line["combat"]["mode"].get<int>();
}

int Atb(const nlohmann::json &line)
{
    const nlohmann::json &player = line["battle_detail"]["player"];
    return player.is_object() ? player["atb"].get<int>() : 0;
}

// Being in battle is tested first, so the mode and the gauge are not looked up in a line from
// outside one.
bool GaugeFull(const nlohmann::json &line)
{
    return InBattle(line) && BattleMode(line) == kModeActive && Atb(line) >= kGaugeFull;
}

FixtureRun::FixtureRun(const std::string &tag, const std::string &disc_args,
                       const std::string &program_args, const std::string &mods_ini, bool frames,
                       unsigned limit)
    : dir_(NewTempDir(tag)), disc_(SharedDisc(disc_args))
{
    if (disc_.empty()) return;
    // Written before the launch, because dir_ is also the program's config folder.
    if (!mods_ini.empty()) std::ofstream(dir_ + "/vq_mods.ini") << mods_ini;
    // The facts sit beside the image: a disc at /x/s.iso gives /x/s.fixture.json.
    facts_ = nlohmann::json::parse(ReadFile(disc_.substr(0, disc_.rfind('.')) + ".fixture.json"));
    run_ = std::make_unique<ControlledRun>(
        "cd '" + dir_ + "' && exec env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + dir_ +
            "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy '" VQ_BINARY_DIR "/VantorQel' " +
            program_args + " --disc '" + disc_ + "' " + PassTitleArgs() + "--control-at " +
            After(40) + " --frame-limit " + After(limit) +
            (frames ? " --dump-frame '" + FramePath() + "'" : std::string()),
        dir_ + "/err.txt");
    live_ = run_->Started() && Read();
}

FixtureRun::~FixtureRun()
{
    if (run_) run_->Kill();
}

bool FixtureRun::Step(uint32_t buttons)
{
    if (!live_) return false;
    run_->Advance(kStep, buttons);
    return live_ = Read();
}

bool FixtureRun::Idle(int vblanks)
{
    if (!live_) return false;
    run_->Advance(vblanks, 0);
    return live_ = Read();
}

bool FixtureRun::Until(const std::function<bool(const nlohmann::json &)> &done, int steps)
{
    // The condition is tested before each step and once more after the last, so one that already
    // holds costs no step; 2000 steps cover 8000 vblanks.
    for (int i = 0; i < steps; ++i) {
        if (done(line_)) return true;
        if (!Step()) return false;
    }
    return done(line_);
}

bool FixtureRun::PressUntil(uint32_t buttons,
                            const std::function<bool(const nlohmann::json &)> &done, int presses)
{
    for (int i = 0; i < presses; ++i) {
        if (done(line_)) return true;
        if (!Press(buttons)) return false;
    }
    return done(line_);
}

nlohmann::json FixtureRun::Send(const std::string &command)
{
    nlohmann::json answer;
    if (!live_) return answer;
    run_->Send(command);
    // The answer goes to its own variable, which leaves line_ at the pause still in force.
    if (!run_->Next(&answer)) live_ = false;
    return answer;
}

bool FixtureRun::Read()
{
    return run_->Next(&line_) && line_.value("event", "") == "control";
}

} // namespace vqtest
