#pragma once
// Sample arrays: equally spaced samples with their interval in seconds. Data<short> holds waves
// as the gauge stores them; Data<double> holds them for computation.

#include <cstdint>

#include "core/VekObj.h"
#include "core/VekPool.h"

// The value Smooth gives sample i of these samples: a 7-tap weighted moving average of the
// samples around it, renormalised at the ends. For one sample it reads only its neighbours.
template <class T>
double SmoothedSample(const T* samples, int32_t count, int32_t i) {
    static constexpr double kWeights[7] = {0.432, 0.535, 0.7, 0.761, 0.7, 0.535, 0.432};
    double sum = 0.0;
    double weights = 0.0;
    for (int k = -3; k <= 3; ++k) {
        const int32_t j = i + k;
        if (j < 0 || j >= count)
            continue;
        sum += kWeights[k + 3] * static_cast<double>(samples[j]);
        weights += kWeights[k + 3];
    }
    return sum / weights;
}

template <class T>
class Data : public VekObj, public VekPooled {
public:
    static constexpr int32_t kMaxCount = 65535;

    explicit Data(int32_t count = 0);
    template <class U>
    explicit Data(const Data<U>& other);
    Data(const Data& other);
    Data& operator=(const Data& other);
    ~Data() override;

    using VekObj::Read;
    using VekObj::Write;
    int Write(VekOStream& os) override;
    int Read(VekIStream& is) override;

    // 7-tap weighted moving average, renormalised at the ends.
    virtual void Smooth();
    // Zero-phase second-order Butterworth low-pass (forward and backward). Leaves the samples as
    // they are when the interval is not positive or the cut-off is not below half the sampling
    // rate: the design formula has no meaning there.
    virtual void LowPassFilter(double cutoffMHz);
    virtual int32_t SignBalance(double value) const;
    virtual double Median() const;
    virtual double RobustMean() const;
    virtual void RemoveOffset();
    // Hands the samples to the caller in a buffer allocated with new[] and leaves the array empty.
    virtual T* Detach();
    virtual T* GetSamples() { return samples; }

    // Replaces the contents with count zero samples.
    void Resize(int32_t count);

    // Takes samples that lie in memory the array does not own: a job file's sample memory,
    // which its job keeps while the job's records refer to it. The array reads and writes them
    // in place; whatever replaces them is the array's own again. Before the owner lets the
    // memory go, an array that lives on takes a copy with Own.
    void Borrow(T* borrowed, int32_t n, double sampleInterval);
    bool IsBorrowed() const { return m_borrowed; }
    // Copies borrowed samples into a buffer of the array's own.
    void Own();

    // The array's buffer (its own unless borrowed): its members replace and free it.
    T* samples = nullptr;
    int32_t count = 0;
    double interval = 0.0;

private:
    // Frees the buffer when it is the array's own.
    void FreeSamples();

    // A buffer of n samples whose contents are not set.
    static T* NewBuffer(int32_t n);
    // Replaces the contents with count samples not yet set.
    void ResizeUnset(int32_t count);

    bool m_borrowed = false;
};

template <class T>
template <class U>
Data<T>::Data(const Data<U>& other) : Data(other.count) {
    interval = other.interval;
    for (int32_t i = 0; i < count; ++i)
        samples[i] = static_cast<T>(other.samples[i]);
}

extern template class Data<short>;
extern template class Data<double>;
