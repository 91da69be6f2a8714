// Whole runs of the game program for the mods' end-to-end tests: a fresh
// folder with a fixture disc and the mods settings, a headless run answered
// line by line, and the ways into the field.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "temp_dir.h"

namespace modsrun
{

using nlohmann::json;

inline const std::string kProgram = VQ_BINARY_DIR "/VantorQel";
inline const std::string kEditor = VQ_BINARY_DIR "/vq_save_editor";
inline constexpr uint32_t kField = 2819109064u; // room 431's scene
inline constexpr uint32_t kStart = 0x8, kConfirm = 0x4000;
struct Folders {
    std::string d, disc, run;
};

// A fresh folder with the field disc, mods on, and an empty working folder.
inline Folders Prepare(const char *name, const char *fixture = "field",
                       const char *ini = "Manage mods/All mods=1\n")
{
    Folders f;
    f.d = vqtest::NewTempDir(name);
    f.disc = vqtest::BuildDisc(f.d + "/f", std::string("--boot --format iso --fixture ") + fixture);
    f.run = f.d + "/run";
    std::filesystem::create_directories(f.d + "/home");
    std::filesystem::create_directories(f.run);
    std::ofstream(f.d + "/home/vq_mods.ini") << ini;
    return f;
}

inline std::string Command(const Folders &f, const std::string &extra)
{
    return "cd '" + f.run + "' && exec env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + f.d +
           "/home' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy '" + kProgram +
           "' --headless --disc '" + f.disc + "' --pad-at 1:0 --control-at 10 " + extra +
           "--frame-limit 60000";
}

// The save editor's "inspect --verbose bu00" in the run's folder: true
// when it exits 0; out gets its output, or its errors on failure.
inline bool InspectSlotA(const Folders &f, std::string *out)
{
    std::string err;
    const int rc = vqtest::Run("cd '" + f.run + "' && env -u DISPLAY VQ_CONFIG_HOME='" + f.d +
                                   "/home' timeout 60 '" + kEditor + "' inspect --verbose bu00",
                               out, &err);
    if (rc != 0) *out = err;
    return rc == 0;
}

// A headless run answered line by line: advances, panel rows and quit.
class GameRun
{
  public:
    GameRun(const Folders &f, const std::string &extra)
        : run_(Command(f, extra), f.d + "/err.txt"), err_(f.d + "/err.txt")
    {
    }
    bool Started() const { return run_.Started(); }
    // The next line of any event.
    json Next()
    {
        json line;
        return run_.Next(&line) ? line : json();
    }
    // Advances and returns the next control line (null when the run ended).
    json Advance(int vblanks, uint32_t buttons = 0)
    {
        run_.Advance(vblanks, buttons);
        json line = Next();
        return line.is_object() && line["event"] == "control" ? line : json();
    }
    json Send(const std::string &command)
    {
        run_.Send(command);
        return Next();
    }
    // Holds a key for the next advance (`key NAME` prints nothing).
    void Key(const std::string &name) { run_.Send("key " + name); }
    // The text of the row labelled `label` on `page`, or "<none>".
    std::string RowText(const std::string &page, const std::string &label)
    {
        const json rows = Send("rows " + page);
        EXPECT_EQ(rows.value("event", ""), "rows") << rows;
        for (const json &r : rows.value("rows", json::array()))
            if (r["label"] == label) return r["text"].get<std::string>();
        return "<none>";
    }
    // Runs until the field shows, then 60 vblanks more; the control line.
    json ToField(json line)
    {
        while (line.is_object() && line["scene"] != kField)
            line = Advance(10);
        return line.is_object() ? Advance(60) : line;
    }
    json LoadFromTitle(const json &line) { return vqtest::LoadSlotAFromTitle(run_, line); }
    int Quit()
    {
        run_.Send("quit");
        return run_.Wait();
    }
    std::string Err() const { return vqtest::ReadFile(err_); }

  private:
    vqtest::ControlledRun run_;
    std::string err_;
};

// From the first control point (vblank 10): Start while the prompt shows,
// then confirm "new game" as the title pass does.
inline json NewGame(GameRun &run)
{
    run.Next();
    const std::vector<std::pair<int, uint32_t>> presses = {
        {510, 0}, {10, kStart}, {10, 0}, {10, kStart},
        {10, 0},  {10, kStart}, {80, 0}, {10, kConfirm}};
    json line;
    for (const auto &[vblanks, buttons] : presses)
        line = run.Advance(vblanks, buttons);
    return run.ToField(run.Advance(10));
}

// Slot A loaded from the title, then the field.
inline json LoadSlotA(GameRun &run)
{
    run.Next();
    return run.ToField(run.LoadFromTitle(run.Advance(490)));
}

// Holds the buttons for one step and releases them for the next.
inline json Press(GameRun &run, uint32_t buttons)
{
    const json held = run.Advance(2, buttons);
    return held.is_object() ? run.Advance(4) : held;
}

// Runs the panel row at path ("page/label", or "page/label=option").
inline bool RowOk(GameRun &run, const std::string &path)
{
    const json r = run.Send("row " + path);
    EXPECT_EQ(r.value("ok", false), true) << path << ": " << r;
    return r.value("ok", false);
}

} // namespace modsrun
