#include "app/ui/TrovArt.h"

#include <QApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/CommandIds.h"
#include "platform/ui/TextShade.h"

namespace trovart {
namespace {

QPixmap Glyph(const QString& text, QColor color, int pointSize = 13, bool bold = false) {
    const int size = 24;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pointSize + 4);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
    return pixmap;
}

// A sheet with a folded corner and a mark on it.
QPixmap Sheet(const QString& mark, QColor markColor) {
    const int size = 24;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(5, 2);
    sheet.lineTo(15, 2);
    sheet.lineTo(20, 7);
    sheet.lineTo(20, 22);
    sheet.lineTo(5, 22);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 100), 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(15, 2, 15, 7);
    p.drawLine(15, 7, 20, 7);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(markColor);
    p.drawText(QRect(5, 8, 15, 14), Qt::AlignCenter, mark);
    return pixmap;
}

// A printer: paper in, body, paper out.
QPixmap Printer(QColor ink) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7.5, 3.5, 9, 6));
    p.setBrush(QColor(200, 204, 212));
    p.drawRoundedRect(QRectF(3.5, 9.5, 17, 8), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7.5, 14.5, 9, 6));
    p.drawLine(QPointF(9, 17), QPointF(15, 17));
    return pixmap;
}

// A bare glyph on the tool bar: in the palette's button text, and in its disabled button text for
// a command that is off, so that it looks off as the style's own icons do, light or dark.
QIcon ButtonGlyph(const QString& text, int pointSize = 13, bool bold = false) {
    const QPalette palette = QApplication::palette();
    QIcon icon(Glyph(text, palette.color(QPalette::Active, QPalette::ButtonText), pointSize, bold));
    icon.addPixmap(
        Glyph(text, palette.color(QPalette::Disabled, QPalette::ButtonText), pointSize, bold),
        QIcon::Disabled);
    return icon;
}

// How far a coloured glyph of a command that is on stands out beyond a glyph of one that is off.
constexpr double kAboveDisabled = 0.5;

// How far a drawn glyph stands out from the bar: the median contrast of its pixels that are at
// least half covered. The thin strokes of an arrow or a ring cover few pixels whole and show
// weaker than their colour, so the colour alone would overrate them.
double DrawnContrast(const QPixmap& glyph, const QColor& bar) {
    const QImage picture = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(bar);
    QPainter(&shown).drawImage(0, 0, picture);
    std::vector<double> ratios;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) >= 128)
                ratios.push_back(ContrastRatio(QColor::fromRgb(shown.pixel(x, y)), bar));
    if (ratios.empty())
        return 1.0;
    const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
    std::nth_element(ratios.begin(), middle, ratios.end());
    return *middle;
}

// A bare glyph of its own colour on the tool bar. Its colour is made for a light bar and drawn as
// it is there. A dark bar swallows it, so there it is drawn in the nearest lighter shade of its
// hue that stands out as a mark and clearly more than the glyph of a command that is off, which
// is drawn in the palette's disabled button text (greying a lighter colour would not dim it).
QIcon ColouredGlyph(const QString& text, const QColor& color, int pointSize, bool bold = false) {
    const QPalette palette = QApplication::palette();
    if (!IsDarkPalette(palette))
        return QIcon(Glyph(text, color, pointSize, bold));
    // The glyph stands on the bar, or on its button under the mouse: on the lighter of the two
    // it stands out least.
    QColor bar = palette.color(QPalette::Window);
    const QColor button = palette.color(QPalette::Button);
    if (ContrastRatio(button, Qt::black) > ContrastRatio(bar, Qt::black))
        bar = button;
    const QColor off = palette.color(QPalette::Disabled, QPalette::ButtonText);
    const double wanted = std::max(kMarkContrast, ContrastRatio(off, bar) + kAboveDisabled);
    // The lightest shade is white; the search takes the darkest that stands out as wanted, as
    // drawn. A lighter shade never stands out less.
    const QColor own = color.toRgb();
    const auto shade = [&own](int lightness) {
        return QColor::fromHsl(own.hslHue(), own.hslSaturation(), lightness);
    };
    int low = own.lightness();
    int high = 255;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (DrawnContrast(Glyph(text, shade(middle), pointSize, bold), bar) >= wanted)
            high = middle;
        else
            low = middle + 1;
    }
    QIcon icon(Glyph(text, shade(low), pointSize, bold));
    icon.addPixmap(Glyph(text, off, pointSize, bold), QIcon::Disabled);
    return icon;
}

}  // namespace

QIcon CommandIcon(int id) {
    // Marks on a white sheet or paper keep the dark ink; a bare glyph stands on the tool bar
    // and takes the palette's button text, light or dark, or its own blue or green, shaded on a
    // dark bar.
    const QColor ink(60, 64, 72);
    const QColor blue(40, 120, 220);
    const QColor green(40, 140, 70);
    QStyle* style = QApplication::style();
    switch (id) {
        case cmd::kFileNew:
            return QIcon(Sheet(QString(), ink));
        case cmd::kFileOpen:
            return style->standardIcon(QStyle::SP_DirOpenIcon);
        case cmd::kFileSave:
            return style->standardIcon(QStyle::SP_DialogSaveButton);
        case cmd::kExportMeasurementData:
            return QIcon(Sheet(QStringLiteral("\u2197"), blue));
        case cmd::kEditCut:
            return ButtonGlyph(QStringLiteral("\u2702"));
        case cmd::kEditCopy:
            return ButtonGlyph(QStringLiteral("\u2750"));
        case cmd::kEditPaste:
            return QIcon(Sheet(QStringLiteral("\u2193"), ink));
        case cmd::kEditUndo:
            return ButtonGlyph(QStringLiteral("\u21B6"), 14, true);
        case cmd::kMarkVerified:
            return ColouredGlyph(QStringLiteral("\u2714"), green, 14);
        case cmd::kToolsOptions:
            return ButtonGlyph(QStringLiteral("\u2699"), 15);
        case cmd::kToolsCalibrate:
            return ColouredGlyph(QStringLiteral("\u25CE"), blue, 15);
        case cmd::kToolsAutogauge:
            return ColouredGlyph(QStringLiteral("A"), blue, 13, true);
        case cmd::kGaugeImport:
            return ColouredGlyph(QStringLiteral("\u21E9"), green, 15);
        case cmd::kGaugeExport:
            return ColouredGlyph(QStringLiteral("\u21E7"), blue, 15);
        case cmd::kGaugeCalRecords:
            return ButtonGlyph(QStringLiteral("\u21C5"), 15);
        case cmd::kPreviousDocument:
            return ButtonGlyph(QStringLiteral("\u25C0"), 11);
        case cmd::kNextDocument:
            return ButtonGlyph(QStringLiteral("\u25B6"), 11);
        case cmd::kFilePrint:
            return QIcon(Printer(ink));
        case cmd::kAppAbout:
            return ColouredGlyph(QStringLiteral("?"), blue, 14, true);
        case cmd::kAboutButton:
            return style->standardIcon(QStyle::SP_MessageBoxInformation);
        default:
            return {};
    }
}

void PaintProgramIcon(QPainter& p, int size) {
    p.setRenderHint(QPainter::Antialiasing);
    // Three paint layers over a substrate, cut through by a white divider. Every edge lies on a
    // whole pixel of the size drawn, so the small icons show no half-toned bands; a size that
    // divides evenly keeps the exact proportions.
    const QColor layers[] = {QColor(200, 40, 40), QColor(240, 180, 40), QColor(70, 130, 200),
                             QColor(120, 120, 130)};
    const auto edge = [size](int band) { return std::round(band * size / 4.0); };
    // Each band reaches half a pixel under the next, so no seam shows where a scalable copy of
    // the icon is drawn at a size of its own.
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRectF(0, edge(i), size, edge(i + 1) - edge(i) + 0.5), layers[i]);
    // A sixteenth of the size, rounded up to whole pixels that leave as many on either side.
    double divider = std::ceil(size / 16.0);
    if ((static_cast<int>(divider) - size) % 2 != 0)
        divider += 1;
    p.setPen(QPen(Qt::white, divider));
    p.drawLine(QPointF(size * 0.5, 0), QPointF(size * 0.5, size));
}

QImage ProgramIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    PaintProgramIcon(p, size);
    return image;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

QPixmap Logo() {
    const int width = 360;
    const int height = 150;
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The layer stack of a painted panel, cut through.
    const QColor layers[] = {QColor(200, 60, 55), QColor(235, 175, 60), QColor(80, 135, 200),
                             QColor(150, 150, 160)};
    const int stackX = 10;
    const int stackW = 90;
    int y = 30;
    const int thickness[] = {16, 12, 20, 28};
    for (int i = 0; i < 4; ++i) {
        p.fillRect(stackX, y, stackW, thickness[i], layers[i]);
        y += thickness[i];
    }
    p.setPen(QPen(QColor(255, 255, 255, 200), 2, Qt::DashLine));
    p.drawLine(stackX + stackW / 2, 20, stackX + stackW / 2, y + 10);

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(QRect(118, 22, width - 118, 56), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("TROV"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(24);
    p.setFont(sub);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(QRect(120, 78, width - 120, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Manager"));
    return pixmap;
}

}  // namespace trovart
