// The record editor's logic without windows: number and text helpers, the expiration-date field,
// the layer rows (commit, navigation, paste, insert, delete, undo) over a real calibration
// document, and when the Edit commands are enabled.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calibration/CCaXDoc.h"
#include "calibration/CaxDateField.h"
#include "calibration/CaxEditCommands.h"
#include "calibration/CaxLayerRows.h"
#include "calibration/CaxText.h"

using namespace std::chrono;
using caxdate::Date;
using Key = CaxLayerRows::Key;

namespace {

Date D(int y, unsigned m, unsigned d) {
    return Date{year{y}, month{m}, day{d}};
}

// A document whose records have the given layer counts; layer l of record r is named "R<r>L<l>"
// with code "C<l>", vendor "V<l>" and velocity 1000 * (l + 1).
struct RowsFixture {
    // Record 0 already exists after OnNewDocument, so InsertRecord runs only for the later ones.
    // The layer count is set first because the setters address a layer by its index. Layer 1 of
    // any record gets velocity 2000.
    explicit RowsFixture(std::vector<int> layers) {
        doc.OnNewDocument();
        doc.SetLayerCount(0, 0);
        for (size_t r = 0; r < layers.size(); ++r) {
            if (r > 0)
                doc.GetFile()->InsertRecord(static_cast<int16_t>(r));
            const int rec = static_cast<int>(r);
            doc.SetLayerCount(rec, static_cast<int16_t>(layers[r]));
            for (int l = 0; l < layers[r]; ++l) {
                doc.SetLayerName(rec, l,
                                 ("R" + std::to_string(r) + "L" + std::to_string(l)).c_str());
                doc.SetLayerCode(rec, l, ("C" + std::to_string(l)).c_str());
                doc.SetLayerVendor(rec, l, ("V" + std::to_string(l)).c_str());
                doc.SetLayerVelocity(rec, l, 1000.0f * static_cast<float>(l + 1));
            }
        }
        rows.SetDataInterface(&doc);
        rows.SetRecord(0);
    }
    // Reads the document and not the rows, so the tests compare what was really stored, beyond the
    // seven rows too.
    std::vector<std::string> Names(int record = 0) {
        std::vector<std::string> out;
        for (int l = 0; l < doc.GetLayerCount(record); ++l)
            out.push_back(doc.GetLayerName(record, l));
        return out;
    }
    // Declared before rows, which is given its address: members are destroyed in reverse order, so
    // the document outlives the rows.
    CCaXDoc doc;
    CaxLayerRows rows;
};

}  // namespace

// The result starts with a blank and is padded on the left to five characters. A longer number is
// not cut: 123456 gives a blank and six digits, seven characters in all.
TEST(CaxText, FormatFixedPrintsWithABlankAndWidthFive) {
    const struct {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {1.02, 2, " 1.02"}, {0.5, 2, " 0.50"}, {5000, 0, " 5000"},     {1234.0, 0, " 1234"},
        {-1, 0, "   -1"},   {0, 0, "    0"},   {123456, 0, " 123456"}, {1235.0, 0, " 1235"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(caxtext::FormatFixed(c.value, c.precision), c.text) << c.value;
}

TEST(CaxText, TrimmingHandlesTextsOfAnyLength) {
    EXPECT_EQ(caxtext::TrimBlanks("  Base \t\r\n"), "Base");
    EXPECT_EQ(caxtext::TrimBlanks(""), "");
    const std::string longText(200000, 'x');
    EXPECT_EQ(caxtext::TrimBlanks("  " + longText + "  "), longText);
    // Only the end of the text is stripped. "A12\t\r\r" loses both returns and then the tab they
    // had covered.
    EXPECT_EQ(caxtext::StripTrailingCrTab("A12\t"), "A12");
    EXPECT_EQ(caxtext::StripTrailingCrTab("A12\t\r\r"), "A12");
    // Carriage returns go first, then tabs: a return before a tab stays.
    EXPECT_EQ(caxtext::StripTrailingCrTab("A\r\t"), "A\r");
    // ReadNumber takes the number at the start and ignores what follows; text that starts with no
    // number reads as 0.
    EXPECT_DOUBLE_EQ(caxtext::ReadNumber("1234.9xyz"), 1234.9);
    EXPECT_DOUBLE_EQ(caxtext::ReadNumber("abc"), 0.0);
}

// The fixed today keeps the results independent of the clock. A complete expression is replaced by
// its date: "+30d" from 16 December 2026 takes 15 days to reach the 31st and 15 more to reach
// 15-Jan-2027. An unfinished one, such as "+30" without its unit, is left alone so that typing can
// go on.
TEST(CaxDateField, ChangesAsTheUserTypes) {
    const Date today = D(2026, 12, 16);
    const struct {
        const char* name;
        const char* text;
        // The text a failed plus expression falls back to: "xyz+q" brings 01-Jan-2026 back. A date
        // computed from a plus expression becomes the new saved text, while "t" and a trimmed date
        // leave it as it was.
        const char* saved;
        bool replace;
        const char* shown;
        int selStart;
        const char* savedAfter;
    } cases[] = {
        {"t is today", "t", "", true, "16-Dec-2026", 11, ""},
        {"a count still being typed", "+30", "01-Jan-2026", false, "", 0, "01-Jan-2026"},
        {"a bare plus", "16-Dec-2026+", "", false, "", 0, ""},
        {"days from today", "+30d", "", true, "15-Jan-2027", 11, "15-Jan-2027"},
        {"no unit m: today", "+5m", "", true, "16-Dec-2026", 11, "16-Dec-2026"},
        {"weeks from a date", "07-Mar-2025+2w", "", true, "21-Mar-2025", 11, "21-Mar-2025"},
        {"stored form plus years", "2025-03-07+1y", "", true, "07-Mar-2026", 11, "07-Mar-2026"},
        {"bad plus text restored", "xyz+q", "01-Jan-2026", true, "01-Jan-2026", 11, "01-Jan-2026"},
        {"trailing blanks trimmed", "07-Mar-2025  ", "", true, "07-Mar-2025", 11, ""},
        {"plain text waits", "xyz", "", false, "", 0, ""},
        {"past 2038", "+15y", "", true, "16-Dec-2041", 11, "16-Dec-2041"},
    };
    for (const auto& c : cases) {
        const caxdate::ChangeResult r = caxdate::OnChange(c.text, c.saved, today);
        EXPECT_EQ(r.replace, c.replace) << c.name;
        if (c.replace) {
            EXPECT_EQ(r.text, c.shown) << c.name;
            EXPECT_EQ(r.selStart, c.selStart) << c.name;
            // Both ends of the selection lie at the end of the text, 11 for "16-Dec-2026", so
            // nothing is selected and the next key appends.
            EXPECT_EQ(r.selEnd, static_cast<int>(r.text.size())) << c.name;
        }
        EXPECT_EQ(r.saved, c.savedAfter) << c.name;
    }
}

// The typed text is compared with the stored one as a date, so 07-Mar-2025 over a stored
// 2025-03-07 is the same day and is not written again. Text that is no date, 30-Feb-2024 included,
// keeps the focus and stores nothing.
TEST(CaxDateField, LeavingStoresOnlyADateThatChanged) {
    const Date today = D(2026, 12, 16);
    const struct {
        const char* name;
        const char* text;
        const char* stored;
        bool keepFocus;
        bool store;
        const char* storeText;
        const char* shown;
    } cases[] = {
        {"empty clears a stored date", "", "2025-03-07", false, true, "", ""},
        {"empty with none stored", "", "", false, false, "", ""},
        {"not a date keeps the focus", "xyz", "2025-03-07", true, false, "", "07-Mar-2025"},
        {"same date not written", "07-Mar-2025", "2025-03-07", false, false, "2025-03-07",
         "07-Mar-2025"},
        {"new date written", "2025-04-01", "2025-03-07", false, true, "2025-04-01", "01-Apr-2025"},
        {"leap day", "29-Feb-2024", "", false, true, "2024-02-29", "29-Feb-2024"},
        {"no 30 February", "30-Feb-2024", "", true, false, "", "07-Mar-2025"},
        {"days from today", "+30d", "", false, true, "2027-01-15", "15-Jan-2027"},
    };
    for (const auto& c : cases) {
        // The saved text is 07-Mar-2025 in every case, which is why refused input shows that date
        // even with nothing stored.
        const caxdate::LeaveResult r = caxdate::OnLeave(c.text, "07-Mar-2025", c.stored, today);
        EXPECT_EQ(r.keepFocus, c.keepFocus) << c.name;
        EXPECT_EQ(r.store, c.store) << c.name;
        if (c.store) {
            EXPECT_EQ(r.storeText, c.storeText) << c.name;
        }
        if (r.replace) {
            EXPECT_EQ(r.text, c.shown) << c.name;
        }
    }
}

// The stored form is year first and must be a real day: 2024 has a 29 February, 2023 has not, and
// day-first text gives an empty result.
TEST(CaxDateField, StoredDatesShowDayFirst) {
    EXPECT_EQ(caxdate::ShownFromStored("2024-02-29"), "29-Feb-2024");
    EXPECT_EQ(caxdate::ShownFromStored("2025-03-07"), "07-Mar-2025");
    EXPECT_EQ(caxdate::ShownFromStored(""), "");
    EXPECT_EQ(caxdate::ShownFromStored("07-Mar-2025"), "");
    EXPECT_EQ(caxdate::ShownFromStored("2023-02-29"), "");
}

// The arithmetic agrees with GNU date, which counts calendar days in local time, across the
// clock changes of spring and autumn and far past 2038.
TEST(CaxDateField, ArithmeticAgreesWithGnuDate) {
    const struct {
        const char* base;
        const char* gnu;
        const char* ours;
    } cases[] = {
        {"2025-10-20", "+10 days", "+10d"}, {"2025-10-25", "+1 days", "+1d"},
        {"2025-03-25", "+10 days", "+10d"}, {"2025-10-20", "+2 weeks", "+2w"},
        {"2025-03-28", "+2 weeks", "+2w"},  {"2025-10-26", "+1 year", "+1y"},
        {"2037-06-01", "+1 year", "+1y"},   {"2030-03-29", "+3000 days", "+3000d"},
        {"2026-12-16", "+15 year", "+15y"}, {"2038-01-10", "+2 weeks", "+2w"},
    };
    // The two zones change their clocks on different days. In Berlin they go back on 26 October
    // 2025, so 240 hours after midnight on the 20th is 23:00 on the 29th, while ten calendar days
    // give the 30th.
    for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
        for (const auto& c : cases) {
            const std::string command =
                std::string("TZ=") + zone + " date -d '" + c.base + " " + c.gnu + "' +%Y-%m-%d";
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            char buf[64] = {};
            ASSERT_NE(fgets(buf, sizeof buf, pipe), nullptr) << command;
            // pclose returns the exit status of the command, so a failed date call stops the test
            // instead of supplying a wrong expectation.
            ASSERT_EQ(pclose(pipe), 0) << command;
            std::string expected(buf);
            while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
                expected.pop_back();
            // The command sets TZ for its child process only; Parse runs in this process and needs
            // the same zone.
            setenv("TZ", zone, 1);
            const std::optional<Date> ours = caxdate::Parse(std::string(c.base) + c.ours);
            unsetenv("TZ");
            ASSERT_TRUE(ours) << c.base << c.ours;
            EXPECT_EQ(caxdate::FormatStored(*ours), expected) << zone << " " << command;
        }
    }
}

TEST(CaxLayerRows, CellsShowTheLayers) {
    RowsFixture f({5, 9});
    // Five layers in seven rows: the first and the last layer have a blank number, and rows 5 and
    // 6 lie past the layers.
    const std::vector<std::string> layerColumn = {"", "1", "2", "3", "", "", ""};
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(f.rows.CellText(r, CaxLayerRows::kLayer), layerColumn[static_cast<size_t>(r)]);
    EXPECT_EQ(f.rows.CellText(0, CaxLayerRows::kName), "R0L0");
    EXPECT_EQ(f.rows.CellText(1, CaxLayerRows::kVelocity), " 2000");
    EXPECT_EQ(f.rows.CellText(5, CaxLayerRows::kName), "");
    // Nine layers in seven rows: only the real last layer's cell is blank.
    f.rows.SetRecord(1);
    EXPECT_EQ(f.rows.CellText(6, CaxLayerRows::kLayer), "6");
    // A velocity of 0 shows as an empty cell, not as a zero.
    f.doc.SetLayerVelocity(1, 2, 0.0f);
    EXPECT_EQ(f.rows.CellText(2, CaxLayerRows::kVelocity), "");
}

// The keys move through columns 1 to 4 and skip column 0, the layer number. Tab from (2, 4) goes
// on at (3, 1), and from the last cell (6, 4) it wraps to (0, 1). Enter, Down and Up keep the
// column.
TEST(CaxLayerRows, NavigationAfterACommitWraps) {
    const struct {
        int row, column;
        Key key;
        // A row and column of -1 mean that the key moves nowhere.
        int nextRow, nextColumn;
    } cases[] = {
        {2, 3, Key::Tab, 2, 4},      {2, 4, Key::Tab, 3, 1},      {6, 4, Key::Tab, 0, 1},
        {0, 1, Key::ShiftTab, 6, 4}, {3, 2, Key::ShiftTab, 3, 1}, {3, 1, Key::ShiftTab, 2, 4},
        {6, 2, Key::Enter, 0, 2},    {6, 2, Key::Down, 0, 2},     {0, 2, Key::Up, 6, 2},
        {3, 2, Key::Up, 2, 2},       {3, 2, Key::Other, -1, -1},
    };
    for (const auto& c : cases) {
        const CaxLayerRows::Cell next = CaxLayerRows::NextCell(c.row, c.column, c.key, 7);
        EXPECT_EQ(next.row, c.nextRow) << c.row << "," << c.column;
        EXPECT_EQ(next.column, c.nextColumn) << c.row << "," << c.column;
    }
}

// A velocity is rounded towards minus infinity, so -0.5 becomes -1 where cutting off the fraction
// would give 0. Text in row 4 of a two-layer record makes rows 2 to 4 layers, five in all; empty
// text there adds nothing.
TEST(CaxLayerRows, CommitWritesTheCell) {
    const struct {
        const char* name;
        int row, column;
        const char* text;
        int layers;
        float velocity;  // of the edited row afterwards, when it is a layer
        const char* shown;
    } cases[] = {
        {"velocity rounded down", 1, 4, "1234.9", 2, 1234.0f, " 1234"},
        {"negative rounded down", 1, 4, "-0.5", 2, -1.0f, "   -1"},
        {"no number is 0", 0, 4, "abc", 2, 0.0f, ""},
        {"below the last layer grows", 4, 1, "Top", 5, 0.0f, ""},
        {"empty below the last layer", 4, 1, "", 2, 0.0f, ""},
    };
    for (const auto& c : cases) {
        RowsFixture f({2});
        f.rows.Commit(c.row, c.column, c.text);
        EXPECT_EQ(f.doc.GetLayerCount(0), c.layers) << c.name;
        // After empty text below the last layer, row 4 is still no layer and has no fields to
        // read.
        if (c.row < f.doc.GetLayerCount(0)) {
            if (c.column == 4) {
                EXPECT_EQ(f.doc.GetLayerVelocity(0, c.row), c.velocity) << c.name;
                EXPECT_EQ(f.rows.CellText(c.row, 4), c.shown) << c.name;
            } else {
                EXPECT_EQ(std::string(f.doc.GetLayerName(0, c.row)), c.text) << c.name;
            }
        }
    }
}

// The last layer goes only when its last filled field is emptied. Three empty commits leave
// velocity 3000 and so three layers; the blank in column 4 reads as 0, and that Commit deletes the
// layer.
TEST(CaxLayerRows, EmptyingTheLastLayerDeletesItUndoably) {
    RowsFixture f({3});
    for (int c = 1; c <= 3; ++c)
        f.rows.Commit(2, c, "");
    EXPECT_EQ(f.doc.GetLayerCount(0), 3);
    EXPECT_TRUE(f.rows.Commit(2, 4, " "));
    EXPECT_EQ(f.doc.GetLayerCount(0), 2);
    EXPECT_TRUE(f.rows.Undo());
    EXPECT_EQ(f.doc.GetLayerCount(0), 3);
    // Undo takes back the deletion alone: the layer returns as it was just before, already
    // emptied, so its velocity is 0 and not 3000.
    EXPECT_EQ(f.doc.GetLayerVelocity(0, 2), 0.0f);
}

// The pieces fill name, code, vendor and velocity in that order, and fields without a piece keep
// their value. Empty pieces do not count, so in "Base,,Acme,5000" the 5000 is the third piece and
// lands in the vendor. Unlike Commit, Paste keeps the fraction of a velocity.
TEST(CaxLayerRows, PasteSplitsAtCommas) {
    const struct {
        const char* name;
        const char* text;
        const char* layer[3];
        float velocity;
    } cases[] = {
        {"four pieces, first line only", "a, b, c, 1500.0\nx", {"a", "b", "c"}, 1500.0f},
        {"runs of commas are one", "Base,,Acme,5000", {"Base", "Acme", "5000"}, 2000.0f},
        {"stops at the first missing piece", "Top, T1", {"Top", "T1", "V1"}, 2000.0f},
        {"velocity not rounded", ",,x, y, z, 1234.9", {"x", "y", "z"}, 1234.9f},
        {"no text changes nothing", "", {"R0L1", "C1", "V1"}, 2000.0f},
    };
    for (const auto& c : cases) {
        RowsFixture f({3});
        f.rows.m_nCurRow = 1;
        EXPECT_TRUE(f.rows.Paste(c.text)) << c.name;
        EXPECT_EQ(std::string(f.doc.GetLayerName(0, 1)), c.layer[0]) << c.name;
        EXPECT_EQ(std::string(f.doc.GetLayerCode(0, 1)), c.layer[1]) << c.name;
        EXPECT_EQ(std::string(f.doc.GetLayerVendor(0, 1)), c.layer[2]) << c.name;
        EXPECT_EQ(f.doc.GetLayerVelocity(0, 1), c.velocity) << c.name;
        // Even a paste of empty text counts as done: Paste returns true and records an undo step.
        EXPECT_EQ(f.rows.m_nUndoKind, CaxLayerRows::kUndoPaste) << c.name;
        EXPECT_TRUE(f.rows.Undo());
        EXPECT_EQ(f.Names(), (std::vector<std::string>{"R0L0", "R0L1", "R0L2"})) << c.name;
    }
    // A paste of any length.
    RowsFixture f({3});
    f.rows.m_nCurRow = 0;
    const std::string name(200000, 'n');
    f.rows.Paste(name + ",c,v,1");
    // The stored name holds 15 characters; a longer one is cut, not refused.
    EXPECT_EQ(std::string(f.doc.GetLayerName(0, 0)), name.substr(0, 15));
}

// The new layer goes in at the current row and pushes the rest down: with row 1 current, R0L1
// moves to row 2.
TEST(CaxLayerRows, InsertDeleteAndUndo) {
    RowsFixture f({3});
    f.rows.m_nCurRow = 1;
    EXPECT_EQ(f.rows.InsertLayer(), CaxLayerRows::InsertResult::Inserted);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"R0L0", "", "R0L1", "R0L2"}));
    EXPECT_TRUE(f.rows.Undo());
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"R0L0", "R0L1", "R0L2"}));

    f.rows.m_nCurRow = 1;
    EXPECT_TRUE(f.rows.DeleteLayer());
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"R0L0", "R0L2"}));
    EXPECT_TRUE(f.rows.Undo());
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"R0L0", "R0L1", "R0L2"}));
    EXPECT_EQ(f.doc.GetLayerVelocity(0, 1), 2000.0f);
    EXPECT_EQ(f.rows.m_nCurRow, 1);
    // The deletion's step was used up by the Undo above, so a second call returns false and
    // changes nothing.
    EXPECT_FALSE(f.rows.Undo());
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"R0L0", "R0L1", "R0L2"}));

    // Deleting the last layer moves the current row up; the only layer leaves none current.
    f.rows.m_nCurRow = 2;
    f.rows.DeleteLayer();
    EXPECT_EQ(f.rows.m_nCurRow, 1);
    RowsFixture one({1});
    one.rows.m_nCurRow = 0;
    EXPECT_TRUE(one.rows.DeleteLayer());
    EXPECT_EQ(one.rows.m_nCurRow, -1);
    EXPECT_TRUE(one.rows.Undo());
    EXPECT_EQ(one.Names(), (std::vector<std::string>{"R0L0"}));
}

// Seven layers fill all rows. The refused insert keeps R0L6 in the last row and records nothing to
// undo.
TEST(CaxLayerRows, InsertIntoAFullListIsRefused) {
    RowsFixture f({7});
    f.rows.m_nCurRow = 2;
    EXPECT_EQ(f.rows.InsertLayer(), CaxLayerRows::InsertResult::Full);
    EXPECT_EQ(f.doc.GetLayerCount(0), 7);
    EXPECT_EQ(std::string(f.doc.GetLayerName(0, 6)), "R0L6");
    EXPECT_FALSE(f.rows.CanUndo());
}

// Two layers occupy rows 0 and 1. Row 4 does not adjoin them, so Insert answers Nothing there,
// while row 2 directly follows and takes a new layer.
TEST(CaxLayerRows, RowsPastTheLayersAreNoOps) {
    RowsFixture f({2});
    f.rows.m_nCurRow = 4;
    EXPECT_EQ(f.rows.InsertLayer(), CaxLayerRows::InsertResult::Nothing);
    EXPECT_FALSE(f.rows.DeleteLayer());
    EXPECT_FALSE(f.rows.CopyText());
    EXPECT_EQ(f.doc.GetLayerCount(0), 2);
    // Insert right after the last layer appends an empty one.
    f.rows.m_nCurRow = 2;
    EXPECT_EQ(f.rows.InsertLayer(), CaxLayerRows::InsertResult::Inserted);
    EXPECT_EQ(f.doc.GetLayerCount(0), 3);
    // No record shown: nothing is called.
    f.rows.SetRecord(-1);
    f.rows.m_nCurRow = 0;
    EXPECT_FALSE(f.rows.Paste("a,b,c,1"));
    EXPECT_FALSE(f.rows.Commit(0, 1, "x"));
    f.rows.SetRecord(5);
    EXPECT_FALSE(f.rows.Commit(0, 1, "x"));
}

// An undo step belongs to the record it was made in. Both records have three layers, so an undo
// applied to the wrong one would fit without an error; the names and velocity of record 1 would
// show it.
TEST(CaxLayerRows, UndoAfterAnotherRecordIsShownChangesNothing) {
    RowsFixture f({3, 3});
    f.rows.m_nCurRow = 1;
    f.rows.Paste("New, N, NV, 9999");
    f.rows.SetRecord(1);
    EXPECT_FALSE(f.rows.CanUndo());
    EXPECT_FALSE(f.rows.Undo());
    EXPECT_EQ(f.Names(1), (std::vector<std::string>{"R1L0", "R1L1", "R1L2"}));
    EXPECT_EQ(f.doc.GetLayerVelocity(1, 1), 2000.0f);
}

TEST(CaxLayerRows, CopyTextOfARow) {
    RowsFixture f({3});
    f.doc.SetLayerName(0, 1, "Base");
    f.doc.SetLayerCode(0, 1, "B12");
    f.doc.SetLayerVendor(0, 1, "Acme");
    f.doc.SetLayerVelocity(0, 1, 5000.0f);
    f.rows.m_nCurRow = 1;
    // The pieces are joined by a comma and a blank, with one decimal for the velocity, a form that
    // Paste can split again.
    EXPECT_EQ(f.rows.CopyText().value_or(""), "Base, B12, Acme, 5000.0");
}

TEST(CaxEditCommands, EnabledStates) {
    using caxedit::Command;
    caxedit::State rows;
    rows.editingAllowed = rows.rowCurrent = true;
    caxedit::State readOnlyField;
    readOnlyField.fieldActive = true;
    readOnlyField.fieldHasSelection = true;
    caxedit::State editor;
    editor.editingAllowed = editor.cellEditorVisible = editor.cellEditorRowSet = true;
    editor.cellEditorHasSelection = true;
    editor.clipboardHasText = true;
    // Copied after the flags of rows are set, so the two cases differ only by undo and clipboard:
    // Undo and Paste turn on and the rest stays.
    caxedit::State rowsUndo = rows;
    rowsUndo.rowsCanUndo = rowsUndo.clipboardHasText = true;
    caxedit::State nothing;
    // Text on the clipboard alone must not enable Paste, since there is no row or editor to
    // receive it.
    nothing.clipboardHasText = true;

    const struct {
        const char* name;
        caxedit::State state;
        bool undo, cut, copy, paste, insert, del;
    } cases[] = {
        {"a current row", rows, false, false, true, false, true, true},
        {"a row with undo and clipboard", rowsUndo, true, false, true, true, true, true},
        {"read only, a field", readOnlyField, false, false, false, false, false, true},
        {"the cell editor", editor, false, true, true, true, false, true},
        {"read only, nothing", nothing, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(caxedit::IsEnabled(Command::Undo, c.state), c.undo) << c.name;
        EXPECT_EQ(caxedit::IsEnabled(Command::Cut, c.state), c.cut) << c.name;
        EXPECT_EQ(caxedit::IsEnabled(Command::Copy, c.state), c.copy) << c.name;
        EXPECT_EQ(caxedit::IsEnabled(Command::Paste, c.state), c.paste) << c.name;
        EXPECT_EQ(caxedit::IsEnabled(Command::Insert, c.state), c.insert) << c.name;
        EXPECT_EQ(caxedit::IsEnabled(Command::Delete, c.state), c.del) << c.name;
    }
}
