// GTE register file: data and control register access rules, LZCR, the
// store of projected screen points, and the matrix-vector step.
#include "lumo/gte_internal.h"
#include "lumo/lumo_gte.h"
#include "lumo/pgxp_internal.h"

#include <bit>
#include <cstring>

// Owns the single GTE register set and translates between its typed fields and the 32-bit words
// that register access uses. Writes narrow a word to the field's width, and reads widen it again,
// so a value may not read back as written. Unknown register numbers are ignored on write and read
// as 0. The matrix step takes its inputs by pointer but leaves its results in MAC and IR of the
// same shared set.
GteRegisters g_gte;

// Nine 16-bit entries are spread over five registers, low half first, so pairs cross row ends:
// register 1 holds m[2] and m[3]. Register 4 holds m[8] alone and reads back sign-extended.
static int32_t PairRead(const int16_t *m, int reg)
{
    if (reg == 4) return m[8];
    // The cast to uint16_t stops a negative low entry from filling the upper half with ones.
    return (int32_t)(((uint32_t)(uint16_t)m[2 * reg + 1] << 16) | (uint16_t)m[2 * reg]);
}

static void PairWrite(int16_t *m, int reg, int32_t value)
{
    if (reg == 4) {
        m[8] = (int16_t)value;
        return;
    }
    // Writing 0x0002FFFF to register 1 sets m[2] to -1 and m[3] to 2.
    m[2 * reg] = (int16_t)value;
    m[2 * reg + 1] = (int16_t)((uint32_t)value >> 16);
}

static GteSxy UnpackSxy(int32_t value)
{
    return GteSxy{(int16_t)value, (int16_t)((uint32_t)value >> 16)};
}

// Leading bits equal to bit 31, 1..32.
static int32_t LeadingCount(int32_t value)
{
    // Inverting a negative value turns its leading ones into zeros, so one count serves both
    // signs. 0 and -1 give 32, and 1 gives 31.
    const uint32_t u = value < 0 ? ~(uint32_t)value : (uint32_t)value;
    return std::countl_zero(u);
}

void Lumo_GteDataWrite(int reg, int32_t value)
{
    GteRegisters &g = g_gte;
    // The vertex registers come first: they are written before every
    // projection, alternately as an x/y pair and a z.
    if ((unsigned)reg < 6) {
        int16_t *v = g.v[reg >> 1];
        if (reg & 1) {
            v[2] = (int16_t)value;
        } else {
            v[0] = (int16_t)value;
            v[1] = (int16_t)((uint32_t)value >> 16);
        }
        return;
    }
    switch (reg) {
    case 6:
        g.rgbc = (uint32_t)value;
        break;
    case 7:
        g.otz = (uint16_t)value;
        break;
    case 8:
    case 9:
    case 10:
    case 11:
        // Direct writes keep the low 16 bits without clamping and raise no flag, unlike results
        // that go through Gte_SetIr.
        g.ir[reg - 8] = (int16_t)value;
        break;
    case 12:
    case 13:
    case 14:
        g.sxy[reg - 12] = UnpackSxy(value);
        break;
    case 15:
        g.sxyp = UnpackSxy(value);
        break;
    case 16:
    case 17:
    case 18:
    case 19:
        // Depths are unsigned 16-bit, so 0x10005 is stored as 5.
        g.sz[reg - 16] = (uint16_t)value;
        break;
    case 20:
    case 21:
    case 22:
        g.rgb[reg - 20] = (uint32_t)value;
        break;
    case 23:
        g.res1 = (uint32_t)value;
        break;
    case 24:
    case 25:
    case 26:
    case 27:
        g.mac[reg - 24] = value;
        break;
    case 30:
        g.lzcs = value;
        // The count is worked out at write time, so register 31 is ready to read and cannot be
        // written by itself.
        g.lzcr = LeadingCount(value);
        break;
    default:
        break; // IRGB, ORGB, LZCR and out-of-range numbers ignore writes
    }
}

int32_t Lumo_GteDataRead(int reg)
{
    const GteRegisters &g = g_gte;
    switch (reg) {
    case 0:
    case 2:
    case 4:
        return (int32_t)(((uint32_t)(uint16_t)g.v[reg / 2][1] << 16) | (uint16_t)g.v[reg / 2][0]);
    case 1:
    case 3:
    case 5:
        // The z component comes back sign-extended, while an x/y read packs both halves without
        // sign extension.
        return g.v[reg / 2][2];
    case 6:
        return (int32_t)g.rgbc;
    case 7:
        return g.otz;
    case 8:
    case 9:
    case 10:
    case 11:
        return g.ir[reg - 8];
    case 12:
    case 13:
    case 14:
        return Gte_PackSxy(g.sxy[reg - 12]);
    case 15:
        return Gte_PackSxy(g.sxyp);
    case 16:
    case 17:
    case 18:
    case 19:
        return g.sz[reg - 16];
    case 20:
    case 21:
    case 22:
        return (int32_t)g.rgb[reg - 20];
    case 23:
        return (int32_t)g.res1;
    case 24:
    case 25:
    case 26:
    case 27:
        return g.mac[reg - 24];
    case 30:
        return g.lzcs;
    case 31:
        return g.lzcr;
    default:
        return 0;
    }
}

void Lumo_GteCtrlWrite(int reg, int32_t value)
{
    GteRegisters &g = g_gte;
    // The three matrices share one layout, so each range is rebased to 0..4 before the pair helper
    // sees it.
    if (reg >= 0 && reg <= 4) return PairWrite(g.rt, reg, value);
    if (reg >= 8 && reg <= 12) return PairWrite(g.llm, reg - 8, value);
    if (reg >= 16 && reg <= 20) return PairWrite(g.lcm, reg - 16, value);
    switch (reg) {
    case 5:
    case 6:
    case 7:
        g.tr[reg - 5] = value;
        break;
    case 13:
    case 14:
    case 15:
        g.bk[reg - 13] = value;
        break;
    case 21:
    case 22:
    case 23:
        g.fc[reg - 21] = value;
        break;
    //! The screen offsets keep whole pixels only; the fraction is dropped.
    case 24:
        // The shift rounds down: 0x00A08000 stores 160 and reads back as 0x00A00000, while
        // 0xFFFF8000 stores -1.
        g.ofx = value >> 16;
        break;
    case 25:
        g.ofy = value >> 16;
        break;
    case 26:
        g.h = (uint16_t)value;
        break;
    case 27:
        g.dqa = (int16_t)value;
        break;
    case 28:
        g.dqb = value;
        break;
    case 29:
        g.zsf3 = (int16_t)value;
        break;
    case 30:
        g.zsf4 = (int16_t)value;
        break;
    case 31:
        // The word is taken whole; the summary bit is not recomputed from the others.
        g.flag = (uint32_t)value;
        break;
    default:
        break;
    }
}

int32_t Lumo_GteCtrlRead(int reg)
{
    const GteRegisters &g = g_gte;
    if (reg >= 0 && reg <= 4) return PairRead(g.rt, reg);
    if (reg >= 8 && reg <= 12) return PairRead(g.llm, reg - 8);
    if (reg >= 16 && reg <= 20) return PairRead(g.lcm, reg - 16);
    switch (reg) {
    case 5:
    case 6:
    case 7:
        return g.tr[reg - 5];
    case 13:
    case 14:
    case 15:
        return g.bk[reg - 13];
    case 21:
    case 22:
    case 23:
        return g.fc[reg - 21];
    case 24:
        // Shifting as unsigned keeps a negative offset well defined.
        return (int32_t)((uint32_t)g.ofx << 16);
    case 25:
        return (int32_t)((uint32_t)g.ofy << 16);
    //! H reads back zero-extended.
    case 26:
        return g.h;
    case 27:
        return g.dqa;
    case 28:
        return g.dqb;
    case 29:
        return g.zsf3;
    case 30:
        return g.zsf4;
    case 31:
        return (int32_t)g.flag;
    default:
        return 0;
    }
}

void Lumo_GteStoreSxyTo(int reg, void *dst)
{
    const int32_t value = Lumo_GteDataRead(reg);
    // memcpy lets dst have any type or alignment.
    std::memcpy(dst, &value, sizeof value);
    if (!Pgxp_Active()) return;
    if (reg >= 12 && reg <= 15) {
        // Register 15 stands for the newest point, so it shares record 2 with register 14.
        const PgxpVertexRecord &record = g_pgxp_fifo[reg == 15 ? 2 : reg - 12];
        // A record is used only if it is from the current generation and its packed point equals
        // the word just stored. Otherwise it describes some other point.
        if (record.frame == Pgxp_Generation() && record.sxy == value) {
            PgxpStoreAddr(dst, &record);
            return;
        }
    }
    // Also reached for registers other than 12 to 15. It keeps a record tied to dst's earlier
    // contents from being applied to the new word.
    Pgxp_Invalidate(dst);
}

void Gte_MatVec(const int16_t *m, const int16_t v[3], const int32_t *t, int sf, int lm)
{
    const int shift = sf ? 12 : 0;
    const int64_t vx = v[0], vy = v[1], vz = v[2];
    int32_t mac[3];
    for (int i = 0; i < 3; i++) {
        const int64_t sum =
            (t ? (int64_t)t[i] * 4096 : 0) + m[3 * i] * vx + m[3 * i + 1] * vy + m[3 * i + 2] * vz;
        mac[i] = Gte_Mac(i + 1, sum, shift);
    }
    // Registers are written only after all three rows are summed, so inputs that lie inside g_gte
    // stay intact until then.
    for (int i = 0; i < 3; i++) {
        g_gte.mac[i + 1] = mac[i];
        Gte_SetIr(i + 1, mac[i], lm);
    }
}
