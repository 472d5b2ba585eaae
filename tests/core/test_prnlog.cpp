/*
 * Checks the quoted text form of the log, written and read through standard streams or the
 * program's own byte streams, with a comma or a semicolon as separator. A test calls UseFormat
 * first, builds records with AddRecord, turns them into text with WriteText and reads them back
 * with ReadText. The format characters are static members of VekLog, shared by all logs, so they
 * must be set before the text is written or read. Other tests cover bad and partial input, the
 * process locale, index errors and the field widths of the setters.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "core/VekCSVLog.h"
#include "core/VekLog.h"
#include "core/VekStream.h"
#include "tests/core/LogTestRecords.h"
#include "tests/support/TempFolder.h"

namespace {

using LayerSpec = LogLayerSpec;

// The format characters as the log document sets them before every read or write; the stream
// gets the decimal character the settings pair with the separator.
std::locale UseFormat(char separator) {
    VekLog::QuoteChar = '"';
    VekLog::Separator = separator;
    VekLog::LineEnd = '\n';
    // The byte stream form is handed no locale, so it depends on static settings such as these for
    // its numbers.
    VekLog::DecimalPoint = VekLog::DecimalPointFor(separator);
    return VekLog::NumberLocale(VekLog::DecimalPointFor(separator));
}

RefPtr<VekLoX::Record> AddRecord(VekLog& log, const char* op,
                                 std::initializer_list<LayerSpec> layers) {
    RefPtr<VekLoX::Record> r = AppendLogRecord(log, layers);
    // The operator names the record, which lets a test tell after reading which one it has; the
    // other header fields are the same for all until a test changes them.
    r->SetOperator(op);
    return r;
}

// The numbers are velocity, time, thickness and confidence, in that order.
const LayerSpec kECoat{"E-Coat", "EC1", "VendA", 2350, 12.5f, 25.4f, 0.9f};
const LayerSpec kBase{"Base", "B2", "VendB", 1800, 8.25f, 14.75f, 0.8f};
// A thickness of -1 means not measured. The text form then leaves both time and thickness blank,
// so the time of 0 given here is not written.
const LayerSpec kSubstrate{"Substrate", "", "", 5900, 0, -1, 0};

std::string WriteText(VekLog& log, const std::locale& numbers) {
    std::ostringstream os;
    // The stream's locale decides the decimal character, so it has to be in place before Write.
    os.imbue(numbers);
    log.Write(os);
    EXPECT_TRUE(os.good());
    return os.str();
}

void ReadText(VekLog& log, const std::string& text, const std::locale& numbers) {
    std::istringstream is(text);
    is.imbue(numbers);
    // A line the log refuses makes Read throw a bool, which passes through to the test. The stream
    // state is not checked, since reaching the end of the text is the normal way to finish.
    log.Read(is);
}

// An array and not a pointer, because a test below takes its sizeof. The last title is followed by
// a separator too, and an empty line ends the header.
const char kHeaderComma[] =
    "\"Date\",\"Time\",\"Revision\",\"Operator\",\"Job Number\",\"Panel\",\"Samples\",\"Atten\","
    "\"Grade\",\"Layers\",\n\n";

TEST(PrnLog, WritesTheTextFormWithEitherSeparator) {
    struct Case {
        char separator;
        std::string expected;
    };
    // Texts are padded inside their quotes: "Ann" gets 12 blanks to fill 15 characters, a vendor
    // fills 8. The number before the layers is the layer count less two, so three layers give 1.
    // With a semicolon the decimal character is a comma, which also ends a whole velocity such as
    // "2350,".
    const Case cases[] = {
        {',', std::string(kHeaderComma) +
                  "\"01/02/2024\",\"12:34:56\", 4.20,\"Ann            \",\"J-17           \","
                  "\"Hood           \",500,3,\"85             \",1,"
                  "\"E-Coat         \",\"EC1            \",\"VendA   \",0.00,0.00,  2350.,12.500, "
                  "25.400,"
                  "\"Base           \",\"B2             \",\"VendB   \",0.00,0.00,  1800., 8.250, "
                  "14.750,"
                  "\"Substrate      \",\"               \",\"        \",0.00,0.00,  5900.,      ,  "
                  "     ,"
                  "\n"},
        {';',
         "\"Date\";\"Time\";\"Revision\";\"Operator\";\"Job "
         "Number\";\"Panel\";\"Samples\";\"Atten\";"
         "\"Grade\";\"Layers\";\n\n"
         "\"01/02/2024\";\"12:34:56\"; 4,20;\"Ann            \";\"J-17           \";"
         "\"Hood           \";500;3;\"85             \";1;"
         "\"E-Coat         \";\"EC1            \";\"VendA   \";0,00;0,00;  2350,;12,500; 25,400;"
         "\"Base           \";\"B2             \";\"VendB   \";0,00;0,00;  1800,; 8,250; 14,750;"
         "\"Substrate      \";\"               \";\"        \";0,00;0,00;  5900,;      ;       ;"
         "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.separator);
        const std::locale numbers = UseFormat(c.separator);
        VekLog log;
        AddRecord(log, "Ann", {kECoat, kBase, kSubstrate});
        EXPECT_EQ(WriteText(log, numbers), c.expected);
        // Padding and blank fields do not count as altered texts.
        EXPECT_TRUE(log.GetWriteReport().Clean());
    }
}

TEST(PrnLog, RoundTripKeepsFieldsExceptConfidenceAndUnmeasuredTime) {
    for (char separator : {',', ';'}) {
        SCOPED_TRACE(separator);
        const std::locale numbers = UseFormat(separator);
        VekLog log;
        AddRecord(log, "Ann", {kECoat, kBase, kSubstrate});
        AddRecord(log, "Bob", {});       // written with the layer count -2
        AddRecord(log, "Cy", {kECoat});  // written with -1
        // Seven layers, to go well past the usual few; the count is written as 7 - 2 = 5.
        auto wide = AddRecord(log, "Dee", {kECoat, kBase, kBase, kBase, kBase, kBase, kSubstrate});
        // Eight characters where the other dates have ten, to show that a shorter date comes back
        // unchanged.
        wide->SetDate("1/2/24");
        AddRecord(log, "Eve", {kBase, kSubstrate});
        const std::string text = WriteText(log, numbers);

        VekLog back;
        ReadText(back, text, numbers);
        ASSERT_EQ(back.GetRecordCount(), 5);
        // The layer counts in the order of adding; the written numbers were 1, -2, -1, 5 and 0.
        const int32_t expectedLayers[] = {3, 0, 1, 7, 2};
        const char* expectedOps[] = {"Ann", "Bob", "Cy", "Dee", "Eve"};
        for (int32_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            auto r = back.GetRecord(i);
            EXPECT_STREQ(r->GetOperator(), expectedOps[i]);  // the padding is gone again
            EXPECT_STREQ(r->GetDate(), i == 3 ? "1/2/24" : "01/02/2024");
            EXPECT_STREQ(r->GetTime(), "12:34:56");
            EXPECT_STREQ(r->GetJob(), "J-17");
            EXPECT_STREQ(r->GetPanel(), "Hood");
            EXPECT_STREQ(r->GetGrade(), "85");
            EXPECT_FLOAT_EQ(r->GetRevision(), 4.2f);
            EXPECT_EQ(r->GetSampleCount(), 500);
            EXPECT_EQ(r->GetAtten(), 3);
            // The text form has no place for variables, so a record read from it has no table.
            EXPECT_FALSE(r->GetVarTable());
            ASSERT_EQ(r->GetLayerCount(), expectedLayers[i]);
        }
        auto first = back.GetRecord(0);
        auto l0 = first->GetLayer(0);
        EXPECT_STREQ(l0->GetName(), "E-Coat");
        EXPECT_STREQ(l0->GetCode(), "EC1");
        EXPECT_STREQ(l0->GetVendor(), "VendA");
        EXPECT_FLOAT_EQ(l0->GetVelocity(), 2350);
        EXPECT_FLOAT_EQ(l0->GetTime(), 12.5f);
        EXPECT_FLOAT_EQ(l0->GetThickness(), 25.4f);
        EXPECT_EQ(l0->GetConfidence(), 0.0f);  // not part of the text form
        auto sub = first->GetLayer(2);
        EXPECT_STREQ(sub->GetCode(), "");
        EXPECT_FLOAT_EQ(sub->GetVelocity(), 5900);
        EXPECT_EQ(sub->GetTime(), -1.0f);  // no thickness: the time is not written either
        EXPECT_EQ(sub->GetThickness(), -1.0f);

        // Writing what was read gives the same text: the carried numbers travel too.
        std::string withCarried = text;
        const std::string zeros = separator == ',' ? "0.00,0.00," : "0,00;0,00;";
        const std::string carried = separator == ',' ? "1.50,-2.25," : "1,50;-2,25;";
        // These two numbers stand between vendor and velocity, and no setter used here fills them.
        // find hits the pair of the first layer, so only that one changes. The log must keep
        // values it does not interpret, or the second text would differ from the first.
        withCarried.replace(withCarried.find(zeros), zeros.size(), carried);
        VekLog again;
        ReadText(again, withCarried, numbers);
        EXPECT_EQ(WriteText(again, numbers), withCarried);
    }
}

TEST(PrnLog, ReadingStopsAtBadInput) {
    const std::locale numbers = UseFormat(',');
    VekLog log;
    AddRecord(log, "Ann", {kECoat, kBase});
    const std::string good = WriteText(log, numbers);

    // A record line starting with a letter fails at once.
    VekLog bad;
    // The exception is a plain bool with the value false, so it is caught by type and its value is
    // checked as well.
    bool thrown = false;
    try {
        ReadText(bad, std::string(kHeaderComma) + "x\"01/02/2024\",\n", numbers);
    } catch (bool value) {
        thrown = true;
        EXPECT_FALSE(value);
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(bad.GetRecordCount(), 0);

    // The records before a bad line stay.
    VekLog partial;
    // The good record was already added when the bad line threw, and the throw does not undo it.
    EXPECT_THROW(ReadText(partial, good + "oops\n", numbers), bool);
    EXPECT_EQ(partial.GetRecordCount(), 1);

    // Header only, with or without the empty line.
    const size_t headerLine = sizeof kHeaderComma - 2;  // without the empty line
    for (const std::string& text :
         {std::string(kHeaderComma), std::string(kHeaderComma, headerLine),
          std::string(kHeaderComma, headerLine - 1)}) {
        VekLog empty;
        ReadText(empty, text, numbers);
        EXPECT_EQ(empty.GetRecordCount(), 0);
    }

    // A record cut short is dropped.
    VekLog cut;
    // Twenty characters take away the line end, thickness, time and part of the velocity of the
    // last layer, which leaves "  18" of "  1800.". Unlike a bad line, running out of text does
    // not throw.
    ReadText(cut, good.substr(0, good.size() - 20), numbers);
    EXPECT_EQ(cut.GetRecordCount(), 0);

    // A last line without its line end keeps its record.
    VekLog unterminated;
    // Here only the '\n' is missing and the last field still has its separator, so the record
    // counts as whole.
    ReadText(unterminated, good.substr(0, good.size() - 1), numbers);
    ASSERT_EQ(unterminated.GetRecordCount(), 1);
    EXPECT_EQ(unterminated.GetRecord(0)->GetLayerCount(), 2);
}

TEST(PrnLog, WindowsLineEndsReadTheSame) {
    for (char separator : {',', ';'}) {
        SCOPED_TRACE(separator);
        const std::locale numbers = UseFormat(separator);
        VekLog log;
        // The last layer ends in a blank thickness, which puts the '\r' right behind an empty
        // field, where it could be mistaken for content.
        AddRecord(log, "Ann", {kECoat, kSubstrate});
        AddRecord(log, "Bob", {});
        std::string crlf;
        // Every '\n' is widened, so the header and its empty line get the two-character form as
        // well.
        for (char c : WriteText(log, numbers))
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        VekLog back;
        ReadText(back, crlf, numbers);
        ASSERT_EQ(back.GetRecordCount(), 2);
        EXPECT_EQ(back.GetRecord(0)->GetLayerCount(), 2);
        EXPECT_EQ(back.GetRecord(0)->GetLayer(1)->GetThickness(), -1.0f);
        EXPECT_STREQ(back.GetRecord(1)->GetOperator(), "Bob");
    }
}

TEST(PrnLog, EmptyFieldsReadAsCleared) {
    const std::locale numbers = UseFormat(',');
    // Two quotes make an empty text, two separators an empty number; a missing time or
    // thickness is -1.
    const std::string text = std::string(kHeaderComma) +
                             "\"01/02/2024\",\"\",,\"Op\",\"J\",\"P\",,7,\"G\",-1,"
                             "\"L\",\"C\",\"V\",,,  100.,,  2.500,\n";
    // The count in the text is -1, which stands for one layer. Its two numbers after the vendor
    // are empty too.
    VekLog log;
    ReadText(log, text, numbers);
    ASSERT_EQ(log.GetRecordCount(), 1);
    auto r = log.GetRecord(0);
    EXPECT_STREQ(r->GetTime(), "");
    EXPECT_EQ(r->GetRevision(), 0.0f);
    EXPECT_EQ(r->GetSampleCount(), 0);
    // The 7 follows the empty sample count, so reading it correctly shows that an empty field uses
    // up exactly one place.
    EXPECT_EQ(r->GetAtten(), 7);
    ASSERT_EQ(r->GetLayerCount(), 1);
    auto l = r->GetLayer(0);
    EXPECT_FLOAT_EQ(l->GetVelocity(), 100);
    EXPECT_EQ(l->GetTime(), -1.0f);
    EXPECT_FLOAT_EQ(l->GetThickness(), 2.5f);
}

TEST(PrnLog, TextsTheFormCannotCarryAreReplacedAndReported) {
    const std::locale numbers = UseFormat(',');
    VekLog log;
    // Two quotes in the operator and two in the layer name: the report counts texts and not
    // characters, so each adds one.
    auto r = AddRecord(log, "Al \"Big\"", {{"Clear \"X\"", "C", "V", 1, 1, 1, 1}});
    r->SetPanel(",left");  // a separator right after the opening quote reads as a boundary
    r->SetJob("J,1");      // inside a text the separator is harmless
    const std::string text = WriteText(log, numbers);
    // Operator, layer name and panel. The job text with its inner comma goes through unchanged and
    // is not counted.
    EXPECT_EQ(log.GetWriteReport().nAlteredTexts, 3);

    VekLog back;
    ReadText(back, text, numbers);
    ASSERT_EQ(back.GetRecordCount(), 1);
    auto b = back.GetRecord(0);
    // Quotes come back as apostrophes and a leading separator as a hyphen, so the length of the
    // text stays the same.
    EXPECT_STREQ(b->GetOperator(), "Al 'Big'");
    EXPECT_STREQ(b->GetPanel(), "-left");
    EXPECT_STREQ(b->GetJob(), "J,1");
    ASSERT_EQ(b->GetLayerCount(), 1);
    EXPECT_STREQ(b->GetLayer(0)->GetName(), "Clear 'X'");
}

TEST(PrnLog, ByteStreamFormUsesCrLf) {
    // The returned locale is not needed, as these streams take none. The line end set here is
    // '\n', yet this form must write "\r\n".
    UseFormat(';');
    VekLog log;
    AddRecord(log, "Ann", {kECoat, kSubstrate});
    AddRecord(log, "Bob", {});
    VekOMemStream os;
    EXPECT_EQ(log.Write(os), 1);
    const std::string bytes(reinterpret_cast<const char*>(os.GetData()), size_t(os.GetLength()));
    // The nine titles before "Layers", with their quotes and separators, take 83 characters, so
    // nothing may stand before the header.
    EXPECT_EQ(bytes.find("\"Layers\";\r\n\r\n\"01/02/2024\""), 83u);
    EXPECT_NE(bytes.find("; 4,20;"), std::string::npos);
    // Bob has no layers, so his line ends with 0 - 2 = -2, a separator and the line end.
    EXPECT_EQ(bytes.substr(bytes.size() - 6), ";-2;\r\n");
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            // A '\n' on its own would mean that one of the writers used the other form's line end.
            ASSERT_EQ(bytes[i - 1], '\r') << i;
        }
    }

    VekLog back;
    VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(back.Read(is), 1);
    ASSERT_EQ(back.GetRecordCount(), 2);
    EXPECT_STREQ(back.GetRecord(1)->GetOperator(), "Bob");
    EXPECT_EQ(back.GetRecord(1)->GetLayerCount(), 0);
    auto l = back.GetRecord(0)->GetLayer(0);
    EXPECT_FLOAT_EQ(l->GetThickness(), 25.4f);
    EXPECT_EQ(back.GetRecord(0)->GetLayer(1)->GetThickness(), -1.0f);
}

// A locale whose decimal character is a comma: an installed one, or one built for the test.
class CommaLocale {
public:
    CommaLocale() {
        // The first name that works is kept. Only when none is installed does the constructor go
        // on to build one.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (Use(name))
                return;
        // Kept as a member so that the folder lasts as long as this object; the locale has to stay
        // on disk while the test uses it.
        const trovtest::TempFolder& folder = m_folder.emplace("trov-locale");
        // Without a folder the object stays inactive, and the test is skipped instead of failing.
        if (!folder.IsValid())
            return;
        const std::string command =
            "localedef -i de_DE -f UTF-8 " + folder / "de_DE.UTF-8" + " >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            // Must come before Use, because the C library looks in LOCPATH when setlocale is
            // called.
            setenv("LOCPATH", folder.Path().c_str(), 1);
            Use("de_DE.UTF-8");
        }
    }
    ~CommaLocale() {
        // setlocale acts on the whole process, so later tests would run with a decimal comma if
        // this were left out. "C" is the locale a program starts in.
        std::setlocale(LC_ALL, "C");
        if (m_folder)
            unsetenv("LOCPATH");
    }
    bool Active() const { return m_bActive; }

private:
    bool Use(const char* name) {
        // setlocale returns null for an unknown name, and the && then stops before the decimal
        // character of the previous locale is looked at. A locale that loads but has no decimal
        // comma is refused as well.
        m_bActive = std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',';
        return m_bActive;
    }
    std::optional<trovtest::TempFolder> m_folder;  // the locale built for the test
    bool m_bActive = false;
};

TEST(LogNumbers, IgnoreTheProcessLocale) {
    // A desktop toolkit sets the process locale from the environment; the file formats must not
    // follow it.
    CommaLocale comma;
    // The object stays alive to the end of the test, so everything below runs under the decimal
    // comma, and its destructor restores the locale on every way out, this skip included.
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    const std::locale numbers = UseFormat(',');
    VekLog log;
    AddRecord(log, "Ann", {kECoat});
    const std::string text = WriteText(log, numbers);
    // The period comes from the stream's locale. A comma taken from the process would split 4.20
    // into two fields.
    EXPECT_NE(text.find(", 4.20,"), std::string::npos);
    EXPECT_NE(text.find(",12.500, 25.400,"), std::string::npos);
    VekLog back;
    ReadText(back, text, numbers);
    ASSERT_EQ(back.GetRecordCount(), 1);
    EXPECT_FLOAT_EQ(back.GetRecord(0)->GetLayer(0)->GetTime(), 12.5f);
    EXPECT_FLOAT_EQ(back.GetRecord(0)->GetLayer(0)->GetThickness(), 25.4f);

    // The CSV log gets its separator in the constructor and goes through byte streams here, so no
    // stream locale can help it.
    VekCSVLog csv(',');
    csv.SetRecordCount(1);
    csv.GetRecord(0)->SetRevision(4.5f);
    csv.GetRecord(0)->SetLayerCount(1);
    csv.GetRecord(0)->GetLayer(0)->SetThickness(25.25f);
    VekOMemStream os;
    csv.Write(os);
    const std::string bytes(reinterpret_cast<const char*>(os.GetData()), size_t(os.GetLength()));
    // The revision is written with six decimals and, despite the process locale, a period.
    EXPECT_NE(bytes.find(",4.500000,0,\"\""), std::string::npos);
    VekCSVLog csvBack(',');
    VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
    csvBack.Read(is);
    ASSERT_EQ(csvBack.GetRecordCount(), 1);
    EXPECT_FLOAT_EQ(csvBack.GetRecord(0)->GetRevision(), 4.5f);
    EXPECT_FLOAT_EQ(csvBack.GetRecord(0)->GetLayer(0)->GetThickness(), 25.25f);
}

TEST(PrnLog, IndexErrorsCarryIndexAndCount) {
    VekLog log;
    log.SetRecordCount(2);
    auto r = log.GetRecord(1);
    r->SetLayerCount(3);
    // A try block instead of EXPECT_THROW, because the values inside the exception are checked.
    // With two records the valid indexes are 0 and 1, so 2 is the first one refused.
    try {
        log.GetRecord(2);
        FAIL() << "no IndexError";
    } catch (const VekLoX::IndexError& e) {
        EXPECT_EQ(e.GetIndex(), 2);
        EXPECT_EQ(e.GetCount(), 2);
    }
    EXPECT_THROW(log.GetRecord(-1), VekLoX::IndexError);
    try {
        r->GetLayer(3);
        FAIL() << "no IndexError";
    } catch (const VekLoX::IndexError& e) {
        // Layers follow the same rule with their own count: index 3 of 3.
        EXPECT_EQ(e.GetIndex(), 3);
        EXPECT_EQ(e.GetCount(), 3);
    }
    // The unchecked container operations leave the lists alone outside their range.
    log.EraseRecord(5);
    log.InsertRecord(9);
    log.SetRecordCount(-1);
    r->EraseLayer(-1);
    EXPECT_EQ(log.GetRecordCount(), 2);
    EXPECT_EQ(r->GetLayerCount(), 3);
    log.InsertRecord(0);
    EXPECT_EQ(log.GetRecordCount(), 3);
    // Inserting at 0 moves the others up, so the record with three layers goes from index 1 to 2.
    EXPECT_EQ(log.GetRecord(2)->GetLayerCount(), 3);
}

TEST(PrnLog, TextSettersCutToTheirFields) {
    VekLogRecord r;
    r.SetDate("2024-01-02 and more");
    r.SetTime("12:34:56.789");
    r.SetOperator("a name of more than fifteen");
    EXPECT_STREQ(r.GetDate(), "2024-01-02");
    EXPECT_STREQ(r.GetTime(), "12:34:56");
    // The limit is 15 characters: "a name of more" has 14, and the blank after it is the
    // fifteenth. The setter does not trim it.
    EXPECT_STREQ(r.GetOperator(), "a name of more ");
    VekLogLayer l;
    l.SetVendor("VendorLongName");
    // A vendor holds 8 characters, as many as the text form pads it to.
    EXPECT_STREQ(l.GetVendor(), "VendorLo");
    // A null pointer clears the field.
    l.SetName(nullptr);
    EXPECT_STREQ(l.GetName(), "");
}

}  // namespace
