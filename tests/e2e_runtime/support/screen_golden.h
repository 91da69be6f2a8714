// Golden frames of whole-program runs: the renderers a screen is drawn with
// and the comparison of a dumped frame with its golden under
// tests/e2e_runtime/golden (captures kept under build/tests/e2e_runtime/screens).
#pragma once

#include "fixture_run.h"

#include <functional>
#include <ostream>
#include <string>

namespace vqtest
{

/// A renderer's program arguments and the golden name's suffix.
struct Renderer {
    const char *name;
    const char *args;
    const char *suffix;
    int tolerance;
};
void PrintTo(const Renderer &r, std::ostream *os);

/// The software renderer (compared byte for byte) and the GPU renderer at
/// twice the resolution, whose rasteriser rounds edges and blends a little
/// differently: any channel may differ by kGpuTolerance.
inline constexpr int kGpuTolerance = 8;
inline constexpr Renderer kRenderers[] = {
    {"software", "--headless", "", 0},
    {"gpu2x", "--headless-gpu --internal-resolution 2", "_gpu2x", kGpuTolerance},
};

/// A screen of a golden frame: its name, the fixture disc it shows on, the
/// step that brings a new game there (by what the JSON lines show) and the
/// run's vq_mods.ini ("" for none).
struct Screen {
    const char *name;
    const char *fixture;
    std::function<bool(FixtureRun &)> reach;
    const char *mods_ini = "";
};
void PrintTo(const Screen &s, std::ostream *os);

/// Reaches `s` in a run drawn by `r`, lets any opening animation finish and
/// compares the frame with golden s.name + r.suffix.
void CaptureAndCompare(const Screen &s, const Renderer &r);

/// Compares the frame a run dumped at `frame` (a PPM) with golden `name`.
void CompareFrame(const std::string &frame, const std::string &name, int tolerance);

} // namespace vqtest
