/*
 * Writes and reads length-prefixed texts and 32-bit words. Both text functions walk the same
 * ladder of length sizes, in which the top values of each size are set aside as escapes, and then
 * move the bytes in pieces. A short read or write at any step makes the call fail.
 */
#include "core/ArchiveText.h"

#include <algorithm>

#include "core/VekStream.h"

namespace archive {
namespace {

constexpr uint8_t kByteEscape = 0xFF;
constexpr uint16_t kWideMarker = 0xFFFE;
constexpr uint16_t kWordEscape = 0xFFFF;
constexpr uint32_t kDwordEscape = 0xFFFFFFFF;
constexpr int32_t kPiece = 64 * 1024;

template <class T>
bool ReadWord(VekIStream& is, T& out) {
    // Reading into a local keeps out unchanged when the stream ends inside the word.
    T value{};
    if (vekio::ReadLE(is, value) != static_cast<int32_t>(sizeof(T)))
        return false;
    out = value;
    return true;
}

template <class T>
bool WriteWord(VekOStream& os, T value) {
    return vekio::WriteLE(os, value) == static_cast<int32_t>(sizeof(T));
}

}  // namespace

bool WriteInt(VekOStream& os, int32_t value) {
    return WriteWord(os, value);
}
bool ReadInt(VekIStream& is, int32_t& out) {
    return ReadWord(is, out);
}

bool WriteText(VekOStream& os, const std::string& text) {
    const size_t length = text.size();
    // 0xFFFFFFFF is set aside as an escape, so the longest text has 0xFFFFFFFE bytes.
    if (length > UINT32_MAX - 1)
        return false;
    bool ok;
    // 254 is written as one byte; 255 would look like the escape, so it becomes FF FF 00.
    if (length < kByteEscape) {
        ok = WriteWord(os, static_cast<uint8_t>(length));
    } else if (length < kWideMarker) {
        ok = WriteWord(os, kByteEscape) && WriteWord(os, static_cast<uint16_t>(length));
    } else {
        ok = WriteWord(os, kByteEscape) && WriteWord(os, kWordEscape) &&
             WriteWord(os, static_cast<uint32_t>(length));
    }
    // A text of 150000 bytes goes out as 65536, 65536 and 18928; an empty one writes only its
    // prefix.
    size_t done = 0;
    while (ok && done < length) {
        const auto piece = static_cast<int32_t>(std::min<size_t>(length - done, kPiece));
        ok = os.Write(text.data() + done, piece) == piece;
        done += static_cast<size_t>(piece);
    }
    return ok;
}

bool ReadText(VekIStream& is, std::string& out) {
    uint8_t shortLength = 0;
    if (!ReadWord(is, shortLength))
        return false;
    uint32_t length = shortLength;
    // Each escape read here replaces the length so far with the next wider one.
    if (shortLength == kByteEscape) {
        uint16_t wordLength = 0;
        if (!ReadWord(is, wordLength) || wordLength == kWideMarker)
            return false;
        length = wordLength;
        if (wordLength == kWordEscape) {
            if (!ReadWord(is, length) || length == kDwordEscape)
                return false;
        }
    }
    // The text grows in a local and is handed over only when complete.
    std::string text;
    while (text.size() < length) {
        const auto piece = static_cast<int32_t>(std::min<uint32_t>(length - text.size(), kPiece));
        const size_t old = text.size();
        text.resize(old + static_cast<size_t>(piece));
        if (vekio::ReadFull(is, text.data() + old, piece) != piece)
            return false;
    }
    out = std::move(text);
    return true;
}

}  // namespace archive
