#pragma once
// Input adapters for the file readers.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/VekStream.h"

// Counts what a reader takes from the stream behind it, so a file reader can tell a record that
// arrived whole from one whose last field came only in part (which the field reads themselves
// count as read), and whether any read came short.
class VekCountingIStream : public VekIStream {
public:
    explicit VekCountingIStream(VekIStream& in) : m_in(in) {}
    bool AtEnd() override { return m_in.AtEnd(); }
    int32_t Read(void* buf, int32_t count) override {
        const int32_t got = m_in.Read(buf, count);
        m_nTaken += got > 0 ? got : 0;
        if (got < count && count > 0)
            m_bCameShort = true;
        return got;
    }
    int32_t Tell() override { return m_in.Tell(); }
    int64_t Taken() const { return m_nTaken; }
    bool CameShort() const { return m_bCameShort; }

private:
    VekIStream& m_in;
    int64_t m_nTaken = 0;
    bool m_bCameShort = false;
};

// Collects small writes and hands them on in large blocks. Flush (also on destruction) passes
// the rest; a write the stream behind did not take marks this stream failed.
class VekBufferedOStream : public VekOStream {
public:
    // The first kFirstSize bytes are held in the stream itself. Past them the buffer grows as
    // bytes come, up to its capacity, and never beyond the bytes this stream has handed on so
    // far: a short job costs no heap, however large its single writes, while a long write soon
    // reaches the full buffer.
    explicit VekBufferedOStream(VekOStream& out, size_t capacity = 256 * 1024)
        : m_out(out), m_nCapacity(capacity < kFirstSize ? kFirstSize : capacity) {}
    ~VekBufferedOStream() override { Flush(); }
    VekBufferedOStream(const VekBufferedOStream&) = delete;
    VekBufferedOStream& operator=(const VekBufferedOStream&) = delete;

    bool AtEnd() override { return m_out.AtEnd(); }
    int32_t Write(const void* buf, int32_t count) override {
        if (count <= 0)
            return 0;
        const auto n = static_cast<size_t>(count);
        if (m_nUsed + n > m_nSize) {
            const size_t limit = std::clamp(m_nTaken + m_nUsed, kFirstSize, m_nCapacity);
            if (m_nUsed + n > limit) {
                Flush();
                if (n > limit) {
                    // Larger than the buffer may grow yet: handed on as it is.
                    m_nTaken += n;
                    if (m_out.Write(buf, count) != count)
                        SetFailed();
                    return count;
                }
            }
            if (m_nUsed + n > m_nSize)
                Grow(m_nUsed + n, limit);
        }
        std::memcpy(m_pBuffer + m_nUsed, buf, n);
        m_nUsed += n;
        return count;
    }
    void Flush() {
        if (m_nUsed > 0) {
            const auto n = static_cast<int32_t>(m_nUsed);
            m_nTaken += m_nUsed;
            if (m_out.Write(m_pBuffer, n) != n)
                SetFailed();
            m_nUsed = 0;
        }
        if (m_out.Failed())
            SetFailed();
    }

private:
    static constexpr size_t kFirstSize = 4096;

    void Grow(size_t need, size_t limit) {
        size_t size = m_nSize;
        while (size < need)
            size *= 2;
        size = std::min(size, limit);
        std::unique_ptr<uint8_t[]> bigger(new uint8_t[size]);
        if (m_nUsed > 0)
            std::memcpy(bigger.get(), m_pBuffer, m_nUsed);
        m_grown = std::move(bigger);
        m_pBuffer = m_grown.get();
        m_nSize = size;
    }

    VekOStream& m_out;
    size_t m_nCapacity;
    uint8_t m_first[kFirstSize];  // not cleared: only bytes written are handed on
    std::unique_ptr<uint8_t[]> m_grown;
    uint8_t* m_pBuffer = m_first;
    size_t m_nSize = kFirstSize;
    size_t m_nUsed = 0;
    size_t m_nTaken = 0;  // bytes handed on so far
};

// Bytes already taken from a stream, then the stream itself: a reader that knows how many bytes
// come next takes them in one read, and the field reads that follow see exactly what they would
// have seen on the stream, short reads at its end included.
class VekPrefixedIStream : public VekIStream {
public:
    VekPrefixedIStream(const uint8_t* prefix, int32_t length, VekIStream& rest)
        : m_pPrefix(prefix), m_nLength(length < 0 ? 0 : length), m_rest(rest) {}
    bool AtEnd() override { return m_nPos >= m_nLength && m_rest.AtEnd(); }
    int32_t Read(void* buf, int32_t count) override {
        if (count <= 0)
            return 0;
        const int32_t fromPrefix = std::min(count, m_nLength - m_nPos);
        std::memcpy(buf, m_pPrefix + m_nPos, static_cast<size_t>(fromPrefix));
        m_nPos += fromPrefix;
        if (fromPrefix == count)
            return count;
        const int32_t more =
            m_rest.Read(static_cast<uint8_t*>(buf) + fromPrefix, count - fromPrefix);
        return fromPrefix + (more > 0 ? more : 0);
    }
    int32_t ReadThrough(void* buf, int32_t count, uint8_t delim) override {
        if (count <= 0)
            return 0;
        auto* out = static_cast<uint8_t*>(buf);
        const int32_t fromPrefix =
            vekio::SpanThrough(m_pPrefix + m_nPos, std::min(count, m_nLength - m_nPos), delim);
        std::memcpy(out, m_pPrefix + m_nPos, static_cast<size_t>(fromPrefix));
        m_nPos += fromPrefix;
        if (fromPrefix == count || (fromPrefix > 0 && out[fromPrefix - 1] == delim))
            return fromPrefix;
        const int32_t more = m_rest.ReadThrough(out + fromPrefix, count - fromPrefix, delim);
        return fromPrefix + (more > 0 ? more : 0);
    }

    // The next n bytes in place when the prefix still holds them all (and takes them); else null.
    const uint8_t* TakeInPlace(int32_t n) {
        if (n < 0 || m_nLength - m_nPos < n)
            return nullptr;
        const uint8_t* p = m_pPrefix + m_nPos;
        m_nPos += n;
        return p;
    }

private:
    const uint8_t* m_pPrefix;
    int32_t m_nLength;
    int32_t m_nPos = 0;
    VekIStream& m_rest;
};
