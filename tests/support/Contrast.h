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

// The contrast of a picture's main colour against `behind`: the commonest colour of its most
// covered pixels (its solid strokes or fill, not the edges smoothed into what lies behind it), as
// it shows over `behind`. A glyph reads by its main colour, not by a stray pixel of it.
inline double MainColour(const QImage& picture, const QColor& behind) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage shown = Over(image, behind);
    int most = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == most)
                ++counts[shown.pixel(x, y)];
    if (counts.empty())
        return 1.0;
    const auto main = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    return Ratio(QColor::fromRgb(main->first), behind);
}

}  // namespace contrast
