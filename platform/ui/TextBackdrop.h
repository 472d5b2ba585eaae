#pragma once
// Where a text of a fixed colour (one that carries a meaning, such as a comparison's green or red)
// stands. Those colours are made for a light background; on a dark palette one of them may not
// read on the palette's own background, and then the program paints white behind it.

#include <QColor>

// The contrast of two colours as accessibility guidelines measure it, from 1 (the same
// luminance) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The background a text of this colour stands on: the palette's own, unless that is darker than
// the text and the text does not read on it (less than 4.5:1); then white.
QColor TextBackdrop(const QColor& text, const QColor& background);
