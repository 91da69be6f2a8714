// Console SDK geometry calls run through the GTE register interface.
#include "game/render/geom_calls.h"

#include "lumo/lumo_gte.h"

#include <algorithm>

namespace
{

// The SHIFT forms drop 12 fraction bits inside the GTE; the plain forms keep them for the caller
// to shift out.
enum : uint32_t {
    GTE_MVMVA_RT_V0 = 0x486012, // rotation x V0, shift 12, no translation
    GTE_GPF_SHIFT = 0x198003D,
    GTE_GPF = 0x190003D,
    GTE_GPL_SHIFT = 0x1A8003E,
    GTE_GPL = 0x1A0003E,
};

// The low half is masked so that a negative value does not spill its sign into the high half:
// Pack(-1, 2) is 0x2FFFF.
int32_t Pack(int32_t lo, int32_t hi)
{
    return int32_t((uint32_t(lo) & 0xFFFFu) | (uint32_t(hi) << 16));
}

// IR1..IR3 after an MVMVA of the loaded rotation with (x, y, z) in V0.
void RotateV0(int32_t x, int32_t y, int32_t z, int32_t ir[3])
{
    Lumo_GteDataWrite(0, Pack(x, y));
    Lumo_GteDataWrite(1, z);
    Lumo_GteCommand(GTE_MVMVA_RT_V0);
    for (int i = 0; i < 3; ++i)
        ir[i] = Lumo_GteDataRead(9 + i);
}

// Column by column through the loaded rotation, so m may alias the source.
void MultiplyColumns(const Matrix *m1, Matrix *m2)
{
    int32_t columns[3][3];
    for (int j = 0; j < 3; ++j)
        RotateV0(m1->m[0][j], m1->m[1][j], m1->m[2][j], columns[j]);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            m2->m[i][j] = int16_t(columns[j][i]);
}

// IR0 is the weight by which GPF and GPL multiply the vector in IR1 to IR3.
void LoadIr(int32_t ir0, int32_t x, int32_t y, int32_t z)
{
    Lumo_GteDataWrite(8, ir0);
    Lumo_GteDataWrite(9, x);
    Lumo_GteDataWrite(10, y);
    Lumo_GteDataWrite(11, z);
}

} // namespace

void SetDQA(int32_t v)
{
    Lumo_GteCtrlWrite(27, v);
}

void SetDQB(int32_t v)
{
    Lumo_GteCtrlWrite(28, v);
}

// For near 1000, far 5000 and h 240, d is 4000, the ratio -1250, DQA -1333 and DQB 5120 << 12.
// That puts the depth cue at about 0 at the near distance and 4096 at the far one.
void SetFogNearFar(int32_t near_z, int32_t far_z, int32_t h)
{
    const int32_t d = int32_t(uint32_t(far_z) - uint32_t(near_z));
    if (d < 100 || h == 0) return;
    // 32-bit products and quotients as the console computed them, wrapping.
    const int32_t product = int32_t(uint32_t(near_z) * uint32_t(far_z));
    const int32_t ratio = int32_t(0u - uint32_t(product)) / d;
    const int64_t dqa = (int64_t(ratio) * 256) / h;
    // DQA is a signed 16-bit register, so a small h must saturate here instead of wrapping to the
    // opposite sign.
    SetDQA(int32_t(std::clamp<int64_t>(dqa, -32768, 32767)));
    const int32_t dqb = int32_t(uint32_t(far_z) << 12) / d;
    SetDQB(int32_t(uint32_t(dqb) << 12));
}

Matrix *MulMatrix0(const Matrix *m0, const Matrix *m1, Matrix *m2)
{
    // MultiplyColumns takes its left operand from the GTE, so m0 has to be loaded first.
    SetRotMatrix(m0);
    MultiplyColumns(m1, m2);
    return m2;
}

Matrix *MulRotMatrix(Matrix *m)
{
    MultiplyColumns(m, m);
    return m;
}

void LoadAverageShort12(const SVector *a, const SVector *b, int32_t p0, int32_t p1, SVector *out)
{
    LoadIr(p0, a->vx, a->vy, a->vz);
    Lumo_GteCommand(GTE_GPF_SHIFT);
    // Reloading IR leaves MAC1 to MAC3 alone; they carry the first product into GPL, which adds to
    // them.
    LoadIr(p1, b->vx, b->vy, b->vz);
    Lumo_GteCommand(GTE_GPL_SHIFT);
    out->vx = int16_t(Lumo_GteDataRead(9));
    out->vy = int16_t(Lumo_GteDataRead(10));
    out->vz = int16_t(Lumo_GteDataRead(11));
}

void LoadAverageCol(const uint8_t *c0, const uint8_t *c1, int32_t p0, int32_t p1, uint8_t *c2)
{
    LoadIr(p0, c0[0], c0[1], c0[2]);
    Lumo_GteCommand(GTE_GPF);
    LoadIr(p1, c1[0], c1[1], c1[2]);
    Lumo_GteCommand(GTE_GPL);
    // Reads MAC1 to MAC3, which still hold 12 fraction bits. Channels 200 and 100 with both
    // weights 2048 sum to 614400, and the shift gives 150.
    for (int i = 0; i < 3; ++i)
        c2[i] = uint8_t(Lumo_GteDataRead(25 + i) >> 12);
}

SVector *ApplyMatrixSV(const Matrix *m, const SVector *v, SVector *out)
{
    SetRotMatrix(m);
    int32_t ir[3];
    // The result goes through a local array, so out may be the same vector as v.
    RotateV0(v->vx, v->vy, v->vz, ir);
    out->vx = int16_t(ir[0]);
    out->vy = int16_t(ir[1]);
    out->vz = int16_t(ir[2]);
    return out;
}
