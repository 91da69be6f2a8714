// Music blocks with broken streams, run through the tick from the middle of a
// larger area (the way the two sequence buffers sit side by side): each stops
// its track with one log line instead of crashing or reading the neighbouring
// buffer, which here holds playable notes.
#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_setup.h"
#include "game/sound/orvo_tick.h"
#include "support/orvo_support.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> s_logs;

void CaptureLog(void *, int, SDL_LogPriority, const char *message)
{
    s_logs.emplace_back(message);
}

size_t CountStopped()
{
    size_t n = 0;
    for (const std::string &line : s_logs)
        if (line.find("stopped") != std::string::npos) n++;
    return n;
}

enum : size_t {
    kBuffer = 5120,   // one of the game's sequence buffers
    kBlock = kBuffer, // the block fills the second of three buffers
    kStream = 34,     // track 0's stream: header, four mask words, one offset word
};

// Relative offset bytes (little-endian) of a jump whose offset word sits at
// stream byte `at` and whose target is block byte `target`.
std::string Offset(size_t at, long target)
{
    const long value = target - long(kStream + at + 2);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X", unsigned(value & 0xFF),
                  unsigned((value >> 8) & 0xFF));
    return hex;
}

// Plays a one-track block (track 0 = the hex `stream`) from the middle of three
// buffers of notes (semitone 0, length 24) for `ticks` ticks, logging into s_logs.
bool Play(const std::string &stream, const std::function<void(std::vector<uint8_t> &)> &patch,
          int ticks)
{
    OrvoTest_Reset();
    const std::vector<uint8_t> block = OrvoFixture("music", "7 4 0 0 0=" + stream);
    if (block.empty()) return false;
    static std::vector<uint8_t> s_area;
    s_area.assign(3 * kBuffer, 0x03);
    std::copy(block.begin(), block.end(), s_area.begin() + kBlock);
    if (patch) patch(s_area);
    s_logs.clear();
    SDL_SetLogOutputFunction(CaptureLog, nullptr);
    const bool started = Orvo_Cmd_10(s_area.data() + kBlock) == 7;
    for (int tick = 0; tick < ticks; tick++)
        Orvo_Tick();
    SDL_SetLogOutputFunction(nullptr, nullptr);
    return started;
}

TEST(OrvoHostileData, BrokenStreamsStopTheirTrackWithOneLogLine)
{
    struct Case {
        const char *name;
        std::string stream; // hex bytes of track 0
        std::function<void(std::vector<uint8_t> &area)> patch;
        const char *line;    // what the one log line says
        bool effect = false; // the broken track is an effect the music started
    } cases[] = {
        {"loop end without a loop start", "C90203", nullptr, "loop end without a loop start"},
        {"endless repeat without a loop start", "CA", nullptr, "loop end without a loop start"},
        {"vibrato depth slide before any vibrato", "DD044003", nullptr,
         "vibrato depth slide before the vibrato was ever started"},
        {"tremolo depth slide before any tremolo", "DE044003", nullptr,
         "tremolo depth slide before the tremolo was ever started"},
        {"pan LFO depth slide before any pan LFO", "DF044003", nullptr,
         "pan LFO depth slide before the pan LFO was ever started"},
        {"jump to the byte after the buffer", "FC06" + Offset(2, kBuffer), nullptr,
         "its stream left its block"},
        {"jump into the buffer before", "FC06" + Offset(2, -2), nullptr,
         "its stream left its block"},
        {"opcode cut by the buffer's end", "FC06" + Offset(2, kBuffer - 1),
         [](std::vector<uint8_t> &area) { area[kBlock + kBuffer - 1] = 0xA9; },
         "opcode 0xA9 runs out of its block"},
        {"drum entry across the buffer's end", "FC04" + Offset(2, kBuffer - 4) + "03", nullptr,
         "drum entry 0 outside its block"},
        {"key-split table without a last entry", "FC14" + Offset(2, kBuffer - 16) + "A50503",
         nullptr, "key-split table runs out of its block"},
        {"effect stream past the buffer", "FC0B" + Offset(2, kBuffer + 40 - 2) + "000003", nullptr,
         "its stream left its block", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Play(c.stream, c.patch, 120));
        EXPECT_EQ(CountStopped(), 1u) << "one line, not one per tick";
        const bool named = !s_logs.empty() && s_logs.back().find(c.line) != std::string::npos;
        EXPECT_TRUE(named) << (s_logs.empty() ? "no log line" : s_logs.back());
        if (c.effect) {
            EXPECT_EQ(g_SpuActiveVoiceMask, 0u) << "the effect ended";
            EXPECT_NE(s_logs.back().find("effect on voice 23"), std::string::npos);
        } else {
            EXPECT_EQ(g_OrvoPrimaryBank->active, 0u) << "the track ended";
            EXPECT_EQ(g_OrvoPrimaryBank->sequence_id, 0) << "and with it the music";
        }
    }
}

TEST(OrvoHostileData, BlocksInsideTheirBufferStillPlay)
{
    // A loop, a drum entry just before the buffer's last byte and a jump to
    // that byte (a rest of 192 steps): every read stays inside the block (the
    // look-ahead past the rest finds no event there), so nothing stops.
    const std::string stream =
        "C803C902FC04" + Offset(6, kBuffer - 7) + "03FC06" + Offset(11, kBuffer - 1);
    const auto drum_then_rest = [](std::vector<uint8_t> &area) {
        const uint8_t drum[6] = {1, 72, 0x00, 0x01, 64, 0};
        std::copy(drum, drum + 6, area.begin() + kBlock + kBuffer - 7);
        area[kBlock + kBuffer - 1] = 0x8F;
    };
    // Steps 4 + 3 x 24 reach the rest, which lasts to step 268.
    ASSERT_TRUE(Play(stream, drum_then_rest, 200));
    EXPECT_EQ(CountStopped(), 0u);
    EXPECT_EQ(g_OrvoPrimaryBank->active, 1u) << "the rest of length 192 still runs";
}

} // namespace
