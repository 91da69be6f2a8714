/*
 * Builds a title data block in memory and points the loader's globals at it. Pictures are packed
 * as 24-bit TIMs after a fixed base, each with a directory offset relative to that base, and the
 * logo follows as the last image. The placement table sits at a fixed position in the middle, so
 * the packing steps over it and the table is filled in last. A block is built first, spoilt by a
 * test if wanted, then loaded; the loader state points into the caller's vector, which must
 * therefore outlive its use.
 */
#include "support/title_block.h"

#include "game/runtime/loading/archive.h"
#include "game/runtime/game_state.h"
#include "game/title/title_images.h"

#include <cstring>

namespace title_test
{

namespace
{

// Grows the block with zeros when the word lies past its end; otherwise it overwrites in place.
void Put32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
    if (out.size() < at + 4) out.resize(at + 4);
    std::memcpy(out.data() + at, &v, 4);
}

void Append16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Append32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

std::vector<Picture> DefaultPictures()
{
    return {{320, 204, 0, 20, 0},  {192, 64, 64, 40, -8}, {96, 16, 112, 150, 0},
            {96, 16, 112, 160, 0}, {96, 16, 112, 180, 0}, {96, 16, 112, 180, 0},
            {84, 24, 116, 140, 0}, {16, 16, 92, 160, 0}};
}

std::vector<uint8_t> BuildBlock(const std::vector<Picture> &pictures)
{
    const uint32_t base = 17040;
    std::vector<uint8_t> block(base);
    Put32(block, TITLE_IMAGE_BASE, base);
    // Steps over the placement table when a TIM would run into it. With the default pictures,
    // image 6 would run from 268296 to 274364, across 269676, so it starts at 269772 instead.
    auto append = [&](int k, const std::vector<uint8_t> &tim) {
        // What does not fit before the placement table goes after it.
        if (block.size() < TITLE_PLACEMENTS + 96 && block.size() + tim.size() > TITLE_PLACEMENTS)
            block.resize(TITLE_PLACEMENTS + 96);
        // The offset is taken after the padding and before the insert, so it names the TIM's first
        // byte.
        Put32(block, TITLE_IMAGE_DIRECTORY + 4 * k, uint32_t(block.size() - base));
        block.insert(block.end(), tim.begin(), tim.end());
    };
    for (int k = 0; k < int(pictures.size()); ++k) {
        const Picture &p = pictures[size_t(k)];
        std::vector<uint8_t> tim;
        Append32(tim, 16);
        Append32(tim, 3);
        // The length counts itself and the rectangle, 12 bytes, as well as the pixels.
        Append32(tim, uint32_t(12 + p.w * p.h * 3));
        // The width is in 16-bit units: 320 pixels of 3 bytes make 480.
        Append16(tim, 0), Append16(tim, 0), Append16(tim, uint16_t(p.w * 3 / 2));
        Append16(tim, uint16_t(p.h));
        for (int i = 0; i < p.w * p.h * 3; ++i)
            tim.push_back(uint8_t(0x40 + (k * 16 + i) % 0x80));
        append(k, tim);
    }
    // The logo: a 16-colour palette at (0, 480), 256 x 64 4-bit pixels at (512, 256).
    std::vector<uint8_t> logo;
    Append32(logo, 16);
    Append32(logo, 8);
    Append32(logo, 12 + 32);
    Append16(logo, 0), Append16(logo, 480), Append16(logo, 16), Append16(logo, 1);
    // Multiplying by 0x421 puts i in each of the three 5-bit colour fields, giving greys up to
    // 0x3DEF.
    for (int i = 0; i < 16; ++i)
        Append16(logo, uint16_t(i * 0x421));
    Append32(logo, 12 + 64 * 64 * 2);
    Append16(logo, 512), Append16(logo, 256), Append16(logo, 64), Append16(logo, 64);
    // Each word holds four equal 4-bit pixels, so 64 words make a row of 256.
    for (int i = 0; i < 64 * 64; ++i)
        Append16(logo, uint16_t(0x1111 * (i % 16)));
    append(TITLE_LOGO_IMAGE, logo);
    // A short picture list may end before the table, which has to exist before it is filled.
    if (block.size() < TITLE_PLACEMENTS + 96) block.resize(TITLE_PLACEMENTS + 96);
    for (int k = 0; k < int(pictures.size()); ++k) {
        const Picture &p = pictures[size_t(k)];
        Put32(block, TITLE_PLACEMENTS + 12 * k, uint32_t(p.x));
        Put32(block, TITLE_PLACEMENTS + 12 * k + 4, uint32_t(p.y));
        Put32(block, TITLE_PLACEMENTS + 12 * k + 8, uint32_t(p.fire));
    }
    return block;
}

void LoadBlock(std::vector<uint8_t> &block, uint32_t sectors)
{
    if (sectors == 0) sectors = uint32_t((block.size() + 2047) / 2048);
    // Cuts or zero-fills the block to whole sectors. This comes before data() is taken, because a
    // resize can move the bytes.
    block.resize(size_t(sectors) * 2048);
    g_StrFileDirBuffer = block.data();
    // Entry 70 spans the sectors from its own table value up to that of entry 71.
    g_VqImageSectorTable[70] = 0;
    g_VqImageSectorTable[71] = uint16_t(sectors);
}

// Reads the directory in the block itself, so it has to be asked before a test spoils that entry.
uint32_t TimOffset(const std::vector<uint8_t> &block, int k)
{
    uint32_t base, offset;
    std::memcpy(&base, block.data() + TITLE_IMAGE_BASE, 4);
    std::memcpy(&offset, block.data() + TITLE_IMAGE_DIRECTORY + 4 * k, 4);
    return base + offset;
}

} // namespace title_test
