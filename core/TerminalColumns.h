#pragma once
// How many columns a text takes on a terminal, whatever the process locale says: the program may
// run under the C locale (cron, "env -i") and still print a name it was given in UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

// The columns of one code point: 0 for a combining mark and the other characters drawn over or
// between their neighbours, 2 for an East Asian wide or fullwidth character, 1 for any other
// (a control character included, as the mark a terminal may show for it).
int CodePointColumns(char32_t c);

// The bytes of the character that starts text[at] (at < text.size()), and its code point. A byte
// that begins no well-formed UTF-8 sequence (a stray continuation byte, an overlong form, a
// surrogate, a sequence cut short) is a character of its own of 1 byte, U+FFFD, as a terminal
// shows it.
size_t Utf8CharacterAt(std::string_view text, size_t at, char32_t* codePoint);

// The columns text takes, character by character as above.
size_t TerminalColumns(std::string_view text);

// The most bytes of text, whole characters, that take at most columns columns; a zero-width
// character stays with the one before it.
size_t BytesWithinColumns(std::string_view text, size_t columns);

// The text with each control character (U+0000 to U+001F and U+007F) written as its escape: "\t",
// "\n", "\r", or "\x" and two hex digits. A name a message or a usage line shows then stays on
// its line and takes the columns counted for it, however the name was made.
std::string EscapedControlCharacters(std::string_view text);
