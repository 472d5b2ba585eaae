#pragma once
// The printed pages of a calibration file, free of any device: the guide-wave page (one landscape
// page with a header band, the editor's layer table and the chart band) and the record listing
// (portrait pages listing records with their header fields and layers). The record tree's
// selection chooses between them; the painter (calibration/ui) measures the fonts on the printer
// and draws the content built here.
//
// The listing's pagination keeps one entry per page in a table that grows with the listing, and
// never leaves a page without a record: a record taller than a page gets a page of its own.

#include <array>
#include <string>
#include <vector>

#include "calibration/CCaxCtrlDataInterface.h"
#include "platform/print/PrintPage.h"

namespace calprint {

using DataInterface = CCaxCtrlTypes::DataInterface;

constexpr int kListingColumns = 5;    // Layer, Name, Code, Vendor, Velocity
constexpr int kTableColumns = 4;      // the guide page's layer table: Layer, Name, Code, Vendor
constexpr uint32_t kNavy = 0x000080;  // the listing's column headings and their rule

// What the tree's selection prints.
enum class Layout {
    kGuideWave,   // a guide-wave node: the guide-wave page
    kOneRecord,   // a record node: that record alone, one page without a page number
    kAllRecords,  // the root (or nothing usable): every record, paginated
};
Layout LayoutFor(int selectedRecord, int selectedGuideWave, int recordCount);

// The lines a record of that many layers takes in the listing: its header, headings, one line
// per layer and the space after it.
int RecordLines(int layerCount);

// The listing's page table: entry 0 is -1 and entry p (1-based) the index of the last record on
// page p, so the page count is size() - 1. A page takes records while they fit in its lines per
// page less three and their last rows end above the page number. Every page holds at least one
// record (a file without records gives one empty page).
std::vector<int> PaginateListing(const std::vector<int>& layerCounts,
                                 const ListingMetrics& metrics);

// The text after "Record:": "1 of 4, R1"; with no id and more than two layers the third layer's
// name and "*" stand in for it. All texts UTF-8.
std::string RecordHeading(int index, int count, const std::string& id, int layerCount,
                          const std::string& thirdLayerName);

// The headings of the listing's columns and the sample texts that set their least widths.
std::array<std::string, kListingColumns> ListingHeadings();
std::array<std::string, kListingColumns> ListingSamples();

struct ListingColumn {
    int left = 0;
    int right = 0;
    int Middle() const { return (left + right) / 2; }
};
using ListingColumns = std::array<ListingColumn, kListingColumns>;
// Columns of the given widths, the first one gap from the left and each next one gap after the
// previous one's right end.
ListingColumns LayoutListingColumns(int gap, const std::array<int, kListingColumns>& widths);

// The listing as it falls on one printer.
struct ListingLayout {
    ListingMetrics metrics;
    int pageWidth = 0;
    int leftOffset = 0;  // every x is shifted right by this much
    ListingColumns columns;
    std::vector<int> pageTable;  // as PaginateListing gives it
    int onlyRecord = -1;         // >= 0: this record alone
    TextWidthFn textWidth;       // puts a value after a label that runs past its column
    int PageCount() const;
};

// The listing on a page of these metrics: the columns as wide as their bold headings and
// samples, the records of these layer counts paginated, or onlyRecord (>= 0) alone.
ListingLayout LayoutListing(const PageMetrics& page, const std::vector<int>& layerCounts,
                            int onlyRecord);

struct ListingInput {
    std::string title;        // the document's title, UTF-8
    std::string comment;      // UTF-8
    std::string printedTime;  // the time of the print, as printed
};

// Page `page` (1-based) of the listing; record texts are read through the data interface.
PageContent BuildListingPage(DataInterface& data, const ListingInput& input,
                             const ListingLayout& layout, int page);

// --- the guide-wave page ------------------------------------------------------------------------

struct GuidePageInput {
    std::string title;
    std::string comment;
    std::string printedTime;  // without the comma after the weekday
    std::string printedBy;    // the line under the frame
    std::string recordId;
    std::string group;
    int guideNumber = 1;  // 1-based
    int layerCount = 0;
    std::array<std::string, kTableColumns> columnTitles;
    // The editor's layer list as shown, one entry per list row (the list's own row count).
    std::vector<std::array<std::string, kTableColumns>> rows;
    WaveCaptions captions;
};

// The page on a printed area of metrics.width x metrics.height; the chart goes into the content's
// chart rectangle.
PageContent BuildGuidePage(const GuidePageInput& input, const PageMetrics& metrics);

}  // namespace calprint
