// The show disc's tour played as a player would: each screen is answered by
// what the JSON lines show (the focused menu, the dialogue boxes, the
// fight's mode and gauge), never by a frame count. The tour test, and the
// golden frames of the screens it passes, both play it.
#pragma once

#include "fixture_run.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace vqtest
{

/// The pages of the dialogue boxes that are up ("" for none).
std::string DialoguePages(const nlohmann::json &line);

/// What a player has met on the tour so far.
struct Tour {
    std::string seen; // the screens, one a line
    int answered = 0;
    bool name_finishing = false;
};

/// Answers each screen as it comes, after leaving it up for `wait` vblanks,
/// until `done` holds; false when the run ended first or never got there.
bool PlayUntil(FixtureRun &run, const std::function<bool(const nlohmann::json &)> &done, int wait,
               Tour *tour);

/// Where a tour stopped and what it had seen, for a failure message.
std::string Stopped(const nlohmann::json &line, const Tour &tour);

} // namespace vqtest
