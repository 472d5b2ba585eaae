/*
 * Checks CP1252 conversion in both directions, byte by byte, through whole UTF-16 strings and out
 * to UTF-8. Five byte values have no assigned character: the single-byte lookup gives nothing for
 * them, while decoding a string still carries them along and counts them.
 */
#include <gtest/gtest.h>

#include "core/Cp1252.h"

namespace {

TEST(Cp1252, ByteTable) {
    struct Case {
        unsigned char byte;
        std::optional<char32_t> code;
    };
    const Case cases[] = {
        {0x41, U'A'},         {0x80, U'\u20AC'},    {0x81, std::nullopt}, {0x8A, U'\u0160'},
        {0x8D, std::nullopt}, {0x8F, std::nullopt}, {0x90, std::nullopt}, {0x9D, std::nullopt},
        {0x9F, U'\u0178'},    {0xA0, U'\u00A0'},    {0xE9, U'\u00E9'},    {0xFF, U'\u00FF'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(cp1252::ToUnicode(c.byte), c.code);
    }
}

TEST(Cp1252, EveryMappedByteRoundTrips) {
    int mapped = 0;
    for (int b = 0; b < 256; ++b) {
        const auto code = cp1252::ToUnicode(static_cast<unsigned char>(b));
        if (!code)
            continue;
        ++mapped;
        EXPECT_EQ(cp1252::FromUnicode(*code), static_cast<unsigned char>(b)) << b;
    }
    // 256 byte values less the five without a character: 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
    EXPECT_EQ(mapped, 251);
}

TEST(Cp1252, EveryByteSurvivesDecodeAndEncode) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    size_t unassigned = 0;
    const std::u16string text = cp1252::Decode(all, &unassigned);
    EXPECT_EQ(unassigned, 5u);
    // The five unassigned bytes must encode back to themselves and not count as unmappable, or the
    // report would not be ok.
    cp1252::EncodeReport report;
    EXPECT_EQ(cp1252::Encode(text, &report), all);
    EXPECT_TRUE(report.ok());
}

TEST(Cp1252, UnmappableCharactersAreReported) {
    struct Case {
        std::u16string text;
        std::string bytes;
        size_t unmappable;
        char32_t first;
    };
    // The first expected text is split after \x80 because a following 5 would be read as another
    // hex digit of the escape.
    const Case cases[] = {
        {u"Hood \u20AC5",
         "Hood \x80"
         "5",
         0, 0},
        {u"T\u00FCr \u4E2D\u6587", "T\xFCr ??", 2, 0x4E2D},
        {u"x\U0001F600y", "x?y", 1, 0x1F600},  // a surrogate pair is one character
        {u"\u0100", "?", 1, 0x100},
    };
    for (const Case& c : cases) {
        cp1252::EncodeReport report;
        EXPECT_EQ(cp1252::Encode(c.text, &report), c.bytes);
        EXPECT_EQ(report.unmappable, c.unmappable);
        EXPECT_EQ(report.firstUnmappable, c.first);
    }
}

TEST(Cp1252, Utf8ForTheExport) {
    // The unassigned 0x81 comes out as C2 81, the UTF-8 form of U+0081.
    EXPECT_EQ(cp1252::DecodeToUtf8("a\x80\x9F\xE9\x81"), "a\u20AC\u0178\u00E9\xC2\x81");
}

}  // namespace
