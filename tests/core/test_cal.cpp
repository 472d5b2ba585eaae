/*
 * Checks the ".cal" text form: a record is a list of layer boundaries, three lines for each,
 * followed by a build block of nine lines that starts with "end coatings". Written gives the text
 * of an object and ReadText parses it back, so most tests compare text with text or look at the
 * layers that a text produces. FourLayerRecord and FourLayerText are the same record as object and
 * as text, and a change to one needs the same change to the other. The file tests then join
 * several records, cut the text at chosen offsets and check which records survive.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/VekCal.h"
#include "core/VekStream.h"

namespace {

// Builds the string from pointer and length, not from a terminated text, so the result has exactly
// the bytes that were written.
std::string Written(VekObj& obj) {
    VekOMemStream os;
    obj.Write(os);
    return std::string(reinterpret_cast<const char*>(os.GetData()),
                       static_cast<size_t>(os.GetLength()));
}

// Reads through a standard stream, as the calibration document does with a file.
int ReadText(VekObj& obj, const std::string& text) {
    std::istringstream is(text);
    VekCIStream in(is);
    return obj.Read(in);
}

// Holds a build value of 2.5 and a code of 0012, where a record that was never read writes 0 and
// 0000. A reader that dropped these two lines would therefore be noticed in the round trip.
const char kBuildBlock[] =
    "end coatings\r\n7\r\nHigh\r\n2.5\r\n0012\r\nreserved1\r\nreserved2\r\nLinear\r\nend build\r\n";

// Four named layers; velocities 2450.7, 2200 and 2000 for layers 1 to 3.
RefPtr<VekCalRecord> FourLayerRecord() {
    RefPtr<VekCalRecord> rec(new VekCalRecord());
    rec->SetLayerCount(4);
    const float velocities[] = {1500.0f, 2450.7f, 2200.0f, 2000.0f};
    for (int16_t i = 0; i < 4; ++i) {
        auto l = rec->GetLayer(i);
        l->SetName(("L" + std::to_string(i)).c_str());
        l->SetCode(("C" + std::to_string(i)).c_str());
        l->SetVendor(("V" + std::to_string(i)).c_str());
        l->SetVelocity(velocities[i]);
    }
    auto l1 = rec->GetLayer(1);
    // Column 3 is left unset and must appear as +0.000 between its neighbours.
    l1->SetCalColumn1(1.5f);
    l1->SetCalColumn2(-0.25f);
    l1->SetCalColumn4(12.125f);
    rec->SetBuildNumber(7);
    rec->SetHighLow(1);
    return rec;
}

// Builds the 42 characters of a layer line: name and code padded to 15, vendor to 8, a blank
// between them and CR LF. The texts must fit their columns, because the padding length is an
// unsigned subtraction.
std::string Names(const char* n) {
    std::string name = std::string("L") + n, code = std::string("C") + n,
                vendor = std::string("V") + n;
    return name + std::string(15 - name.size(), ' ') + " " + code +
           std::string(15 - code.size(), ' ') + " " + vendor + std::string(8 - vendor.size(), ' ') +
           "\r\n";
}

// Layers 1 and 2 appear twice, as the lower side of one boundary and the upper side of the next.
// The numbers belong to the lower layer, so layer 0 has none. Velocity 2450.7 is written as
// 002450, cut and not rounded.
std::string FourLayerText(const char* buildBlock) {
    return Names("0") + Names("1") + "001.500 -0.250 +0.000 +12.125 002450 00.000 00.000\r\n" +
           Names("1") + Names("2") + "000.000 +0.000 +0.000 +0.000 002200 00.000 00.000\r\n" +
           Names("2") + Names("3") + "000.000 +0.000 +0.000 +0.000 002000 00.000 00.000\r\n" +
           buildBlock;
}

TEST(CalFile, FourLayerRecordWritesEighteenLines) {
    auto original = FourLayerRecord();
    const std::string text = Written(*original);
    EXPECT_EQ(text, FourLayerText("end coatings\r\n7\r\nHigh\r\n0\r\n0000\r\n"
                                  "reserved1\r\nreserved2\r\nLinear\r\nend build\r\n"));
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    // Four layers have three boundaries: 3 x 3 lines plus the 9 of the build block.
    EXPECT_EQ(lines, 18u);
}

TEST(CalFile, ReadingTheTextGivesFourLayersWithWholeVelocities) {
    const std::string text = FourLayerText(kBuildBlock);
    VekCalRecord rec;
    ASSERT_EQ(ReadText(rec, text), 1);
    ASSERT_EQ(rec.GetLayerCount(), 4);
    auto l0 = rec.GetLayer(0);
    EXPECT_STREQ(l0->GetName(), "L0");
    EXPECT_STREQ(l0->GetCode(), "C0");
    EXPECT_STREQ(l0->GetVendor(), "V0");
    EXPECT_EQ(l0->GetVelocity(), 0.0f);  // the first layer has no numbers
    // The fraction was lost when the text was made: 2450.7 went out as 002450. The other columns
    // carry three decimals, so -0.25 and 12.125 return exactly.
    EXPECT_EQ(rec.GetLayer(1)->GetVelocity(), 2450.0f);
    EXPECT_EQ(rec.GetLayer(1)->GetCalColumn2(), -0.25f);
    EXPECT_EQ(rec.GetLayer(1)->GetCalColumn4(), 12.125f);
    EXPECT_EQ(rec.GetLayer(3)->GetVelocity(), 2000.0f);
    EXPECT_STREQ(rec.GetLayer(3)->GetName(), "L3");
    EXPECT_EQ(rec.GetBuildNumber(), 7);
    EXPECT_EQ(rec.GetHighLow(), 1);
    EXPECT_EQ(Written(rec), text);  // build value 2.5 and code 0012 kept
    // What a ".ca2" record has and a ".cal" record has not.
    EXPECT_TRUE(rec.GetCalData() == nullptr);
    EXPECT_EQ(rec.GetGuideWaveCount(), 0);
    rec.SetGroup("ignored");
    EXPECT_STREQ(rec.GetGroup(), "");
    rec.GetLayer(1)->SetShortText("AB");
    EXPECT_STREQ(rec.GetLayer(1)->GetShortText(), "");
}

// A single layer has no boundary, and layer texts appear only in boundary lines. Its name is
// therefore lost, and reading gives one unnamed layer rather than none.
TEST(CalFile, OneLayerRecordIsTheBuildBlockOnly) {
    VekCalRecord rec;
    rec.SetLayerCount(1);
    rec.GetLayer(0)->SetName("Only");
    const std::string text = Written(rec);
    EXPECT_EQ(text,
              "end coatings\r\n0\r\nLow\r\n0\r\n0000\r\nreserved1\r\nreserved2\r\nLinear\r\n"
              "end build\r\n");
    VekCalRecord back;
    ASSERT_EQ(ReadText(back, text), 1);
    ASSERT_EQ(back.GetLayerCount(), 1);
    EXPECT_STREQ(back.GetLayer(0)->GetName(), "");
}

// Writing stops at the first boundary with an unnamed layer. Layer 3 still has a name, but it
// comes after the gap and is not written either.
TEST(CalFile, AnUnnamedLayerEndsTheBoundaryLines) {
    auto rec = FourLayerRecord();
    rec->GetLayer(2)->SetName("");
    const std::string text = Written(*rec);
    EXPECT_EQ(text.substr(0, text.find("end coatings")),
              Names("0") + Names("1") + "001.500 -0.250 +0.000 +12.125 002450 00.000 00.000\r\n");
}

TEST(CalFile, KeepsEveryRecordWhoseBuildBlockIsComplete) {
    auto one = FourLayerRecord();
    RefPtr<VekCalRecord> two(new VekCalRecord());
    two->SetLayerCount(2);
    two->GetLayer(0)->SetName("Top");
    two->GetLayer(1)->SetName("Bottom");
    two->GetLayer(1)->SetVelocity(1800.9f);
    const std::string whole = Written(*one) + Written(*two);
    std::string noFinalLineEnd = whole.substr(0, whole.size() - 2);
    // "end build" with CR LF is 11 characters. The twelfth removed is the LF of the line before,
    // so not even an empty last line is left.
    const std::string cutInBuildBlock = whole.substr(0, whole.size() - 12);  // no "end build"
    struct Case {
        const char* what;
        std::string text;
        int result;
        int32_t records;
    };
    // The result is 1 when the text ends between records and 0 when it ends inside one. An empty
    // line counts as a regular end: the second record behind it is not read, and the result is
    // still 1.
    const Case cases[] = {
        {"with the final CR LF", whole, 1, 2},
        {"last line without a line end", noFinalLineEnd, 1, 2},
        {"last line with LF only", noFinalLineEnd + "\n", 1, 2},
        {"last record cut in its build block", cutInBuildBlock, 0, 1},
        {"an empty line ends the file", Written(*one) + "\n" + Written(*two), 1, 1},
        {"empty text", "", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A standard stream reports its end only after a failed read, a memory stream right
        // after the last byte: both must keep the same records.
        VekCal viaStd;
        EXPECT_EQ(ReadText(viaStd, c.text), c.result);
        VekCal viaMemory;
        VekIMemStream mem(c.text.data(), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(viaMemory.Read(mem), c.result);
        ASSERT_EQ(viaStd.GetRecordCount(), c.records);
        ASSERT_EQ(viaMemory.GetRecordCount(), c.records);
        // The cases with two records differ in their last line end, yet writing must give the same
        // text for them, since the writer ends its lines with CR LF itself. Velocity 1800.9 comes
        // back as 1800.
        if (c.records == 2) {
            EXPECT_EQ(viaStd.GetRecord(1)->GetLayer(1)->GetVelocity(), 1800.0f);
            EXPECT_EQ(Written(viaMemory), whole);
        }
    }
    // The text has no revision field, so the version is 0.
    EXPECT_EQ(VekCal().GetVersion(), 0.0f);
}

TEST(CalFile, CutAtEveryOffsetNeverKeepsAPartialRecord) {
    const std::string whole = Written(*FourLayerRecord()) + Written(*FourLayerRecord());
    // Both records are the same 479 characters, so the first ends exactly in the middle.
    const size_t firstEnd = whole.size() / 2;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        VekCal file;
        VekIMemStream mem(whole.data(), static_cast<int32_t>(cut));
        const int result = file.Read(mem);
        // A record counts once its "end build" line has begun.
        const bool firstWhole = cut >= firstEnd - 10;
        const bool secondWhole = cut >= whole.size() - 10;
        EXPECT_EQ(file.GetRecordCount(), int32_t(firstWhole) + int32_t(secondWhole));
        // A cut is clean at 0, within the last line of the first record up to its end, and within
        // the last line of the second. One character into the second record the result is already
        // 0, while the first record is still kept.
        const bool cleanEnd = cut == 0 || (firstWhole && cut <= firstEnd) || secondWhole;
        EXPECT_EQ(result, cleanEnd ? 1 : 0);
    }
}

TEST(CalFile, LinesAreTakenByPosition) {
    // Names padded with blanks; a code of blanks only; a vendor with a blank inside; a number
    // line with five tokens; a non-numeric token.
    const std::string text =
        "Primer coat     P-1             Acme Co \r\n"
        "Base            " +
        std::string(15, ' ') +
        " Vend\r\n"
        "1.25 abc 3 4 2199.99\r\n" +
        std::string(kBuildBlock);
    VekCalRecord rec;
    ASSERT_EQ(ReadText(rec, text), 1);
    auto l0 = rec.GetLayer(0);
    // The name occupies columns 0 to 14, the code starts at 16 and the vendor at 32. Trailing
    // blanks are removed and blanks inside a name stay, but the vendor ends at its first blank.
    EXPECT_STREQ(l0->GetName(), "Primer coat");
    EXPECT_STREQ(l0->GetCode(), "P-1");
    EXPECT_STREQ(l0->GetVendor(), "Acme");
    auto l1 = rec.GetLayer(1);
    // A field of nothing but blanks is kept as 15 blanks, unlike the padding behind "P-1", which
    // is removed.
    EXPECT_STREQ(l1->GetCode(), std::string(15, ' ').c_str());
    EXPECT_STREQ(l1->GetVendor(), "Vend");
    EXPECT_EQ(l1->GetCalColumn1(), 1.25f);
    // The number line is split at blanks, not by column. "abc" counts as 0 and still takes its
    // place, so the 3 remains column 3 and 2199.99 is the velocity. Reading keeps the fraction;
    // writing cuts it.
    EXPECT_EQ(l1->GetCalColumn2(), 0.0f);
    EXPECT_EQ(l1->GetCalColumn3(), 3.0f);
    EXPECT_EQ(l1->GetVelocity(), 2199.99f);
    // Columns 6 and 7 were missing: written as 0.
    EXPECT_NE(Written(rec).find(" 002199 00.000 00.000\r\n"), std::string::npos);
}

TEST(CalFile, HighLowFlagAndBuildValues) {
    struct Case {
        const char* flagLine;
        int16_t flag;
    };
    // The test is for a start with "High", with case: "Highest" sets the flag and "high" does not.
    // An empty line at this place is just a value and does not end the file, as it would between
    // records.
    const Case cases[] = {{"High", 1}, {"high", 0}, {"Highest", 1}, {"Low", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flagLine);
        // The last four lines hold "x", even where "end build" normally stands. The lines after
        // "end coatings" are taken by their position, and the wording of these four is not
        // checked.
        const std::string text = std::string("end coatings\r\n-3\r\n") + c.flagLine +
                                 "\r\n1e-05\r\n0042\r\nx\r\nx\r\nx\r\nx\r\n";
        VekCalRecord rec;
        ASSERT_EQ(ReadText(rec, text), 1);
        EXPECT_EQ(rec.GetHighLow(), c.flag);
        EXPECT_EQ(rec.GetBuildNumber(), -3);
        EXPECT_NE(Written(rec).find("\r\n1e-05\r\n0042\r\n"), std::string::npos);
    }
}

TEST(CalFile, OverlongLinesContinueAsTheNextLine) {
    // 511 characters, then "end coatings" on the same physical line: it is read as the next
    // line and closes the boundary list.
    const std::string text =
        std::string(511, 'x') + "end coatings\r\n" + "1\r\nLow\r\n0\r\n0\r\na\r\nb\r\nc\r\nd\r\n";
    VekCalRecord rec;
    // The 511 characters become the upper layer of a first boundary that never gets its other
    // lines. One layer results, with a name cut to the 15 characters of its column.
    ASSERT_EQ(ReadText(rec, text), 1);
    EXPECT_EQ(rec.GetLayerCount(), 1);
    EXPECT_STREQ(rec.GetLayer(0)->GetName(), std::string(15, 'x').c_str());
    EXPECT_EQ(rec.GetBuildNumber(), 1);
}

// A layer of the text format writes nothing by itself, because its values go out as part of the
// record's lines. Comparison works across the two layer classes and looks at the contents, not at
// the type.
TEST(CalFile, CalLayerHasNoByteFormAndComparesLikeAnyLayer) {
    VekCalLayer a;
    std::ostringstream os;
    a.Write(os);
    EXPECT_TRUE(os.str().empty());
    a.SetName("Clear");
    a.SetVelocity(2000.0f);
    VekCa2Layer b;
    b.SetName("Clear");
    b.SetVelocity(2000.0f);
    EXPECT_TRUE(a.IsEqual(&b));
    b.SetVendor("X");
    EXPECT_FALSE(a.IsEqual(&b));
}

}  // namespace
