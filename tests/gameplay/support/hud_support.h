// The battle HUD's packets read back: two cleared ordering tables stand in
// for the game state's draw slots, and a walker lists what one entry holds,
// the primitive of a draw-mode packet merged with a sprite or tile included.
#pragma once

#include "support/draw2d_support.h"

#include "lumo/libgpu.h"

#include <cstdint>
#include <vector>

namespace hudtest
{

/// Ordering tables of 4096 entries for both draw slots, cleared, with slot 0
/// active, and the HUD templates prepared; the previous tables come back
/// when it goes.
class Tables
{
  public:
    Tables();
    ~Tables();
    Tables(const Tables &) = delete;
    Tables &operator=(const Tables &) = delete;
    /// Clears both tables (a new frame) and makes `slot` active.
    void NewFrame(int slot = 0);

  private:
    std::vector<PrimTag> table_[2];
    PrimTag *saved_[2];
    int32_t saved_slot_;
};

/// The primitives linked into `entry` of the active slot's table, in
/// drawing order; a merged packet gives its primitive.
std::vector<d2dtest::Packet> Entry(int entry);
/// Sprites (code 0x64) of `entry` with their CLUT word and texels.
struct Sprite {
    int x, y, u, v, w, h, clut;
    uint32_t rgb;
};
std::vector<Sprite> Sprites(int entry);

} // namespace hudtest
