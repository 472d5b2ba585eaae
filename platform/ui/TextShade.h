#pragma once
// The colour a text of a fixed colour (one that carries a meaning, such as a comparison's green or
// red) is drawn in. Those colours are made for a light palette and are drawn as they are there.
// On a dark palette one of them may not read on what lies behind it; then it is drawn in a shade
// of its own hue that does, on that background itself: nothing is painted behind it. Marks of a
// fixed colour (the record manager's signs, the tool bar's coloured glyphs) are shaded alike.

#include <QColor>
#include <QPalette>

// The contrast of two colours as accessibility guidelines measure it, from 1 (the same
// luminance) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The contrast a text needs on what lies behind it, and a mark or line (a glyph, a sign).
constexpr double kTextContrast = 4.5;
constexpr double kMarkContrast = 3.0;

// The text's own colour where it reads on the background (at least `least`, 4.5:1 for a text);
// otherwise the nearest shade of its hue and saturation that does: lighter where white reads on
// the background, darker where it does not.
QColor ReadableShade(const QColor& text, const QColor& background, double least = kTextContrast);

// Whether the palette's window is dark: white stands out more on it than black.
bool IsDarkPalette(const QPalette& palette);

// A fixed-colour text on the palette's colour `behind` (its base, its highlight, its window): as
// drawn on a palette whose window is light, its readable shade on a dark one.
QColor TextShade(const QColor& text, const QPalette& palette, QPalette::ColorRole behind);

// The same for a fixed-colour mark, which needs 3:1 where a text needs 4.5:1.
QColor MarkShade(const QColor& mark, const QPalette& palette, QPalette::ColorRole behind);
