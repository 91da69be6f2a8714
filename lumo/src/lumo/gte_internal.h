// Internals shared by the GTE command code, the geometry library and PGXP:
// the register file and the common arithmetic frame of the commands.
#pragma once

#include <array>
#include <cstdint>

struct GteSxy {
    int16_t x, y;
};

/// The GTE register file (data registers, then control registers).
struct GteRegisters {
    int16_t v[3][3]; // V0..V2: x, y, z
    uint32_t rgbc;   // R lowest, CODE highest
    uint16_t otz;
    int16_t ir[4];   // IR0..IR3
    GteSxy sxy[3];   // SXY0..SXY2 (FIFO, 2 newest)
    GteSxy sxyp;     // last projected vertex, kept apart from the FIFO
    uint16_t sz[4];  // SZ0..SZ3
    uint32_t rgb[3]; // colour FIFO
    uint32_t res1;
    int32_t mac[4]; // MAC0..MAC3
    int32_t lzcs, lzcr;

    int16_t rt[9]; // rotation, row major
    int32_t tr[3];
    int16_t llm[9];   // light matrix
    int32_t bk[3];    // background colour
    int16_t lcm[9];   // light colour matrix
    int32_t fc[3];    // far colour
    int32_t ofx, ofy; // whole pixels
    uint16_t h;
    int16_t dqa;
    int32_t dqb;
    int16_t zsf3, zsf4;
    uint32_t flag;
};

/// The register file; game thread only.
extern GteRegisters g_gte;

enum : uint32_t {
    GTE_FLAG_SUMMARY_MASK = 0x7F87E000u,
    GTE_FLAG_ERROR = 0x80000000u,
    GTE_FLAG_SZ_OTZ = 1u << 18,
    GTE_FLAG_DIVIDE = 1u << 17,
    GTE_FLAG_MAC0_POS = 1u << 16,
    GTE_FLAG_MAC0_NEG = 1u << 15,
    GTE_FLAG_SX2 = 1u << 14,
    GTE_FLAG_SY2 = 1u << 13,
    GTE_FLAG_IR0 = 1u << 12,
};

/// Packs a screen point as the registers read it: (SY << 16) | (SX & 0xFFFF).
inline int32_t Gte_PackSxy(GteSxy p)
{
    return (int32_t)(((uint32_t)(uint16_t)p.y << 16) | (uint16_t)p.x);
}

/// Tests a 64-bit MAC sum (channel 1..3) for the 44-bit range and returns it
/// shifted and truncated to 32 bits.
inline int32_t Gte_Mac(int i, int64_t sum, int shift)
{
    if (sum >= (int64_t(1) << 43))
        g_gte.flag |= 1u << (31 - i);
    else if (sum < -(int64_t(1) << 43))
        g_gte.flag |= 1u << (28 - i);
    return (int32_t)(sum >> shift);
}

/// Clamps v into IRi (i = 1..3) with its saturation flag.
inline void Gte_SetIr(int i, int64_t v, int lm)
{
    const int64_t lo = lm ? 0 : -32768;
    if (v < lo) {
        v = lo;
        g_gte.flag |= 1u << (25 - i);
    } else if (v > 32767) {
        v = 32767;
        g_gte.flag |= 1u << (25 - i);
    }
    g_gte.ir[i] = (int16_t)v;
}

/// Sets bit 31 when any summarised bit is set.
inline void Gte_Summary(void)
{
    if (g_gte.flag & GTE_FLAG_SUMMARY_MASK) g_gte.flag |= GTE_FLAG_ERROR;
}

/// MACi/IRi = (T * 4096 + M * V) >> shift for each row; FLAG is not cleared.
/// `t` may be null (no translation). Reads all inputs before writing.
void Gte_MatVec(const int16_t *m, const int16_t v[3], const int32_t *t, int sf, int lm);

/// NCLIP over SXY0-SXY2 into MAC0 (FLAG not cleared; summary included).
void Gte_Nclip(void);
/// AVSZ3 / AVSZ4 into MAC0 and OTZ (FLAG not cleared).
void Gte_Avsz3(void);
void Gte_Avsz4(void);
/// One RTPS or RTPT (sf, lm given) including the precise-vertex FIFO.
void Gte_Rtps(int sf, int lm);
void Gte_Rtpt(int sf, int lm);

constexpr std::array<uint8_t, 257> Gte_MakeUnrTable()
{
    std::array<uint8_t, 257> t{};
    for (int i = 0; i <= 256; i++) {
        const int v = (0x40000 / (i + 0x100) + 1) / 2 - 0x101;
        t[i] = (uint8_t)(v > 0 ? v : 0);
    }
    return t;
}

/// GTE division table: unr[i] = max(0, (0x40000 / (i + 0x100) + 1) / 2 - 0x101).
inline constexpr std::array<uint8_t, 257> g_gte_unr = Gte_MakeUnrTable();
