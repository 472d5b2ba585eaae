#pragma once
// The abstract calibration model. A calibration record tells the gauge and the Autogauge engine
// how to read one paint system: its layers in order (name, code, vendor and the velocity of
// sound in each) and its guide waves, reference waveforms with one marker per layer boundary.
// VekCa2 (binary ".ca2") and VekCal (text ".cal") implement it; VekCalDataX is the part of a
// record that a job record carries (its identity and layers, without guide waves).
//
// Container operations (records, layers, guide waves) take 16-bit indexes: inserting puts a new
// empty element before the index (an index equal to the count appends), erasing removes and
// releases it, setting the count appends new empty elements or releases them from the end, and
// getting returns a counted handle. Counts run from 0 to 32,767. An index outside the container
// leaves it unchanged and a get returns a null handle.

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Data.h"
#include "core/VekObj.h"

class VekCalDataX : public VekObj {
public:
    class Layer;

    virtual uint16_t GetRecordType() const = 0;
    virtual void SetRecordType(uint16_t type) = 0;
    virtual const char* GetSerialNumber() const = 0;
    virtual void SetSerialNumber(const char* text) = 0;
    virtual const char* GetGroup() const = 0;
    virtual void SetGroup(const char* text) = 0;
    virtual const char* GetRecordId() const = 0;
    virtual void SetRecordId(const char* text) = 0;
    virtual const char* GetExpirationDate() const = 0;
    virtual void SetExpirationDate(const char* text) = 0;
    // Values that only ".cal" records hold.
    virtual int16_t GetHighLow() const { return 0; }
    virtual void SetHighLow(int16_t) {}
    virtual int16_t GetBuildNumber() const { return 0; }
    virtual void SetBuildNumber(int16_t) {}

    virtual void EraseLayer(int16_t index) = 0;
    virtual void InsertLayer(int16_t index) = 0;
    virtual void SetLayerCount(int16_t count) = 0;
    virtual int32_t GetLayerCount() const = 0;
    virtual RefPtr<Layer> GetLayer(int16_t index) const = 0;

    virtual bool IsEqual(RefPtr<VekCalDataX> other) const { return IsEqual(other.Get()); }
    // False when the layer counts differ. Otherwise, when both hold a serial number, whether the
    // serial numbers are equal; when either has none, whether every layer pair is equal.
    virtual bool IsEqual(const VekCalDataX* other) const;
};

class VekCalDataX::Layer : public VekObj {
public:
    virtual const char* GetName() const = 0;
    virtual void SetName(const char* text) = 0;
    virtual const char* GetCode() const = 0;
    virtual void SetCode(const char* text) = 0;
    virtual const char* GetVendor() const = 0;
    virtual void SetVendor(const char* text) = 0;
    // Carried with the layer into job records.
    virtual const char* GetShortText() const = 0;
    virtual void SetShortText(const char* text) = 0;
    // Velocity of sound in the layer.
    virtual float GetVelocity() const = 0;
    virtual void SetVelocity(float velocity) = 0;
    // Number columns that only ".cal" layers hold.
    virtual float GetCalColumn1() const { return 0.0f; }
    virtual void SetCalColumn1(float) {}
    virtual float GetCalColumn2() const { return 0.0f; }
    virtual void SetCalColumn2(float) {}
    virtual float GetCalColumn3() const { return 0.0f; }
    virtual void SetCalColumn3(float) {}
    virtual float GetCalColumn4() const { return 0.0f; }
    virtual void SetCalColumn4(float) {}

    virtual bool IsEqual(RefPtr<Layer> other) const { return IsEqual(other.Get()); }
    // True when the velocities are equal as stored and the names, codes and vendors are equal
    // byte for byte.
    virtual bool IsEqual(const Layer* other) const;
};

class VekCaX : public VekObj {
public:
    class Record;

    virtual float GetVersion() const = 0;
    virtual void SetVersion(float version) = 0;
    virtual void EraseRecord(int16_t index) = 0;
    virtual void InsertRecord(int16_t index) = 0;
    virtual void SetRecordCount(int16_t count) = 0;
    virtual int32_t GetRecordCount() const = 0;
    virtual RefPtr<Record> GetRecord(int32_t index) const = 0;
};

class VekCaX::Record : public VekObj {
public:
    class GuideWave;

    // The record's identity and layers as calibration data (the layers are shared); null for a
    // record that has none to give.
    virtual RefPtr<VekCalDataX> GetCalData() = 0;
    virtual uint16_t GetRecordType() const = 0;
    virtual void SetRecordType(uint16_t type) = 0;
    virtual const char* GetSerialNumber() const = 0;
    virtual void SetSerialNumber(const char* text) = 0;
    // The Autogauge engine matches group patterns against the group.
    virtual const char* GetGroup() const = 0;
    virtual void SetGroup(const char* text) = 0;
    // The engine's parameter qualifier.
    virtual const char* GetRecordId() const = 0;
    virtual void SetRecordId(const char* text) = 0;
    virtual const char* GetExpirationDate() const = 0;
    virtual void SetExpirationDate(const char* text) = 0;
    // Values that only ".cal" records hold.
    virtual int16_t GetHighLow() const { return 0; }
    virtual void SetHighLow(int16_t) {}
    virtual int16_t GetBuildNumber() const { return 0; }
    virtual void SetBuildNumber(int16_t) {}

    virtual void EraseLayer(int16_t index) = 0;
    virtual void InsertLayer(int16_t index) = 0;
    virtual void SetLayerCount(int16_t count) = 0;
    virtual int32_t GetLayerCount() const = 0;
    virtual RefPtr<VekCalDataX::Layer> GetLayer(int16_t index) const = 0;

    virtual void EraseGuideWave(int16_t index) = 0;
    virtual void InsertGuideWave(int16_t index) = 0;
    virtual void SetGuideWaveCount(int16_t count) = 0;
    virtual int32_t GetGuideWaveCount() const = 0;
    virtual RefPtr<GuideWave> GetGuideWave(int16_t index) const = 0;
};

// A reference waveform of a record with one marker per layer boundary (a record of n layers has
// n - 1 markers). A marker holds the sample index of its echo and the first and last sample of
// the echo's window as 32-bit values; the accessors pass 16-bit values (sign-extended on the way
// in, cut to 16 bits on the way out). A marker index outside the markers reads 0 and sets
// nothing.
class VekCaX::Record::GuideWave : public VekObj {
public:
    virtual RefPtr<Data<short>> GetWave() const = 0;
    // The guide wave shares the object given.
    virtual void SetWave(RefPtr<Data<short>> wave) = 0;
    // Time scale, in nanoseconds per division, with which the guide wave is displayed.
    virtual uint16_t GetNsPerDivision() const = 0;
    virtual void SetNsPerDivision(uint16_t nsPerDivision) = 0;
    virtual int16_t GetMarkerPosition(int16_t marker) const = 0;
    virtual void SetMarkerPosition(int16_t marker, int16_t position) = 0;
    virtual int16_t GetMarkerWindowStart(int16_t marker) const = 0;
    virtual void SetMarkerWindowStart(int16_t marker, int16_t sample) = 0;
    virtual int16_t GetMarkerWindowEnd(int16_t marker) const = 0;
    virtual void SetMarkerWindowEnd(int16_t marker, int16_t sample) = 0;
    // The position as the file keeps it, 32 bits wide: waves hold up to 65,535 samples.
    virtual int32_t GetMarkerPositionWide(int32_t marker) const {
        return GetMarkerPosition(static_cast<int16_t>(marker));
    }
    virtual void SetMarkerPositionWide(int32_t marker, int32_t position) {
        SetMarkerPosition(static_cast<int16_t>(marker), static_cast<int16_t>(position));
    }
    // Appends markers whose three values are 0, or drops markers from the end.
    virtual void SetMarkerCount(int16_t count) = 0;
    virtual int32_t GetMarkerCount() const = 0;
};

// Helpers shared by the calibration file classes.
namespace vekcal {

// Truncates toward zero to a 32-bit integer; a value that has no such integer (NaN, out of
// range) gives INT_MIN, as the gauge software's conversion does.
inline int32_t TruncToInt32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(std::trunc(v));
}

// The five container operations over a list of counted handles.
template <class T>
void EraseAt(std::vector<RefPtr<T>>& list, int32_t index) {
    if (index >= 0 && index < static_cast<int32_t>(list.size()))
        list.erase(list.begin() + index);
}

template <class T>
void InsertAt(std::vector<RefPtr<T>>& list, int32_t index) {
    if (index >= 0 && index <= static_cast<int32_t>(list.size()) && list.size() < 32767)
        list.insert(list.begin() + index, RefPtr<T>(new T()));
}

template <class T>
void ResizeTo(std::vector<RefPtr<T>>& list, int32_t count) {
    if (count < 0)
        return;
    if (static_cast<size_t>(count) < list.size()) {
        list.resize(static_cast<size_t>(count));
        return;
    }
    list.reserve(static_cast<size_t>(count));
    while (list.size() < static_cast<size_t>(count))
        list.emplace_back(new T());
}

template <class T>
RefPtr<T> At(const std::vector<RefPtr<T>>& list, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(index)];
}

}  // namespace vekcal
