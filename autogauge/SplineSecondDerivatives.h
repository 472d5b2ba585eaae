#pragma once
// Second derivatives of the cubic spline through equally spaced points.

#include <cstdint>

// An end slope above this makes that end natural (second derivative 0).
constexpr double kNaturalSplineSlope = 9.9e29;

// Fills y2[0..n-1] with the second derivatives of the cubic spline through (i, y[i]) at unit
// spacing. startSlope/endSlope give the first derivative at each end; a value above
// kNaturalSplineSlope makes that end natural. Fewer than three points give a straight line (all
// zero).
void SplineSecondDerivatives(const double* y, int32_t n, double startSlope, double endSlope,
                             double* y2);

// Value at x of the cubic spline through (i, y[i]) whose second derivatives are d2Scale x d2[i],
// taken between the two samples around x (x is limited to 0..n-1). The waves keep their
// curvature, the negated second derivatives, and pass d2Scale -1.
double SplineValue(const double* y, const double* d2, double d2Scale, int32_t n, double x);
