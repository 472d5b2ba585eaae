/*
 * Moves bytes between callers and either standard streams or memory, reporting through the
 * returned count how many were taken. Input running out shows as a short count or 0, whereas
 * output that cannot take everything also sets the sticky failed flag. The memory reader advances
 * a position over a borrowed block; the memory writer owns its buffer and calls Grow whenever it
 * is full.
 */
#include "core/VekStream.h"

#include <algorithm>
#include <cstdlib>
#include <istream>
#include <new>
#include <ostream>

bool VekCIStream::AtEnd() {
    return m_pStream->eof();
}

int32_t VekCIStream::Read(void* buf, int32_t count) {
    if (count <= 0 || m_pStream->eof() || !m_pStream->good())
        return 0;
    m_pStream->read(static_cast<char*>(buf), count);
    // At the end of input this is the partial count; the stream's flags are then set, so later
    // calls return 0 and Tell gives -1.
    return static_cast<int32_t>(m_pStream->gcount());
}

int32_t VekCIStream::Tell() {
    if (m_pStream->fail())
        return -1;
    return static_cast<int32_t>(static_cast<std::streamoff>(m_pStream->tellg()));
}

bool VekCOStream::AtEnd() {
    return m_pStream->eof();
}

int32_t VekCOStream::Write(const void* buf, int32_t count) {
    if (count <= 0)
        return 0;
    if (m_pStream->eof() || !m_pStream->good()) {
        SetFailed();
        return 0;
    }
    m_pStream->write(static_cast<const char*>(buf), count);
    // A failure reports 0 for the whole write, even if the stream had already passed on some
    // bytes.
    if (!m_pStream->good()) {
        SetFailed();
        return 0;
    }
    return count;
}

int32_t VekIStream::ReadThrough(void* buf, int32_t count, uint8_t delim) {
    auto* out = static_cast<uint8_t*>(buf);
    int32_t n = 0;
    while (n < count) {
        if (Read(out + n, 1) <= 0)
            break;
        // The delimiter is stored and counted before the loop stops.
        if (out[n++] == delim)
            break;
    }
    return n;
}

int32_t VekIMemStream::ReadThrough(void* buf, int32_t count, uint8_t delim) {
    if (count <= 0 || m_nPos >= m_nLength)
        return 0;
    // Clamped to the bytes left, so the search stays inside the block. For bytes 5, 6, 0, 7 with
    // delimiter 0 and count 4, n is 3 and the next read starts at the 7.
    const int32_t n =
        vekio::SpanThrough(m_pData + m_nPos, std::min(count, m_nLength - m_nPos), delim);
    std::memcpy(buf, m_pData + m_nPos, static_cast<size_t>(n));
    m_nPos += n;
    return n;
}

int32_t VekIMemStream::Read(void* buf, int32_t count) {
    if (count <= 0 || m_nPos >= m_nLength)
        return 0;
    const int32_t n = std::min(count, m_nLength - m_nPos);
    std::memcpy(buf, m_pData + m_nPos, static_cast<size_t>(n));
    m_nPos += n;
    return n;
}

VekOMemStream::VekOMemStream()
    : m_pBuffer(static_cast<uint8_t*>(std::malloc(kInitialCapacity))),
      m_nCapacity(kInitialCapacity) {
    if (!m_pBuffer)
        throw std::bad_alloc();
}

VekOMemStream::~VekOMemStream() {
    std::free(m_pBuffer);
}

void VekOMemStream::Grow() {
    const int64_t newCapacity = int64_t(m_nCapacity) * 2;
    auto* p = static_cast<uint8_t*>(std::realloc(m_pBuffer, static_cast<size_t>(newCapacity)));
    // On failure realloc leaves the old block alone, and m_pBuffer still owns it for the
    // destructor.
    if (!p)
        throw std::bad_alloc();
    m_pBuffer = p;
    m_nCapacity = static_cast<int32_t>(newCapacity);
}

int32_t VekOMemStream::Write(const void* buf, int32_t count) {
    if (count <= 0)
        return 0;
    if (AtEnd()) {
        SetFailed();
        return 0;
    }
    const auto* src = static_cast<const uint8_t*>(buf);
    int32_t written = 0;
    while (written < count) {
        if (m_nLength == m_nCapacity) {
            Grow();
            // Doubling from 1024 reaches 16,777,216, still below the limit; the next growth gives
            // 33,554,432 and ends the stream. A 5-byte write arriving at that point stores one
            // byte, returns 1 and marks the stream failed.
            if (AtEnd()) {
                // The growth past the limit: this byte is the last the stream takes.
                m_pBuffer[m_nLength++] = src[written++];
                if (written < count)
                    SetFailed();
                return written;
            }
        }
        // Fills what room is left, then loops to grow: 3000 bytes into an empty stream go in as
        // 1024, 1024 and 952.
        const int32_t n = std::min(count - written, m_nCapacity - m_nLength);
        std::memcpy(m_pBuffer + m_nLength, src + written, static_cast<size_t>(n));
        m_nLength += n;
        written += n;
    }
    return written;
}
