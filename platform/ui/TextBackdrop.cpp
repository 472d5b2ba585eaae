/*
 * Chooses the background for a fixed-colour text by comparing relative luminances: the given
 * background where the text reads on it, white otherwise.
 */
#include "platform/ui/TextBackdrop.h"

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

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TextBackdrop(const QColor& text, const QColor& background) {
    // A background at least as light as the text is kept, however low the contrast.
    if (RelativeLuminance(background) >= RelativeLuminance(text) ||
        ContrastRatio(text, background) >= kReadable)
        return background;
    return QColor(Qt::white);
}
