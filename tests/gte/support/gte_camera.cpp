/*
 * Resets the geometry registers to a fixed camera; the offset follows InitGeom, which would zero
 * it.
 */
#include "gte_camera.h"

#include "lumo/gte_internal.h"
#include "lumo/libgte.h"

#include <cstring>

void TestGte_LoadCamera(void)
{
    std::memset(&g_gte, 0, sizeof g_gte);
    InitGeom();
    SetGeomOffset(160, 120);
    Matrix m = {};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096;
    m.t[2] = 1000;
    SetRotMatrix(&m);
    SetTransMatrix(&m);
}
