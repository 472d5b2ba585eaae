#pragma once
// Three-point peak interpolation: where between samples an echo's extremum lies.

// The offset, in samples from the middle one, of the vertex of the parabola through (-1, y0),
// (0, y1) and (1, y2). 0 when the three values rise or fall strictly, when the parabola is
// nearly flat, and when the vertex lies more than 0.99 samples away.
double ParabolicPeakOffset(double y0, double y1, double y2);
