// The contrast measure every colour check of the program rests on, against the guidelines' own
// reference values, and the backdrop it chooses for a fixed-colour text.
#include <gtest/gtest.h>

#include "platform/ui/TextBackdrop.h"

TEST(TextBackdrop, ContrastAndBackdropFollowTheReferenceValues) {
    struct Case {
        QColor a;
        QColor b;
        double ratio;
    } const ratios[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0},
        {QColor(0x20, 0x20, 0x20), QColor(0x20, 0x20, 0x20), 1.0},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},  // the lightest grey that reads on white
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
    };
    for (const Case& c : ratios)
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();

    const QColor dark(0x20, 0x20, 0x20);
    // A dark red does not read on a dark background: white goes behind it; a light text does.
    EXPECT_EQ(TextBackdrop(QColor(0x80, 0, 0), dark), QColor(Qt::white));
    EXPECT_EQ(TextBackdrop(QColor(0xe0, 0xe0, 0xe0), dark), dark);
    // On a light background the palette's own colour always stays.
    EXPECT_EQ(TextBackdrop(QColor(0x80, 0, 0), QColor(Qt::white)), QColor(Qt::white));
    EXPECT_EQ(TextBackdrop(QColor(0xc0, 0xc0, 0xc0), QColor(0xef, 0xef, 0xef)),
              QColor(0xef, 0xef, 0xef));
}
