#pragma once
// A fixed-size, NUL-terminated text field of the data files. The field keeps its raw bytes as
// read (Windows-1252, including whatever follows the terminator), so an unchanged file is
// written back byte for byte. The text seen through Get() is at most N - 1 characters: the last
// byte of the field always counts as its terminator.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/VekStream.h"

template <size_t N>
class VekTextField {
    static_assert(N >= 1);

public:
    static constexpr size_t kSize = N;
    static constexpr size_t kMaxChars = N - 1;

    VekTextField() { Clear(); }

    const char* Get() const { return m_text; }
    bool IsEmpty() const { return m_text[0] == '\0'; }

    // Clears the whole field to zero bytes, then copies at most N - 1 characters.
    void Set(const char* text) {
        std::memset(m_raw, 0, N);
        if (text)
            std::memcpy(m_raw, text, strnlen(text, kMaxChars));
        Sync();
    }

    void Clear() {
        std::memset(m_raw, 0, N);
        Sync();
    }

    // Reads the whole field; bytes that do not arrive keep their previous value. Returns the
    // number of bytes read.
    int32_t Read(VekIStream& is) {
        const int32_t got = vekio::ReadFull(is, m_raw, static_cast<int32_t>(N));
        Sync();
        return got;
    }

    int32_t Write(VekOStream& os) const { return os.Write(m_raw, static_cast<int32_t>(N)); }

    const uint8_t* Raw() const { return reinterpret_cast<const uint8_t*>(m_raw); }

    // Byte comparison of the texts (what follows the terminator is not compared).
    bool TextEquals(const VekTextField& other) const {
        return std::strcmp(m_text, other.m_text) == 0;
    }

private:
    void Sync() {
        std::memcpy(m_text, m_raw, N - 1);
        m_text[N - 1] = '\0';
    }

    char m_raw[N];
    char m_text[N];
};
