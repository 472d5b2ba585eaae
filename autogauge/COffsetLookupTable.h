#pragma once
// Per guide wave: which data-wave features may carry each marker's echo (with a SHAPE score),
// pruned by order and by where the first and last echoes are expected, and an odometer over one
// candidate per marker, each later than the one before.

#include <cstdint>
#include <string>
#include <vector>

#include "autogauge/AGParameters.h"
#include "autogauge/VekAGX.h"

class CDataWave;
class CGuideWave;
class CPlacement;
class CWaveFeature;

class CLookupTable {
public:
    static constexpr int kAttributes = 3;

    struct Candidate {
        const CWaveFeature* feature = nullptr;  // a feature of the data wave's list, not owned
        double m_vAttr[kAttributes] = {};       // [0] is the SHAPE score
        int32_t Position() const;
    };

    explicit CLookupTable(int32_t markers)
        : m_lists(static_cast<size_t>(markers < 0 ? 0 : markers)) {}
    virtual ~CLookupTable() = default;

    int32_t GetMarkerCount() const { return static_cast<int32_t>(m_lists.size()); }
    const std::vector<Candidate>& GetList(int32_t m) const {
        return m_lists[static_cast<size_t>(m)];
    }

protected:
    std::vector<std::vector<Candidate>> m_lists;
};

// One candidate per marker that has candidates; the candidate a marker stands on is number
// start + digit of its list.
class OffsetIterator {
public:
    struct Digit {
        int32_t start = 0;
        int32_t range = 0;
        int32_t digit = 0;
    };

    // Steps to the next combination (the all-zero one comes last).
    void Advance();
    // Makes every marker after i start at its first candidate after marker j - 1's current one.
    void UpdateRanges(int32_t i);
    // Started and every digit 0: the combinations are used up.
    bool IsExhausted() const;
    bool IsStarted() const { return m_bStarted; }
    // Every marker stands on a candidate of its list (a marker with nothing left after the
    // previous marker's choice does not).
    bool IsAdmissible() const;
    int32_t GetCount() const { return m_n; }
    const Digit& GetDigit(int32_t i) const { return m_digits[static_cast<size_t>(i)]; }
    // Drops the candidate positions (the guide wave is used up).
    void Discard();

protected:
    int32_t m_n = 0;
    bool m_bStarted = false;
    std::vector<std::vector<int32_t>> m_positions;
    Digit m_digits[VekAGX::kMaxMarkers];
};

class COffsetLookupTable : public CLookupTable, public OffsetIterator {
public:
    COffsetLookupTable(CGuideWave* guide, CDataWave* data, VekAGX* engine);

    void BuildTable();
    AGResult FilterCorrelogram();
    AGResult TabulateCorrelogramPeaks();
    void ResetIterator();
    // Writes the current combination into the placement: each marker with candidates refers to
    // its current candidate, with all pairs cleared and the SHAPE pair set.
    void ApplyToPlacement(CPlacement& placement) const;

    // Every marker has candidates: the odometer runs over all of them.
    bool CoversEveryMarker() const { return m_n == GetMarkerCount(); }

    // SHAPE scores, exposed for their tests.
    double PlainShapeScore(size_t featureIndex) const;
    double GuidedShapeScore(int32_t marker, const CWaveFeature& f) const;
    static double EndEchoScore(double p, double b, double e, double ta, double tp, double shape,
                               double v);

private:
    void EnsureBuilt() {
        if (m_bStale)
            BuildTable();
    }
    std::string DiagPath(const char* name) const;
    void WriteTable() const;
    void WriteRanks() const;

    CGuideWave* m_pGuide;
    CDataWave* m_pData;
    VekAGX* m_pEngine;
    bool m_bStale = true;
    // Read once per guide wave rather than at every candidate or placement.
    AGLookupTableParameters m_params;
    // Marker -> slot among the markers with candidates (-1 for none).
    int32_t m_slot[VekAGX::kMaxMarkers] = {-1, -1, -1, -1, -1, -1, -1};
};
