// The engine run: preparing a run, stepping through the placements of every guide wave, keeping
// the best two and turning the best into calipers and confidences.
#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "autogauge/CDoubleCC.h"
#include "autogauge/CGuideWave.h"
#include "autogauge/COffsetLookupTable.h"
#include "autogauge/CPlacement.h"
#include "autogauge/CWave.h"
#include "autogauge/CWaveQuality.h"
#include "autogauge/VekAGX.h"

// The bound here is the array's size and not m_nMarkers, unlike the caliper and confidence
// getters.
int32_t VekAGX::GetLayerTier(int32_t marker) const {
    return marker >= 0 && static_cast<size_t>(marker) < m_pLayerTier.size()
               ? m_pLayerTier[static_cast<size_t>(marker)]
               : 0;
}

// The arrays only grow, so after a run with more markers they hold entries beyond the present
// count. The test against m_nMarkers keeps those from being returned.
int32_t VekAGX::GetCaliper(int32_t marker) const {
    return marker >= 0 && marker < m_nMarkers && static_cast<size_t>(marker) < m_pCalipers.size()
               ? m_pCalipers[static_cast<size_t>(marker)]
               : 0;
}

// The pointer leads into m_pConfidence and goes stale once AllocateLayerArrays swaps in a larger
// array, so it should not be kept across runs.
Confidence* VekAGX::GetConfidence(int32_t marker) {
    return marker >= 0 && marker < m_nMarkers && static_cast<size_t>(marker) < m_pConfidence.size()
               ? &m_pConfidence[static_cast<size_t>(marker)]
               : nullptr;
}

double VekAGX::GetBoundaryConfidence(int32_t marker) const {
    return ConfidenceValue(marker);
}

double VekAGX::ConfidenceValue(int32_t marker) const {
    return marker >= 0 && marker < m_nMarkers && static_cast<size_t>(marker) < m_pConfidence.size()
               ? m_pConfidence[static_cast<size_t>(marker)].GetValue()
               : 0.0;
}

// A marker outside the run is ignored, so the final checks can name a fixed marker such as 0 or 1
// without testing the count first.
void VekAGX::AddConfidence(int32_t marker, double v) {
    if (Confidence* c = GetConfidence(marker))
        c->Add(v);
}

bool VekAGX::IsLayerTooThin(int32_t layer) const {
    return layer >= 0 && layer < m_nMarkers &&
           static_cast<size_t>(layer) < m_pLayerTooThin.size() &&
           m_pLayerTooThin[static_cast<size_t>(layer)] != 0;
}

// All four arrays are built before the first swap. If memory runs out halfway, the members keep
// their old contents and still agree in size.
AGResult VekAGX::AllocateLayerArrays(int32_t markerCount) {
    const size_t n = static_cast<size_t>(std::max(markerCount, 0));
    // One size speaks for all four arrays because they are replaced together. When they are long
    // enough they are left as they are, old values included.
    if (m_pCalipers.size() >= n)
        return agresult::kFinished;
    try {
        std::vector<int32_t> calipers(n, 0);
        std::vector<Confidence> confidence(n);
        std::vector<uint8_t> tooThin(n, 0);
        std::vector<int32_t> tiers(n, 0);
        m_pCalipers.swap(calipers);
        m_pConfidence.swap(confidence);
        m_pLayerTooThin.swap(tooThin);
        m_pLayerTier.swap(tiers);
    } catch (const std::bad_alloc&) {
        return agresult::kAllocationFailed;
    }
    return agresult::kFinished;
}

// ---------------------------------------------------------------------------------------------

AGResult VekAGX::Initialise(int32_t n, const int32_t* spacingMeans, const int32_t* spacingSigmas) {
    // The spacing and factor arrays hold kMaxMarkers entries, so a larger count would write past
    // their ends.
    if (n > kMaxMarkers)
        return agresult::kInvalidGuideWave;
    n = std::max(n, 0);
    // This form of test works only as long as kFinished is zero.
    if (const AGResult r = AllocateLayerArrays(n))
        return r;
    m_nMarkers = n;
    m_bPoorData = false;
    m_nGuideWaves = GetGuideWaveCount();
    m_bHaveBest = false;
    m_nEvaluated = 0;
    m_nGuideWave = 0;
    m_nBestGuideWave = -1;
    m_nSecondGuideWave = -1;
    m_pOffsetLookupTable.reset();

    const AGStartParameters start = StartParameters();
    const bool guideSpacing = start.guideWaveEchoSpacing;
    const double qualityThreshold = start.dataQualityThreshold;
    if (!start.dataFullScale.empty()) {
        // Text that gives no finite number, or one of 2e9 and more, becomes 0, which keeps the
        // cast within the int32_t range.
        const double v = AGTextToDouble(start.dataFullScale.c_str());
        m_nDataFullScale = std::isfinite(v) && std::abs(v) < 2e9 ? static_cast<int32_t>(v) : 0;
    }

    // The caller's spacings count only when both arrays are given and the start parameters do not
    // ask for guide wave spacing. Otherwise they are averaged over the guide waves.
    if (spacingMeans && spacingSigmas && !guideSpacing) {
        m_bSpacingFromGuideWaves = false;
        for (int32_t i = 0; i < n; ++i) {
            m_dSpacingMean[i] = spacingMeans[i];
            m_dSpacingSigma[i] = spacingSigmas[i];
        }
    } else {
        m_bSpacingFromGuideWaves = true;
        double sum[kMaxMarkers] = {};
        double squares[kMaxMarkers] = {};
        for (int32_t i = 0; i < n; ++i)
            m_dSpacingMean[i] = m_dSpacingSigma[i] = 0.0;
        if (!m_pGuideWave)
            m_pGuideWave = std::make_unique<CGuideWave>(this, 0, n);
        int32_t loaded = 0;
        for (int32_t g = 0; g < m_nGuideWaves; ++g) {
            // A guide wave that cannot be loaded adds nothing (the search skips it as well).
            if (LoadGuideWave(g) != 0 || m_pGuideWave->GetMarkerCount() < n)
                continue;
            // Spacings are compared with distances on the data wave: a guide sampled at another
            // interval is measured in data samples.
            const double guideInterval = m_pGuideWave->GetInterval();
            const double dataInterval = m_pDataWave->GetInterval();
            // A guide sampled at twice the data interval gives a scale of 2, so echoes 30 guide
            // samples apart count as 60 data samples. An interval that is not positive falls back
            // to 1.
            const double scale = guideInterval > 0.0 && dataInterval > 0.0 &&
                                         std::isfinite(guideInterval / dataInterval)
                                     ? guideInterval / dataInterval
                                     : 1.0;
            // There are n - 1 gaps for n markers. Entry i is the gap from marker i to i + 1, and
            // the last entry stays 0.
            for (int32_t i = 0; i + 1 < n; ++i) {
                // Widening to 64 bits first keeps the subtraction of two indices from overflowing.
                const int64_t d = int64_t{m_pGuideWave->GetEcho(i + 1).centre.index} -
                                  m_pGuideWave->GetEcho(i).centre.index;
                // Echoes must lie in strictly rising order. A single guide that breaks this ends
                // the whole preparation, with separate codes for equal and reversed echoes.
                if (d == 0) {
                    m_pGuideWave.reset();
                    return agresult::kMarkersCoincide;
                }
                if (d < 0) {
                    m_pGuideWave.reset();
                    return agresult::kMarkersOutOfOrder;
                }
                const double ds = static_cast<double>(d) * scale;
                sum[i] += ds;
                squares[i] += ds * ds;
            }
            ++loaded;
        }
        // This must come before the averaging below, which divides by the number of loaded guides.
        if (loaded == 0) {
            // No guide wave to search with (and nothing to divide the sums by).
            m_pGuideWave.reset();
            return agresult::kGuideWaveNotLoaded;
        }
        for (int32_t i = 0; i < n; ++i) {
            const double mean = sum[i] / loaded;
            // This is the root of the mean square less the squared mean. Rounding can make that
            // difference slightly negative, hence the limit at 0 before the root.
            double sigma = std::sqrt(std::max(0.0, squares[i] / loaded - mean * mean));
            // With one guide, or guides that agree, the spread would be 0 and ScoreSpace would
            // divide by it. Sigma is therefore at least half the mean: a mean of 40 samples gives
            // 20 or more.
            if (sigma < mean * 0.5)
                sigma = mean * 0.5;
            m_dSpacingMean[i] = mean;
            m_dSpacingSigma[i] = sigma;
        }
    }
    // The guide used for averaging is finished with here; PrepareTier creates its own for the
    // search.
    m_pGuideWave.reset();

    for (int32_t i = 0; i < kMaxMarkers; ++i)
        m_dMarkerFactorA[i] = m_dMarkerFactorB[i] = 0.0;
    m_dMarkerFactorA[0] = 0.05;
    m_dMarkerFactorB[0] = 0.1;
    // For five markers, factor A becomes 0.05, 0.5, 0.5, 0.5, 0.5 and factor B becomes 0.1, 0.1,
    // 0.15, 0.2, 0.25. The last marker is set after the loop, and its index is held at 1 or more
    // so that it does not replace the first marker's values.
    for (int32_t i = 1; i < n - 1; ++i) {
        m_dMarkerFactorA[i] = 0.5;
        m_dMarkerFactorB[i] = 0.1 + 0.05 * (i - 1);
    }
    const int32_t j = std::max(1, n - 1);
    m_dMarkerFactorA[j] = 0.5;
    m_dMarkerFactorB[j] = 0.25;

    // Best and second start afresh for each run, while the scratch placement is kept as long as
    // its layer count fits.
    m_pBest = std::make_unique<CPlacement>(n);
    m_pSecond = std::make_unique<CPlacement>(n);
    if (!m_pScratch || m_pScratch->GetLayerCount() != n)
        m_pScratch = std::make_unique<CPlacement>(n);

    // With a full scale of 1000 and a threshold of 0.1, a deviation below 50 counts as poor data.
    // RunStep treats this code like any other failure and stops before the search.
    if (m_nDataFullScale * qualityThreshold > 2.0 * m_pDataWave->GetDeviation()) {
        m_bPoorData = true;
        return agresult::kPoorDataQuality;
    }
    return agresult::kFinished;
}

AGResult VekAGX::PrepareTier() {
    // The table was built on a bare pointer to the guide wave, so it has to go before that guide
    // is replaced in the next line.
    m_pOffsetLookupTable.reset();
    m_pGuideWave = std::make_unique<CGuideWave>(this, m_nSampleCount, m_nMarkers);
    if (LoadGuideWave(m_nGuideWave) != 0)
        return agresult::kGuideWaveNotLoaded;
    m_nCurrentTier = 0;
    // A guide that does not carry the run's markers, or cannot be brought onto the data wave's
    // grid, cannot be searched.
    if (m_pGuideWave->GetMarkerCount() != m_nMarkers || m_pGuideWave->ConformTo(*m_pDataWave) != 0)
        return agresult::kGuideWaveNotLoaded;
    // The echoes are located only after ConformTo, so that their indices refer to the data wave's
    // grid, on which the table then compares the two waves.
    m_pGuideWave->LocateEchoes();
    m_pOffsetLookupTable =
        std::make_unique<COffsetLookupTable>(m_pGuideWave.get(), m_pDataWave.get(), this);
    const AGResult r = m_pOffsetLookupTable->FilterCorrelogram();
    m_pOffsetLookupTable->ResetIterator();
    return r;
}

void VekAGX::ReadScoreParameters() {
    // During a run the parameters held by Autogage are used, so a change in the table cannot alter
    // the scoring between two steps.
    m_score =
        m_bHoldParameters ? m_runParameters.score : AGScoreParameters::Read(ParameterReader());
    const int32_t n = m_nMarkers;
    // The parameter counts echoes from 1 and the member from 0. With four markers the default is
    // 3, a setting of 2 gives 1, and settings of 0 or 5 leave the default.
    m_nSizeReferenceEcho = std::max(n - 1, 0);
    const int32_t reference = m_score.sizeReferenceEcho;
    if (m_score.haveSizeReferenceEcho && reference >= 1 && reference <= n)
        m_nSizeReferenceEcho = reference - 1;
}

// ---------------------------------------------------------------------------------------------
// The run.

AGResult VekAGX::Autogage(const int32_t* spacingMeans, const int32_t* spacingSigmas) {
    // One call does one step of the run. The caller repeats the call while it gets kCallAgain;
    // m_bNewRecord marks the call that starts a run.
    if (m_bNewRecord) {
        // Every parameter of the run at once, kept until the run ends: the table cannot change
        // meanwhile.
        m_runParameters = AGRunParameters::Read(ParameterReader());
        m_bHoldParameters = true;
    }
    AGResult r = agresult::kUnknownError;
    // An exception also ends the hold on the parameters before it goes on to the caller. Otherwise
    // later reads would still see the values of the broken run.
    try {
        r = RunStep(spacingMeans, spacingSigmas);
    } catch (...) {
        m_bHoldParameters = false;
        throw;
    }
    // kCallAgain is the one result that keeps the parameters for a further step; any other result
    // ends the run.
    if (r != agresult::kCallAgain)
        m_bHoldParameters = false;
    return r;
}

// The first call of a run opens the files, prepares the engine and finds a usable guide wave. Each
// call then moves the lookup table on until one placement has been evaluated, or until the guides
// run out and the final stage gives the result.
AGResult VekAGX::RunStep(const int32_t* spacingMeans, const int32_t* spacingSigmas) {
    if (m_bNewRecord) {
        const AGStartParameters& start = m_runParameters.start;
        m_bDiagFiles = start.diagFiles;
        m_szDiagFilePath = start.diagFilePath;
        m_dDiagScoreBetterThan = start.diagScoreBetterThan;
        // A run that ended early may have left the file open.
        if (m_scores.is_open())
            m_scores.close();
        // Clears error flags left on the stream by an earlier run.
        m_scores.clear();
        if (m_bDiagFiles) {
            m_scores.open(DiagFilePath("scores.dat"), std::ios::binary | std::ios::trunc);
            WriteWaveData();
        }

        // m_nLastMarker is an index from 0, so the marker count is one more.
        AGResult r = Initialise(m_nLastMarker + 1, spacingMeans, spacingSigmas);
        if (r != agresult::kFinished) {
            CloseScores(false);
            return r;
        }
        // The flag is cleared only after Initialise has succeeded. If the data is refused, the
        // next call starts from the beginning.
        m_bNewRecord = 0;

        // Guides that cannot be prepared are passed over until one works. If none does, r holds
        // the code of the last attempt and the run ends with it.
        do {
            r = PrepareTier();
            if (r == agresult::kFinished)
                break;
            ++m_nGuideWave;
        } while (m_nGuideWave < m_nGuideWaves);
        if (r != agresult::kFinished) {
            CloseScores(false);
            return r;
        }
        ReadScoreParameters();
    }

    // One call may pass over many combinations but evaluates at most one, which lets the caller
    // show progress or stop between steps.
    for (;;) {
        COffsetLookupTable* table = m_pOffsetLookupTable.get();
        if (!table) {
            CloseScores(false);
            return agresult::kGuideWaveNotLoaded;
        }
        if (table->IsExhausted()) {
            table->Discard();
            ++m_nGuideWave;
            if (m_nGuideWave >= m_nGuideWaves)
                return FinalStage();
            const AGResult r = PrepareTier();
            if (r != agresult::kFinished) {
                CloseScores(false);
                return r;
            }
            table = m_pOffsetLookupTable.get();
        } else {
            table->Advance();
        }
        // Combinations in which a marker has no candidate (none in its list, or none after the
        // previous marker's choice) are passed over.
        if (table->CoversEveryMarker() && table->IsAdmissible()) {
            EvaluateCurrent();
            return agresult::kCallAgain;
        }
    }
}

void VekAGX::EvaluateCurrent() {
    CPlacement& p = *m_pScratch;
    // The scratch placement begins as a copy of the best one. Whatever the table and the scoring
    // leave unset keeps the value it had there.
    p = *m_pBest;
    m_pOffsetLookupTable->ApplyToPlacement(p);
    // A standard exception in the scoring is reported and the run continues, with the placement
    // compared on the scores it has. Anything else passes up to Autogage.
    try {
        ScorePlacement(p);
    } catch (const std::exception&) {
        Report(1, 0, "VekAGX::Autogage: Try/Catch EvaluateModel()");
    }
    WriteScores(p);
    UpdateBest(p);
    ++m_nEvaluated;
}

// Keeps the two best placements at different positions. With 0.8 and 0.6 held, a 0.7 replaces the
// second; a 0.9 becomes the best and moves the 0.8 to second.
void VekAGX::UpdateBest(CPlacement& p) {
    const double score = p.GetOverallScore(true, this);
    // Written as a negated comparison, so that a tie keeps the earlier placement and a NaN score
    // cannot replace it.
    if (m_bHaveBest && !(score > m_pBest->GetOverallScore(true, this))) {
        if (score > m_pSecond->GetOverallScore(true, this) && !p.HasSamePositions(*m_pBest, this)) {
            m_pSecond->CopyLayersFrom(p, this);
            m_nSecondGuideWave = m_nGuideWave;
        }
        return;
    }
    // A better score at the same positions, perhaps from another guide wave, replaces the best but
    // leaves the second alone. Otherwise both would describe the same calipers.
    if (m_bHaveBest && !p.HasSamePositions(*m_pBest, this)) {
        // The old best and its guide index must be saved here, since TakeBest and the copy after
        // it overwrite both.
        m_pSecond->CopyLayersFrom(*m_pBest, this);
        m_nSecondGuideWave = m_nBestGuideWave;
    }
    m_bHaveBest = true;
    TakeBest(p);
    m_pBest->CopyLayersFrom(p, this);
}

// Compares the last echo with the first, each measured against its guide echo, as exp(-ln(x)^2 /
// 4). Equal proportions give 1; a last echo twice or half as large in proportion gives about 0.89.
double VekAGX::SizeRatioTerm(const CPlacement& p) const {
    const int32_t n = std::min(m_nMarkers, p.GetLayerCount());
    if (n < 1 || !m_pGuideWave)
        return 0.0;
    const CWaveFeature* first = p.GetLayer(0).GetFeature();
    const CWaveFeature* last = p.GetLayer(n - 1).GetFeature();
    if (!first || !last)
        return 0.0;
    const double ratioLast = last->value / m_pGuideWave->GetEcho(n - 1).centre.value;
    // The floor keeps the divisor positive. A first echo of opposite sign to its guide then makes
    // x huge and the term almost 0.
    const double r0 = std::max(1e-6, first->value / m_pGuideWave->GetEcho(0).centre.value);
    const double x = ratioLast / r0;
    // Catches a last echo of opposite sign as well as NaN, for neither of which the logarithm is
    // usable.
    if (!(x > 0.0))
        return 0.0;
    const double l = std::log(x);
    return std::exp(-l * l * 0.25);
}

// Puts calipers and confidences in place during the search, so they can be read between steps.
// FinishResults sets them again at the end.
void VekAGX::TakeBest(CPlacement& p) {
    m_nBestGuideWave = m_nGuideWave;
    const double e = SizeRatioTerm(p);
    const int32_t count = m_pDataWave->GetCount();
    const int32_t n = std::min(m_nMarkers, p.GetLayerCount());
    for (int32_t i = 0; i < n; ++i) {
        // Positions are kept from falling and within the wave. With 1000 samples, -3, 40, 35 and
        // 1200 become 0, 40, 40 and 999. Limiting to the last sample afterwards cannot break the
        // order, since the previous caliper already obeys that limit.
        int32_t c = std::max(p.GetPosition(i), 0);
        if (i > 0 && c <= m_pCalipers[static_cast<size_t>(i) - 1])
            c = m_pCalipers[static_cast<size_t>(i) - 1];
        if (c >= count)
            c = count - 1;
        m_pCalipers[static_cast<size_t>(i)] = c;
        Confidence& conf = m_pConfidence[static_cast<size_t>(i)];
        // Emptied first, so that values from an earlier best do not pile up with the new ones.
        conf.Empty();
        conf.Add(p.GetLayer(i).GetComposite());
        conf.Add(e);
    }
}

AGResult VekAGX::FinishResults(CPlacement* best, int32_t* finalPositions) {
    const int32_t n = m_nMarkers;
    // With nothing selected the caller still gets rising positions 1, 2, 3 and so on, and the
    // result code tells that they are not measurements.
    if (!m_bHaveBest || !best) {
        for (int32_t i = 0; i < std::min(n, kMaxMarkers); ++i)
            finalPositions[i] = i + 1;
        m_nBestGuideWave = -1;
        return agresult::kNoModelSelected;
    }
    const double e = SizeRatioTerm(*best);
    for (int32_t i = 0; i < n; ++i) {
        m_pCalipers[static_cast<size_t>(i)] = best->GetPosition(i);
        Confidence& conf = m_pConfidence[static_cast<size_t>(i)];
        conf.Empty();
        conf.Add(best->GetLayer(i).GetComposite());
        conf.Add(e);
    }
    // A second marker at or before the first gets an extra confidence value of 0.05.
    if (n >= 2 && m_pCalipers[1] - m_pCalipers[0] <= 0)
        AddConfidence(1, 0.05);

    if (FinalParameters().thinLayerLowConfidence && m_pGuideWave) {
        for (int32_t i = 2; i < n; ++i) {
            const int32_t d =
                m_pCalipers[static_cast<size_t>(i)] - m_pCalipers[static_cast<size_t>(i) - 1];
            const bool typesDiffer =
                m_pGuideWave->GetEcho(i).centre.type != m_pGuideWave->GetEcho(i - 1).centre.type;
            // A gap of up to 12 samples always counts as thin, one of 13 to 20 only when the two
            // guide echoes differ in type. The less certain marker of the pair gets the 0.05, and
            // on a tie the earlier one.
            if (d <= 20 && (typesDiffer || d <= 12))
                AddConfidence(ConfidenceValue(i) < ConfidenceValue(i - 1) ? i : i - 1, 0.05);
        }
    }
    for (int32_t i = 0; i < std::min(n, kMaxMarkers); ++i)
        finalPositions[i] = m_pCalipers[static_cast<size_t>(i)];
    return agresult::kFinished;
}

// FinishResults empties and refills the confidences, so each adjustment has to come after it.
AGResult VekAGX::FinalStage() {
    const AGResult r = FinishResults(m_pBest.get(), m_nFinalCalipers);
    // Without a best placement there is nothing to adjust.
    if (r == agresult::kFinished) {
        AdjustConfForCloseScores();
        const bool undamped = FinalParameters().undampedDetection;
        CWaveQuality quality(this);
        // The damping test runs only when it is switched on. If it finds something, every marker
        // gets 0.02 and the search for a double echo is left out; in the other cases that search
        // runs.
        if (undamped && quality.TestDamping() != 0) {
            for (int32_t i = 0; i < m_nMarkers; ++i)
                AddConfidence(i, 0.02);
        } else {
            CDoubleCC doubleEcho(this);
            if (doubleEcho.Detect() == CDoubleCC::kSecondEcho)
                AddConfidence(0, 0.05);
        }
        CheckForAdjacentCalipers();
        CheckMarker2Fault();
        CheckLayerTooThin();
        // This check multiplies the confidences as they stand, so its effect depends on what the
        // checks before it have added. Moving it changes the result.
        AdjustConfForTOFRatio();
    }
    // The file is closed last because CheckLayerTooThin still writes to it.
    CloseScores(r == agresult::kFinished);
    return r;
}
