// The contrast measure every colour check of the program rests on, against the guidelines' own
// reference values, and the shade it chooses for a fixed-colour text.
#include <gtest/gtest.h>

#include "platform/ui/TextShade.h"

TEST(TextShade, ContrastFollowsTheReferenceValues) {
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
}

// A colour that does not read on its background becomes the nearest shade of its own hue that
// does: lighter where white reads there, darker where it does not. One that reads stays.
TEST(TextShade, AColourThatDoesNotReadBecomesTheNearestShadeThatDoes) {
    struct Case {
        const char* what;
        QColor text;
        QColor background;
        int direction;  // +1 lighter, -1 darker, 0 unchanged
    } const cases[] = {
        {"dark red on a mid-dark list", QColor(180, 0, 0), QColor(0x3d, 0x3d, 0x3d), +1},
        {"green on a mid-dark list", QColor(0, 180, 0), QColor(0x3d, 0x3d, 0x3d), +1},
        {"dark red on a dark dialog", QColor(180, 0, 0), QColor(0x22, 0x20, 0x20), +1},
        {"black on a dark list", QColor(Qt::black), QColor(0x24, 0x24, 0x24), +1},
        {"dark blue on a darkish grey", QColor(0, 0, 120), QColor(0x60, 0x60, 0x60), +1},
        {"light red on a middle blue highlight", QColor(255, 200, 200), QColor(0x30, 0x8c, 0xc6),
         -1},
        {"green on white", QColor(0, 180, 0), QColor(Qt::white), -1},
        {"green on a darker list", QColor(0, 180, 0), QColor(0x24, 0x24, 0x24), 0},
        {"light grey on a mid-dark list", QColor(180, 180, 180), QColor(0x3d, 0x3d, 0x3d), 0},
        {"light red on a dark highlight", QColor(255, 200, 200), QColor(0x12, 0x60, 0x8a), 0},
        {"dark red on white", QColor(180, 0, 0), QColor(Qt::white), 0},
    };
    for (const Case& c : cases) {
        const QColor shade = ReadableShade(c.text, c.background);
        if (c.direction == 0) {
            EXPECT_EQ(shade, c.text) << c.what;
            continue;
        }
        EXPECT_GE(ContrastRatio(shade, c.background), 4.5) << c.what;
        EXPECT_EQ(shade.lightness() > c.text.lightness(), c.direction > 0) << c.what;
        EXPECT_EQ(shade.hslHue(), c.text.hslHue()) << c.what;
        EXPECT_NEAR(shade.hslSaturation(), c.text.hslSaturation(), 1) << c.what;
        // The nearest shade that reads: one step back towards the text's own colour does not.
        const QColor nearer =
            QColor::fromHsl(shade.hslHue(), shade.hslSaturation(), shade.lightness() - c.direction);
        EXPECT_LT(ContrastRatio(nearer, c.background), 4.5) << c.what;
    }
}

// On a light palette the fixed colours are drawn as they are, whatever lies behind them; on a
// dark one each is shaded to read on the colour it stands on.
TEST(TextShade, OnlyADarkPaletteShadesAText) {
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x22, 0x20, 0x20));
    dark.setColor(QPalette::Base, QColor(0x3d, 0x3d, 0x3d));
    dark.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    const QColor green(0, 180, 0);
    const QColor lightRed(255, 200, 200);
    EXPECT_EQ(TextShade(green, light, QPalette::Base), green);
    EXPECT_EQ(TextShade(lightRed, light, QPalette::Highlight), lightRed);
    EXPECT_EQ(TextShade(green, dark, QPalette::Base),
              ReadableShade(green, dark.color(QPalette::Base)));
    EXPECT_NE(TextShade(green, dark, QPalette::Base), green);
    EXPECT_EQ(TextShade(lightRed, dark, QPalette::Highlight),
              ReadableShade(lightRed, dark.color(QPalette::Highlight)));
    EXPECT_EQ(TextShade(QColor(180, 0, 0), dark, QPalette::Window),
              ReadableShade(QColor(180, 0, 0), dark.color(QPalette::Window)));
}

// A mark (a sign, a glyph) is shaded only as far as a mark needs, 3:1, where a text of the same
// colour goes on to 4.5:1; on a light palette it stays as it is.
TEST(TextShade, AMarkIsShadedOnlyAsFarAsAMarkNeeds) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    const QColor red(230, 40, 40);
    const QColor mark = MarkShade(red, dark, QPalette::Window);
    const QColor window = dark.color(QPalette::Window);
    EXPECT_GE(ContrastRatio(mark, window), 3.0);
    EXPECT_LT(
        ContrastRatio(QColor::fromHsl(mark.hslHue(), mark.hslSaturation(), mark.lightness() - 1),
                      window),
        3.0);
    EXPECT_GT(mark.lightness(), red.lightness());
    EXPECT_GT(TextShade(red, dark, QPalette::Window).lightness(), mark.lightness());
    EXPECT_EQ(MarkShade(red, light, QPalette::Window), red);
}
