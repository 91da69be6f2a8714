// A synthetic title data block (archive entry 70) loaded where the title
// reads it, with pictures, placements and a logo that tests can spoil.
#pragma once

#include <cstdint>
#include <vector>

namespace title_test
{

struct Picture {
    int w, h, x, y, fire;
};

/// The pictures of images 0-7 as the disc builder lays them out: the
/// backdrop, the art, the prompt, three rows, the 84 x 24 roll-in row and
/// the cursor on row 160.
std::vector<Picture> DefaultPictures();

/// The block's bytes: directory at 16996, TIMs, placements at 269676, the
/// logo as image 8. Pixel bytes are 0x40 + (k * 16 + i) % 0x80, never 0.
std::vector<uint8_t> BuildBlock(const std::vector<Picture> &pictures);

/// Points the title's loader state at `block`, as if `sectors` whole sectors
/// of entry 70 were read (0: as many as the block needs).
void LoadBlock(std::vector<uint8_t> &block, uint32_t sectors = 0);

/// Byte offset of image k's TIM inside the block.
uint32_t TimOffset(const std::vector<uint8_t> &block, int k);

} // namespace title_test
