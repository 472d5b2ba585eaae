/*
 * Turns trial times and thicknesses into a velocity per sample and statistics per layer.
 * ComputeVelocities goes layer by layer, averages each sample's trials, passes the mean to
 * SampleVelocity and appends to the layer's parallel lists. Once a layer's samples are done, the
 * statistics helpers reduce those lists to single numbers. Nothing is kept between calls.
 */
#include "calibration/VelocityComputation.h"

#include <algorithm>
#include <cmath>

namespace velocity {

namespace {

constexpr float kMicronsPerMil = 25.4f;

// Whether sample s has a given thickness for form layer L.
bool HasLayer(const CalSample& sample, int layer) {
    // The count and the list are separate fields and may disagree, so both must cover the layer
    // before its thickness is read.
    return layer < sample.layerCount && layer < static_cast<int>(sample.thickness.size());
}

// Largest minus smallest, scanning in order the way the report's readers expect: a value equal
// to the maximum moves the maximum, only a value below the minimum moves the minimum.
float RangeOf(const std::vector<float>& values) {
    if (values.empty())
        return 0;
    float largest = values.front();
    float smallest = values.front();
    for (size_t i = 1; i < values.size(); ++i) {
        const float x = values[i];
        if (x >= largest)
            largest = x;
        else if (x < smallest)
            smallest = x;
    }
    return largest - smallest;
}

}  // namespace

int32_t SampleLayerCount(int providerLayerCount) {
    // A provider count of 5 gives 3 form layers; counts of 2, 1 or 0 give none.
    return std::max(0, providerLayerCount - 2);
}

bool SampleVelocity(float thickness, int32_t units, float meanTime, float& velocity) {
    float divisor = 0;
    if (units == CalSample::kMils)
        divisor = 1.0f;
    else if (units == CalSample::kMicrons)
        divisor = kMicronsPerMil;
    else
        return false;
    // Tested after the units, so unknown units fail even when the mean time is 0.
    if (meanTime == 0) {
        velocity = 0;
        return true;
    }
    // For example, 250 mils are 0.25 in; with a mean time of 2000 ns the velocity is 0.5 /
    // 0.000002 = 250000 in/s. In microns, 254 is first divided by 25.4 to give 10 mils.
    const double inches = static_cast<double>(thickness) * 0.001 / static_cast<double>(divisor);
    velocity = static_cast<float>(2.0 * inches / (static_cast<double>(meanTime) * 1e-9));
    return true;
}

float MeanOf(const std::vector<float>& velocities) {
    if (velocities.empty())
        return 0;
    float sum = 0;
    for (float v : velocities)
        sum = static_cast<float>(sum + v);
    return sum / static_cast<float>(velocities.size());
}

float MedianOf(std::vector<float> velocities) {
    const size_t n = velocities.size();
    if (n == 0)
        return 0;
    // Sorts the by-value copy, so the caller's list stays in step with its sample indices.
    std::sort(velocities.begin(), velocities.end());
    if (n % 2 == 1)
        return velocities[n / 2];
    // With four values these are the sorted entries 1 and 2.
    const float middleSum = velocities[(n - 1) / 2] + velocities[(n - 1) / 2 + 1];
    return 0.5f * middleSum;
}

float GetStdDev(const std::vector<float>& velocities) {
    const size_t n = velocities.size();
    if (n <= 1)
        return 0;
    double sum = 0;
    double sumOfSquares = 0;
    for (float v : velocities) {
        sum += v;
        sumOfSquares += std::pow(static_cast<double>(v), 2.0);
    }
    const double count = static_cast<double>(n);
    // Velocities 2 and 4 give (2 x 20 - 36) / 4 = 1, hence a deviation of 1.
    const double variance = (count * sumOfSquares - sum * sum) / (count * count);
    // Equal velocities can leave a variance a hair below 0.
    return variance > 0 ? static_cast<float>(std::sqrt(variance)) : 0.0f;
}

float PercentStdDev(float stdDev, float mean) {
    // A mean of 0.9 truncates to 0 and gives 0 percent, which avoids dividing by a tiny or zero
    // mean.
    if (!std::isfinite(mean) || std::trunc(mean) == 0)
        return 0;
    return 100.0f * stdDev / mean;
}

}  // namespace velocity

bool velocity::ComputeVelocities(const std::vector<CalSample>& samples, int trials, int layerCount,
                                 const LayerTimeFn& layerTime, std::vector<CalLayerResult>& results,
                                 int& enabledCount, VelocityFailure* failure) {
    results.assign(static_cast<size_t>(std::max(0, layerCount)), CalLayerResult{});
    // Counted before the loop, so the number is set even when the computation stops at bad units.
    enabledCount = static_cast<int>(std::count_if(samples.begin(), samples.end(),
                                                  [](const CalSample& s) { return s.enabled; }));
    const int sampleCount = static_cast<int>(samples.size());
    for (int layer = 0; layer < layerCount; ++layer) {
        CalLayerResult& result = results[static_cast<size_t>(layer)];
        std::vector<float> thicknesses;
        for (int s = 0; s < sampleCount; ++s) {
            const CalSample& sample = samples[static_cast<size_t>(s)];
            if (!sample.enabled || !HasLayer(sample, layer))
                continue;
            std::vector<float> times;
            float total = 0;
            for (int k = 0; k < trials; ++k) {
                // Skipped samples still occupy their records: with 3 trials, sample index 2 reads
                // records 6, 7 and 8 whether or not samples 0 and 1 took part.
                const float t = layerTime ? layerTime(trials * s + k, layer + 1) : 0.0f;
                times.push_back(t);
                total = static_cast<float>(total + t);
            }
            const float meanTime = trials > 0 ? total / static_cast<float>(trials) : 0.0f;
            const float thickness = sample.thickness[static_cast<size_t>(layer)];
            float v = 0;
            if (!SampleVelocity(thickness, sample.units, meanTime, v)) {
                if (failure)
                    *failure = {s + 1, layer + 1};
                return false;
            }
            // The four lists grow together, and only after the velocity succeeded, so one index
            // addresses the same sample in each.
            result.meanTimes.push_back(meanTime);
            result.velocities.push_back(v);
            result.sampleIndices.push_back(s);
            result.trialTimes.push_back(std::move(times));
            thicknesses.push_back(thickness);
        }
        result.meanVelocity = MeanOf(result.velocities);
        result.thicknessRange = RangeOf(thicknesses);
        result.stdDev = GetStdDev(result.velocities);
        result.medianVelocity = MedianOf(result.velocities);
    }
    return true;
}
