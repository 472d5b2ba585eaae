// The calibration-record manager's rules without a window: pairs, state bits and images, what
// drags show, which drops are taken, marking for deletion, texts and colours.
#include <gtest/gtest.h>

#include "gauge/CalMgrModel.h"
#include "tests/core/CalRecTestUtil.h"

using namespace calmgr;
using trovtest::CalRecord;
using Drop = CalMgrModel::Drop;

namespace {

// Renames one layer in place and hands the same record back, so the call can sit inside an Append.
// The layer must exist, since the pointer from GetLayer is used unchecked.
RefPtr<VekCa2Record> WithLayerName(RefPtr<VekCa2Record> rec, int layer, const char* name) {
    rec->GetLayer(static_cast<int16_t>(layer))->SetName(name);
    return rec;
}

// Pairs are worked out by ComputePairs and then read with PairOf, which gives -1 for no partner.
// The relation need not be mutual: several computer records may point at one gauge record, while
// the gauge record points back at one of them.
TEST(CalMgrModel, PairsWithTheFirstAlikeGaugeRecordThatIsNeitherNewNorMarked) {
    CalRecList pc, gauge;
    pc.Append(0, "a.ca2", CalRecord("A", "Sedan", 4), 0);        // 0: alike gauge 1 and 2
    pc.Append(1, "b.ca2", CalRecord("B", "Sedan", 4), 0);        // 1: nothing alike
    pc.Append(2, "c.ca2", CalRecord("C", "Sedan", 4), 0);        // 2: alike a new gauge entry
    pc.Append(3, "d.ca2", CalRecord("D", "Sedan", 4, 50.f), 0);  // 3: alike gauge 3
    pc.Append(4, "e.ca2", CalRecord("D", "Sedan", 4), 0);        // 4: alike gauge 3 too
    gauge.Append(0, "c", CalRecord("C", "Sedan", 4), 0);
    gauge.Append(1, "a", CalRecord("A", "Sedan", 4), 0);
    gauge.Append(2, "a2", CalRecord("A", "Sedan", 4, 10.f), 0);
    gauge.Append(3, "d", CalRecord("D", "Sedan", 4), 0);
    // The flag has to be set before ComputePairs runs, because it is what keeps computer record 2
    // from pairing with this otherwise alike entry.
    gauge.GetEntry(0)->stateFlags = kNewOnGauge;
    CalMgrModel model(pc, gauge);
    model.ComputePairs();
    // Record 0 is alike gauge 1 and 2 and takes the lower index. Records 3 and 4 share gauge 3, so
    // a partner is not used up by the first record that finds it.
    const int32_t pcPairs[] = {1, -1, -1, 3, 3};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(model.PairOf(kComputer, i), pcPairs[i]) << "pc " << i;
    // Gauge 2 stays at -1 although it is alike computer record 0, because that record took gauge
    // 1. Gauge 3 names computer record 3, the first of the two that point at it.
    const int32_t gaugePairs[] = {-1, 0, -1, 3};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(model.PairOf(kGauge, i), gaugePairs[i]) << "gauge " << i;
}

// MarkEntries derives the separator, layer-count and no-layer bits from the records and keeps the
// bits that were set beforehand, such as copied, new or marked. Image then chooses a picture from
// the side and those bits.
TEST(CalMgrModel, StateBitsAndImages) {
    CalRecList pc, gauge;
    pc.Append(0, "plain", CalRecord("P", "Sedan", 4), 0);
    pc.Append(1, "comma", WithLayerName(CalRecord("Q", "Sedan", 4), 1, "Red, dark"), 0);
    pc.Append(2, "eight", CalRecord("R", "Sedan", 8), 0);  // 6 coating layers, limit 5
    pc.Append(3, "none", RefPtr<VekCa2Record>(new VekCa2Record()), 0);
    pc.Append(4, "copied", CalRecord("S", "Sedan", 3), 0);
    pc.GetEntry(4)->stateFlags = kCopiedToGauge;
    pc.Append(5, "seven", CalRecord("T", "Sedan", 7), 0);  // 5 coating layers: allowed
    gauge.Append(0, "g", CalRecord("G", "Sedan", 4), 0);
    gauge.Append(1, "new", CalRecord("H", "Sedan", 4), 0);
    gauge.Append(2, "marked", CalRecord("I", "Sedan", 4), 0);
    gauge.Append(3, "semi", WithLayerName(CalRecord("J", "Sedan", 4), 2, "a;b"), 0);
    gauge.GetEntry(1)->stateFlags = kNewOnGauge;
    gauge.GetEntry(2)->stateFlags = kMarkedForDeletion;
    CalMgrModel model(pc, gauge, 5);
    model.MarkEntries();

    // Bits are compared for equality, so a stray extra bit fails too. The last row shows that the
    // sides differ: a separator in a layer name changes the picture on the computer side, while
    // the gauge entry carries the same bit and keeps its ordinary picture.
    const struct {
        Side side;
        int32_t index;
        uint32_t bits;
        int image;
    } cases[] = {
        {kComputer, 0, 0, kImageComputer},
        {kComputer, 1, kSeparatorChars, kImageSeparator},
        {kComputer, 2, kTooManyLayers, kImageUnusable},
        {kComputer, 3, kNoLayers, kImageUnusable},
        {kComputer, 4, kCopiedToGauge, kImageCopied},
        {kComputer, 5, 0, kImageComputer},
        {kGauge, 0, 0, kImageGauge},
        {kGauge, 1, kNewOnGauge, kImageNew},
        {kGauge, 2, kMarkedForDeletion, kImageDelete},
        {kGauge, 3, kSeparatorChars, kImageGauge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + "/" + std::to_string(c.index));
        EXPECT_EQ(model.List(c.side).GetEntry(c.index)->stateFlags, c.bits);
        EXPECT_EQ(model.Image(c.side, c.index), c.image);
    }

    // A gauge that announces no limit (-1) takes no record of two or more layers.
    CalRecList pc2, gauge2;
    // With layers counted as the total minus two, this record gives 0, which is above -1, and the
    // one-layer record below gives -1, which is not. The displayed count is no guide here, as it
    // shows 1 and 0 for these two.
    pc2.Append(0, "two", CalRecord("A", "Sedan", 2), 0);
    pc2.Append(1, "one", CalRecord("B", "Sedan", 1), 0);
    CalMgrModel strict(pc2, gauge2, -1);
    strict.MarkEntries();
    EXPECT_EQ(strict.Image(kComputer, 0), kImageUnusable);
    EXPECT_EQ(strict.Image(kComputer, 1), kImageComputer);
}

// A drop is judged by the bits from MarkEntries and by a search for an alike gauge entry. That
// search is wider than pairing: entries that are marked or new block a drop although they cannot
// be partners.
TEST(CalMgrModel, DropsOnTheGaugeList) {
    CalRecList pc, gauge;
    pc.Append(0, "good.ca2", CalRecord("A", "Sedan", 4), 0);
    pc.Append(1, "comma.ca2", WithLayerName(CalRecord("B", "Sedan", 4), 1, "x,y"), 0);
    pc.Append(2, "eight.ca2", CalRecord("C", "Sedan", 8), 0);
    pc.Append(3, "similar.ca2", CalRecord("D", "Sedan", 4, 25.f), 0);
    pc.Append(4, "none.ca2", RefPtr<VekCa2Record>(new VekCa2Record()), 0);
    gauge.Append(0, "d", CalRecord("D", "Sedan", 4), 0);
    gauge.GetEntry(0)->stateFlags = kMarkedForDeletion;  // still counts as alike
    CalMgrModel model(pc, gauge, 5);
    model.MarkEntries();
    model.ComputePairs();

    // Each refusal has its own text for the user. Index 9 is past the end of the list and gives
    // Invalid, which has no text: a null pointer rather than an empty string.
    const struct {
        int32_t index;
        Drop result;
        const char* text;
    } refused[] = {
        {1, Drop::SeparatorRefused, kTextSeparatorRefused},
        {2, Drop::UnusableRefused, kTextUnusableRefused},
        {3, Drop::SimilarPresent, kTextSimilarPresent},
        {4, Drop::NoLayersRefused, kTextNoLayersRefused},
        {9, Drop::Invalid, nullptr},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(model.DropOnGaugeList(c.index), c.result);
        if (c.text)
            EXPECT_STREQ(CalMgrModel::DropRefusalText(c.result), c.text);
        else
            EXPECT_EQ(CalMgrModel::DropRefusalText(c.result), nullptr);
        // A refused drop must leave the gauge list as it was, with its single entry.
        EXPECT_EQ(gauge.GetCount(), 1);
    }

    // Starts at -1 so that a drop that fails to report the new index cannot pass for one that
    // does. The copy is appended, so its index is the old count, 1.
    int32_t copy = -1;
    ASSERT_EQ(model.DropOnGaugeList(0, &copy), Drop::Copied);
    EXPECT_EQ(copy, 1);
    ASSERT_EQ(gauge.GetCount(), 2);
    EXPECT_EQ(gauge.GetEntry(1)->stateFlags, kNewOnGauge);
    EXPECT_EQ(gauge.GetEntry(1)->name, "good.ca2");
    EXPECT_TRUE(gauge.IsSameRecord(1, pc, 0));
    // The source entry stays in the computer list and is flagged, so one drop changes the state on
    // both sides.
    EXPECT_EQ(pc.GetEntry(0)->stateFlags, kCopiedToGauge);
    EXPECT_EQ(model.Image(kGauge, 1), kImageNew);
    EXPECT_EQ(model.Image(kComputer, 0), kImageCopied);
    EXPECT_EQ(model.PairOf(kComputer, 0), -1);  // a new gauge entry is not a partner
    // The same record again finds its copy.
    EXPECT_EQ(model.DropOnGaugeList(0), Drop::SimilarPresent);
}

// Binning sets a flag and takes nothing out of the list, so indices held elsewhere stay valid. The
// removal itself is done later by calrecdb::ApplyManagerChanges.
TEST(CalMgrModel, BinningMarksUnpairsAndKeeps) {
    CalRecList pc, gauge;
    pc.Append(0, "a.ca2", CalRecord("A", "Sedan", 4), 0);
    gauge.Append(0, "a", CalRecord("A", "Sedan", 4), 0);
    CalMgrModel model(pc, gauge);
    model.ComputePairs();
    ASSERT_EQ(model.PairOf(kComputer, 0), 0);
    EXPECT_TRUE(model.DropInBin(0));
    EXPECT_EQ(gauge.GetCount(), 1);
    EXPECT_EQ(gauge.GetEntry(0)->stateFlags, kMarkedForDeletion);
    EXPECT_EQ(model.Image(kGauge, 0), kImageDelete);
    // Both directions of the pair are cleared by DropInBin itself, as ComputePairs is not called
    // again here.
    EXPECT_EQ(model.PairOf(kComputer, 0), -1);
    EXPECT_EQ(model.PairOf(kGauge, 0), -1);
    EXPECT_FALSE(model.DropInBin(5));
}

// Covers what a drag shows before the drop. The status text names the record by its group,
// 'Sedan', and not by its file name.
TEST(CalMgrModel, DragStatusAndCursors) {
    CalRecList pc, gauge;
    pc.Append(0, "a.ca2", CalRecord("A", "Sedan", 4), 0);
    pc.Append(1, "b.ca2", CalRecord("B", "Coupe", 8), 0);
    pc.Append(2, "c.ca2", CalRecord("C", "Truck", 4), 0);
    pc.Append(3, "d.ca2", WithLayerName(CalRecord("D", "Van", 4), 1, "a,b"), 0);
    gauge.Append(0, "c", CalRecord("C", "Truck", 4), 0);
    CalMgrModel model(pc, gauge, 5);
    model.MarkEntries();

    EXPECT_EQ(model.DragStartStatus(kComputer, 0), "Dragging PC Cal Record 'Sedan'");
    // The record has 8 layers, and 8 - 2 = 6 coating layers exceed the limit of 5 given to the
    // model. The warning takes the place of the usual dragging text.
    EXPECT_EQ(model.DragStartStatus(kComputer, 1),
              "Warning: Cal Record has 6 layers, too many for this uTROV-ts (Max: 5)");
    EXPECT_EQ(model.DragStartStatus(kGauge, 0), "Dragging uTROV-ts Cal Record 'Truck'");
    EXPECT_EQ(model.DragStartStatus(kComputer, 7), "");

    // Record 2 has an alike gauge entry, so it gets the warning cursor and text, whereas records 1
    // and 3 get a plain no-drop cursor and no text. Over the bin the source decides: a gauge
    // record lights it, a computer record is refused. The bad index 9 falls back to the neutral
    // dragging state.
    const struct {
        Side source;
        int32_t index;
        DragState state;
        int cursor;
        int bin;
        bool warns;
    } cases[] = {
        {kComputer, 0, kOverNothing, kCursorDragging, kPictureBin, false},
        {kComputer, 0, kOverComputer, kCursorNoDrop, kPictureBin, false},
        {kComputer, 0, kOverGauge, kCursorCopy, kPictureBin, false},
        {kComputer, 1, kOverGauge, kCursorNoDrop, kPictureBin, false},
        {kComputer, 3, kOverGauge, kCursorNoDrop, kPictureBin, false},
        {kComputer, 2, kOverGauge, kCursorWarning, kPictureBin, true},
        {kComputer, 9, kOverGauge, kCursorDragging, kPictureBin, false},
        {kComputer, 0, kOverBin, kCursorNoDrop, kPictureBinRefused, false},
        {kGauge, 0, kOverGauge, kCursorNoDrop, kPictureBin, false},
        {kGauge, 0, kOverBin, kCursorDragging, kPictureBinLit, false},
        {kGauge, 0, kOverComputer, kCursorNoDrop, kPictureBin, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + "/" + std::to_string(c.index) + " state " +
                     std::to_string(c.state));
        const auto f = model.Feedback(c.source, c.index, c.state);
        EXPECT_EQ(f.cursor, c.cursor);
        EXPECT_EQ(f.binPicture, c.bin);
        EXPECT_EQ(f.warning, c.warns ? kTextSimilarWarning : "");
    }
}

TEST(CalMgrModel, RowTextsAndLayerRows) {
    CalRecList pc, gauge;
    pc.Append(0, "Plant 2.ca2", CalRecord("A", "Sedan", 4), 0);
    pc.Append(1, "x.ca2", CalRecord("B", "", 4), 0);
    CalMgrModel model(pc, gauge);
    // The fourth text is the coating layer count, 4 - 2 = 2, and not the number of layers in the
    // record.
    EXPECT_EQ(model.RecordRow(kComputer, 0),
              (RowTexts{"Sedan", "Layer3", "Plant 2.ca2", "2", "01/31/2028"}));
    EXPECT_EQ(model.RecordRow(kComputer, 1)[0], "Layer2");  // no group: the third layer's name
    // There is one row for each layer, outer ones included, but the number column is filled for
    // the middle rows alone: blank, 1, 2, blank. The last column is padded on the left to six
    // characters.
    const auto rows = model.LayerRows(kComputer, 0);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (RowTexts{"", "Layer0", "K0", "Acme", "  2000"}));
    EXPECT_EQ(rows[1][0], "1");
    EXPECT_EQ(rows[2][0], "2");
    EXPECT_EQ(rows[3][0], "");
    EXPECT_TRUE(model.LayerRows(kComputer, 5).empty());

    // Coating layers: the air and substrate layers do not count, none shows as one, and a record
    // without layers shows none rather than a negative count.
    const std::pair<int32_t, const char*> counts[] = {
        {5, "3"}, {3, "1"}, {2, "1"}, {1, "0"}, {0, "0"}};
    // Traced: 5 - 2 = 3 and 3 - 2 = 1, while 2 - 2 = 0 is raised to 1. Totals of 1 and 0 both show
    // 0.
    for (const auto& [layers, text] : counts)
        EXPECT_EQ(CalMgrModel::LayerCountText(layers), text) << layers;
    // The entry is appended after the model was built and is still shown, so the model works on
    // the caller's list and not on a snapshot of it.
    gauge.Append(0, "Bare.ca2", RefPtr<VekCa2Record>(new VekCa2Record()), 0);
    EXPECT_EQ(model.RecordRow(kGauge, 0), (RowTexts{"(No Name)", "", "Bare.ca2", "0", ""}));
    EXPECT_EQ(CalMgrModel::TimeStampText(0), "(not set)");
    // Just the length is checked, which fits a text such as "Tue Nov 14 22:13:20 2023" and leaves
    // the time zone open.
    EXPECT_EQ(CalMgrModel::TimeStampText(1700000000).size(), 24u);
}

TEST(CalMgrModel, PairPictureAndColours) {
    CalRecList pc, gauge;
    pc.Append(0, "a.ca2", CalRecord("A", "Sedan", 4, 30.f), 0);  // alike gauge 0, velocity differs
    pc.Append(1, "b.ca2", CalRecord("B", "Sedan", 4), 0);        // the same as gauge 1
    pc.Append(2, "c.ca2", CalRecord("C", "Sedan", 4), 0);        // unpaired
    gauge.Append(0, "a", CalRecord("A", "Sedan", 4), 0);
    gauge.Append(1, "b", CalRecord("B", "Sedan", 4), 0);
    // Makes the serial numbers differ within pair 0. The two records still pair, so a serial
    // number does not decide whether records are alike.
    gauge.GetEntry(0)->record->SetSerialNumber("SN2");
    CalMgrModel model(pc, gauge);
    model.ComputePairs();

    EXPECT_EQ(model.PairPicture(0, 0), kPictureNotEqual);
    EXPECT_EQ(model.PairPicture(1, 1), kPictureEqual);
    EXPECT_EQ(model.PairPicture(2, 0), 0);

    const CellColour byDefault{};
    const CellColour darkRed{false, kDarkRed, false};
    const CellColour green{false, kGreen, false};
    const CellColour grey{false, kGrey, false};
    // Dark red in a record row means that the record has a partner, not that the two differ: gauge
    // 1 belongs to an equal pair and has the same colour. Unpaired rows keep the default.
    EXPECT_EQ(model.RecordRowColour(kComputer, 0, false), darkRed);
    EXPECT_EQ(model.RecordRowColour(kComputer, 0, true), (CellColour{false, kLightRed, true}));
    EXPECT_EQ(model.RecordRowColour(kComputer, 2, false), byDefault);
    EXPECT_EQ(model.RecordRowColour(kGauge, 1, false), darkRed);

    // The outer rows 0 and 3 are grey whether or not the pair is shown. A middle row is green when
    // it matches the partner, and falls back to the default when the pair is not shown.
    const struct {
        int32_t row, column;
        bool pairShown;
        CellColour colour;
    } cells[] = {
        {0, 1, true, grey},  {3, 4, true, grey},  {0, 1, false, grey},      {1, 0, true, green},
        {1, 1, true, green}, {2, 4, true, green}, {1, 2, false, byDefault},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(model.LayerCellColour(kComputer, 0, c.row, c.column, 0, c.pairShown), c.colour);
    }
    // The last layer's velocity differs, but the last row stays grey; a middle row that differs
    // is dark red.
    gauge.GetEntry(0)->record->GetLayer(1)->SetVelocity(9999.f);
    // The change made after ComputePairs shows at once, so cells are compared when asked for and
    // not when pairs are computed. Both sides of the pair must agree on the colour.
    EXPECT_EQ(model.LayerCellColour(kComputer, 0, 1, 4, 0, true), darkRed);
    EXPECT_EQ(model.LayerCellColour(kGauge, 0, 1, 4, 0, true), darkRed);

    // The changed serial number is field 2, so that one is dark red and the other four match.
    const CellColour fields[] = {green, green, darkRed, green, green};
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(model.FieldColour(kComputer, 0, f, 0), fields[f]) << f;
        EXPECT_EQ(model.FieldColour(kGauge, 0, f, 0), fields[f]) << f;
    }
    EXPECT_EQ(model.FieldColour(kComputer, 2, 0, 0), byDefault);
}

// Tick returns true just once, on the 50th call, which is the one that clears the text. The 49
// calls before it and the one after return false, so a caller can use the result as the signal to
// redraw.
TEST(CalMgrModel, StatusCountsDownFiftyTicks) {
    StatusCountdown status;
    status.Show("Dropped");
    for (int i = 0; i < 49; ++i)
        EXPECT_FALSE(status.Tick()) << i;
    EXPECT_EQ(status.Text(), "Dropped");
    EXPECT_TRUE(status.Tick());
    EXPECT_EQ(status.Text(), "");
    EXPECT_FALSE(status.Tick());
}

}  // namespace
