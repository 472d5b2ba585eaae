// The engine's diagnostics files: "WaveData.dat" (the conditioned waveform and its curvature) and
// "scores.dat" (the score tables of the placements).
#include <filesystem>
#include <fstream>

#include "autogauge/CPlacement.h"
#include "autogauge/CWave.h"
#include "autogauge/VekAGX.h"
#include "core/VekCLocale.h"

namespace {

// Writes one row per layer, with the score and weight of attribute a at v[2a] and v[2a + 1]. The
// headings must therefore stay in the order of the attribute indices. Guide wave index 0 is
// printed as 1.
void WriteScoreTable(std::ostream& out, CPlacement& p, const VekAGX& engine, int32_t guideWave) {
    out << "Panel: " << engine.GetPanel() << ", Guide Wave: " << (guideWave + 1) << "\n";
    out << "                  SHAPE            ESIZE            SPACE            ZEROX            "
           "ESRAT            Caliper\n";
    out << "Caliper Position  Score  Weight    Score  Weight    Score  Weight    Score  Weight    "
           "Score  Weight    Score\n";
    for (int32_t i = 0; i < p.GetLayerCount(); ++i) {
        CLayerScore& layer = p.GetLayer(i);
        // Starting from zeros, a layer without pairs still gets a complete row. The format reads
        // v[0] to v[9], so it relies on kCount being at least 5.
        double v[2 * agattr::kCount] = {};
        if (layer.HasPairs())
            for (int a = 0; a < agattr::kCount; ++a) {
                v[2 * a] = layer.GetPair(a).score;
                v[2 * a + 1] = layer.GetPair(a).weight;
            }
        out << VekFormat(
                   "%02d      %03d      %6.3f  %6.3f   %6.3f  %6.3f   %6.3f  %6.3f   %6.3f  %6.3f  "
                   " %6.3f  %6.3f    %05.3f",
                   i + 1, p.GetPosition(i), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                   v[9], layer.GetComposite())
            << "\n";
    }
    out << "\nOverall score: " << VekFormat("%05.3f", p.GetOverallScore(true, &engine)) << "\n\n";
    // Flushing after each table keeps the finished tables on disk if the run stops between two
    // steps.
    out.flush();
}

}  // namespace

// With no folder set, the bare name is returned and the file lands in the working directory.
std::string VekAGX::DiagFilePath(const char* name) const {
    // The whole folder path is used (no length limit).
    if (m_szDiagFilePath.empty())
        return name;
    return (std::filesystem::path(m_szDiagFilePath) / name).string();
}

void VekAGX::WriteWaveData() {
    std::ofstream out(DiagFilePath("WaveData.dat"), std::ios::binary | std::ios::trunc);
    // A file that cannot be opened is skipped silently, and the run goes on without it.
    if (!out)
        return;
    out << "Panel: " << m_szPanel << "\n\n";
    out << "Waveform Time Series:\n";
    const int32_t n = m_pDataWave->GetCount();
    const double* samples = m_pDataWave->GetSamples();
    // The pointer is tested in the loop condition, so a wave without samples still gets its
    // heading, with no values under it.
    for (int32_t i = 0; i < n && samples; ++i)
        out << VekFormat("%+08.1f\n", samples[i]);
    out << "\n2nd Derivative:\n";
    const double* curvature = m_pDataWave->GetCurvature();
    for (int32_t i = 0; i < n && curvature; ++i)
        out << VekFormat("%+08.2f\n", curvature[i]);
}

void VekAGX::WriteScores(CPlacement& p) {
    if (!m_scores.is_open())
        return;
    // A score equal to the threshold is written: with 0.8 set, 0.79 is left out and 0.8 goes in.
    if (p.GetOverallScore(true, this) < m_dDiagScoreBetterThan)
        return;
    WriteScoreTable(m_scores, p, *this, m_nGuideWave);
}

// Early exits pass false, which closes the file without the closing tables.
void VekAGX::CloseScores(bool writeTables) {
    if (!m_scores.is_open())
        return;
    if (writeTables && m_bHaveBest && m_pBest) {
        m_scores << "\n\nBest Placements Score:\n\n";
        WriteScoreTable(m_scores, *m_pBest, *this, m_nBestGuideWave);
        // The index decides whether there is a second best, because Initialise creates m_pSecond
        // for each run, even when no runner-up turns up.
        if (m_nSecondGuideWave != -1 && m_pSecond) {
            m_scores << "\n2nd Best Score:\n\n";
            WriteScoreTable(m_scores, *m_pSecond, *this, m_nSecondGuideWave);
        }
    }
    m_scores.close();
}
