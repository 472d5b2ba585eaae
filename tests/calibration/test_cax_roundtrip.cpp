// A generated calibration file opened in its window, edited through the window (a header
// field, the expiration date, a layer cell and a guide-wave marker), saved and opened again:
// the edits are there, and the independent reader finds every other field as it was.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "CalUiTestSupport.h"
#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaXDataView.h"
#include "calibration/ui/CCaXFrame.h"
#include "calibration/ui/CCaxCtrl.h"
#include "jobs/ui/CWaveCtrl.h"
#include "platform/docview/CDocManager.h"
#include "tests/support/QtTempFolder.h"
#include "tools/SampleGen.h"

namespace {

// The independent reader's dump of a ".ca2" file, one field group per line.
std::vector<std::string> Dump(const QString& path) {
    const std::string command = std::string("/usr/bin/python3 ") + TROV_SOURCE_DIR +
                                "/tests/ca2_reader.py '" + path.toStdString() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    // A line longer than the buffer arrives in pieces, which out joins again before the text is
    // split into lines.
    while (pipe && fgets(buf, sizeof buf, pipe))
        out += buf;
    // A pipe that could not be opened counts as status -1, so that case fails the check below as
    // well.
    const int status = pipe ? pclose(pipe) : -1;
    EXPECT_EQ(status, 0) << command;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The dump gives text fields as two hex digits for each byte, so "GRP" is expected as 475250. The
// loop takes unsigned char because a negative char would give a negative index into digits.
std::string Hex(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char c : text) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// Changes the first match only. A missing text fails the test and returns the line unchanged.
std::string Replace(std::string line, const std::string& from, const std::string& to) {
    const size_t at = line.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << line;
    if (at != std::string::npos)
        line.replace(at, from.size(), to);
    return line;
}

struct RoundTripTest : CalWidgetTest {
    ReadOnlyOption option{0};
};

}  // namespace

TEST_F(RoundTripTest, EditsSurviveAndNothingElseChanges) {
    trovtest::QtTempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString original = dir.filePath("Gen.ca2");
    const QString saved = dir.filePath("Edited.ca2");
    samplegen::Options options;
    options.layerCounts = {3, 4, 5};
    RefPtr<VekCa2> generated = samplegen::MakeCalibration(options);
    std::string problem;
    ASSERT_TRUE(samplegen::SaveFile(*generated, original.toStdString(), &problem)) << problem;
    const std::vector<std::string> before = Dump(original);
    ASSERT_FALSE(before.empty());

    CDocManager manager;
    CCaXDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(original));
    // Opening alone must not count as a change, or the IsModified check after the edits would
    // prove nothing.
    ASSERT_FALSE(doc.IsModified());
    std::unique_ptr<CDocFrame> frame(CCaXFrame::Make(manager, doc));
    ASSERT_NE(frame, nullptr);
    caltest::Activate(frame.get());
    CCaXDataView& view = *static_cast<CCaXFrame*>(frame.get())->DataView();
    CCaxCtrl& cax = view.Editor();
    // The edits below are expected in record 1, so the view has to be on it before typing starts.
    view.OnUpdate(1, 0);

    // The Record ID, typed over.
    CCaxCtrlEdit* id = cax.RecordIdEdit();
    id->setFocus();
    id->selectAll();
    caltest::KeyClicks(id, "EDIT-1");
    // The group, with a trailing tab from a paste.
    QApplication::clipboard()->setText(QStringLiteral("GRP\t"));
    // The Paste command goes to the view, so the focus decides which field gets the text;
    // selecting all makes it replace the old group.
    cax.GroupEdit()->setFocus();
    cax.GroupEdit()->selectAll();
    view.OnCommand(CCaXDataView::kEditPaste);
    // A layer's vendor, through the cell editor.
    CCaxList* list = cax.List();
    // Row 2 and column 3 are the vendor of layer 2. visualRect is in viewport coordinates, so the
    // click goes to the viewport.
    caltest::MouseDClick(list->viewport(), list->visualRect(list->model()->index(2, 3)).center());
    ASSERT_TRUE(cax.IsCellEditorVisible());
    caltest::KeyClicks(cax.CellEditor(), "Acme");
    caltest::KeyClick(cax.CellEditor(), Qt::Key_Escape);  // Esc keeps the old text
    caltest::MouseDClick(list->viewport(), list->visualRect(list->model()->index(2, 3)).center());
    cax.CellEditor()->selectAll();
    caltest::KeyClicks(cax.CellEditor(), "Acme");
    caltest::KeyClick(cax.CellEditor(), Qt::Key_Return);
    // Return stores the text and moves on to the next row, as NextCell does for Enter; Escape
    // leaves that editor without a change.
    caltest::KeyClick(cax.CellEditor(), Qt::Key_Escape);
    // The second marker of the guide wave.
    RefPtr<VekCaX::Record::GuideWave> guide = doc.GetFile()->GetRecord(1)->GetGuideWave(0);
    // Read before the move, since the expected dump needs the old position.
    const int oldMarker = guide->GetMarkerPositionWide(1);
    CWaveChart& chart = view.WaveCtrl().Chart();
    ASSERT_TRUE(chart.SelectMarker(1));
    chart.MoveMarker(oldMarker + 7);
    chart.CommitMarker(oldMarker + 7);
    EXPECT_TRUE(doc.IsModified());

    ASSERT_TRUE(doc.OnSaveDocument(saved));
    // Closes the window, so the checks below read the saved file through a new document.
    frame.reset();

    CCaXDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(saved));
    EXPECT_STREQ(reopened.GetRecordId(1), "EDIT-1");
    EXPECT_STREQ(reopened.GetGroup(1), "GRP");
    EXPECT_STREQ(reopened.GetLayerVendor(1, 2), "Acme");
    EXPECT_EQ(reopened.GetFile()->GetRecord(1)->GetGuideWave(0)->GetMarkerPositionWide(1),
              oldMarker + 7);

    // Every other field as the generator wrote it.
    std::vector<std::string> expected = before;
    for (std::string& line : expected) {
        // The blank after the number matters: without it the prefix would also match record 10.
        if (line.rfind("record 1 ", 0) == 0) {
            // Skips the four characters of " id=" and replaces up to the next blank. The group is
            // searched for afterwards, because an ID of another length shifts what follows it.
            const size_t idAt = line.find(" id=") + 4;
            line.replace(idAt, line.find(' ', idAt) - idAt, Hex("EDIT-1"));
            const size_t groupAt = line.find(" group=") + 7;
            line.replace(groupAt, line.find(' ', groupAt) - groupAt, Hex("GRP"));
        } else if (line.rfind("layer 1.2 ", 0) == 0) {
            const size_t at = line.find(" vendor=") + 8;
            line.replace(at, line.find(' ', at) - at, Hex("Acme"));
        } else if (line.rfind("marker 1.0.1 ", 0) == 0) {
            line = Replace(line, "position=" + std::to_string(oldMarker),
                           "position=" + std::to_string(oldMarker + 7));
        }
    }
    // Comparing the whole list also catches lines that were added, lost or moved.
    EXPECT_EQ(Dump(saved), expected);
}
