#pragma once
// Reads a fuzzer's bytes as a stream of small values; past the end every value is 0.
#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int16_t Short() {
        const uint16_t lo = Byte();
        const uint16_t hi = Byte();
        return static_cast<int16_t>(lo | (hi << 8));
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
