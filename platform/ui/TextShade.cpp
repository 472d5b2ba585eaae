#include "platform/ui/TextShade.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kReadable = 4.5;

double RelativeLuminance(const QColor& c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

bool Reads(const QColor& text, const QColor& background) {
    return ContrastRatio(text, background) >= kReadable;
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableShade(const QColor& text, const QColor& background) {
    const QColor opaque = text.toRgb();
    if (Reads(opaque, background))
        return text;
    // With hue and saturation kept, the luminance rises steadily with the lightness from black to
    // white, and one of the two always reads: where white does not reach 4.5:1, black does. So
    // the search between the text's lightness and that end ends on the nearest shade that reads.
    const int hue = opaque.hslHue();
    const int saturation = opaque.hslSaturation();
    const auto shade = [&](int lightness) { return QColor::fromHsl(hue, saturation, lightness); };
    int low = opaque.lightness();
    int high = 255;
    if (Reads(Qt::white, background)) {
        while (low < high) {
            const int middle = (low + high) / 2;
            if (Reads(shade(middle), background))
                high = middle;
            else
                low = middle + 1;
        }
    } else {
        high = low;
        low = 0;
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            if (Reads(shade(middle), background))
                low = middle;
            else
                high = middle - 1;
        }
    }
    QColor readable = shade(low).toRgb();
    readable.setAlpha(text.alpha());
    return readable;
}

QColor TextShade(const QColor& text, const QPalette& palette, QPalette::ColorRole behind) {
    const QColor window = palette.color(QPalette::Window);
    const bool dark = ContrastRatio(Qt::white, window) > ContrastRatio(Qt::black, window);
    return dark ? ReadableShade(text, palette.color(behind)) : text;
}
