// What the dialogue boxes read from a disc made by the builder: a room's
// message blocks (directory word 8, fixture "messages"), published at room
// load with each page found by its header, and the dialogue font page that
// the common packs put in VRAM.
#include "game/runtime/loading/archive.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_threads.h"
#include "lumo/libgpu.h"
#include "support/built_disc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The page's text: scanned from the block's start for an end byte (0xFF or
// 0xF9), 0xFE and the page, three bytes on after a header of another page;
// the text runs to its end byte. Empty when the scan reaches `limit`.
std::vector<uint8_t> PageText(const uint8_t *block, size_t limit, uint8_t page)
{
    size_t at = 0;
    for (; at + 2 < limit; ++at) {
        const bool end = block[at] == 0xFF || block[at] == 0xF9;
        if (end && block[at + 1] == 0xFE && block[at + 2] == page) break;
        if (end) at += 2;
    }
    std::vector<uint8_t> text;
    for (at += 3; at < limit && block[at] != 0xFF && block[at] != 0xF9; ++at)
        text.push_back(block[at]);
    return text;
}

// The fixture's disc also carries the boot archive.
class RoomMessages : public rt::BuiltDiscTest<RoomMessages>
{
  public:
    static constexpr const char *kDiscTag = "messages";
    static constexpr const char *kDiscArgs = "--format iso --fixture messages";

  protected:
    void SetUp() override
    {
        rt::BuiltDiscTest<RoomMessages>::SetUp();
        if (HasFatalFailure()) return;
        Boot_InitGameState();
        Script_InitNodePool();
        ResetGraph(0);
    }
};

TEST_F(RoomMessages, EachPageIsFoundAtItsHeader)
{
    Orvo_LoadVoiceBankAlt();
    ASSERT_EQ(Scene_LoadRoom(Text_ParseBase32Id("m0431i")), 0);
    const GameState &g = g_GameState;
    ASSERT_NE(g.message_blocks[0], nullptr);
    ASSERT_NE(g.message_blocks[1], nullptr);
    const auto *pack = static_cast<const uint8_t *>(g.work_areas.room_pack);
    const auto *block = static_cast<const uint8_t *>(g.message_blocks[0]);
    const size_t limit = g_RoomPackBytes - size_t(block - pack);

    // Letters are font cells: 'A' 16, 'a' 48, '0' 0, space 15, '.' 47, '?' 44.
    struct Case {
        const char *name;
        uint8_t page;
        std::vector<uint8_t> text;
    } cases[] = {
        {"page 1: two parts split by a page break", 1, {16, 17, 0xF8, 18, 19}},
        {"page 2: a new line and a choice of two",
         2,
         {21, 56, 61, 52, 15, 51, 48, 72, 47, 0xF7, 22, 62, 15, 62, 61, 44, 0xFB, 9, 2}},
        {"page 7 closes its box", 7, {17, 72, 52}},
        {"page 3 is not in the block", 3, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PageText(block, limit, c.page), c.text) << c.name;

    const auto *alternate = static_cast<const uint8_t *>(g.message_blocks[1]);
    EXPECT_EQ(PageText(alternate, g_RoomPackBytes - size_t(alternate - pack), 1),
              (std::vector<uint8_t>{16, 59, 67}))
        << "the alternate block";
}

TEST_F(RoomMessages, TheCommonPacksPutTheDialogueFontPageInVram)
{
    g_GameState.flags |= GAME_FLAG_LOAD_COMMON;
    ASSERT_EQ(Scene_LoadFieldBg(), 0);
    DrawSync(0);

    // CLUT at (320, 252): clear, white ink, dark grey shadow.
    uint16_t clut[16] = {};
    const Rect clut_rect = {320, 252, 16, 1};
    ASSERT_EQ(StoreImage(&clut_rect, clut), 0);
    EXPECT_EQ(clut[0], 0x0000);
    EXPECT_EQ(clut[1], 0x7FFF);
    EXPECT_EQ(clut[2], 0x0C63);

    // Row 5 of cell 16 ('A', 7 wide from the cell's first column: the two
    // legs of the letter, each with its shadow to the right): texels
    // 0 1 0 2 | 1 2 0 0 | 0 0 0 0, four to a unit with the left texel in the
    // low nibble; the cell is 3 units wide at x 320 + (16 mod 21) x 3, y 0 + 5.
    uint16_t row[3] = {};
    const Rect cell_row = {320 + 16 * 3, 5, 3, 1};
    ASSERT_EQ(StoreImage(&cell_row, row), 0);
    EXPECT_EQ(row[0], 0x2010);
    EXPECT_EQ(row[1], 0x0021);
    EXPECT_EQ(row[2], 0x0000);
}

} // namespace
