#pragma once
// The one conversion between the Windows-1252 bytes that the data files hold (record, layer,
// job and file texts) and Unicode. The model keeps the bytes; only what is shown or typed is
// converted, here.
//
// Five bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) have no character in the code page. Decoding keeps
// them as the C1 control of the same number, so no byte is ever lost, and counts them; encoding
// turns those controls back into their bytes, so shown text written back is unchanged.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cp1252 {

// The character of a byte; nullopt for the five bytes the code page leaves unassigned.
std::optional<char32_t> ToUnicode(unsigned char byte);
// The byte of a character; nullopt when the code page has none for it.
std::optional<unsigned char> FromUnicode(char32_t code);

// Bytes to UTF-16. unassigned, when given, receives the number of unassigned bytes met.
std::u16string Decode(std::string_view bytes, size_t* unassigned = nullptr);
// Bytes to UTF-8 (the XML export), with the same rule for unassigned bytes.
std::string DecodeToUtf8(std::string_view bytes);
// One byte appended to UTF-8 text, for writers that escape as they go.
void AppendUtf8(std::string& out, unsigned char byte);

// What Encode could not convert.
struct EncodeReport {
    size_t unmappable = 0;         // characters with no byte in the code page
    char32_t firstUnmappable = 0;  // the first of them
    bool ok() const { return unmappable == 0; }
};

// UTF-16 to bytes. A character without a byte becomes replacement and is reported; surrogate
// pairs count as one character.
std::string Encode(std::u16string_view text, EncodeReport* report = nullptr,
                   char replacement = '?');

}  // namespace cp1252
