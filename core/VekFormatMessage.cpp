/*
 * Expands a message pattern into text by copying its plain characters and replacing numbered
 * inserts and percent escapes in one pass from left to right. VekFormatMessageV finds each insert
 * and has ParseConversion split its printf conversion into parts. FormatInsert then joins those
 * parts again with a length and type that suit the argument's own kind, so the pattern never
 * decides how an argument is read. An insert that cannot be used is copied as written, and no
 * state is kept between calls.
 */
#include "core/VekFormatMessage.h"

#include <cctype>
#include <cinttypes>

#include "core/VekCLocale.h"

namespace {

struct Conversion {
    std::string flags;  // "-+ #0"
    std::string width;
    std::string precision;  // with its "."
    char type = 's';
};

// Parses a printf conversion such as "04d", "-10s", ".2f", "lu", "I64d", "hs".
bool ParseConversion(std::string_view spec, Conversion& out) {
    // The order is that of printf: flags, width, precision, size, type. A leading 0 counts as a
    // flag, so "04d" gives flags "0" and width "4". On a false return the output may be partly
    // filled.
    size_t p = 0;
    while (p < spec.size() && std::string_view("-+ #0").find(spec[p]) != std::string_view::npos)
        out.flags += spec[p++];
    while (p < spec.size() && std::isdigit(static_cast<unsigned char>(spec[p])))
        out.width += spec[p++];
    // The dot is stored with the digits, so the limit of 5 below allows four digits of precision.
    if (p < spec.size() && spec[p] == '.') {
        out.precision += spec[p++];
        while (p < spec.size() && std::isdigit(static_cast<unsigned char>(spec[p])))
            out.precision += spec[p++];
    }
    // A field wider than 9999 characters is no message layout; refusing it keeps a damaged text
    // from asking for gigabytes.
    if (out.width.size() > 4 || out.precision.size() > 5)
        return false;
    // Size prefixes say how wide the caller's word was; each argument here knows its own width.
    while (p < spec.size()) {
        // These are tested before the single letters, because "I" alone is also a prefix: skipping
        // just that would leave "64d", which is refused.
        if (spec.substr(p, 3) == "I64" || spec.substr(p, 3) == "I32") {
            p += 3;
        } else if (std::string_view("hlLwzjtqI").find(spec[p]) != std::string_view::npos) {
            ++p;
        } else {
            break;
        }
    }
    // Exactly one character must remain as the type. This refuses an empty conversion, a width
    // without a type and trailing text, and keeps the next read inside the text.
    if (p + 1 != spec.size())
        return false;
    out.type = spec[p];
    return std::string_view("diuoxXcCsSeEfFgGaAp").find(out.type) != std::string_view::npos;
}

std::string Spec(const Conversion& c, const char* lengthAndType) {
    return "%" + c.flags + c.width + c.precision + lengthAndType;
}

// The copy supplies the terminating NUL that "%s" needs and a string view need not have.
std::string FormatText(const Conversion& c, std::string_view text) {
    const std::string s(text);
    return VekFormat(Spec(c, "s").c_str(), s.c_str());
}

std::string FormatInsert(const Conversion& c, const VekMsgArg& arg) {
    using K = VekMsgArg::Kind;
    switch (c.type) {
        case 'd':
        case 'i':
            switch (arg.kind()) {
                case K::Signed:
                    return VekFormat(Spec(c, PRId64).c_str(), arg.asSigned());
                case K::Unsigned:
                    return VekFormat(Spec(c, PRIu64).c_str(), arg.asUnsigned());
                case K::Real:
                    // The fraction is dropped, so 2.9 prints as 2.
                    return VekFormat(Spec(c, PRId64).c_str(), static_cast<int64_t>(arg.asReal()));
                case K::Text:
                    // The precision is left out because for text it would cut the value: ".2d"
                    // with "abc" prints "abc", not "ab".
                    return FormatText(Conversion{c.flags, c.width, {}, 's'}, arg.asText());
            }
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        case 'p': {
            const char* type = c.type == 'u'   ? PRIu64
                               : c.type == 'o' ? PRIo64
                               : c.type == 'X' ? PRIX64
                                               : PRIx64;
            uint64_t value = 0;
            switch (arg.kind()) {
                case K::Signed: {
                    // A negative number shows as the 32-bit word it was, when it fits one.
                    const int64_t v = arg.asSigned();
                    // With "x", -1 prints as ffffffff; a value below INT32_MIN keeps all 64 bits.
                    value = (v < 0 && v >= INT32_MIN) ? static_cast<uint32_t>(v)
                                                      : static_cast<uint64_t>(v);
                    break;
                }
                case K::Unsigned:
                    value = arg.asUnsigned();
                    break;
                case K::Real:
                    // The step through the signed type is needed because converting a negative
                    // double straight to an unsigned type is undefined.
                    value = static_cast<uint64_t>(static_cast<int64_t>(arg.asReal()));
                    break;
                case K::Text:
                    return FormatText(Conversion{c.flags, c.width, {}, 's'}, arg.asText());
            }
            return VekFormat(Spec(c, type).c_str(), value);
        }
        case 'c':
        case 'C':
            switch (arg.kind()) {
                case K::Signed:
                case K::Unsigned: {
                    const uint64_t code = arg.kind() == K::Signed
                                              ? static_cast<uint64_t>(arg.asSigned())
                                              : arg.asUnsigned();
                    // Only the low byte counts: 321 is 0x141 and prints as 0x41, "A". Code 0 gives
                    // an empty text, so only the padding of the width appears.
                    const char ch[2] = {static_cast<char>(code & 0xFF), 0};
                    return FormatText(Conversion{c.flags, c.width, {}, 's'},
                                      std::string_view(ch, 1));
                }
                case K::Real:
                    return FormatText(c, VekFormat("%g", arg.asReal()));
                case K::Text:
                    return FormatText(Conversion{c.flags, c.width, {}, 's'},
                                      arg.asText().substr(0, 1));
            }
            break;
        case 's':
        case 'S':
            switch (arg.kind()) {
                case K::Signed:
                    // The number becomes text first, so a precision counts characters: ".2s" with
                    // 1234 prints "12".
                    return FormatText(c, VekFormat("%" PRId64, arg.asSigned()));
                case K::Unsigned:
                    return FormatText(c, VekFormat("%" PRIu64, arg.asUnsigned()));
                case K::Real:
                    return FormatText(c, VekFormat("%g", arg.asReal()));
                case K::Text:
                    return FormatText(c, arg.asText());
            }
            break;
        default: {  // e E f F g G a A
            const char type[2] = {c.type, 0};
            switch (arg.kind()) {
                case K::Signed:
                    // The cast is required, since these conversions read a double from the
                    // argument list.
                    return VekFormat(Spec(c, type).c_str(), static_cast<double>(arg.asSigned()));
                case K::Unsigned:
                    return VekFormat(Spec(c, type).c_str(), static_cast<double>(arg.asUnsigned()));
                case K::Real:
                    return VekFormat(Spec(c, type).c_str(), arg.asReal());
                case K::Text:
                    return FormatText(Conversion{c.flags, c.width, {}, 's'}, arg.asText());
            }
        }
    }
    return {};
}

}  // namespace

// Inserted text goes straight to the output and is not scanned again, so a percent sign inside an
// argument stays as it is.
std::string VekFormatMessageV(std::string_view pattern, std::span<const VekMsgArg> args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    size_t p = 0;
    while (p < pattern.size()) {
        const char ch = pattern[p];
        // A percent sign that ends the pattern is copied, which also keeps the look at the next
        // character in range.
        if (ch != '%' || p + 1 >= pattern.size()) {
            out += ch;
            ++p;
            continue;
        }
        const char next = pattern[p + 1];
        if (next >= '1' && next <= '9') {
            const size_t start = p;
            size_t q = p + 1;
            int number = next - '0';
            ++q;
            // At most two digits are taken: "%12" is insert 12, and "%123" is insert 12 followed
            // by "3".
            if (q < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[q])))
                number = number * 10 + (pattern[q++] - '0');
            std::string_view spec = "s";
            if (q < pattern.size() && pattern[q] == '!') {
                const size_t close = pattern.find('!', q + 1);
                // Without a closing "!" the rest of the pattern is copied unexpanded, later
                // inserts included.
                if (close == std::string_view::npos) {
                    out.append(pattern.substr(start));
                    break;
                }
                spec = pattern.substr(q + 1, close - q - 1);
                q = close + 1;
            }
            // Insert numbers start at 1, so once the count check passes, number - 1 is a valid
            // index.
            Conversion conversion;
            if (static_cast<size_t>(number) > args.size() || !ParseConversion(spec, conversion))
                out.append(pattern.substr(start, q - start));
            else
                out += FormatInsert(conversion, args[static_cast<size_t>(number) - 1]);
            p = q;
            continue;
        }
        switch (next) {
            case '0':
                return out;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '%':
            case ' ':
            case '.':
            case '!':
                out += next;
                break;
            // An unknown escape keeps both characters, so "%q" prints as "%q".
            default:
                out += ch;
                out += next;
                break;
        }
        // Each escape is two characters long; inserts vary in length and have already moved p
        // themselves.
        p += 2;
    }
    return out;
}
