#pragma once
// The program's message formatting: string-table texts carry numbered inserts such as "%1!s!" and
// "%2!d!" (insert number, then an optional printf conversion between "!"; "%1" alone is "%1!s!").
// Each argument keeps its own type, so a conversion that does not fit the argument still prints
// the argument's value instead of reading memory it does not own.
//
// Escapes: "%%" "%", "%n" line break, "%t" tab, "%r" carriage return, "% " blank, "%." ".",
// "%!" "!", "%0" ends the text. An insert whose argument is missing stays as written.

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class VekMsgArg {
public:
    enum class Kind { Signed, Unsigned, Real, Text };

    template <std::signed_integral T>
    VekMsgArg(T v) : m_kind(Kind::Signed), m_signed(v) {}
    template <std::unsigned_integral T>
    VekMsgArg(T v) : m_kind(Kind::Unsigned), m_unsigned(v) {}
    VekMsgArg(bool v) : m_kind(Kind::Signed), m_signed(v ? 1 : 0) {}
    VekMsgArg(char v) : m_kind(Kind::Signed), m_signed(static_cast<unsigned char>(v)) {}
    VekMsgArg(double v) : m_kind(Kind::Real), m_real(v) {}
    VekMsgArg(float v) : m_kind(Kind::Real), m_real(v) {}
    VekMsgArg(const char* v) : m_kind(Kind::Text), m_text(v ? v : "(null)") {}
    VekMsgArg(std::string_view v) : m_kind(Kind::Text), m_text(v) {}
    VekMsgArg(const std::string& v) : m_kind(Kind::Text), m_text(v) {}

    Kind kind() const { return m_kind; }
    int64_t asSigned() const { return m_signed; }
    uint64_t asUnsigned() const { return m_unsigned; }
    double asReal() const { return m_real; }
    std::string_view asText() const { return m_text; }

private:
    Kind m_kind;
    union {
        int64_t m_signed;
        uint64_t m_unsigned;
        double m_real;
    };
    std::string_view m_text;
};

std::string VekFormatMessageV(std::string_view pattern, std::span<const VekMsgArg> args);

template <class... Args>
std::string VekFormatMessage(std::string_view pattern, const Args&... args) {
    const std::array<VekMsgArg, sizeof...(Args)> packed = {VekMsgArg(args)...};
    return VekFormatMessageV(pattern, packed);
}
