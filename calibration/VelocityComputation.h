#pragma once
// Layer sound velocities from velocity trials: the mean echo time of each sample's trials and the
// given thickness of each of its layers give a velocity per sample; a layer's velocities give its
// mean, median and population standard deviation. Times are nanoseconds, thicknesses are in each
// sample's own units (mils or microns), velocities always inches per second.
//
// Times and sums are single precision, rounded after every addition; a sample's velocity and the
// standard deviation are worked out in double precision and rounded to single precision, the
// precision the calibration records keep their velocities in.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/CalFormFile.h"

// The result for one layer of the form. Every list holds one entry per sample that took part in
// the layer, in sample order; sampleIndices names that sample (0-based in the form's list).
struct CalLayerResult {
    std::vector<float> meanTimes;   // ns, the sample's trials averaged
    std::vector<float> velocities;  // in/s
    std::vector<int32_t> sampleIndices;
    // The layer time of every trial of the sample (trials entries each), as the mean was made
    // from them, so the report shows the numbers the velocities came from however the source's
    // times change afterwards.
    std::vector<std::vector<float>> trialTimes;
    // Largest minus smallest given thickness of the layer, in the samples' units; 0 for none.
    float thicknessRange = 0;
    float meanVelocity = 0;
    float medianVelocity = 0;
    float stdDev = 0;

    // A layer that no sample took part in has no statistics: its mean, median and deviation are
    // left at 0 and the report shows them as absent.
    bool HasSamples() const { return !velocities.empty(); }
    int SampleCount() const { return static_cast<int>(velocities.size()); }
};

// The layer time of a source record, in ns, in the data provider's layer numbering: layer 0 is
// the surface boundary, so the form's layer L is the provider's layer L + 1, and the computation
// adds the 1 itself. The form hands in its source document's CLogCtrlDataProvider::GetLayerTime.
// A sample is asked only for the layers its own layer count holds; a later trial record with
// fewer layers than the sample's first record must answer 0 rather than read past its layers.
using LayerTimeFn = std::function<float(int record, int providerLayer)>;

// Where a computation stopped: the 1-based sample and layer of a sample whose thickness units
// are neither mils nor microns (the form then shows message 9205 with both numbers).
struct VelocityFailure {
    int sample = 0;
    int layer = 0;
};

namespace velocity {

// String-table id of the message the caller shows for a VelocityFailure.
inline constexpr uint32_t kMsgUnknownUnits = 9205;

// The layer count of a sample made from a record with providerLayerCount layers: the provider
// counts the surface and substrate boundaries as layers, the form does not. A record with fewer
// than 2 layers gives a sample with no layers, never a negative count.
int32_t SampleLayerCount(int providerLayerCount);

// Computes every layer of the form. samples are the form's samples in source order; sample s
// used the records trials x s to trials x s + trials - 1. results is rebuilt with layerCount
// entries; enabledCount becomes the number of enabled samples.
//
// A disabled sample takes part in no layer. A sample whose own layer count (or thickness list)
// is below a layer takes no part in that layer, and its records are not asked for it; so a
// layer's lists may be shorter than the enabled count, and the report follows sampleIndices.
// A mean time of 0 gives a velocity of 0 that still counts in the statistics. trials below 1
// leave every time and velocity 0.
//
// False when a taking-part sample has units other than mils or microns: failure names it, the
// layers before it keep their results and the rest are incomplete (nothing should show them).
// Shows no message itself.
bool ComputeVelocities(const std::vector<CalSample>& samples, int trials, int layerCount,
                       const LayerTimeFn& layerTime, std::vector<CalLayerResult>& results,
                       int& enabledCount, VelocityFailure* failure = nullptr);

// The velocity of one sample: 2 x thickness (inches) / mean time (s), in in/s; 0 when the mean
// time is 0. units is CalSample::kMils or kMicrons; false for any other units.
bool SampleVelocity(float thickness, int32_t units, float meanTime, float& velocity);

// The statistics of a layer's velocities. The mean is the single-precision sum divided by the
// count; the median the middle value (odd count) or the single-precision half sum of the two
// middle values (even count); all three are 0 for an empty list.
float MeanOf(const std::vector<float>& velocities);
float MedianOf(std::vector<float> velocities);
// The population standard deviation, worked out in double precision as
// sqrt((n x sum of squares - sum^2) / n^2); 0 for one value or none. Rounding can make the
// variance of equal values come out a hair below 0; it counts as 0.
float GetStdDev(const std::vector<float>& velocities);
// 100 x standard deviation / mean; 0 when the mean truncated to a whole number is 0.
float PercentStdDev(float stdDev, float mean);

}  // namespace velocity
