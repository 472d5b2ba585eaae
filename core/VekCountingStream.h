#pragma once
// An input stream that counts what a reader takes from the stream behind it, so a file reader
// can tell a record that arrived whole from one whose last field came only in part (which the
// field reads themselves count as read).

#include <cstdint>

#include "core/VekStream.h"

class VekCountingIStream : public VekIStream {
public:
    explicit VekCountingIStream(VekIStream& in) : m_in(in) {}
    bool AtEnd() override { return m_in.AtEnd(); }
    int32_t Read(void* buf, int32_t count) override {
        const int32_t got = m_in.Read(buf, count);
        m_nTaken += got > 0 ? got : 0;
        return got;
    }
    int32_t Tell() override { return m_in.Tell(); }
    int64_t Taken() const { return m_nTaken; }

private:
    VekIStream& m_in;
    int64_t m_nTaken = 0;
};
