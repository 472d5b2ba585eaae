#include "autogauge/SplineSecondDerivatives.h"

#include <cmath>
#include <vector>

void SplineSecondDerivatives(const double* y, int32_t n, double startSlope, double endSlope,
                             double* y2) {
    if (n <= 0 || !y || !y2)
        return;
    if (n < 3) {
        // Two points or one: the natural spline is a straight line, and the sweep below would
        // read before its work array.
        for (int32_t i = 0; i < n; ++i)
            y2[i] = 0.0;
        return;
    }
    std::vector<double> u(static_cast<size_t>(n - 1));
    if (startSlope > kNaturalSplineSlope) {
        y2[0] = 0.0;
        u[0] = 0.0;
    } else {
        y2[0] = -0.5;
        u[0] = 3.0 * ((y[1] - y[0]) - startSlope);
    }
    for (int32_t i = 1; i <= n - 2; ++i) {
        const double p = 0.5 * y2[i - 1] + 2.0;
        y2[i] = -0.5 / p;
        u[i] = (3.0 * ((y[i + 1] - y[i]) - (y[i] - y[i - 1])) - 0.5 * u[i - 1]) / p;
    }
    double qn = 0.0;
    double un = 0.0;
    if (!(endSlope > kNaturalSplineSlope)) {
        qn = 0.5;
        un = 3.0 * (endSlope - (y[n - 1] - y[n - 2]));
    }
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0);
    for (int32_t k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
}

double SplineValue(const double* y, const double* d2, double d2Scale, int32_t n, double x) {
    if (n <= 0)
        return 0.0;
    if (n == 1)
        return y[0];
    // A position that is not a number, or lies outside the samples, is read at the nearer end.
    if (!(x > 0.0))
        x = 0.0;
    if (x > n - 1)
        x = n - 1;
    int32_t lo = static_cast<int32_t>(std::floor(x));
    if (lo > n - 2)
        lo = n - 2;
    const int32_t hi = lo + 1;
    const double a = hi - x;
    const double b = x - lo;
    const double y2lo = d2Scale * d2[lo];
    const double y2hi = d2Scale * d2[hi];
    return a * y[lo] + b * y[hi] + ((a * a * a - a) * y2lo + (b * b * b - b) * y2hi) / 6.0;
}
