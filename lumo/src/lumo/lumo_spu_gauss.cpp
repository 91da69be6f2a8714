// The Gaussian interpolation weights. The 512-point kernel g is a smooth
// 4-tap bell: a Mitchell-Netravali cubic (B = 0.89, C = 0.046) scaled to
// 32640 and sampled half a step off the integer positions, nudged at a few
// reference points that the chip's table is known to hold, and rounded so
// that each group of four weights keeps the chip's total (32639 to 32641).
#include "lumo/lumo_spu_internal.h"

#include <cmath>

int32_t spu_gauss_tbl[256][4];

namespace
{

constexpr double kB = 0.89;
constexpr double kC = 0.046;
constexpr double kScale = 32640.0;

double Cubic(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return ((12 - 9 * kB - 6 * kC) * x * x * x + (-18 + 12 * kB + 6 * kC) * x * x +
                (6 - 2 * kB)) /
               6;
    if (x < 2.0)
        return ((-kB - 6 * kC) * x * x * x + (6 * kB + 30 * kC) * x * x + (-12 * kB - 48 * kC) * x +
                (8 * kB + 24 * kC)) /
               6;
    return 0.0;
}

// Kernel value at table index i: sample distance 2 - (i + 0.5) / 256.
double Model(int i)
{
    return kScale * Cubic(2.0 - (i + 0.5) / 256.0);
}

// Table index of the weight applied to history tap `tap` (0 oldest .. 3
// newest) in group f.
int TapIndex(int tap, int f)
{
    switch (tap) {
    case 0:
        return 0xFF - f;
    case 1:
        return 0x1FF - f;
    case 2:
        return 0x100 + f;
    default:
        return f;
    }
}

// Reference weights of groups 0, 1 and 127, per tap (oldest .. newest).
constexpr int kRefGroups[3] = {0, 1, 127};
constexpr int kRef[3][4] = {
    {4807, 22963, 4871, -1},
    {4744, 22962, 4935, -1},
    {424, 15948, 15855, 412},
};

} // namespace

void Spu_BuildGaussTable(void)
{
    // The residual of the model at the reference groups, per tap; between
    // groups 1 and 127 it is interpolated linearly, so every group keeps
    // (almost exactly) the same total as its neighbours.
    double residual[3][4];
    for (int r = 0; r < 3; r++)
        for (int tap = 0; tap < 4; tap++)
            residual[r][tap] = kRef[r][tap] - Model(TapIndex(tap, kRefGroups[r]));

    int32_t g[512];
    for (int f = 0; f < 128; f++) {
        double value[4];
        double total = 0;
        for (int tap = 0; tap < 4; tap++) {
            double r = residual[0][tap];
            if (f > 0)
                r = residual[1][tap] + (residual[2][tap] - residual[1][tap]) * (f - 1) / 126.0;
            value[tap] = Model(TapIndex(tap, f)) + r;
            total += value[tap];
        }
        // Largest-remainder rounding to the rounded total.
        int32_t floor_v[4];
        int32_t sum = 0;
        for (int tap = 0; tap < 4; tap++) {
            floor_v[tap] = static_cast<int32_t>(std::floor(value[tap] + 1e-9));
            sum += floor_v[tap];
        }
        int32_t need = static_cast<int32_t>(std::lround(total)) - sum;
        while (need > 0) {
            int best = -1;
            double best_frac = -1;
            for (int tap = 0; tap < 4; tap++) {
                const double frac = value[tap] - floor_v[tap];
                if (frac > best_frac && frac < 1.0 && value[tap] - floor_v[tap] > 1e-9) {
                    best_frac = frac;
                    best = tap;
                }
            }
            if (best < 0) break;
            floor_v[best]++;
            value[best] = floor_v[best];
            need--;
        }
        for (int tap = 0; tap < 4; tap++)
            g[TapIndex(tap, f)] = floor_v[tap];
    }
    for (int f = 0; f < 256; f++)
        for (int tap = 0; tap < 4; tap++)
            spu_gauss_tbl[f][tap] = g[TapIndex(tap, f)];
}
