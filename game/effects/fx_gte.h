// GTE steps the effect drawing code issues directly: vertex loads, RTPS and
// RTPT, AVSZ3, and screen-point stores that keep the precise vertex.
#pragma once

#include "lumo/libgte.h"
#include "lumo/lumo_gte.h"

#include <cstdint>

namespace fxgte
{

enum : uint32_t {
    kRtps = 0x180001,
    kRtpt = 0x280030,
    kAvsz3 = 0x158002D,
    kOtz = 7,
    kSxy0 = 12,
    kSxy2 = 14,
    kSz3 = 19,
    kMac0 = 24,
};

/// Loads vertex register n (0..2).
inline void SetV(int n, const SVector &v)
{
    Lumo_GteDataWrite(2 * n, int32_t(uint32_t(uint16_t(v.vx)) | uint32_t(uint16_t(v.vy)) << 16));
    Lumo_GteDataWrite(2 * n + 1, v.vz);
}

inline void Rtpt(const SVector &a, const SVector &b, const SVector &c)
{
    SetV(0, a);
    SetV(1, b);
    SetV(2, c);
    Lumo_GteCommand(kRtpt);
}

inline void Rtps(const SVector &a)
{
    SetV(0, a);
    Lumo_GteCommand(kRtps);
}

/// Stores SXY0..SXY2 of the last RTPT at the three addresses.
inline void Store3(void *a, void *b, void *c)
{
    Lumo_GteStoreSxyTo(kSxy0, a);
    Lumo_GteStoreSxyTo(kSxy0 + 1, b);
    Lumo_GteStoreSxyTo(kSxy2, c);
}

/// OTZ of the last three depths (AVSZ3).
inline int32_t Avsz3(void)
{
    Lumo_GteCommand(kAvsz3);
    return Lumo_GteDataRead(kOtz);
}

/// Projects four points into the four screen-point words (as RotTransPers4);
/// the fourth point's depth / 4.
inline int32_t Project4(const SVector &a, const SVector &b, const SVector &c, const SVector &d,
                        void *sa, void *sb, void *sc, void *sd)
{
    Rtpt(a, b, c);
    Store3(sa, sb, sc);
    Rtps(d);
    Lumo_GteStoreSxyTo(kSxy2, sd);
    return Lumo_GteDataRead(kSz3) >> 2;
}

} // namespace fxgte
