#pragma once
// Job files to and from bytes through standard streams, as the job document writes and reads
// them, and little-endian fields at byte offsets.

#include <cstring>
#include <sstream>
#include <string>

#include "core/VekObj.h"
#include "core/VekStream.h"

inline std::string WriteToBytes(VekObj& obj) {
    std::ostringstream os(std::ios::binary);
    VekCOStream out(os);
    obj.Write(out);
    return os.str();
}

inline int ReadFromBytes(VekObj& obj, const std::string& bytes) {
    std::istringstream is(bytes, std::ios::binary);
    VekCIStream in(is);
    return obj.Read(in);
}

template <class T>
T At(const std::string& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

template <class T>
void Put(std::string& bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}
