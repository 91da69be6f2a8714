/*
 * Drives a fixture run to a screen and holds the frame it dumped against a stored golden.
 * CaptureAndCompare does the driving, then passes the dump's path to CompareFrame, which can also
 * be called alone on an existing dump. Failures are gtest assertions, which leave only the
 * function they stand in.
 */
#include "screen_golden.h"

#include "golden.h"
#include "support/fixtures.h"
#include "run_output.h"

#include <gtest/gtest.h>

namespace vqtest
{

void PrintTo(const Renderer &r, std::ostream *os)
{
    *os << r.name;
}

void PrintTo(const Screen &s, std::ostream *os)
{
    *os << s.name;
}

void CaptureAndCompare(const Screen &s, const Renderer &r)
{
    // A screen "x" drawn by gpu2x is compared as "x_gpu2x", so the two renderers never share a
    // golden.
    const std::string name = std::string(s.name) + r.suffix;
    FixtureRun run("screen-" + name, std::string("--boot --format iso --fixture ") + s.fixture,
                   r.args, s.mods_ini, true);
    ASSERT_TRUE(run.Live());
    ASSERT_TRUE(s.reach(run)) << "the screen never showed: " << run.Line();
    // The dump shows the frame drawn before the pause: a few more steps and
    // any opening animation has been drawn.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(run.Step());
    CompareFrame(run.FramePath(), name, r.tolerance);
}

void CompareFrame(const std::string &frame, const std::string &name, int tolerance)
{
    const Frame f = ReadPpm(ReadFile(frame));
    // ReadPpm gives width 0 for a broken image, so this stops before empty pixels are compared.
    ASSERT_GT(f.width, 0) << frame;
    ExpectGolden(name, reinterpret_cast<const uint8_t *>(f.rgb.data()), f.width, f.height, 3,
                 VQ_SOURCE_DIR "/tests/e2e_runtime/golden",
                 VQ_BINARY_DIR "/tests/e2e_runtime/screens", tolerance);
}

} // namespace vqtest
