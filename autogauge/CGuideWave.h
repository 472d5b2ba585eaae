#pragma once
// A guide wave of a calibration record as the engine searches with it: brought onto the data
// wave's time grid and amplitude range, with each marker moved onto the echo it stands for.

#include <cstdint>

#include "autogauge/CWave.h"
#include "autogauge/VekAGX.h"

class CGuideWave : public CWave {
public:
    struct EchoRecord {
        // The echo's centre: index is the marker position, type the kind of its extremum (0
        // when none was found), number its running number among the guide's extrema.
        CWaveFeature centre;
    };

    // A wave of sampleCount samples with markerCount (at most 7) empty echo records.
    CGuideWave(VekAGX* engine, int32_t sampleCount, int32_t markerCount);

    // Sets the marker count, drops the samples and, for a count above 0, takes and conditions
    // the samples with their start time and interval (ns).
    void LoadSamples(int32_t markerCount, int32_t count, const double* samples, double startTimeNs,
                     double intervalNs);

    // Resamples the guide onto the data wave's grid and scales it to the data wave's range;
    // moves each marker along. Returns 0, or kInvalidGuideWave when the guide cannot be brought
    // onto the grid: its interval is not a positive number, the result would be longer than any
    // wave, or a marker falls outside the resampled wave.
    AGResult ConformTo(const CWave& data);

    // Moves each marker onto its echo's extremum, takes the echo half-widths from the last echo
    // and measures every echo. Returns 0.
    AGResult LocateEchoes();

    // Samples from index to the end of the echo lobe in direction (-1 or +1).
    int32_t DistanceToTurn(int32_t index, int32_t direction) const;

    int32_t GetMarkerCount() const { return m_nMarkers; }
    EchoRecord& GetEcho(int32_t k) { return m_echoes[ClampMarker(k)]; }
    const EchoRecord& GetEcho(int32_t k) const { return m_echoes[ClampMarker(k)]; }
    double GetLeftHalfWidth() const { return m_dLeftHalfWidth; }
    double GetRightHalfWidth() const { return m_dRightHalfWidth; }

private:
    static int32_t ClampMarker(int32_t k) {
        return k < 0 ? 0 : (k >= VekAGX::kMaxMarkers ? VekAGX::kMaxMarkers - 1 : k);
    }
    void SetMarkerCount(int32_t markerCount);

    EchoRecord m_echoes[VekAGX::kMaxMarkers];
    int32_t m_nMarkers = 0;
    double m_dLeftHalfWidth = 0.0;
    double m_dRightHalfWidth = 0.0;
};
