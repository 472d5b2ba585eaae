/*
 * Lays out the velocity report as positioned texts and rules, without drawing anything itself.
 * ReportWriter loads the captions and derives the columns from their widths; AddHeader and
 * AddLayer then append to a page and pass the next free y along. PaginateLayers decides beforehand
 * which layers share a page, using the line counts of LinesPerLayer. Those counts and the y steps
 * of the drawing methods describe the same layout, so a change to one needs the matching change to
 * the other.
 */
#include "calibration/VelocityReport.h"

#include <algorithm>
#include <iterator>

#include "core/VekCLocale.h"
#include "core/VekStringTable.h"

namespace velreport {

int LinesPerLayer(int samples, int trials) {
    // The 2 extra lines per sample are its averages line and a blank. Three samples of four trials
    // take 6 + 3 x 6 + 6 = 30 lines.
    return kHeadingLines + std::max(0, samples) * (std::max(0, trials) + 2) + kStatisticsLines;
}

int HeaderHeight(int lineHeight) {
    // A line height of 15 gives 30 + 22 = 52, the half pixel dropped.
    return 2 * lineHeight + static_cast<int>(lineHeight * 1.5);
}

std::vector<PageLayers> PaginateLayers(const std::vector<int>& linesOfLayer,
                                       const ListingMetrics& metrics, int pageHeight) {
    std::vector<PageLayers> pages;
    const int layers = static_cast<int>(linesOfLayer.size());
    const int64_t lineHeight = std::max(1, metrics.lineHeight);
    // The lowest y the drawn lines may reach: the bottom margin, as the lines per page assume.
    const int64_t bottom = int64_t{pageHeight} - metrics.margin;
    const int64_t firstLayerTop = int64_t{metrics.margin} + HeaderHeight(metrics.lineHeight);
    int layer = 0;
    // The body runs once even without layers, which yields the single page holding just the
    // header.
    do {
        PageLayers page{layer, layer};
        int64_t used = 0;
        while (page.end < layers) {
            const int lines = linesOfLayer[static_cast<size_t>(page.end)];
            // The trailing blank lines draw nothing, so they may hang over the bottom margin; they
            // still count towards the lines per page.
            const int64_t inkBottom =
                firstLayerTop + (used + lines - kTrailingBlankLines) * lineHeight;
            // A layer taller than a page still gets a page of its own.
            if (page.end > page.first &&
                (used + lines > metrics.linesPerPage || inkBottom > bottom))
                break;
            used += lines;
            ++page.end;
        }
        pages.push_back(page);
        // The first layer of a page is accepted without a fit test, so end has moved past first
        // and the loop always advances.
        layer = page.end;
    } while (layer < layers);
    return pages;
}

Captions LoadCaptions(bool microns) {
    Captions captions;
    for (size_t c = 0; c < captions.size(); ++c)
        for (size_t line = 0; line < 3; ++line)
            captions[c][line] =
                VekLoadString(kIdFirstCaption + static_cast<uint32_t>(3 * c + line));
    if (microns)
        captions[3][2] = VekLoadString(kIdMicronsCaption);
    return captions;
}

Columns LayoutColumns(const Captions& captions, int gap, const TextWidthFn& width) {
    Columns columns;
    // With a gap of 25 and a widest caption of 40, column 0 spans 25 to 65 and column 1 starts at
    // 90.
    int x = gap;
    for (size_t c = 0; c < captions.size(); ++c) {
        int widest = 0;
        for (const std::string& caption : captions[c])
            widest = std::max(widest, width ? width(PageFont::kBold, caption) : 0);
        columns.left[c] = x;
        columns.right[c] = x + widest;
        x = columns.right[c] + gap;
    }
    return columns;
}

bool UsesMicrons(const std::vector<CalSample>& samples) {
    // The first sample decides for the captions, even when it is disabled; AddSamples still
    // formats each thickness by its own sample's units.
    return !samples.empty() && samples.front().units == CalSample::kMicrons;
}

// The writer keeps a reference to the input, which must outlive it. The members are initialised in
// declaration order, and the columns need both the captions and the width function, so those must
// stay declared before m_columns.
ReportWriter::ReportWriter(const ReportInput& input, int lineHeight, int gap, TextWidthFn width)
    : m_input(input),
      m_lineHeight(std::max(1, lineHeight)),
      m_width(std::move(width)),
      m_captions(LoadCaptions(UsesMicrons(input.samples))),
      m_columns(LayoutColumns(m_captions, gap, m_width)) {}

int ReportWriter::LinesOfLayer(int layer) const {
    if (layer < 0 || layer >= LayerCount())
        return 0;
    // Uses the samples that took part in this layer, not the form's whole list, so layers can
    // differ in height.
    return LinesPerLayer(m_input.results[static_cast<size_t>(layer)].SampleCount(), m_input.trials);
}

std::vector<int> ReportWriter::LinesOfLayers() const {
    std::vector<int> lines;
    for (int layer = 0; layer < LayerCount(); ++layer)
        lines.push_back(LinesOfLayer(layer));
    return lines;
}

void ReportWriter::Text(PageContent& page, int x, int y, std::string text, PageFont font,
                        TextAnchor anchor, uint32_t rgb) const {
    PageText t;
    t.x = x;
    t.y = y;
    t.text = std::move(text);
    t.font = font;
    t.anchor = anchor;
    t.rgb = rgb;
    page.texts.push_back(std::move(t));
}

void ReportWriter::Labelled(PageContent& page, int y, std::string label, std::string value) const {
    // The label must be added first: the value's position is worked out from the last text on the
    // page.
    Text(page, m_columns.left[0], y, std::move(label), PageFont::kBold, TextAnchor::kTopLeft);
    Text(page, ValueAfterLabel(m_columns.left[1], page.texts.back(), m_width), y, std::move(value),
         PageFont::kRegular, TextAnchor::kTopLeft);
}

int ReportWriter::AddHeader(PageContent& page, int y) const {
    Labelled(page, y, VekLoadString(kIdFileJob), m_input.fileName);
    y += m_lineHeight;
    Labelled(page, y, VekLoadString(kIdPrinted), m_input.printedTime);
    y += m_lineHeight;
    Labelled(page, y, VekLoadString(kIdComments), m_input.comments);
    // The total advance equals HeaderHeight for the same line height, which PaginateLayers relies
    // on for the top of the first layer.
    return y + static_cast<int>(m_lineHeight * 1.5);
}

int ReportWriter::AddLayer(PageContent& page, int y, int layer) const {
    y = AddHeading(page, y, layer);
    // Without its source the report is about to close: the numbers are not drawn.
    if (!m_input.sourceOpen)
        return y;
    y = AddSamples(page, y, layer);
    return AddStatistics(page, y, layer);
}

int ReportWriter::AddHeading(PageContent& page, int y, int layer) const {
    Labelled(page, y, VekLoadString(kIdLayerNumber), VekFormat("%d", layer + 1));
    y += 2 * m_lineHeight;
    for (size_t line = 0; line < 3; ++line) {
        for (size_t c = 0; c < m_captions.size(); ++c)
            Text(page, m_columns.Centre(static_cast<int>(c)), y, m_captions[c][line],
                 PageFont::kBold, TextAnchor::kTopCentre, kCaptionRgb);
        y += m_lineHeight;
    }
    y += m_lineHeight;
    // The rule runs through the middle of the blank line just passed.
    const int ruleY = y - m_lineHeight / 2;
    page.lines.push_back({m_columns.left[0], ruleY, m_columns.right[5], ruleY, kCaptionRgb});
    return y;
}

float ReportWriter::TrialTime(const CalLayerResult& result, size_t i, int trial, int layer) const {
    // Stored times win, so the rows agree with the printed mean; the source is asked only when the
    // result lacks this trial.
    if (i < result.trialTimes.size() && trial < static_cast<int>(result.trialTimes[i].size()))
        return result.trialTimes[i][static_cast<size_t>(trial)];
    if (!m_input.layerTime || i >= result.sampleIndices.size())
        return 0;
    return m_input.layerTime(m_input.trials * result.sampleIndices[i] + trial, layer + 1);
}

int ReportWriter::AddSamples(PageContent& page, int y, int layer) const {
    const CalLayerResult& result = m_input.results[static_cast<size_t>(layer)];
    const auto centred = [&](int column, int top, std::string text) {
        Text(page, m_columns.Centre(column), top, std::move(text), PageFont::kRegular,
             TextAnchor::kTopCentre);
    };
    for (size_t i = 0; i < result.sampleIndices.size(); ++i) {
        // The sample's own index is printed and used for its records, so the numbering shows gaps
        // where samples were left out.
        const int s = result.sampleIndices[i];
        centred(0, y, VekFormat("%3d", s + 1));
        for (int k = 0; k < m_input.trials; ++k) {
            centred(1, y, VekFormat("%3d", k + 1));
            // Record numbers are printed from 1: with 4 trials, the second trial of the third
            // sample is 4 x 2 + 1 + 1 = 10.
            centred(2, y, VekFormat("%3d", m_input.trials * s + k + 1));
            centred(4, y, VekFormat("%06.4f", static_cast<double>(TrialTime(result, i, k, layer))));
            y += m_lineHeight;
        }
        // These defaults are printed when the index lies outside the sample list.
        float thickness = 0;
        int32_t units = CalSample::kMils;
        if (s >= 0 && s < static_cast<int>(m_input.samples.size())) {
            const CalSample& sample = m_input.samples[static_cast<size_t>(s)];
            units = sample.units;
            if (layer < static_cast<int>(sample.thickness.size()))
                thickness = sample.thickness[static_cast<size_t>(layer)];
        }
        // y now stands below the last trial, so thickness, mean time and velocity share the
        // averages line.
        centred(3, y,
                VekFormat(units == CalSample::kMicrons ? "%06.2f" : "%06.3f",
                          static_cast<double>(thickness)));
        const float meanTime = i < result.meanTimes.size() ? result.meanTimes[i] : 0.0f;
        const std::string mean = VekFormat("%06.4f", static_cast<double>(meanTime));
        centred(4, y, mean);
        // The suffix starts where the centred mean time ends.
        const int meanWidth = m_width ? m_width(PageFont::kRegular, mean) : 0;
        // Halving truncates, so the full width is added back: an odd width of 41 starts 20 left of
        // the centre and ends 21 right of it.
        const int meanEnd = m_columns.Centre(4) - meanWidth / 2 + meanWidth;
        Text(page, meanEnd, y, VekLoadString(kIdAverageSuffix), PageFont::kRegular,
             TextAnchor::kTopLeft);
        const float v = i < result.velocities.size() ? result.velocities[i] : 0.0f;
        centred(5, y, VekFormat("%06.0f", static_cast<double>(v)));
        // Passes the averages line and the blank below it, the 2 extra lines counted per sample.
        y += 2 * m_lineHeight;
    }
    return y;
}

int ReportWriter::AddStatistics(PageContent& page, int y, int layer) const {
    const CalLayerResult& result = m_input.results[static_cast<size_t>(layer)];
    const bool has = result.HasSamples();
    const auto whole = [has](float v) {
        return has ? VekFormat("%6.0f", static_cast<double>(v)) : std::string(kNoValue);
    };
    const float percent = velocity::PercentStdDev(result.stdDev, result.meanVelocity);
    const std::pair<uint32_t, std::string> rows[] = {
        {kIdThicknessRange, has ? VekFormat("%6.2f", static_cast<double>(result.thicknessRange))
                                : std::string(kNoValue)},
        {kIdMedianVelocity, whole(result.medianVelocity)},
        {kIdAverageVelocity, whole(result.meanVelocity)},
        {kIdPercentStdDev,
         has ? VekFormat("%6.2f %%", static_cast<double>(percent)) : std::string(kNoValue)},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        Text(page, m_columns.left[0], y, VekLoadString(rows[r].first), PageFont::kBold,
             TextAnchor::kTopLeft);
        // The value ends at column 3's right edge, or further right when the label would run
        // into it.
        const int valueWidth = m_width ? m_width(PageFont::kRegular, rows[r].second) : 0;
        // The position is worked out as a left edge, because only that side can meet the label;
        // adding the width turns it back into the right-hand anchor.
        const int valueLeft =
            ValueAfterLabel(m_columns.right[3] - valueWidth, page.texts.back(), m_width);
        Text(page, valueLeft + valueWidth, y, rows[r].second, PageFont::kRegular,
             TextAnchor::kTopRight);
        // Three single steps and a final one of 3 lines make up kStatisticsLines, including the
        // two blank lines.
        y += r + 1 < std::size(rows) ? m_lineHeight : 3 * m_lineHeight;
    }
    return y;
}

}  // namespace velreport
