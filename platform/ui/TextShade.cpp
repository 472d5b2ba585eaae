#include "platform/ui/TextShade.h"

#include <algorithm>
#include <cmath>

namespace {

double RelativeLuminance(const QColor& c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableShade(const QColor& text, const QColor& background, double least) {
    const auto reads = [least](const QColor& colour, const QColor& behind) {
        return ContrastRatio(colour, behind) >= least;
    };
    const QColor opaque = text.toRgb();
    if (reads(opaque, background))
        return text;
    // With hue and saturation kept, the luminance rises steadily with the lightness from black to
    // white, and one of the two always reads (whatever the background, one of them reaches 4.58:1
    // on it): where white does not, black does. So
    // the search between the text's lightness and that end ends on the nearest shade that reads.
    const int hue = opaque.hslHue();
    const int saturation = opaque.hslSaturation();
    const auto shade = [&](int lightness) { return QColor::fromHsl(hue, saturation, lightness); };
    int low = opaque.lightness();
    int high = 255;
    if (reads(Qt::white, background)) {
        while (low < high) {
            const int middle = (low + high) / 2;
            if (reads(shade(middle), background))
                high = middle;
            else
                low = middle + 1;
        }
    } else {
        high = low;
        low = 0;
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            if (reads(shade(middle), background))
                low = middle;
            else
                high = middle - 1;
        }
    }
    QColor readable = shade(low).toRgb();
    readable.setAlpha(text.alpha());
    return readable;
}

bool IsDarkPalette(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    return ContrastRatio(Qt::white, window) > ContrastRatio(Qt::black, window);
}

QColor TextShade(const QColor& text, const QPalette& palette, QPalette::ColorRole behind) {
    return IsDarkPalette(palette) ? ReadableShade(text, palette.color(behind)) : text;
}

QColor MarkShade(const QColor& mark, const QPalette& palette, QPalette::ColorRole behind) {
    return IsDarkPalette(palette) ? ReadableShade(mark, palette.color(behind), kMarkContrast)
                                  : mark;
}
