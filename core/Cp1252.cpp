/*
 * Converts single bytes and UTF-16 text between Windows-1252 and Unicode. Decoding runs through
 * Shown, which looks up only bytes 0x80 to 0x9F in a table and counts the unassigned ones; Decode,
 * DecodeToUtf8 and AppendUtf8 differ just in how they store its result. Encoding searches the same
 * table backwards, after letting the five unassigned codes through as their own bytes, so decoded
 * text encodes back to the bytes it came from.
 */
#include "core/Cp1252.h"

namespace cp1252 {

namespace {

// The characters of bytes 0x80 to 0x9F; 0 for the unassigned ones.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The character shown for a byte: unassigned bytes stand for the C1 control of their number.
char16_t Shown(unsigned char byte, size_t& unassigned) {
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    const char16_t high = kHigh[byte - 0x80];
    if (high)
        return high;
    ++unassigned;
    return byte;
}

// Three bytes are enough here, because a code that comes from Shown is at most 16 bits wide. For
// example 0x20AC becomes E2 82 AC.
void AppendCodeUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsUnassignedByte(char32_t code) {
    return code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
}

}  // namespace

std::optional<char32_t> ToUnicode(unsigned char byte) {
    size_t unassigned = 0;
    const char16_t code = Shown(byte, unassigned);
    if (unassigned)
        return std::nullopt;
    return code;
}

std::optional<unsigned char> FromUnicode(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code < 0x100))
        return static_cast<unsigned char>(code);
    // The position in the table gives the byte: 0x20AC sits at index 0 and becomes 0x80, 0x0178 at
    // index 31 becomes 0x9F.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == code)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::u16string Decode(std::string_view bytes, size_t* unassigned) {
    size_t count = 0;
    std::u16string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        out += Shown(static_cast<unsigned char>(c), count);
    if (unassigned)
        *unassigned = count;
    return out;
}

std::string DecodeToUtf8(std::string_view bytes) {
    size_t count = 0;
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        AppendCodeUtf8(out, Shown(static_cast<unsigned char>(c), count));
    return out;
}

void AppendUtf8(std::string& out, unsigned char byte) {
    size_t count = 0;
    AppendCodeUtf8(out, Shown(byte, count));
}

std::string Encode(std::u16string_view text, EncodeReport* report, char replacement) {
    EncodeReport local;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate
            // without its partner skips this step, finds no byte below and is replaced as one
            // character.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        // This test has to precede FromUnicode, which returns nullopt for these five codes;
        // without it they would be replaced and reported as unmappable.
        if (IsUnassignedByte(code)) {
            out += static_cast<char>(code);
            continue;
        }
        if (const auto byte = FromUnicode(code)) {
            out += static_cast<char>(*byte);
            continue;
        }
        if (local.unmappable++ == 0)
            local.firstUnmappable = code;
        out += replacement;
    }
    if (report)
        *report = local;
    return out;
}

}  // namespace cp1252
