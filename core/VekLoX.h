#pragma once
// The measurement-log model: per measurement the date, time and identity texts, a few gauge
// settings and per layer the coating identity, velocity, echo time, thickness and confidence.
// ".prn" (VekLog) and ".csv" (VekCSVLog) implement it.

#include <cstdint>

#include "core/AsciiVar1.h"
#include "core/VekObj.h"

class VekLoX : public VekObj {
public:
    // Thrown by GetRecord and GetLayer for an index outside 0..count-1. Nothing catches it, so
    // callers check their indexes against the count first.
    class IndexError {
    public:
        IndexError(int32_t index, int32_t count) : m_nIndex(index), m_nCount(count) {}
        int32_t GetIndex() const { return m_nIndex; }
        int32_t GetCount() const { return m_nCount; }

    private:
        int32_t m_nIndex;
        int32_t m_nCount;
    };

    class Record : public VekObj {
    public:
        class Layer : public VekObj {
        public:
            // Texts are raw bytes; setters keep at most the field size minus one of them.
            virtual const char* GetName() const = 0;  // 16-byte field
            virtual void SetName(const char* text) = 0;
            virtual const char* GetCode() const = 0;  // 16-byte field
            virtual void SetCode(const char* text) = 0;
            virtual const char* GetVendor() const = 0;  // 9-byte field
            virtual void SetVendor(const char* text) = 0;
            virtual float GetVelocity() const = 0;
            virtual void SetVelocity(float value) = 0;
            // Echo time in ns; negative when none.
            virtual float GetTime() const = 0;
            virtual void SetTime(float value) = 0;
            // Negative when none.
            virtual float GetThickness() const = 0;
            virtual void SetThickness(float value) = 0;
            // 0 to 1.
            virtual float GetConfidence() const = 0;
            virtual void SetConfidence(float value) = 0;
        };

        virtual const char* GetDate() const = 0;  // month/day/year, 11-byte field
        virtual void SetDate(const char* text) = 0;
        virtual const char* GetTime() const = 0;  // hours:minutes:seconds, 9-byte field
        virtual void SetTime(const char* text) = 0;
        virtual const char* GetGrade() const = 0;  // 16-byte field
        virtual void SetGrade(const char* text) = 0;
        virtual const char* GetJob() const = 0;  // job number, 16-byte field
        virtual void SetJob(const char* text) = 0;
        virtual const char* GetPanel() const = 0;  // panel (location) name, 16-byte field
        virtual void SetPanel(const char* text) = 0;
        virtual const char* GetOperator() const = 0;  // 16-byte field
        virtual void SetOperator(const char* text) = 0;
        virtual int16_t GetAtten() const = 0;  // the gauge's attenuation setting
        virtual void SetAtten(int16_t value) = 0;
        virtual int16_t GetSampleCount() const = 0;  // waveform samples the gauge took
        virtual void SetSampleCount(int16_t value) = 0;
        virtual float GetRevision() const = 0;  // gauge software revision
        virtual void SetRevision(float value) = 0;

        // Erase, insert and set-count ignore indexes and counts outside the layer list.
        virtual void EraseLayer(int16_t index) = 0;
        virtual void InsertLayer(int16_t index) = 0;  // index == count appends
        virtual void SetLayerCount(int16_t count) = 0;
        virtual int32_t GetLayerCount() const = 0;
        // Throws IndexError outside 0..count-1.
        virtual RefPtr<Layer> GetLayer(int32_t index) const = 0;

        // The record's name=value variables; null for ".prn" records.
        virtual RefPtr<AsciiVarTableX> GetVarTable() const = 0;
    };

    // Erase, insert and set-count ignore indexes and counts outside the record list.
    virtual void EraseRecord(int16_t index) = 0;
    virtual void InsertRecord(int16_t index) = 0;  // index == count appends
    virtual void SetRecordCount(int16_t count) = 0;
    virtual int32_t GetRecordCount() const = 0;
    // Throws IndexError outside 0..count-1.
    virtual RefPtr<Record> GetRecord(int32_t index) const = 0;
};
