/*
 * Picks the tier with the highest ranking from the engine and turns its scores into text cells for
 * a table. BestTier supplies the placement that both Cells and LayerConfidence read, and all three
 * must be given matching boundary counts for rows and titles to line up.
 */
#include "jobs/ConfidenceList.h"

#include <algorithm>

#include "core/VekCLocale.h"

namespace conflist {

namespace {

// Pads with zeros to five characters: 7.5 gives "07.50", while 100 gives the longer "100.00".
std::string Score(double v) {
    return VekFormat("%05.2f", v);
}

const AGTierScores::Boundary& BoundaryOf(const AGTierScores& scores, int b) {
    // The fallback is static because a reference to it is returned. It lets callers ask for a
    // boundary outside the list and get a default entry.
    static const AGTierScores::Boundary none;
    return b >= 0 && b < static_cast<int>(scores.boundaries.size())
               ? scores.boundaries[static_cast<size_t>(b)]
               : none;
}

}  // namespace

std::vector<std::string> ColumnTitles(int layerCount) {
    std::vector<std::string> titles{""};
    // Four layers have three boundaries, giving "", "1", "2", "3", "Composite".
    for (int b = 1; b < layerCount; ++b)
        titles.push_back(std::to_string(b));
    titles.push_back("Composite");
    return titles;
}

AGTierScores BestTier(JobAutogaugeEngine& engine, int tierCount, int boundaries) {
    AGTierScores best;
    best.boundaries.resize(static_cast<size_t>(std::max(0, boundaries)));
    double bestScore = 0.0;
    for (int t = 0; t < tierCount; ++t) {
        AGTierScores candidate = engine.ScoreTier(t);
        if (candidate.ranking > bestScore) {
            bestScore = candidate.ranking;
            best = std::move(candidate);
            // The moved-in candidate brings its own boundary count, so the size is set again.
            best.boundaries.resize(static_cast<size_t>(std::max(0, boundaries)));
        }
    }
    return best;
}

std::vector<std::vector<std::string>> Cells(const AGTierScores& best, int boundaries) {
    std::vector<std::vector<std::string>> rows(4);
    for (int b = 0; b < boundaries; ++b) {
        const AGTierScores::Boundary& entry = BoundaryOf(best, b);
        for (int r = 0; r < 3; ++r)
            rows[static_cast<size_t>(r)].push_back(Score(entry.scores[static_cast<size_t>(r)]));
        rows[3].push_back(Score(entry.composite));
    }
    for (int r = 0; r < 3; ++r)
        rows[static_cast<size_t>(r)].push_back(Score(best.attributes[static_cast<size_t>(r)]));
    rows[3].push_back(Score(best.overall));
    return rows;
}

double LayerConfidence(const AGTierScores& best, int layer) {
    // Composites of 80 and 65 around a layer give it 65.
    return std::min(BoundaryOf(best, layer - 1).composite, BoundaryOf(best, layer).composite);
}

}  // namespace conflist
