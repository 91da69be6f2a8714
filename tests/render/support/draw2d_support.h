// Test support for the 2D drawing: a small resident pack whose glyph
// descriptors and menu texts are known by construction, a freshly selected
// packet arena, and a walker that decodes the packets linked into the 2D
// ordering-table entry in drawing order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace d2dtest
{

enum {
    kDescriptors = 160, // descriptors 0-159 are written
    kPastPack = 4000,   // a descriptor index whose record lies past the pack's end
    kMinusText = 112,   // menu text entry of the minus sign
    kMinusCode = 0x3A,  // the one menu code that entry holds
};

/// Descriptor n of the fixture pack: u = n, v = 2n (8 bits), CLUT 1000 + n,
/// w = 8 + n % 5, h = 6 + n % 3, colour mode n % 4.
struct Descriptor {
    int u, v, clut, w, h, mode;
};
Descriptor DescriptorOf(int n);

/// Loads the fixture pack as the resident pack: `descriptors` descriptors
/// and, with `metrics`, the glyph metrics (byte of cell c: left c % 3, ink
/// width 5 + c % 4) after them; without, the pack ends after the descriptors.
void LoadPack(int descriptors = kDescriptors, bool metrics = true);
/// Selects draw buffer 0 (ordering table cleared) with `used` arena bytes
/// already taken, cursor (0, 0), colour 0x808080, nothing dimmed.
void SelectArena(int used = 0);
/// Arena bytes taken since the buffer was selected.
int ArenaUsed();

/// One decoded packet: its command byte (top byte of the first GPU word) and
/// its bytes.
struct Packet {
    uint8_t code;
    const uint8_t *bytes;
    int x(int i) const; // vertex i's x, y of a primitive whose vertices
    int y(int i) const; // are `stride` bytes apart from byte 20
    int stride = 4;
    uint32_t rgb(int at = 16) const;  // 0xBBGGRR at byte `at`
    uint32_t word(int at = 16) const; // u32 at byte `at`
    int u(int i) const;               // PolyFT4 texel of vertex i
    int v(int i) const;
    int clut() const;  // PolyFT4 or Sprt CLUT word
    int tpage() const; // PolyFT4 page word
};

/// The packets of the 2D entry in drawing order (the entry's chain up to
/// the next entry).
std::vector<Packet> Walk();
/// The command bytes of Walk(), in drawing order.
std::vector<int> Codes();
/// Runs `draw` from (0, 0) in a freshly selected arena and returns the
/// packets it made, in drawing order; the packet arena, the ordering-table
/// entry, the text cursor and the dimming are put back afterwards.
std::vector<Packet> DrawnPackets(const std::function<void()> &draw);

} // namespace d2dtest
