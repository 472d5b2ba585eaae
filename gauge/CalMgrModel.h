#pragma once
// The rules of the calibration-record manager, without a window: which records pair up, the
// state bits and images of the entries, what a drag shows and what a drop does, the texts of the
// lists and the colours of their cells. The dialog shows what this decides.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CalRecList.h"

namespace calmgr {

// Entry state bits.
inline constexpr uint32_t kMarkedForDeletion = 1;
inline constexpr uint32_t kNewOnGauge = 2;
inline constexpr uint32_t kCopiedToGauge = 8;
inline constexpr uint32_t kTooManyLayers = 16;
inline constexpr uint32_t kSeparatorChars = 32;
// A record without layers: shown and marked unusable instead of ending the list there.
inline constexpr uint32_t kNoLayers = 64;
inline constexpr uint32_t kUnusableBits = kTooManyLayers | kSeparatorChars | kNoLayers;

// Record images in the order of the image list.
enum Image : int {
    kImageComputer = 0,
    kImageGauge = 1,
    kImageNew = 2,
    kImageCopied = 3,
    kImageDelete = 4,
    kImageUnusable = 5,
    kImageSeparator = 6,
};

// Pictures and cursors (resource numbers).
inline constexpr int kPictureBin = 9843;
inline constexpr int kPictureBinLit = 9844;
inline constexpr int kPictureBinRefused = 9845;
inline constexpr int kPictureEqual = 9847;
inline constexpr int kPictureNotEqual = 9848;
inline constexpr int kCursorDragging = 9854;
inline constexpr int kCursorNoDrop = 9855;
inline constexpr int kCursorWarning = 9856;
inline constexpr int kCursorCopy = 9857;

// Status countdown: a status shown with this many 100 ms ticks disappears after 5 seconds.
inline constexpr int kStatusTicks = 50;

enum Side : int { kComputer = 0, kGauge = 1 };

// Drag states: where the pointer is while a drag runs.
enum DragState : int {
    kNoDrag = 0,
    kOverNothing = 1,
    kOverComputer = 2,
    kOverGauge = 3,
    kOverBin = 4
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kDarkRed{180, 0, 0};
inline constexpr Rgb kLightRed{255, 200, 200};
inline constexpr Rgb kGreen{0, 180, 0};
inline constexpr Rgb kGrey{180, 180, 180};

// How a cell is drawn: the list's defaults, or a text colour (on the highlight colour when
// onHighlight is set).
struct CellColour {
    bool useDefault = true;
    Rgb text;
    bool onHighlight = false;
    bool operator==(const CellColour&) const = default;
};

// Texts of the manager's messages.
inline constexpr const char* kTextSeparatorRefused =
    "This Cal Record cannot be used because it contains a comma or semicolon in a text field.";
inline constexpr const char* kTextUnusableRefused =
    "This calibration cannot be used on this model of uTROV-ts";
inline constexpr const char* kTextNoLayersRefused =
    "This Cal Record has no layers and cannot be used.";
inline constexpr const char* kTextSimilarPresent =
    "A similar or identical Cal Record is already present on the uTROV-ts.  Please delete the "
    "conflicting Cal Record from the uTROV-ts list into the recyle bin before attempting to copy "
    "the new record to the device.";
inline constexpr const char* kTextSimilarWarning =
    "Warning: A similar Cal Record is already on the uTROV-ts.";
inline constexpr const char* kTextGaugeToPc =
    "Copying Cal Records from the uTROV-ts to the PC is not implemented yet.";

// The five texts of a record-list row: "Color Name", "Substrate", "Ca2 Filename", "#", "Exp Date".
using RowTexts = std::vector<std::string>;

// Counts a status text down on the dialog's 100 ms timer.
class StatusCountdown {
public:
    void Show(std::string text, int ticks = kStatusTicks);
    // One timer tick: true when the status line is to be emptied now.
    bool Tick();
    const std::string& Text() const { return m_text; }
    int Ticks() const { return m_ticks; }

private:
    std::string m_text;
    int m_ticks = 0;
};

class CalMgrModel {
public:
    enum class Drop {
        Copied,
        SeparatorRefused,
        UnusableRefused,
        NoLayersRefused,
        SimilarPresent,
        Invalid
    };

    CalMgrModel(CalRecList& computer, CalRecList& gauge, int32_t layerLimit = 5);

    CalRecList& List(Side side) const { return side == kComputer ? m_computer : m_gauge; }
    int32_t LayerLimit() const { return m_layerLimit; }

    // Sets the bits the lists' contents decide (too many layers, separator characters, no
    // layers) on every entry of both lists.
    void MarkEntries();
    // Pairs every computer entry with the first alike gauge entry that is neither new nor
    // marked for deletion.
    void ComputePairs();
    int32_t PairOf(Side side, int32_t index) const;

    int Image(Side side, int32_t index) const;
    RowTexts RecordRow(Side side, int32_t index) const;
    // The rows of a record's layer list: "#" (empty for the first and the last layer), "Color",
    // "Code", "Vendor", "Velocity".
    std::vector<RowTexts> LayerRows(Side side, int32_t index) const;

    // The first gauge entry alike the computer entry, marked entries included; -1 when none.
    int32_t FindSimilarOnGauge(int32_t computerIndex) const;

    // The status text of a drag that begins.
    std::string DragStartStatus(Side source, int32_t index) const;
    // The cursor and bin picture while the drag of source's entry is in state; warning is
    // filled when a status warning goes with it.
    struct DragFeedback {
        int cursor = kCursorDragging;
        int binPicture = kPictureBin;
        std::string warning;
    };
    DragFeedback Feedback(Side source, int32_t index, DragState state) const;

    // A computer entry dropped on the gauge list; newGaugeIndex is the copy's index.
    Drop DropOnGaugeList(int32_t computerIndex, int32_t* newGaugeIndex = nullptr);
    static const char* DropRefusalText(Drop result);
    // A gauge entry dropped into the recycle bin: marked for deletion.
    bool DropInBin(int32_t gaugeIndex);

    // The pair picture of two selected entries: the equals sign, the not-equal sign, or 0 when
    // they are not alike.
    int PairPicture(int32_t computerIndex, int32_t gaugeIndex) const;

    // Colours: a record-list row; a layer-list cell (pairShown: the selected records are alike);
    // a record field (0 Record ID, 1 Group, 2 Serial #, 3 Exp. Date, 4 # of Layers).
    CellColour RecordRowColour(Side side, int32_t index, bool selected) const;
    CellColour LayerCellColour(Side side, int32_t index, int32_t row, int32_t column,
                               int32_t otherIndex, bool pairShown) const;
    CellColour FieldColour(Side side, int32_t index, int field, int32_t otherIndex) const;

    // "# of Layers" shown in a record box: the coating layers, 1 when there are none; 0 for a
    // record that lacks even its air and substrate layers.
    static std::string LayerCountText(int32_t layerCount);
    // The gauge record's time-stamp text: "(not set)", or the C library's date form.
    static std::string TimeStampText(int64_t timeStamp);

private:
    const CalRecList::Entry* EntryAt(Side side, int32_t index) const;

    CalRecList& m_computer;
    CalRecList& m_gauge;
    int32_t m_layerLimit;
};

}  // namespace calmgr
