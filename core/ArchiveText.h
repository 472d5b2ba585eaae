#pragma once
// Text fields of the framework archive form that the options data file and the calibration-data
// form file use: the length as one byte when below 255; otherwise the byte 255 and a 16-bit
// length when below 65534; otherwise the byte 255, the 16-bit value 65535 and a 32-bit length;
// then that many bytes, unterminated. The bytes are kept as they are (no code-page conversion),
// so texts round-trip byte for byte.

#include <cstdint>
#include <string>

class VekIStream;
class VekOStream;

namespace archive {

// Writes the length prefix and the bytes; false when the stream did not take them all.
bool WriteText(VekOStream& os, const std::string& text);

// Reads one text into out. False, with out untouched, when the stream ends inside the field or
// the prefix is not one the writer produces (the wide-text marker 65534, or a 32-bit length of
// 0xFFFFFFFF). Long texts are read in pieces, so a damaged length allocates no more than the
// bytes that are really there.
bool ReadText(VekIStream& is, std::string& out);

// 32-bit little-endian words; a read stores only a complete word.
bool WriteInt(VekOStream& os, int32_t value);
bool ReadInt(VekIStream& is, int32_t& out);

}  // namespace archive
