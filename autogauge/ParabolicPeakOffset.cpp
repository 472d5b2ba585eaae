/*
 * Solves the parabola through three samples for its vertex; values 1, 3, 2 give 0.5 / 3, about
 * 0.17.
 */
#include "autogauge/ParabolicPeakOffset.h"

double ParabolicPeakOffset(double y0, double y1, double y2) {
    if ((y0 > y1 && y1 > y2) || (y0 < y1 && y1 < y2))
        return 0.0;
    const double c = (y0 + y2) * 0.5 - y1;
    if (c > -1e-6 && c < 1e-6)
        return 0.0;
    const double x = -(0.5 * y2 - 0.5 * y0) / (2.0 * c);
    if (x < -0.99 || x > 0.99)
        return 0.0;
    return x;
}
