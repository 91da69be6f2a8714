// A new game touring every room that names a module of the listed slots, on
// a disc the builder made for them: each room is loaded through the
// registry and its modules created and commanded, counted in script
// variables that the tests check against the builder's facts.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace vqtest
{

/// What a tour left behind.
struct TourRun {
    nlohmann::json facts; // the builder's facts; null when the disc was not built
    nlohmann::json ended; // the control line of the tour's end; null when it never ended
};

/// The script variables the tour counts into.
enum TourVariable {
    kTourCreated = 300,
    kTourRefused = 301,
    kTourForeign = 302,
    kTourVisited = 303,
    kTourEnded = 304
};

/// Builds the tour disc of `slots` in a new folder named `name` and plays it
/// (at most `frames` frames past the title, 30 vblanks a control point)
/// until the tour's end; checks that it ended with every room visited,
/// every triple created and none refused.
TourRun Tour(const std::string &name, const std::string &slots, int frames = 20000);

} // namespace vqtest
