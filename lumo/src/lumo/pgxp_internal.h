// PGXP internals used by the projections and the SXY store.
#pragma once

#include "lumo/pgxp.h"

/// Vertex FIFO beside SXY0-SXY2 (entry 2 newest).
extern PgxpVertexRecord g_pgxp_fifo[3];

/// 1 while tracking is on.
int Pgxp_Active(void);
/// 1 while effect mode is on.
int Pgxp_EffectMode(void);
/// Current frame generation.
uint32_t Pgxp_Generation(void);
/// Makes the record of a projection of (vx, vy, vz) whose integer result is (sx, sy).
PgxpVertexRecord PgxpRecordVertex(int sf, int lm, int16_t vx, int16_t vy, int16_t vz, int sx,
                                  int sy);
/// Attaches a current record to `addr` (nothing for null, tracking off or a stale record).
void PgxpStoreAddr(const void *addr, const PgxpVertexRecord *record);
/// Makes every entry of `addr` unfindable.
void Pgxp_Invalidate(const void *addr);
