#pragma once
// The calibration-data form file ".cfm": the given thicknesses that the user typed into a
// calibration-data form, kept between sessions, one file per source job or log.
//
// Little-endian, no padding: u32 format version (1), u32 sample count N, i32 trials per sample,
// the comment as an archive text field (core/ArchiveText.h, Windows-1252 bytes), then N samples
// of i32 enabled, i32 layer count n, i32 units (0 mils, 1 microns) and n 32-bit floats. A reader
// stops after the last sample; bytes after it are ignored.

#include <cstdint>
#include <string>
#include <vector>

class VekIMemStream;
class VekOStream;

// One sample of the form: the given thickness of each of its layers, in its own units.
struct CalSample {
    static constexpr int32_t kMils = 0;
    static constexpr int32_t kMicrons = 1;

    int32_t layerCount = 0;
    int32_t enabled = 1;
    int32_t units = kMils;
    // layerCount values; 0 or below means not entered.
    std::vector<float> thickness;

    // Brings the values to the target units: divided by 25.4 for mils, multiplied for microns,
    // in single precision; any other target leaves them as they are. The units become the target
    // in every case. Nothing happens when the units already are the target.
    void ConvertUnits(int32_t target);
};

// What one form keeps in its file.
struct CalFormData {
    int32_t trials = 3;
    std::string comments;  // Windows-1252 bytes
    std::vector<CalSample> samples;
};

namespace calform {

inline constexpr uint32_t kFormatVersion = 1;
// Far above any real form (a job holds at most 32,767 records; a record far fewer layers), so
// only a damaged file reaches them.
inline constexpr uint32_t kMaxSamples = 32767;
inline constexpr int32_t kMaxLayers = 32767;

enum class ReadResult {
    kOk,
    kUnknownVersion,  // nothing read past the version; the form keeps its data
    kTooManySamples,  // the file holds more samples than the form has
    kDamaged,         // short, a count that does not fit the bytes, or units that are no units
};

// Reads a form file into form. An empty sample list is first given as many samples as the file
// holds (enabled, in currentUnits, no layers); otherwise the list keeps its size and the file's
// samples replace its first ones. Each sample is taken whole or not at all, and a sample in units
// other than currentUnits is converted to them. On kTooManySamples and kDamaged the trials,
// comments and samples read before the fault keep their new values.
ReadResult Read(VekIMemStream& is, CalFormData& form, int32_t currentUnits);

// Writes the whole form; false when the stream did not take every byte. A sample writes exactly
// its layer count of values (missing ones as 0; a negative count as none).
bool Write(VekOStream& os, const CalFormData& form);

}  // namespace calform
