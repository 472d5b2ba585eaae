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
    // The field as stored in these N bytes.
    explicit VekTextField(const uint8_t* bytes) { Assign(bytes); }

    const char* Get() const { return m_text; }
    bool IsEmpty() const { return m_text[0] == '\0'; }

    // Clears the whole field to zero bytes, then copies at most N - 1 characters.
    void Set(const char* text) {
        Clear();
        if (text)
            std::memcpy(m_text, text, strnlen(text, kMaxChars));
    }

    void Clear() {
        std::memset(m_text, 0, N);
        m_last = 0;
    }

    // Reads the whole field; bytes that do not arrive keep their previous value. Returns the
    // number of bytes read.
    int32_t Read(VekIStream& is) {
        uint8_t raw[N];
        CopyRaw(raw);
        const int32_t got = vekio::ReadFull(is, raw, static_cast<int32_t>(N));
        Assign(raw);
        return got;
    }

    // Takes the whole field from N bytes in memory.
    void Assign(const uint8_t* bytes) {
        std::memcpy(m_text, bytes, N - 1);
        m_text[N - 1] = '\0';
        m_last = static_cast<char>(bytes[N - 1]);
    }

    int32_t Write(VekOStream& os) const {
        uint8_t raw[N];
        CopyRaw(raw);
        return os.Write(raw, static_cast<int32_t>(N));
    }

    // The field's N bytes as stored.
    void CopyRaw(uint8_t* out) const {
        std::memcpy(out, m_text, N - 1);
        out[N - 1] = static_cast<uint8_t>(m_last);
    }
    uint8_t RawAt(size_t i) const { return static_cast<uint8_t>(i == N - 1 ? m_last : m_text[i]); }

    // Byte comparison of the texts (what follows the terminator is not compared).
    bool TextEquals(const VekTextField& other) const {
        return std::strcmp(m_text, other.m_text) == 0;
    }

private:
    // The stored bytes, except that the last one is always the terminator; the stored last byte
    // is kept beside them.
    char m_text[N];
    char m_last;
};
