// The program icon at every size the desktop is given: sharp, with every edge on whole pixels.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QStringList>

#include "app/ui/TrovArt.h"

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int kFiner = 8;

// The drawing of one size, kFiner times larger with the same geometry: each pixel of the icon is
// a square of kFiner x kFiner pixels here.
QImage DrawnFiner(int size) {
    QImage image(size * kFiner, size * kFiner, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(kFiner, kFiner);
    trovart::PaintProgramIcon(p, size);
    return image;
}

// The colours an image shows, as "#aarrggbb", in order.
QStringList Colours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    QStringList names;
    for (const QRgb colour : colours)
        names << QColor::fromRgba(colour).name(QColor::HexArgb);
    names.sort();
    return names;
}

}  // namespace

// A pixel is blended when an edge of the drawing crosses it: the drawing made finer is not one
// colour over the pixel's square, or the pixel is not the colour its square is. The icon has
// straight edges only, so no pixel of any size may be blended; and no band or divider may be
// rounded away, so every size shows the colours of the largest.
TEST(ProgramIcon, EverySizeHasItsEdgesOnWholePixels) {
    const QStringList largest = Colours(trovart::ProgramIconImage(256));
    EXPECT_EQ(largest.size(), 5);  // four layers and the divider
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        const QImage icon = trovart::ProgramIconImage(size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        const QImage finer = DrawnFiner(size);
        QStringList blended;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb square = finer.pixel(x * kFiner, y * kFiner);
                bool flat = icon.pixel(x, y) == square;
                for (int i = 0; flat && i < kFiner * kFiner; ++i)
                    flat = finer.pixel(x * kFiner + i % kFiner, y * kFiner + i / kFiner) == square;
                if (!flat)
                    blended << QStringLiteral("(%1,%2) %3")
                                   .arg(x)
                                   .arg(y)
                                   .arg(QColor::fromRgba(icon.pixel(x, y)).name(QColor::HexArgb));
            }
        }
        EXPECT_TRUE(blended.isEmpty()) << blended.size() << " blended pixels, first "
                                       << blended.mid(0, 6).join(' ').toStdString();
        EXPECT_EQ(Colours(icon).join(' ').toStdString(), largest.join(' ').toStdString());
    }
}
