/*
 * Stores, reads, writes and filters sample arrays whose buffer is either pool memory of the
 * array's own or memory borrowed from elsewhere. The m_borrowed flag decides whether FreeSamples
 * releases the buffer, so code that swaps the buffer goes through FreeSamples or, in Own, clears
 * the flag itself. Smooth and LowPassFilter compute into a new buffer and then swap it in, while
 * RemoveOffset works in place. For 16-bit samples the arithmetic truncates and wraps, with the
 * helpers at the top keeping each conversion defined.
 */
#include "core/Data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/VekStream.h"

namespace {

// Stores a computed value as the sample type: 16-bit samples are truncated toward zero and
// wrapped to 16 bits as the gauge's own arithmetic does.
template <class T>
T StoreSample(double v);

// Wrapping keeps the low 16 bits: 40000.7 is truncated to 40000 and stored as -25536. NaN and
// infinity become 0, since converting them to an integer is undefined.
template <>
short StoreSample<short>(double v) {
    if (!std::isfinite(v))
        return 0;
    const double t = std::trunc(v);
    if (t >= -2147483648.0 && t < 2147483648.0)
        return static_cast<short>(static_cast<uint16_t>(static_cast<int32_t>(t)));
    // Beyond the 32-bit range the direct cast would be undefined, so fmod first takes off
    // multiples of 65536, which leaves the low 16 bits as they were.
    return static_cast<short>(static_cast<uint16_t>(static_cast<int64_t>(std::fmod(t, 65536.0))));
}

template <>
double StoreSample<double>(double v) {
    return v;
}

// Truncates a term toward zero to an integer, as the 16-bit filter does for each bracketed term.
int32_t TruncTerm(double v) {
    if (!std::isfinite(v))
        return 0;
    const double t = std::trunc(v);
    if (t >= -2147483648.0 && t < 2147483648.0)
        return static_cast<int32_t>(t);
    // The remainder lies within 2^32 of zero, so it fits 64 bits, and the narrowing then keeps its
    // low 32 bits.
    return static_cast<int32_t>(static_cast<int64_t>(std::fmod(t, 4294967296.0)));
}

constexpr double kLargestFloat = 3.4028234663852886e38;

}  // namespace

template <class T>
Data<T>::Data(int32_t n) {
    Resize(n);
}

// The copy gets a buffer of its own even when the other array borrows, so it does not depend on
// the lifetime of the borrowed memory.
template <class T>
Data<T>::Data(const Data& other) : VekObj(other) {
    ResizeUnset(other.count);
    interval = other.interval;
    if (count > 0)
        std::memcpy(samples, other.samples, sizeof(T) * static_cast<size_t>(count));
}

template <class T>
Data<T>& Data<T>::operator=(const Data& other) {
    if (this != &other) {
        ResizeUnset(other.count);
        interval = other.interval;
        if (count > 0)
            std::memcpy(samples, other.samples, sizeof(T) * static_cast<size_t>(count));
    }
    return *this;
}

template <class T>
Data<T>::~Data() {
    FreeSamples();
}

template <class T>
void Data<T>::FreeSamples() {
    if (!m_borrowed)
        vekpool::Free(samples);
    m_borrowed = false;
}

template <class T>
void Data<T>::Borrow(T* borrowed, int32_t n, double sampleInterval) {
    // The old buffer is released before the new pointer is taken, so the borrowed samples must not
    // lie in this array's own buffer.
    FreeSamples();
    samples = n > 0 ? borrowed : nullptr;
    count = n > 0 ? n : 0;
    interval = sampleInterval;
    m_borrowed = samples != nullptr;
}

template <class T>
void Data<T>::Own() {
    if (!m_borrowed)
        return;
    // The borrowed memory is left unfreed because it belongs to its owner. The flag is set only
    // with a non-null pointer and a positive count, so there is something to copy here.
    T* own = NewBuffer(count);
    std::memcpy(own, samples, sizeof(T) * static_cast<size_t>(count));
    samples = own;
    m_borrowed = false;
}

template <class T>
T* Data<T>::NewBuffer(int32_t n) {
    return static_cast<T*>(vekpool::Allocate(sizeof(T) * static_cast<size_t>(n)));
}

template <class T>
void Data<T>::ResizeUnset(int32_t n) {
    // An own buffer of the right length is kept with its old contents. A borrowed one is given up
    // even when the length matches, or the new contents would overwrite the owner's memory.
    if (n == count && samples && !m_borrowed)
        return;
    FreeSamples();
    samples = nullptr;
    count = 0;
    if (n > 0) {
        samples = NewBuffer(n);
        count = n;
    }
}

template <class T>
void Data<T>::Resize(int32_t n) {
    ResizeUnset(n);
    if (count > 0)
        std::memset(samples, 0, sizeof(T) * static_cast<size_t>(count));
}

template <class T>
int Data<T>::Write(VekOStream& os) {
    vekio::WriteLE(os, interval);
    vekio::WriteLE(os, count);
    if (count > 0)
        os.Write(samples, static_cast<int32_t>(sizeof(T)) * count);
    return 1;
}

template <class T>
int Data<T>::Read(VekIStream& is) {
    // Emptying first means that a failure in the interval or the count leaves no old samples
    // behind. A failure in the samples themselves keeps the new count, with zeros where nothing
    // arrived.
    Resize(0);
    if (vekio::ReadLE(is, interval) == 0)
        return 0;
    int32_t n = 0;
    if (vekio::ReadLE(is, n) == 0)
        return 0;
    // The count comes from the stream, so it is bounded before it sizes a buffer; the limit also
    // keeps the byte count below well within 32 bits.
    if (n < 0 || n > kMaxCount)
        return 0;
    ResizeUnset(n);
    // One block read with the outcome of a sample-by-sample read: samples that did not arrive
    // stay 0, a sample that arrived in part keeps the bytes that came, and the read fails only
    // when some sample got no byte at all.
    const int32_t want = static_cast<int32_t>(sizeof(T)) * n;
    if (want > 0) {
        const int32_t got = std::max(vekio::ReadFull(is, samples, want), 0);
        if (got < want)
            std::memset(reinterpret_cast<uint8_t*>(samples) + got, 0,
                        static_cast<size_t>(want - got));
        // With ten 16-bit samples want is 20: 19 bytes still succeed, since the last sample got
        // one byte, but 18 fail.
        if (got <= want - static_cast<int32_t>(sizeof(T)))
            return 0;
    }
    return 1;
}

template <class T>
void Data<T>::Smooth() {
    if (count <= 0)
        return;
    // A second buffer is needed because each average must see its neighbours unsmoothed.
    T* out = NewBuffer(count);
    for (int32_t i = 0; i < count; ++i)
        out[i] = StoreSample<T>(SmoothedSample(samples, count, i));
    FreeSamples();
    samples = out;
}

template <class T>
void Data<T>::LowPassFilter(double fc) {
    const double T_ = interval;
    // The product is the cut-off as a fraction of the sampling rate: 5 MHz at an interval of 10 ns
    // gives 0.05. The negated comparisons also turn away NaN.
    if (count < 3 || !(T_ > 0.0) || !(fc > 0.0) || !(fc * T_ * 1000000.0 < 0.5))
        return;
    const double K = std::tan(fc * 6.2832 * 1000000.0 * T_ * 0.5);
    const double norm = K * 1.4142 + K * K + 1.0;
    const double b0 = K * K / norm;
    // The five coefficients add up to 1, so apart from rounding a constant signal passes at its
    // own level.
    const double b1 = 2.0 * b0;
    const double b2 = b0;
    const double c1 = -(2.0 * (K * K - 1.0)) / norm;
    const double c2 = -(K * K - K * 1.4142 + 1.0) / norm;

    const int32_t n = count;
    T* y = new T[static_cast<size_t>(n)];
    // z becomes the array's buffer and must come from the pool, which FreeSamples returns it to; y
    // is scratch and is deleted here.
    T* z = NewBuffer(n);
    const T* x = samples;
    if constexpr (std::is_same_v<T, short>) {
        // Each bracketed term truncated toward zero, the three summed in 16 bits.
        auto step = [&](double a0, double a1, double f1, double a2, double f2) -> short {
            const int32_t t0 = TruncTerm(b0 * a0);
            const int32_t t1 = TruncTerm(b1 * a1 + c1 * f1);
            const int32_t t2 = TruncTerm(b2 * a2 + c2 * f2);
            return static_cast<short>(static_cast<uint16_t>(
                static_cast<uint32_t>(t0) + static_cast<uint32_t>(t1) + static_cast<uint32_t>(t2)));
        };
        // Each output needs two earlier ones, so the first two samples are copied as a start. The
        // backward pass starts likewise from the last two, and by running the other way it cancels
        // the delay of the forward pass.
        y[0] = x[0];
        y[1] = x[1];
        for (int32_t i = 2; i < n; ++i)
            y[i] = step(x[i], x[i - 1], y[i - 1], x[i - 2], y[i - 2]);
        z[n - 1] = y[n - 1];
        z[n - 2] = y[n - 2];
        for (int32_t j = n - 3; j >= 0; --j)
            z[j] = step(y[j], y[j + 1], z[j + 1], y[j + 2], z[j + 2]);
    } else {
        y[0] = x[0];
        y[1] = x[1];
        for (int32_t i = 2; i < n; ++i)
            y[i] = b0 * x[i] + (b1 * x[i - 1] + c1 * y[i - 1]) + (b2 * x[i - 2] + c2 * y[i - 2]);
        z[n - 1] = y[n - 1];
        z[n - 2] = y[n - 2];
        for (int32_t j = n - 3; j >= 0; --j)
            z[j] = b0 * y[j] + (b1 * y[j + 1] + c1 * z[j + 1]) + (b2 * y[j + 2] + c2 * z[j + 2]);
    }
    delete[] y;
    FreeSamples();
    samples = z;
}

template <class T>
int32_t Data<T>::SignBalance(double v) const {
    if (count <= 0)
        return 0;
    // Once one side holds more than half of the samples the sign is settled and counting stops, so
    // for unbalanced values only the sign of the result is dependable. With 10 samples the limit
    // is 6 and the seventh on one side ends the loop.
    const int32_t limit = count / 2 + 1;
    int32_t above = 0;
    int32_t below = 0;
    for (int32_t i = 0; i < count; ++i) {
        const double s = static_cast<double>(samples[i]);
        if (s > v)
            ++above;
        else if (s < v)
            ++below;
        if (above > limit || below > limit)
            break;
    }
    return above - below;
}

// Tries samples as candidates and narrows the bracket (lo, hi) by the sign of their balance,
// skipping those outside it, so no sorting or copy is needed. A balance of 0 is the median itself.
// For 1, 2, 3, 4 the balances 3, 1 and -1 move lo to 1, then 2, and hi to 3, which returns 2.5.
template <class T>
double Data<T>::Median() const {
    if (count <= 0)
        return 0.0;
    double lo = -kLargestFloat;
    double hi = kLargestFloat;
    int32_t balanceLo = count;
    int32_t balanceHi = -count;
    for (int32_t i = 0; i < count; ++i) {
        const double x = static_cast<double>(samples[i]);
        if (!(lo < x && x < hi))
            continue;
        const int32_t b = SignBalance(x);
        if (b < 0) {
            hi = x;
            balanceHi = b;
        } else if (b > 0) {
            lo = x;
            balanceLo = b;
        } else {
            return x;
        }
        if (balanceLo == 1 && balanceHi == -1)
            return (lo + hi) * 0.5;
    }
    return static_cast<double>(samples[0]);
}

// Averages again in up to five passes, keeping samples near the last mean; the allowed distance
// halves from 1/2 to 1/32 of the full range. For 0, 0, 0, 0, 100 the first mean is 20, the 100
// lies 80 away with 50 allowed, and the mean becomes 0.
template <class T>
double Data<T>::RobustMean() const {
    if (count <= 0)
        return 0.0;
    double lo = static_cast<double>(samples[0]);
    double hi = lo;
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double s = static_cast<double>(samples[i]);
        lo = std::min(lo, s);
        hi = std::max(hi, s);
        sum += s;
    }
    const double range = hi - lo;
    double mean = sum / count;
    double factor = 0.5;
    for (int pass = 0; pass < 5; ++pass) {
        double keptSum = 0.0;
        int32_t kept = 0;
        for (int32_t i = 0; i < count; ++i) {
            const double s = static_cast<double>(samples[i]);
            if (std::fabs(s - mean) < factor * range) {
                keptSum += s;
                ++kept;
            }
        }
        // Too few samples are left to trust, so the mean of the pass before stands. Equal samples
        // end here too when there are two or more, as their range of 0 keeps none.
        if (kept < count / 2)
            return mean;
        // A single sample gets here with kept at 0, because count / 2 is 0 as well; the test
        // avoids dividing by zero.
        if (kept > 0)
            mean = keptSum / kept;
        factor *= 0.5;
    }
    return mean;
}

template <class T>
void Data<T>::RemoveOffset() {
    if (count <= 0)
        return;
    // The offset is a whole number for both sample types: a median of 2.5 takes off 2.
    const int32_t d = TruncTerm(Median());
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<T, short>)
            samples[i] =
                static_cast<short>(static_cast<uint16_t>(static_cast<int32_t>(samples[i]) - d));
        else
            samples[i] -= d;
    }
}

template <class T>
T* Data<T>::Detach() {
    // The samples are copied because the caller releases them with delete[], which does not fit
    // pool or borrowed memory. An empty array gives null.
    T* p = nullptr;
    if (count > 0) {
        p = new T[static_cast<size_t>(count)];
        std::memcpy(p, samples, sizeof(T) * static_cast<size_t>(count));
    }
    FreeSamples();
    samples = nullptr;
    count = 0;
    interval = 0.0;
    return p;
}

// The member templates are defined only in this source, so a further sample type needs its own
// instantiation here.
template class Data<short>;
template class Data<double>;
