#pragma once
// Builds little-endian byte fixtures for the calibration file tests, field by field.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/VekObj.h"
#include "core/VekStream.h"

struct CalBytes {
    std::vector<uint8_t> b;

    template <class T>
    CalBytes& Num(T v) {
        uint8_t tmp[sizeof(T)];
        std::memcpy(tmp, &v, sizeof(T));
        b.insert(b.end(), tmp, tmp + sizeof(T));
        return *this;
    }
    CalBytes& U16(uint16_t v) { return Num(v); }
    CalBytes& I32(int32_t v) { return Num(v); }
    CalBytes& U32(uint32_t v) { return Num(v); }
    CalBytes& F32(float v) { return Num(v); }
    CalBytes& F64(double v) { return Num(v); }
    // A text field of n bytes: the text, then zero bytes.
    CalBytes& Text(size_t n, const std::string& text) {
        std::string field = text.substr(0, n);
        field.resize(n, '\0');
        b.insert(b.end(), field.begin(), field.end());
        return *this;
    }
    CalBytes& Raw(const std::string& bytes) {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    CalBytes& Zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    CalBytes& Append(const std::vector<uint8_t>& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

// The bytes an object writes to a memory stream.
inline std::vector<uint8_t> WrittenBytes(VekObj& obj) {
    VekOMemStream os;
    obj.Write(os);
    return std::vector<uint8_t>(os.GetData(), os.GetData() + os.GetLength());
}
