#include <gtest/gtest.h>

#include <string>

#include "core/TerminalColumns.h"

namespace {

// Each character as a terminal draws it: wide ones take two columns, marks drawn over the
// character before them none, and bytes that are not UTF-8 one each, as the replacement mark.
TEST(TerminalColumns, CountsWhatATerminalDraws) {
    const struct {
        const char* what;
        std::string text;
        size_t columns;
    } cases[] = {
        {"nothing", "", 0},
        {"ASCII", "trovmanager", 11},
        {"a tab, drawn as a mark", "\t", 1},
        {"Latin with an accent", "caf\xC3\xA9", 4},
        {"a combining acute after its letter", "cafe\xCC\x81", 4},
        {"a zero-width joiner and space",
         "a\xE2\x80\x8D\xE2\x80\x8B"
         "b",
         2},
        {"CJK ideographs", "\xE6\x97\xA5\xE6\x9C\xAC", 4},
        {"fullwidth Latin", "\xEF\xBC\xA1", 2},
        {"Hangul syllable", "\xED\x95\x9C", 2},
        {"an emoji beyond the first plane", "\xF0\x9F\x98\x80", 2},
        {"a CJK ideograph of the second plane", "\xF0\xA0\x80\x80", 2},
        {"a halfwidth katakana", "\xEF\xBD\xB1", 1},
        {"a stray continuation byte", "\x80", 1},
        {"a byte that never begins UTF-8",
         "\xFF"
         "a",
         2},
        {"a sequence cut short at the end", "a\xE6\x97", 3},
        {"a sequence cut short by ASCII",
         "\xE6"
         "ab",
         3},
        {"an overlong slash", "\xC0\xAF", 2},
        {"an overlong three-byte form", "\xE0\x80\xAF", 3},
        {"a surrogate", "\xED\xA0\x80", 3},
        {"past the last code point", "\xF4\x90\x80\x80", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalColumns(c.text), c.columns) << c.what;
}

// A cut falls between whole characters: a wide character that would overflow stays out, a
// mark stays with the letter it is drawn over, a broken byte is cut like any character.
TEST(TerminalColumns, BytesWithinColumnsCutsBetweenCharacters) {
    const struct {
        const char* what;
        std::string text;
        size_t columns;
        size_t bytes;
    } cases[] = {
        {"all of a short text", "ab", 5, 2},
        {"ASCII exactly", "abcdef", 3, 3},
        {"none", "abc", 0, 0},
        {"a wide character that does not fit", "\xE6\x97\xA5\xE6\x9C\xAC", 3, 3},
        {"a wide character that fits", "\xE6\x97\xA5\xE6\x9C\xAC", 4, 6},
        {"a mark with its letter", "e\xCC\x81x", 1, 3},
        {"a broken byte", "\xFF\xFF\xFF", 2, 2},
        {"a sequence cut short",
         "\xE6\x97"
         "a",
         2, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BytesWithinColumns(c.text, c.columns), c.bytes) << c.what;
}

// A control character becomes an escape of plain characters: a name with a tab or a line end
// stays on its line and takes the columns counted for it. Everything else is left as it is.
TEST(TerminalColumns, ControlCharactersAreEscaped) {
    const struct {
        const char* what;
        std::string text;
        std::string escaped;
    } cases[] = {
        {"plain text", "trovmanager :0", "trovmanager :0"},
        {"a tab", "trov\tmanager", "trov\\tmanager"},
        {"line ends", ":0\r\nx", ":0\\r\\nx"},
        {"an escape sequence", "\x1b[2J", "\\x1b[2J"},
        {"a zero byte and the delete character", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"UTF-8 and a byte that is not", "caf\xC3\xA9\xFF", "caf\xC3\xA9\xFF"},
        {"a backslash of the text's own", "a\\b", "a\\b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapedControlCharacters(c.text), c.escaped) << c.what;
}

}  // namespace
