#pragma once
// The printed page of a job record, in its two forms: the wave page (File > Print and Print
// Preview) and the guide-wave page (Print Guide Wave, with the user's comment). The header and
// layer-table texts are the record table's own (FormatLogRecord), so paper and screen agree; the
// waveform band holds the chart, drawn by the caller into the rectangle given, and its captions.

#include <array>
#include <string>

#include "jobs/LogRecordText.h"
#include "platform/print/PrintPage.h"

struct JobPageInput {
    LogRecordText text;        // the record as the table shows it (record texts as Windows-1252)
    bool robotRecord = false;  // revision 420000..429999: the header's fourth row
    int layerCount = 0;
    std::array<std::string, LogRecordText::kColumns> columnTitles;  // UTF-8
    // The waveform control's window, as shown.
    int windowStart = 0;
    int timeBase = 0;
    int divisions = 10;
    int gain = 0;
    std::string topLabel;
    std::string bottomLabel;
    std::string printedBy;  // the line under the frame
};

// The record's texts through the shared formatter, with the table's column titles.
JobPageInput ReadJobPageInput(CLogCtrlDataProvider& provider, int record, int family,
                              const LogRecordSettings& settings, int visibleRows);

// The page of kind kJobWave or kJobGuideWave (other kinds: the wave page).
PageContent BuildJobPage(const PrintRequest& request, const JobPageInput& input,
                         const PageMetrics& metrics);
