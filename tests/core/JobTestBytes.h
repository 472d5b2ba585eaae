#pragma once
// Job files to and from bytes through standard streams, as the job document writes and reads
// them, and little-endian fields at byte offsets.

#include <cstring>
#include <sstream>
#include <string>
#include <utility>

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

// Hands out one byte per read and has no line read of its own: the reading that the streams
// which take blocks or find line ends in memory must match.
class OneByteAtATime : public VekIStream {
public:
    explicit OneByteAtATime(std::string bytes) : m_bytes(std::move(bytes)) {}
    bool AtEnd() override { return m_pos >= m_bytes.size(); }
    int32_t Read(void* buf, int32_t count) override {
        if (count <= 0 || AtEnd())
            return 0;
        *static_cast<char*>(buf) = m_bytes[m_pos++];
        return 1;
    }
    int32_t Remaining() const { return static_cast<int32_t>(m_bytes.size() - m_pos); }

private:
    std::string m_bytes;
    size_t m_pos = 0;
};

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
