/*
 * Reads and writes a form of layered thickness samples as a versioned binary stream: version,
 * sample count, trials, comments, then the samples. Read and Write must keep to the same field
 * order. Read bounds the counts by the bytes left before allocating and brings each sample to the
 * caller's units through ConvertUnits, while Write stores each sample in the units it has.
 */
#include "core/CalFormFile.h"

#include "core/ArchiveText.h"
#include "core/VekStream.h"

void CalSample::ConvertUnits(int32_t target) {
    if (units == target)
        return;
    // 2 mils become 50.8 microns, and the reverse divides.
    constexpr float kMicronsPerMil = 25.4f;
    for (float& value : thickness) {
        if (target == kMils)
            value /= kMicronsPerMil;
        else if (target == kMicrons)
            value *= kMicronsPerMil;
    }
    units = target;
}

namespace calform {
namespace {

constexpr int32_t kSampleHeadBytes = 12;

bool ReadU32(VekIMemStream& is, uint32_t& out) {
    uint32_t value = 0;
    if (vekio::ReadLE(is, value) != 4)
        return false;
    out = value;
    return true;
}

// One sample, whole; false when the file ends inside it or its fields are out of range.
bool ReadSample(VekIMemStream& is, CalSample& sample) {
    // Filled apart from the caller's sample, which stays unchanged when any field fails.
    CalSample read;
    if (!archive::ReadInt(is, read.enabled) || !archive::ReadInt(is, read.layerCount) ||
        !archive::ReadInt(is, read.units))
        return false;
    if (read.layerCount < 0 || read.layerCount > kMaxLayers)
        return false;
    if (read.units != CalSample::kMils && read.units != CalSample::kMicrons)
        return false;
    // Dividing the bytes left avoids overflow in a product: with 10 bytes left, at most 2 layers
    // pass. It comes before the resize, so a damaged count allocates nothing.
    if (read.layerCount > is.Remaining() / 4)
        return false;
    read.thickness.resize(static_cast<size_t>(read.layerCount));
    for (float& value : read.thickness) {
        if (vekio::ReadLE(is, value) != 4)
            return false;
    }
    sample = std::move(read);
    return true;
}

}  // namespace

ReadResult Read(VekIMemStream& is, CalFormData& form, int32_t currentUnits) {
    uint32_t version = 0;
    if (!ReadU32(is, version))
        return ReadResult::kDamaged;
    if (version != kFormatVersion)
        return ReadResult::kUnknownVersion;

    uint32_t count = 0;
    if (!ReadU32(is, count))
        return ReadResult::kDamaged;
    // Every sample takes at least its three head fields, which bounds the count by the bytes
    // left before it sizes anything.
    if (count > kMaxSamples || count > static_cast<uint32_t>(is.Remaining() / kSampleHeadBytes))
        return ReadResult::kDamaged;
    // Only an empty form takes its size from the file. A form that has samples keeps its size, and
    // a shorter file leaves the later ones untouched.
    if (form.samples.empty()) {
        CalSample fresh;
        fresh.units = currentUnits;
        form.samples.assign(count, fresh);
    }

    int32_t trials = 0;
    if (!archive::ReadInt(is, trials))
        return ReadResult::kDamaged;
    // Stored at once, so a failure further on leaves the form partly updated.
    form.trials = trials;
    std::string comments;
    if (!archive::ReadText(is, comments))
        return ReadResult::kDamaged;
    form.comments = std::move(comments);

    for (uint32_t i = 0; i < count; ++i) {
        // Reached only after the form's existing samples have been filled from the file.
        if (i >= form.samples.size())
            return ReadResult::kTooManySamples;
        CalSample& sample = form.samples[i];
        if (!ReadSample(is, sample))
            return ReadResult::kDamaged;
        sample.ConvertUnits(currentUnits);
    }
    return ReadResult::kOk;
}

bool Write(VekOStream& os, const CalFormData& form) {
    const auto count = static_cast<uint32_t>(form.samples.size());
    bool ok = vekio::WriteLE(os, kFormatVersion) == 4 && vekio::WriteLE(os, count) == 4 &&
              archive::WriteInt(os, form.trials) && archive::WriteText(os, form.comments);
    for (const CalSample& sample : form.samples) {
        if (!ok)
            break;
        // A negative count is written as 0, so the head agrees with the number of values that
        // follow.
        const int32_t layers = sample.layerCount > 0 ? sample.layerCount : 0;
        ok = archive::WriteInt(os, sample.enabled) && archive::WriteInt(os, layers) &&
             archive::WriteInt(os, sample.units);
        for (int32_t k = 0; ok && k < layers; ++k) {
            const auto index = static_cast<size_t>(k);
            // Layers without a stored thickness are written as 0, so exactly the announced number
            // of values follows.
            const float value = index < sample.thickness.size() ? sample.thickness[index] : 0.0f;
            ok = vekio::WriteLE(os, value) == 4;
        }
    }
    return ok && !os.Failed();
}

}  // namespace calform
