// GTE commands: projection, normal clip, Z averages, MVMVA and the lighting
// and depth-cue colour commands, dispatched through a 64-entry table.
#include "lumo/gte_internal.h"
#include "lumo/lumo_gte.h"
#include "lumo/pgxp_internal.h"

#include <array>
#include <bit>

static constexpr int Sf(uint32_t cmd)
{
    return (cmd >> 19) & 1;
}
static constexpr int Lm(uint32_t cmd)
{
    return (cmd >> 10) & 1;
}
static inline int Shift(uint32_t cmd)
{
    return Sf(cmd) ? 12 : 0;
}

// --- Projection ---

// The divide (UNR table, two Newton steps); sets the divide flag in `flag`.
[[gnu::always_inline]] static inline uint32_t Divide(uint32_t h, uint32_t sz, uint32_t &flag)
{
    if (h >= 2 * sz) {
        flag |= GTE_FLAG_DIVIDE;
        return 0x1FFFF;
    }
    const int s = std::countl_zero(sz) - 16;
    uint32_t d = sz << s;
    const uint32_t u = g_gte_unr[(d - 0x7FC0) >> 7] + 0x101;
    d = (0x2000080u - d * u) >> 8;
    d = (0x80u + d * u) >> 8;
    const uint64_t p = (uint64_t)(h << s) * d;
    if (p > 0x1FFFF7FFFull) return 0x1FFFF;
    return (uint32_t)((p + 0x8000) >> 16);
}

// Screen coordinate saturation: bits 16/15 for a value beyond 16 bits, then
// `bit` and the -1024..1023 clamp.
[[gnu::always_inline]] static inline int16_t ScreenClamp(int64_t wide, uint32_t bit, uint32_t &flag)
{
    const int32_t value = (int32_t)wide;
    if (value < -32768 || value > 32767) {
        flag |= (value >= 0 ? GTE_FLAG_MAC0_POS : GTE_FLAG_MAC0_NEG) | bit;
        return value < -1024 ? -1024 : 1023;
    }
    if (value < -1024) {
        flag |= bit;
        return -1024;
    }
    if (value > 1023) {
        flag |= bit;
        return 1023;
    }
    return (int16_t)value;
}

// MACi range bits of a 44-bit sum (i = 1..3).
[[gnu::always_inline]] static inline void MacRange(int i, int64_t sum, uint32_t &flag)
{
    if (sum >= (int64_t(1) << 43))
        flag |= 1u << (31 - i);
    else if (sum < -(int64_t(1) << 43))
        flag |= 1u << (28 - i);
}

// IRi (i = 1, 2) from MACi with its saturation bit.
template <int kLm>
[[gnu::always_inline]] static inline int16_t ClampIr(int i, int32_t mac, uint32_t &flag)
{
    constexpr int32_t lo = kLm ? 0 : -32768;
    if (mac < lo) {
        flag |= 1u << (25 - i);
        return (int16_t)lo;
    }
    if (mac > 32767) {
        flag |= 1u << (25 - i);
        return 32767;
    }
    return (int16_t)mac;
}

// What projecting one vertex leaves: MAC1-3, IR1-3, the clamped depth, the
// screen point and the divide result.
struct Projected {
    int32_t mac[3];
    int16_t ir[3];
    uint16_t sz;
    GteSxy sxy;
    uint32_t q;
};

// One row of the rotation and translation: TRi x 4096 + Ri . V.
[[gnu::always_inline]] static inline int64_t Row(const GteRegisters &g, int i, int64_t vx,
                                                 int64_t vy, int64_t vz)
{
    return (int64_t)g.tr[i] * 4096 + g.rt[3 * i] * vx + g.rt[3 * i + 1] * vy + g.rt[3 * i + 2] * vz;
}

// Projects one vertex, gathering its flag bits in `flag`. Reads only the
// rotation, translation, H and offsets, which no projection writes, so the
// vertices of RTPT can be worked on side by side.
template <int kSf, int kLm>
[[gnu::always_inline]] static inline Projected Project(const GteRegisters &g, const int16_t v[3],
                                                       uint32_t &flag)
{
    constexpr int shift = kSf ? 12 : 0;
    const int64_t vx = v[0], vy = v[1], vz = v[2];
    const int64_t s0 = Row(g, 0, vx, vy, vz);
    const int64_t s1 = Row(g, 1, vx, vy, vz);
    const int64_t s2 = Row(g, 2, vx, vy, vz);
    // One test for the usual case of all three sums inside 44 bits.
    constexpr uint64_t bias = uint64_t(1) << 43;
    if (((uint64_t)(s0 + bias) | (uint64_t)(s1 + bias) | (uint64_t)(s2 + bias)) >= 2 * bias) {
        MacRange(1, s0, flag);
        MacRange(2, s1, flag);
        MacRange(3, s2, flag);
    }
    Projected p;
    p.mac[0] = (int32_t)(s0 >> shift);
    p.mac[1] = (int32_t)(s1 >> shift);
    p.mac[2] = (int32_t)(s2 >> shift);
    // Likewise for MAC1 and MAC2 both inside IR's range.
    constexpr uint32_t lo = kLm ? 0 : 32768;
    if ((((uint32_t)p.mac[0] + lo) | ((uint32_t)p.mac[1] + lo)) <= 32767 + lo) {
        p.ir[0] = (int16_t)p.mac[0];
        p.ir[1] = (int16_t)p.mac[1];
    } else {
        p.ir[0] = ClampIr<kLm>(1, p.mac[0], flag);
        p.ir[1] = ClampIr<kLm>(2, p.mac[1], flag);
    }
    //! IR3's flag follows the always-shifted depth, not the value stored.
    constexpr int32_t lo3 = kLm ? 0 : -32768;
    p.ir[2] = (int16_t)(p.mac[2] < lo3 ? lo3 : p.mac[2] > 32767 ? 32767 : p.mac[2]);
    const int64_t z = s2 >> 12;
    if (z < -32768 || z > 32767) flag |= 1u << 22;

    const uint32_t zc = (uint32_t)(z < 0 ? 0 : z > 0xFFFF ? 0xFFFF : z);
    if (z < 0 || z > 0xFFFF) flag |= GTE_FLAG_SZ_OTZ;
    p.sz = (uint16_t)zc;

    p.q = Divide(g.h, zc, flag);
    p.sxy.x = ScreenClamp(g.ofx + (((int64_t)p.q * p.ir[0]) >> 16), GTE_FLAG_SX2, flag);
    p.sxy.y = ScreenClamp(g.ofy + (((int64_t)p.q * p.ir[1]) >> 16), GTE_FLAG_SY2, flag);
    return p;
}

// MAC1-3 and IR1-3 as a projection leaves them.
static inline void StoreMacIr(GteRegisters &g, const Projected &p)
{
    for (int i = 0; i < 3; i++) {
        g.mac[i + 1] = p.mac[i];
        g.ir[i + 1] = p.ir[i];
    }
}

// MAC0/IR0 of the depth cue from the divide result, bits into `flag`.
[[gnu::always_inline]] static inline void DepthCue(GteRegisters &g, uint32_t q, uint32_t &flag)
{
    const int64_t d = (int64_t)q * g.dqa + g.dqb;
    if (d > INT32_MAX)
        flag |= GTE_FLAG_MAC0_POS;
    else if (d < INT32_MIN)
        flag |= GTE_FLAG_MAC0_NEG;
    g.mac[0] = (int32_t)d;
    if (d < 0 || d > 0x1000000) flag |= GTE_FLAG_IR0;
    const int32_t ir0 = (int32_t)(d >> 12);
    g.ir[0] = (int16_t)(ir0 < 0 ? 0 : ir0 > 4096 ? 4096 : ir0);
}

// Bit 31 when any summarised bit is set.
static inline uint32_t WithSummary(uint32_t flag)
{
    return (flag & GTE_FLAG_SUMMARY_MASK) ? flag | GTE_FLAG_ERROR : flag;
}

template <int kSf, int kLm> static void Rtps(void)
{
    GteRegisters &g = g_gte;
    uint32_t flag = 0;
    const Projected p = Project<kSf, kLm>(g, g.v[0], flag);
    StoreMacIr(g, p);
    g.sz[0] = g.sz[1];
    g.sz[1] = g.sz[2];
    g.sz[2] = g.sz[3];
    g.sz[3] = p.sz;
    g.sxy[0] = g.sxy[1];
    g.sxy[1] = g.sxy[2];
    g.sxy[2] = p.sxy;
    g.sxyp = p.sxy;
    if (Pgxp_Active()) {
        g_pgxp_fifo[0] = g_pgxp_fifo[1];
        g_pgxp_fifo[1] = g_pgxp_fifo[2];
        g_pgxp_fifo[2] =
            PgxpRecordVertex(kSf, kLm, g.v[0][0], g.v[0][1], g.v[0][2], p.sxy.x, p.sxy.y);
    }
    DepthCue(g, p.q, flag);
    g.flag = WithSummary(flag);
}

template <int kSf, int kLm> static void Rtpt(void)
{
    GteRegisters &g = g_gte;
    uint32_t flag = 0;
    const Projected p0 = Project<kSf, kLm>(g, g.v[0], flag);
    const Projected p1 = Project<kSf, kLm>(g, g.v[1], flag);
    const Projected p2 = Project<kSf, kLm>(g, g.v[2], flag);
    StoreMacIr(g, p2); // each vertex overwrites the previous one's
    g.sz[0] = g.sz[3];
    g.sz[1] = p0.sz;
    g.sz[2] = p1.sz;
    g.sz[3] = p2.sz;
    g.sxy[0] = p0.sxy;
    g.sxy[1] = p1.sxy;
    g.sxy[2] = p2.sxy;
    g.sxyp = p2.sxy;
    if (Pgxp_Active())
        for (int i = 0; i < 3; i++)
            g_pgxp_fifo[i] =
                PgxpRecordVertex(kSf, kLm, g.v[i][0], g.v[i][1], g.v[i][2], g.sxy[i].x, g.sxy[i].y);
    DepthCue(g, p2.q, flag);
    g.flag = WithSummary(flag);
}

// RTPS and RTPT by [sf][lm].
typedef void (*GteProjection)(void);
static constexpr GteProjection s_rtps[2][2] = {{Rtps<0, 0>, Rtps<0, 1>}, {Rtps<1, 0>, Rtps<1, 1>}};
static constexpr GteProjection s_rtpt[2][2] = {{Rtpt<0, 0>, Rtpt<0, 1>}, {Rtpt<1, 0>, Rtpt<1, 1>}};

void Gte_Rtps(int sf, int lm)
{
    s_rtps[sf != 0][lm != 0]();
}

void Gte_Rtpt(int sf, int lm)
{
    s_rtpt[sf != 0][lm != 0]();
}

void Lumo_GteRtps(void)
{
    Rtps<1, 0>();
}
void Lumo_GteRtpt(void)
{
    Rtpt<1, 0>();
}

// --- Clipping and depth ---

// Sets bit 16 or 15 when v does not fit in 32 bits.
static void Mac0Range(int64_t v)
{
    if (v > INT32_MAX)
        g_gte.flag |= GTE_FLAG_MAC0_POS;
    else if (v < INT32_MIN)
        g_gte.flag |= GTE_FLAG_MAC0_NEG;
}

void Gte_Nclip(void)
{
    const GteSxy *s = g_gte.sxy;
    const int64_t a = (int64_t)s[0].x * (s[1].y - s[2].y);
    const int64_t b = (int64_t)s[1].x * (s[2].y - s[0].y);
    const int64_t c = (int64_t)s[2].x * (s[0].y - s[1].y);
    Mac0Range(a + b);
    Mac0Range(a + b + c);
    g_gte.mac[0] = (int32_t)(a + b + c);
    Gte_Summary();
}

// Shared end of AVSZ3/AVSZ4: 32-bit product, OTZ clamp.
static void Average(int16_t zsf, uint32_t sum)
{
    //! The product wraps at 32 bits and never sets the MAC0 bits.
    g_gte.mac[0] = (int32_t)((uint32_t)(int32_t)zsf * sum);
    const int32_t z = g_gte.mac[0] >> 12;
    if (z >= 0 && z <= 0xFFFF) {
        g_gte.otz = (uint16_t)z;
        return;
    }
    g_gte.otz = (uint16_t)(z < 0 ? 0 : 0xFFFF);
    g_gte.flag = GTE_FLAG_ERROR | GTE_FLAG_SZ_OTZ;
}

void Gte_Avsz3(void)
{
    const uint16_t *sz = g_gte.sz;
    Average(g_gte.zsf3, (uint32_t)sz[1] + sz[2] + sz[3]);
}

void Gte_Avsz4(void)
{
    const uint16_t *sz = g_gte.sz;
    Average(g_gte.zsf4, (uint32_t)sz[0] + sz[1] + sz[2] + sz[3]);
}

static void NCLIP_cmd(uint32_t)
{
    g_gte.flag = 0;
    Gte_Nclip();
}

static void AVSZ3_cmd(uint32_t)
{
    g_gte.flag = 0;
    Gte_Avsz3();
}

static void AVSZ4_cmd(uint32_t)
{
    g_gte.flag = 0;
    Gte_Avsz4();
}

// --- MVMVA ---

// MVMVA vector selectors by the v field, per component.
static int16_t *const s_mvmva_x[4] = {&g_gte.v[0][0], &g_gte.v[1][0], &g_gte.v[2][0], &g_gte.ir[1]};
static int16_t *const s_mvmva_y[4] = {&g_gte.v[0][1], &g_gte.v[1][1], &g_gte.v[2][1], &g_gte.ir[2]};
static int16_t *const s_mvmva_z[4] = {&g_gte.v[0][2], &g_gte.v[1][2], &g_gte.v[2][2], &g_gte.ir[3]};

static void MVMVA(uint32_t cmd)
{
    GteRegisters &g = g_gte;
    g.flag = 0;
    const int mx = (cmd >> 17) & 3, vsel = (cmd >> 15) & 3, cv = (cmd >> 13) & 3;
    int16_t special[9];
    const int16_t *m = mx == 0 ? g.rt : mx == 1 ? g.llm : mx == 2 ? g.lcm : special;
    if (mx == 3) {
        const int16_t r = (int16_t)(g.rgbc & 0xFF);
        const int16_t row0[3] = {(int16_t)(-16 * r), (int16_t)(16 * r), g.ir[0]};
        for (int j = 0; j < 3; j++) {
            special[j] = row0[j];
            special[3 + j] = g.rt[2];
            special[6 + j] = g.rt[4];
        }
    }
    int16_t v[3] = {*s_mvmva_x[vsel], *s_mvmva_y[vsel], *s_mvmva_z[vsel]};
    const int32_t *t = cv == 0 ? g.tr : cv == 1 ? g.bk : nullptr;
    if (cv == 2) {
        //! The far colour only reaches the overflow test, with the X column;
        //! the result is formed from the Y and Z columns alone.
        for (int i = 0; i < 3; i++)
            Gte_Mac(i + 1, (int64_t)g.fc[i] * 4096 + m[3 * i] * (int64_t)v[0], 0);
        v[0] = 0;
    }
    Gte_MatVec(m, v, t, Sf(cmd), Lm(cmd));
    Gte_Summary();
}

// --- Colour commands ---

static void PushColour(void)
{
    GteRegisters &g = g_gte;
    uint32_t c = g.rgbc & 0xFF000000u;
    for (int i = 0; i < 3; i++) {
        int32_t v = g.mac[i + 1] >> 4;
        if (v < 0 || v > 255) {
            g.flag |= 1u << (21 - i);
            v = v < 0 ? 0 : 255;
        }
        c |= (uint32_t)v << (8 * i);
    }
    g.rgb[0] = g.rgb[1];
    g.rgb[1] = g.rgb[2];
    g.rgb[2] = c;
}

// MACi = value >> shift (32-bit), then IRi clamped.
static void SetMacIr(int i, int64_t value, int shift, int lm)
{
    g_gte.mac[i] = (int32_t)(value >> shift);
    Gte_SetIr(i, g_gte.mac[i], lm);
}

static uint8_t Channel(uint32_t rgb, int i)
{
    return (uint8_t)(rgb >> (8 * i));
}

// The shared depth-cue step over pi (one value per channel), then a push.
static void DepthCueColour(const int64_t p[3], uint32_t cmd)
{
    GteRegisters &g = g_gte;
    const int shift = Shift(cmd);
    for (int i = 0; i < 3; i++) {
        const int64_t t = (int64_t)g.fc[i] * 4096 - p[i];
        Gte_Mac(i + 1, t, 0); // overflow bits only
        int64_t u = t >> shift;
        if (u < -32768 || u > 32767) {
            u = u < 0 ? -32768 : 32767;
            g.flag |= 1u << (24 - i);
        }
        SetMacIr(i + 1, p[i] + (int64_t)g.ir[0] * u, shift, Lm(cmd));
    }
    PushColour();
}

// pi = ci x IRi x 16 for the light-modulated commands.
static void ColourTimesIr(uint32_t rgbc, int64_t p[3])
{
    for (int i = 0; i < 3; i++)
        p[i] = (int64_t)Channel(rgbc, i) * g_gte.ir[i + 1] * 16;
}

// IR = LCM x IR + BK.
static void LightColour(uint32_t cmd)
{
    const int16_t ir[3] = {g_gte.ir[1], g_gte.ir[2], g_gte.ir[3]};
    Gte_MatVec(g_gte.lcm, ir, g_gte.bk, Sf(cmd), Lm(cmd));
}

// IR = LLM x Vn; IR = LCM x IR + BK.
static void NormalLight(int n, uint32_t cmd)
{
    Gte_MatVec(g_gte.llm, g_gte.v[n], nullptr, Sf(cmd), Lm(cmd));
    LightColour(cmd);
}

static void DPCS(uint32_t cmd)
{
    g_gte.flag = 0;
    int64_t p[3];
    for (int i = 0; i < 3; i++)
        p[i] = (int64_t)Channel(g_gte.rgbc, i) << 16;
    DepthCueColour(p, cmd);
    Gte_Summary();
}

static void DPCT(uint32_t cmd)
{
    g_gte.flag = 0;
    for (int n = 0; n < 3; n++) {
        int64_t p[3];
        for (int i = 0; i < 3; i++)
            p[i] = (int64_t)Channel(g_gte.rgb[0], i) << 16;
        DepthCueColour(p, cmd);
    }
    Gte_Summary();
}

static void INTPL(uint32_t cmd)
{
    g_gte.flag = 0;
    int64_t p[3];
    for (int i = 0; i < 3; i++)
        p[i] = (int64_t)g_gte.ir[i + 1] * 4096;
    DepthCueColour(p, cmd);
    Gte_Summary();
}

static void DCPL(uint32_t cmd)
{
    g_gte.flag = 0;
    int64_t p[3];
    ColourTimesIr(g_gte.rgbc, p);
    DepthCueColour(p, cmd);
    Gte_Summary();
}

static void CDP(uint32_t cmd)
{
    g_gte.flag = 0;
    LightColour(cmd);
    int64_t p[3];
    ColourTimesIr(g_gte.rgbc, p);
    DepthCueColour(p, cmd);
    Gte_Summary();
}

// NCDS for vertices first..last.
static void NormalDepthCue(int first, int last, uint32_t cmd)
{
    g_gte.flag = 0;
    const uint32_t rgbc = g_gte.rgbc;
    for (int n = first; n <= last; n++) {
        NormalLight(n, cmd);
        int64_t p[3];
        ColourTimesIr(rgbc, p);
        DepthCueColour(p, cmd);
    }
    Gte_Summary();
}

static void NCDS(uint32_t cmd)
{
    NormalDepthCue(0, 0, cmd);
}
static void NCDT(uint32_t cmd)
{
    NormalDepthCue(0, 2, cmd);
}

// NCS for vertices first..last.
static void NormalColour(int first, int last, uint32_t cmd)
{
    g_gte.flag = 0;
    for (int n = first; n <= last; n++) {
        NormalLight(n, cmd);
        PushColour();
    }
    Gte_Summary();
}

static void NCS(uint32_t cmd)
{
    NormalColour(0, 0, cmd);
}
static void NCT(uint32_t cmd)
{
    NormalColour(0, 2, cmd);
}

// MACi = (ci x IRi x 16) >> shift; clamp; push.
static void ModulateColour(uint32_t rgbc, uint32_t cmd)
{
    int64_t p[3];
    ColourTimesIr(rgbc, p);
    for (int i = 0; i < 3; i++)
        SetMacIr(i + 1, p[i], Shift(cmd), Lm(cmd));
    PushColour();
}

// NCCS for vertices first..last.
static void NormalColourColour(int first, int last, uint32_t cmd)
{
    g_gte.flag = 0;
    const uint32_t rgbc = g_gte.rgbc;
    for (int n = first; n <= last; n++) {
        NormalLight(n, cmd);
        ModulateColour(rgbc, cmd);
    }
    Gte_Summary();
}

static void NCCS(uint32_t cmd)
{
    NormalColourColour(0, 0, cmd);
}
static void NCCT(uint32_t cmd)
{
    NormalColourColour(0, 2, cmd);
}

static void CC(uint32_t cmd)
{
    g_gte.flag = 0;
    LightColour(cmd);
    ModulateColour(g_gte.rgbc, cmd);
    Gte_Summary();
}

// --- Arithmetic ---

static void OP(uint32_t cmd)
{
    GteRegisters &g = g_gte;
    g.flag = 0;
    const int shift = Shift(cmd);
    const int64_t d1 = g.rt[0], d2 = g.rt[4], d3 = g.rt[8];
    const int64_t ir1 = g.ir[1], ir2 = g.ir[2], ir3 = g.ir[3];
    SetMacIr(1, d2 * ir3 - d3 * ir2, shift, Lm(cmd));
    SetMacIr(2, d3 * ir1 - d1 * ir3, shift, Lm(cmd));
    SetMacIr(3, d1 * ir2 - d2 * ir1, shift, Lm(cmd));
    Gte_Summary();
}

static void SQR(uint32_t cmd)
{
    g_gte.flag = 0;
    for (int i = 1; i <= 3; i++)
        SetMacIr(i, (int64_t)g_gte.ir[i] * g_gte.ir[i], Shift(cmd), Lm(cmd));
    Gte_Summary();
}

static void GPF(uint32_t cmd)
{
    g_gte.flag = 0;
    for (int i = 1; i <= 3; i++)
        SetMacIr(i, (int64_t)g_gte.ir[0] * g_gte.ir[i], Shift(cmd), Lm(cmd));
    PushColour();
    Gte_Summary();
}

static void GPL(uint32_t cmd)
{
    GteRegisters &g = g_gte;
    g.flag = 0;
    for (int i = 1; i <= 3; i++) {
        const int64_t prod = (int64_t)g.ir[0] * g.ir[i];
        if (Sf(cmd))
            g.mac[i] = Gte_Mac(i, (int64_t)g.mac[i] * 4096 + prod, 12);
        else
            g.mac[i] = (int32_t)(g.mac[i] + prod);
        Gte_SetIr(i, g.mac[i], Lm(cmd));
    }
    PushColour();
    Gte_Summary();
}

static void NOOP(uint32_t) {}

typedef void (*GteOp)(uint32_t cmd);

// The projections by sf and lm, called straight from the table.
template <int kSf, int kLm> static void RTPS_(uint32_t)
{
    Rtps<kSf, kLm>();
}
template <int kSf, int kLm> static void RTPT_(uint32_t)
{
    Rtpt<kSf, kLm>();
}

// Table index of a command word: opcode, then sf and lm.
static constexpr uint32_t OpIndex(uint32_t cmd)
{
    return (cmd & 0x3F) << 2 | (uint32_t)Sf(cmd) << 1 | (uint32_t)Lm(cmd);
}

static constexpr std::array<GteOp, 256> MakeOps()
{
    std::array<GteOp, 64> byOp{};
    for (auto &op : byOp)
        op = NOOP;
    byOp[0x06] = NCLIP_cmd;
    byOp[0x0C] = OP;
    byOp[0x10] = DPCS;
    byOp[0x11] = INTPL;
    byOp[0x12] = MVMVA;
    byOp[0x13] = NCDS;
    byOp[0x14] = CDP;
    byOp[0x16] = NCDT;
    byOp[0x1A] = DCPL;
    byOp[0x1B] = NCCS;
    byOp[0x1C] = CC;
    byOp[0x1E] = NCS;
    byOp[0x20] = NCT;
    byOp[0x28] = SQR;
    byOp[0x29] = DCPL;
    byOp[0x2A] = DPCT;
    byOp[0x2D] = AVSZ3_cmd;
    byOp[0x2E] = AVSZ4_cmd;
    byOp[0x3D] = GPF;
    byOp[0x3E] = GPL;
    byOp[0x3F] = NCCT;
    std::array<GteOp, 256> t{};
    for (uint32_t i = 0; i < 256; i++)
        t[i] = byOp[i >> 2];
    const GteOp rtps[4] = {RTPS_<0, 0>, RTPS_<0, 1>, RTPS_<1, 0>, RTPS_<1, 1>};
    const GteOp rtpt[4] = {RTPT_<0, 0>, RTPT_<0, 1>, RTPT_<1, 0>, RTPT_<1, 1>};
    for (uint32_t k = 0; k < 4; k++) {
        t[0x00 << 2 | k] = rtps[k];
        t[0x01 << 2 | k] = rtps[k];
        t[0x30 << 2 | k] = rtpt[k];
    }
    return t;
}

/// Command handlers by opcode and the sf and lm bits (OpIndex).
static constexpr std::array<GteOp, 256> gte_ops = MakeOps();

void Lumo_GteCommand(uint32_t cmd)
{
    gte_ops[OpIndex(cmd)](cmd);
}
