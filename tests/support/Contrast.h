#pragma once
// How well a text or mark stands out from what lies behind it, measured as the web's
// accessibility guidelines measure it: the ratio of two colours' relative luminances, from 1
// (the same) to 21 (black on white). Text wants at least 4.5, a mark at least 3.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/ui/TextShade.h"

namespace contrast {

// The program's own measure, so that a test and the colours it checks agree on what reads.
inline double Ratio(const QColor& a, const QColor& b) {
    return ContrastRatio(a, b);
}

// The commonest colour in the image's area: what lies behind the texts and marks there.
inline QColor Commonest(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    if (counts.empty())
        return {};
    return QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                               return a.second < b.second;
                           })->first);
}

// The contrast of the area's pixel that stands out most against `behind`: the core of a glyph
// or stroke, whatever its edges are smoothed into.
inline double Strongest(const QImage& image, const QRect& area, const QColor& behind) {
    double best = 1.0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, Ratio(QColor::fromRgb(image.pixel(x, y)), behind));
    return best;
}

// A picture (with transparent parts) as it shows over a background of one colour.
inline QImage Over(const QImage& picture, const QColor& background) {
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(background);
    QPainter p(&shown);
    p.drawImage(0, 0, picture);
    return shown;
}

// How far a glyph or mark stands out from `behind` as it shows over it: the median contrast of its
// pixels that are at least half covered, so that neither a stray strong pixel nor the smoothed
// edges decide, and a thin stroke counts as weaker than its colour.
inline double Drawn(const QImage& picture, const QColor& behind) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage shown = Over(image, behind);
    std::vector<double> ratios;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128)
                ratios.push_back(Ratio(QColor::fromRgb(shown.pixel(x, y)), behind));
    if (ratios.empty())
        return 1.0;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

// The contrast against `behind` of the commonest colour in a shot of the screen other than
// `behind` itself: the solid colour of a mark drawn there with strokes wide enough to have one.
inline double MainColour(const QImage& shot, const QColor& behind) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if ((shot.pixel(x, y) | 0xFF000000u) != behind.rgb())
                ++counts[shot.pixel(x, y) | 0xFF000000u];
    if (counts.empty())
        return 1.0;
    const auto main = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    return Ratio(QColor::fromRgb(main->first), behind);
}

}  // namespace contrast
