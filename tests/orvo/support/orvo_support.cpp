/*
 * Builds fixture bytes for the sound driver's tests by running an external tool and reading back
 * the file it writes, and puts the driver's globals into a known state. A listener added during
 * static initialisation restores the command queue and handle sequence after each test, while
 * registers, instruments and voices are reset only when OrvoTest_Reset is called.
 */
#include "orvo_support.h"

#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_setup.h"
#include "lumo/lumo_spu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

std::vector<uint8_t> OrvoFixture(const std::string &kind, const std::string &args)
{
    static int s_serial = 0;
    // The process id keeps test processes running side by side apart, and the serial keeps calls
    // within one process apart.
    const std::string path = std::string(VQ_BINARY_DIR) + "/tests/orvo/fixture_" +
                             std::to_string(getpid()) + "_" + std::to_string(s_serial++) + ".bin";
    const std::string command =
        std::string(VQ_BINARY_DIR) + "/tools/orvo_fixture " + kind + " " + path + " " + args;
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

namespace
{

// The command queue and the effect handles are the sound driver's own
// globals: every test ends with them as the driver starts, whatever order
// the tests run in.
struct QueueAside : ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        Orvo_ResetMessageQueue();
        g_OrvoCmd24Sequence = ORVO_HANDLE_FIRST;
    }
};
// The listener list takes ownership of the new object, so nothing here deletes it.
const bool s_queue_aside =
    (::testing::UnitTest::GetInstance()->listeners().Append(new QueueAside), true);

} // namespace

void OrvoTest_Reset(void)
{
    std::memset(spu_RXX, 0, sizeof spu_RXX);
    std::memset(g_OrvoInstrumentTable, 0, sizeof g_OrvoInstrumentTable);
    g_SpuTransferStatus.store(0);
    Spu_InitVoiceState();
}

uint32_t OrvoTest_U32(const std::vector<uint8_t> &b, size_t at)
{
    // Bytes 78 56 34 12 give 0x12345678. There is no bounds check: at + 3 must lie inside b.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
