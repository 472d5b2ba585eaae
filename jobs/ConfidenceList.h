#pragma once
// The confidence list of one record: every tier of the engine is scored, the best placement is
// kept (an earlier tier wins a tie), and its scores are shown per boundary and overall. A layer
// between two boundaries takes the smaller of their composites as its confidence.

#include <string>
#include <vector>

#include "jobs/JobAutogauge.h"

namespace conflist {

inline constexpr const char* kRowTitles[4] = {"Shape", "Size", "Space", "Composite"};

// The column titles for a calibration record of layerCount layers: "", "1" to the boundary
// count, "Composite".
std::vector<std::string> ColumnTitles(int layerCount);

// Scores tiers 0 to tierCount - 1 and keeps the best (a strictly greater ranking wins), for
// `boundaries` boundaries; all zero when no tier scores above 0.
AGTierScores BestTier(JobAutogaugeEngine& engine, int tierCount, int boundaries);

// The 4 rows of cells for columns 1 to boundaries + 1 ("%05.2f"): per boundary its three scores
// and composite, then the placement's attribute scores and overall score.
std::vector<std::vector<std::string>> Cells(const AGTierScores& best, int boundaries);

// The confidence of layer j (1 to boundaries - 1): the smaller composite of boundaries j - 1, j.
double LayerConfidence(const AGTierScores& best, int layer);

}  // namespace conflist
