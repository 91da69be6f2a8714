// Geometry library: the console SDK's fixed-point math calls by their SDK
// names (4096 = 1.0, angles 4096 per turn), over the software GTE.
// Game thread only; no call allocates.
#pragma once

#include <cstdint>

/// 3x3 matrix (4096 = 1.0), row major, plus a translation in whole units.
struct Matrix {
    int16_t m[3][3]; // 0
    int32_t t[3];    // 20
};
static_assert(sizeof(Matrix) == 32, "Matrix layout");

/// Short vector; also a set of three angles (4096 per turn).
struct SVector {
    int16_t vx, vy, vz, pad;
};
static_assert(sizeof(SVector) == 8, "SVector layout");

/// Long vector.
struct Vector {
    int32_t vx, vy, vz, pad;
};
static_assert(sizeof(Vector) == 16, "Vector layout");

/// Colour with a code byte, as held in RGBC and the colour FIFO.
struct CVector {
    uint8_t r, g, b, code;
};
static_assert(sizeof(CVector) == 4, "CVector layout");

// --- Trigonometry and square root ---
/// Sine of angle `a` (4096 per turn), 4096 = 1.0.
int rsin(int a);
/// Cosine of angle `a` (4096 per turn), 4096 = 1.0.
int rcos(int a);
/// Angle of the point (x, y), -2048..2048; 0 for (0, 0).
int ratan2(int y, int x);
/// Table-based integer square root (a little low for large values); logs a
/// warning for a negative argument and still returns a value.
long SquareRoot0(long a);

// --- Matrices ---
/// m's 3x3 = Rx * Ry * Rz of the three angles; translation untouched. Returns m.
Matrix *RotMatrix(const SVector *angles, Matrix *m);
/// m's 3x3 = Ry * Rx * Rz. Returns m.
Matrix *RotMatrixYXZ(const SVector *angles, Matrix *m);
/// m's 3x3 = Rz * Ry * Rx. Returns m.
Matrix *RotMatrixZYX(const SVector *angles, Matrix *m);
/// m's 3x3 = Ry(a) * m's 3x3. Returns m.
Matrix *RotMatrixY(long a, Matrix *m);
/// m's 3x3 = Rz(a) * m's 3x3. Returns m.
Matrix *RotMatrixZ(long a, Matrix *m);
/// m's translation = v. Returns m.
Matrix *TransMatrix(Matrix *m, const Vector *v);
/// Scales column j of m's 3x3 by v[j] (4096 = 1.0). Returns m.
Matrix *ScaleMatrix(Matrix *m, const Vector *v);
/// out = m0 composed with m1, through the GTE registers; out may alias either. Returns out.
Matrix *CompMatrix(const Matrix *m0, const Matrix *m1, Matrix *out);
/// Saves RT/TR on the 20-slot matrix stack; a full stack logs an error and changes nothing.
void PushMatrix(void);
/// Restores RT/TR from the stack; an empty stack logs an error and changes nothing.
void PopMatrix(void);

// --- GTE register loads ---
void SetRotMatrix(const Matrix *m);
void SetTransMatrix(const Matrix *m);
void SetLightMatrix(const Matrix *m);
void SetColorMatrix(const Matrix *m);
/// Background colour: RBK, GBK, BBK = r, g, b << 4.
void SetBackColor(long r, long g, long b);
/// Far colour: RFC, GFC, BFC = r, g, b << 4.
void SetFarColor(long r, long g, long b);
/// Screen offset in whole pixels (low 16 bits of each, signed).
void SetGeomOffset(long ofx, long ofy);
/// Projection distance H (low 16 bits).
void SetGeomScreen(long h);
/// Loads the usual screen constants: ZSF3 341, ZSF4 256, H 1000, DQA -4194, DQB 320, offset 0.
void InitGeom(void);

// --- Transformation and projection ---
/// out = RT * v + TR (unsaturated); flag = the GTE FLAG word.
void RotTrans(const SVector *v, Vector *out, int32_t *flag);
/// out = m's 3x3 * v >> 12; the GTE is not touched. Returns m.
Matrix *ApplyMatrix(const Matrix *m, const SVector *v, Vector *out);
/// out = m's 3x3 * v / 4096 for a long vector, exact where the result fits
/// 32 bits (wraps beyond); the GTE is not touched. Returns m.
Matrix *ApplyMatrixLV(const Matrix *m, const Vector *v, Vector *out);
/// Projects v: sxy = packed screen point, p = depth cue (IR0), flag = FLAG. Returns SZ3 >> 2.
int32_t RotTransPers(const SVector *v, int32_t *sxy, int32_t *p, int32_t *flag);
/// Projects three points; returns SZ3 >> 2 of pt2.
int32_t RotTransPers3(const SVector *pt0, const SVector *pt1, const SVector *pt2, int32_t *sxy0,
                      int32_t *sxy1, int32_t *sxy2, int32_t *p, int32_t *flag);
/// Projects four points; flag = both runs' FLAG ORed; returns SZ3 >> 2 of pt3.
int32_t RotTransPers4(const SVector *pt0, const SVector *pt1, const SVector *pt2,
                      const SVector *pt3, int32_t *sxy0, int32_t *sxy1, int32_t *sxy2,
                      int32_t *sxy3, int32_t *p, int32_t *flag);
/// Projects a triangle and returns its NCLIP value; when that is positive also
/// writes the screen points, p, otz (AVSZ3) and flag.
int32_t RotAverageNclip3(const SVector *pt0, const SVector *pt1, const SVector *pt2, int32_t *sxy0,
                         int32_t *sxy1, int32_t *sxy2, int32_t *p, int32_t *otz, int32_t *flag);
/// As RotAverageNclip3 for a quad (AVSZ4 over the four depths); the fourth
/// point is projected only when the first triangle faces the camera.
int32_t RotAverageNclip4(const SVector *pt0, const SVector *pt1, const SVector *pt2,
                         const SVector *pt3, int32_t *sxy0, int32_t *sxy1, int32_t *sxy2,
                         int32_t *sxy3, int32_t *p, int32_t *otz, int32_t *flag);
/// out = a x b over the low 16 bits of each component (unsaturated).
void OuterProduct0(const Vector *a, const Vector *b, Vector *out);
/// out = v scaled to length 4096 (low 16 bits of each component used).
void VectorNormal(const Vector *v, Vector *out);
