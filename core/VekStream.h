#pragma once
// Byte streams: the serialisers write and read through these so that the same bytes go to a
// file, to memory, to the clipboard or to the gauge's calibration blob.

#include <bit>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "the file formats are read in host order");

class VekStream {
public:
    virtual bool AtEnd() = 0;
    virtual ~VekStream() = default;
};

class VekIStream : public virtual VekStream {
public:
    // Returns the number of bytes placed in buf, 0..count.
    virtual int32_t Read(void* buf, int32_t count) = 0;
    virtual int32_t Tell() { return 0; }
    // Reads up to count bytes, stopping just after the first byte equal to `delim`; returns the
    // bytes placed in buf. Nothing past the delimiter is taken, exactly as reading one byte at a
    // time would leave the stream (which is what this default does); streams that hold their
    // bytes in memory find the delimiter in one step.
    virtual int32_t ReadThrough(void* buf, int32_t count, uint8_t delim);
};

class VekOStream : public virtual VekStream {
public:
    // Returns the number of bytes taken, 0..count.
    virtual int32_t Write(const void* buf, int32_t count) = 0;

    // Sticky: true once any write could not take all its bytes (a full disk, a stream that
    // failed, a memory stream past its limit). Savers check it before reporting success.
    bool Failed() const { return m_bFailed; }

protected:
    void SetFailed() { m_bFailed = true; }

private:
    bool m_bFailed = false;
};

// Input over a standard stream it does not own.
class VekCIStream : public VekIStream {
public:
    explicit VekCIStream(std::istream& is) : m_pStream(&is) {}
    bool AtEnd() override;
    int32_t Read(void* buf, int32_t count) override;
    int32_t Tell() override;

private:
    std::istream* m_pStream;
};

// Output over a standard stream it does not own. Unlike a plain character pump it watches the
// stream's failure flags, so a failed write shows as a short count and as Failed().
class VekCOStream : public VekOStream {
public:
    explicit VekCOStream(std::ostream& os) : m_pStream(&os) {}
    bool AtEnd() override;
    int32_t Write(const void* buf, int32_t count) override;

private:
    std::ostream* m_pStream;
};

// Input over a byte block it does not own.
class VekIMemStream : public VekIStream {
public:
    VekIMemStream(const void* data, int32_t length)
        : m_pData(static_cast<const uint8_t*>(data)), m_nLength(length < 0 ? 0 : length) {}
    bool AtEnd() override { return m_nPos >= m_nLength; }
    int32_t Read(void* buf, int32_t count) override;
    int32_t ReadThrough(void* buf, int32_t count, uint8_t delim) override;
    int32_t Remaining() const { return m_nLength - m_nPos; }

private:
    const uint8_t* m_pData;
    int32_t m_nLength;
    int32_t m_nPos = 0;
};

// Output into a growable buffer: 1024 bytes at first, doubled when full while the capacity is
// below kGrowLimit. The growth past the limit puts the stream at its end, so it holds at most
// 16,777,217 bytes; later writes return 0 and mark the stream failed.
class VekOMemStream : public VekOStream {
public:
    static constexpr int32_t kInitialCapacity = 1024;
    static constexpr int32_t kGrowLimit = 26214400;

    VekOMemStream();
    ~VekOMemStream() override;
    VekOMemStream(const VekOMemStream&) = delete;
    VekOMemStream& operator=(const VekOMemStream&) = delete;

    bool AtEnd() override { return m_nCapacity > kGrowLimit; }
    int32_t Write(const void* buf, int32_t count) override;

    const uint8_t* GetData() const { return m_pBuffer; }
    int32_t GetLength() const { return m_nLength; }
    int32_t GetCapacity() const { return m_nCapacity; }

private:
    void Grow();

    uint8_t* m_pBuffer;
    int32_t m_nCapacity;
    int32_t m_nLength = 0;
};

namespace vekio {

// The length of bytes[0..count) up to and including the first `delim`, or count when there is
// none.
inline int32_t SpanThrough(const uint8_t* bytes, int32_t count, uint8_t delim) {
    if (count <= 0)
        return 0;
    const void* hit = std::memchr(bytes, delim, static_cast<size_t>(count));
    return hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - bytes) + 1 : count;
}

}  // namespace vekio

// Little-endian field helpers. A field the stream delivers only in part keeps its previous
// value in the bytes that did not arrive, as the file readers expect. They return the number of
// bytes moved.
namespace vekio {

// Reads until count bytes arrived or the stream delivers nothing more; returns the bytes read.
inline int32_t ReadFull(VekIStream& is, void* buf, int32_t count) {
    auto* p = static_cast<uint8_t*>(buf);
    int32_t total = 0;
    while (total < count) {
        const int32_t got = is.Read(p + total, count - total);
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

template <class T>
int32_t ReadLE(VekIStream& is, T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // host is little-endian
    const int32_t got = ReadFull(is, bytes, sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
    return got;
}

template <class T>
int32_t WriteLE(VekOStream& os, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    return os.Write(&value, sizeof(T));
}

}  // namespace vekio
