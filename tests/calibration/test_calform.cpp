// The calibration-data form file ".cfm": its bytes, its reader's faults, its path rule, the units
// rule, and reading and saving through CCalData.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "calibration/CCalData.h"
#include "core/CalFormFile.h"
#include "core/EventLog.h"
#include "core/ShowMessageBox.h"
#include "core/VekStream.h"
#include "settings/COptions.h"
#include "tests/support/QtTempFolder.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/UnprivilegedFolder.h"

namespace {

// Copies the value in the host's own byte order, so on a little-endian machine 3 gives 03 00 00
// 00. The expected files below are built from these blocks and not with the writer under test.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}
// Takes the float's bit pattern through memcpy, without converting the number: 1.5f is 0x3FC00000
// and gives 00 00 C0 3F.
std::string F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Le32(bits);
}

// Sample 1: enabled, 1.5 and 2.25 mils; sample 2: disabled, 12.5 microns; 3 trials, "Door".
CalFormData TwoSampleForm() {
    CalFormData form;
    form.trials = 3;
    form.comments = "Door";
    form.samples.resize(2);
    // The initialiser order is layer count, enabled, units, thicknesses. The file stores enabled
    // before the layer count, so the first two numbers change places in kTwoSampleBytes.
    form.samples[0] = {2, 1, CalSample::kMils, {1.5f, 2.25f}};
    form.samples[1] = {1, 0, CalSample::kMicrons, {12.5f}};
    return form;
}
// Layout: version, sample count, trials, comment with its length prefix, then for each sample
// enabled, layer count, units and one float per layer. That makes 12 + 5 + 20 + 16 = 53 bytes. The
// length byte stands in a literal of its own because "\x04Door" would take the D as a further hex
// digit.
const std::string kTwoSampleBytes = Le32(1) + Le32(2) + Le32(3) +
                                    std::string(
                                        "\x04"
                                        "Door") +
                                    Le32(1) + Le32(2) + Le32(0) + F32(1.5f) + F32(2.25f) + Le32(0) +
                                    Le32(1) + Le32(1) + F32(12.5f);

// The length is passed explicitly because the bytes contain zeros, at which a plain C string would
// end.
std::string Written(const CalFormData& form) {
    VekOMemStream os;
    EXPECT_TRUE(calform::Write(os, form));
    return std::string(reinterpret_cast<const char*>(os.GetData()),
                       static_cast<size_t>(os.GetLength()));
}

// units is the unit the caller wants the thicknesses in; samples stored in the other unit are
// converted while reading.
calform::ReadResult ReadInto(const std::string& bytes, CalFormData& form, int32_t units) {
    VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
    return calform::Read(is, form, units);
}

// Writer and reader are each held against the same hand-built bytes, so an error they share cannot
// cancel out as it could in a mere round trip.
TEST(CalFormFileTest, TwoSampleFormHasItsBytesAndReadsBack) {
    EXPECT_EQ(Written(TwoSampleForm()), kTwoSampleBytes);
    CalFormData form;
    ASSERT_EQ(ReadInto(kTwoSampleBytes, form, CalSample::kMils), calform::ReadResult::kOk);
    EXPECT_EQ(form.trials, 3);
    EXPECT_EQ(form.comments, "Door");
    ASSERT_EQ(form.samples.size(), 2u);
    EXPECT_EQ(form.samples[0].thickness, (std::vector<float>{1.5f, 2.25f}));
    EXPECT_EQ(form.samples[1].enabled, 0);
    // Stored in microns, read while the setting is mils.
    EXPECT_EQ(form.samples[1].units, CalSample::kMils);
    // 12.5 microns at 25.4 microns to the mil is about 0.492 mils.
    EXPECT_FLOAT_EQ(form.samples[1].thickness[0], 12.5f / 25.4f);
}

// A length up to 254 takes one byte. From 255 on, FF announces a 16-bit length, and a length too
// big for that follows FF FF FF as 32 bits. 300 is 0x012C, so FF 2C 01; 70000 is 0x11170, so FF FF
// FF 70 11 01 00. Prefixes holding a zero byte need the explicit size.
TEST(CalFormFileTest, CommentLengthPrefixes) {
    struct Case {
        size_t length;
        std::string prefix;
    };
    const Case cases[] = {
        {10, "\x0A"},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {300, "\xFF\x2C\x01"},
        {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        CalFormData form;
        form.comments = std::string(c.length, 'c');
        const std::string bytes = Written(form);
        // The prefix starts at byte 12, after the version, sample count and trials. With no
        // samples in the form, the file ends with the comment.
        EXPECT_EQ(bytes.substr(12, c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(bytes.size(), 12 + c.prefix.size() + c.length) << c.length;
        CalFormData back;
        ASSERT_EQ(ReadInto(bytes, back, 0), calform::ReadResult::kOk) << c.length;
        EXPECT_EQ(back.comments, form.comments) << c.length;
    }
}

// A form without samples takes on as many as the file holds, here two, whereas a form that already
// has samples is not enlarged.
TEST(CalFormFileTest, TrailingBytesAreIgnored) {
    CalFormData form;
    ASSERT_EQ(ReadInto(kTwoSampleBytes + "left over", form, CalSample::kMicrons),
              calform::ReadResult::kOk);
    EXPECT_EQ(form.samples.size(), 2u);
    EXPECT_FLOAT_EQ(form.samples[0].thickness[1], 2.25f * 25.4f);
}

TEST(CalFormFileTest, MoreSamplesThanTheFormFailsKeepingWhatWasRead) {
    CalFormData form;
    form.samples.resize(1);
    // Five old layers against two in the file show that reading replaces the whole thickness list
    // and leaves no old values at its end.
    form.samples[0] = {5, 1, CalSample::kMils, std::vector<float>(5, 9.0f)};
    EXPECT_EQ(ReadInto(kTwoSampleBytes, form, CalSample::kMils),
              calform::ReadResult::kTooManySamples);
    ASSERT_EQ(form.samples.size(), 1u);
    EXPECT_EQ(form.samples[0].thickness, (std::vector<float>{1.5f, 2.25f}));
    EXPECT_EQ(form.trials, 3);
    EXPECT_EQ(form.comments, "Door");
}

// The third sample has no counterpart in the file and must keep its 7.0; the form is not shrunk to
// the file's count.
TEST(CalFormFileTest, FewerSamplesThanTheFormReplaceTheFirstOnes) {
    CalFormData form;
    form.samples.resize(3);
    form.samples[2] = {1, 1, CalSample::kMils, {7.0f}};
    EXPECT_EQ(ReadInto(kTwoSampleBytes, form, CalSample::kMils), calform::ReadResult::kOk);
    ASSERT_EQ(form.samples.size(), 3u);
    EXPECT_EQ(form.samples[0].layerCount, 2);
    EXPECT_EQ(form.samples[2].thickness, std::vector<float>{7.0f});
}

// Cuts at each length from 0 to 52 bytes, so the end falls inside every field once. A sample may
// stay old or be read whole, but its thickness list must always match its layer count.
TEST(CalFormFileTest, ShortFileAtEveryCutIsDamageAndNoSampleIsHalfRead) {
    for (size_t cut = 0; cut < kTwoSampleBytes.size(); ++cut) {
        CalFormData form;
        form.samples.resize(2);
        const auto result = ReadInto(kTwoSampleBytes.substr(0, cut), form, CalSample::kMils);
        EXPECT_EQ(result, calform::ReadResult::kDamaged) << cut;
        for (const CalSample& s : form.samples)
            EXPECT_EQ(s.thickness.size(), static_cast<size_t>(s.layerCount)) << cut;
    }
}

TEST(CalFormFileTest, CountsAndUnitsOutOfRangeAreDamage) {
    const std::string head = Le32(1);
    // Three trials and an empty comment, whose length prefix is a single zero byte; the explicit
    // size keeps that byte in the string.
    const std::string tail = Le32(3) + std::string("\x00", 1);
    const std::string sample = Le32(1);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case breaks one rule. 1000 samples would need at least 12000 bytes where 100 follow.
    // The 40000 layers do have their 160000 bytes, so only a limit on the count itself can refuse
    // them. 0xFFFFFFFF is -1 as a signed layer count.
    const Case cases[] = {
        {"sample count near 2^32", head + Le32(0xFFFFFFF0u) + tail},
        {"sample count beyond the bytes", head + Le32(1000) + tail + std::string(100, '\0')},
        {"negative layer count", head + Le32(1) + tail + sample + Le32(0xFFFFFFFFu) + Le32(0)},
        {"layer count beyond the bytes", head + Le32(1) + tail + sample + Le32(100000) + Le32(0)},
        {"layer count past the limit",
         head + Le32(1) + tail + sample + Le32(40000) + Le32(0) + std::string(160000, '\0')},
        {"units neither mils nor microns",
         head + Le32(1) + tail + sample + Le32(1) + Le32(2) + F32(1.0f)},
        {"comment longer than the file",
         head + Le32(0) + Le32(3) + "\xFF\xFF\xFF" + Le32(1u << 30)},
    };
    for (const Case& c : cases) {
        CalFormData form;
        EXPECT_EQ(ReadInto(c.bytes, form, CalSample::kMils), calform::ReadResult::kDamaged)
            << c.what;
        // A huge count must be refused before the sample list is sized by it; at most the one
        // sample of the layer and units cases may have been added.
        EXPECT_LE(form.samples.size(), 1u) << c.what;
    }
}

TEST(CalFormFileTest, UnknownVersionChangesNothing) {
    CalFormData form = TwoSampleForm();
    std::string bytes = kTwoSampleBytes;
    // Changes the low byte of the version from 1 to 2 and leaves the rest well formed, so the
    // version alone decides the result.
    bytes[0] = 2;
    EXPECT_EQ(ReadInto(bytes, form, CalSample::kMils), calform::ReadResult::kUnknownVersion);
    // Writing the form again compares all stored fields at once with their former state.
    EXPECT_EQ(Written(form), kTwoSampleBytes);
}

TEST(CalSampleTest, UnitsRoundTripAndUnknownTarget) {
    CalSample sample{3, 1, CalSample::kMils, {1.5f, 2.0f, 0.0f}};
    sample.ConvertUnits(CalSample::kMicrons);
    EXPECT_EQ(sample.units, CalSample::kMicrons);
    EXPECT_FLOAT_EQ(sample.thickness[0], 38.1f);
    sample.ConvertUnits(CalSample::kMicrons);  // already there: unchanged
    EXPECT_FLOAT_EQ(sample.thickness[0], 38.1f);
    sample.ConvertUnits(CalSample::kMils);
    EXPECT_FLOAT_EQ(sample.thickness[0], 1.5f);
    EXPECT_FLOAT_EQ(sample.thickness[1], 2.0f);
    EXPECT_EQ(sample.thickness[2], 0.0f);

    // A unit that is neither mils nor microns is taken over as the label, but the thicknesses are
    // not scaled.
    sample.ConvertUnits(7);
    EXPECT_EQ(sample.units, 7);
    EXPECT_FLOAT_EQ(sample.thickness[0], 1.5f);
}

TEST(CalDataPathTest, StemAndFileName) {
    struct Case {
        const char* source;
        const char* fileName;
    };
    // The stem loses its folder, with either kind of slash, and its extension, and is put in lower
    // case. The extension need not be a known one: "door.12" becomes "door".
    const Case cases[] = {
        {"/jobs/Door12.wv3", "door12.cfm"}, {"door.12", "door.cfm"},
        {"C:\\Logs\\Run.CSV", "run.cfm"},   {"panel.WV2", "panel.cfm"},
        {"line.prn", "line.cfm"},           {"noextension", "noextension.cfm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCalData::FileNameOf(CCalData::StemOf(QString::fromUtf8(c.source))),
                  QString::fromUtf8(c.fileName))
            << c.source;
    EXPECT_EQ(CCalData::FolderIn(QStringLiteral("/data/")), QStringLiteral("/data/Cal/CalData"));
}

class CalDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The units setting is static and outlives the test, so it is set here for reading and put
        // back in TearDown.
        COptions::Units = CalSample::kMils;
        EventLog::SetLogPath(dir_.filePath(QStringLiteral("Events.log")).toStdString());
        old_ = SetMessageBoxHandler([this](const std::string& text, unsigned, const unsigned*) {
            messages_.push_back(text);
            return kIdOk;
        });
        // data_ works on form_ through this pointer, so a test can assign form_ and call Save
        // directly. form_ is declared before data_ and therefore outlives it.
        data_.SetForm(&form_);
    }
    void TearDown() override {
        SetMessageBoxHandler(old_);
        EventLog::SetLogPath(std::string());
        COptions::Units = 0;
    }
    QString FormPath() const { return dir_.filePath(QStringLiteral("Cal/CalData/door12.cfm")); }
    // Returns "-" when the file cannot be opened, which keeps a missing file apart from an empty
    // one.
    std::string FileBytes() const {
        QFile file(FormPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("-");
    }
    // Call Open first, since it makes the folder and QFile does not. The file is closed on return,
    // so the bytes are in place for the next Load.
    void WriteFile(const std::string& bytes) {
        QFile file(FormPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    trovtest::QtTempFolder dir_;
    MessageBoxHandler old_;
    std::vector<std::string> messages_;
    CalFormData form_;
    CCalData data_;
};

TEST_F(CalDataTest, NewFormFileIsMadeEmptyThenSavedAndReadBack) {
    // Open returns false because there was no form to read, yet it has made the folders and an
    // empty file.
    EXPECT_FALSE(data_.Open(QStringLiteral("door12"), dir_.path()));
    EXPECT_TRUE(QFile::exists(FormPath()));
    EXPECT_EQ(data_.GetFileName(), QStringLiteral("door12.cfm"));
    EXPECT_EQ(FileBytes(), "");

    form_ = TwoSampleForm();
    ASSERT_TRUE(data_.Save());
    EXPECT_EQ(FileBytes(), kTwoSampleBytes);

    // A shorter form leaves no bytes of the longer one behind.
    form_.samples.pop_back();
    ASSERT_TRUE(data_.Save());
    // The dropped second sample took 16 bytes: three 4-byte fields and one float.
    EXPECT_EQ(FileBytes().size(), kTwoSampleBytes.size() - 16);

    CalFormData again;
    CCalData other;
    other.SetForm(&again);
    EXPECT_TRUE(other.Open(QStringLiteral("door12"), dir_.path()));
    EXPECT_EQ(again.samples.size(), 1u);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(CalDataTest, UnknownVersionShowsTheMessageAndKeepsTheData) {
    data_.Open(QStringLiteral("door12"), dir_.path());
    std::string bytes = kTwoSampleBytes;
    bytes[0] = 2;
    WriteFile(bytes);
    form_ = TwoSampleForm();
    form_.comments = "mine";
    // Load returns true even though nothing was taken from the file; the message box is what tells
    // the user.
    EXPECT_TRUE(data_.Load());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Unknown file format"), std::string::npos);
    EXPECT_EQ(form_.comments, "mine");
    EXPECT_EQ(form_.samples.size(), 2u);
}

TEST_F(CalDataTest, DamagedFileFailsQuietlyWithALogLine) {
    data_.Open(QStringLiteral("door12"), dir_.path());
    // Two bytes short, the file ends inside the last thickness.
    WriteFile(kTwoSampleBytes.substr(0, kTwoSampleBytes.size() - 2));
    EXPECT_FALSE(data_.Load());
    EXPECT_EQ(data_.GetLastReadResult(), calform::ReadResult::kDamaged);
    EXPECT_TRUE(messages_.empty());
    std::ifstream log(dir_.filePath(QStringLiteral("Events.log")).toStdString());
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("door12.cfm"), std::string::npos);
}

TEST_F(CalDataTest, FailedSaveSaysSoAndKeepsTheData) {
    data_.Open(QStringLiteral("door12"), dir_.path());
    form_ = TwoSampleForm();
    // Removing the folder after Open makes the save fail, as Save does not create it again.
    ASSERT_TRUE(QDir(dir_.filePath(QStringLiteral("Cal"))).removeRecursively());
    EXPECT_FALSE(data_.Save());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("door12.cfm"), std::string::npos);
    EXPECT_EQ(form_.samples.size(), 2u);

    // Without an Open there is no file to write to, and Save reports that with a message too.
    CCalData never;
    never.SetForm(&form_);
    EXPECT_FALSE(never.Save());
    EXPECT_EQ(messages_.size(), 2u);
}

// A form file that may be written, in a CalData folder that takes no new file, is saved where it
// stands, by the user of Unprivileged.h whom the folder's permissions bind; the folder gets
// nothing else.
TEST_F(CalDataTest, ASaveOverAWritableFileInAFolderThatTakesNoNewFileWritesItInPlace) {
    const trovtest::UnprivilegedFolder folder;
    ASSERT_TRUE(folder.IsValid());
    EXPECT_FALSE(data_.Open(QStringLiteral("door12"), QString::fromStdString(folder.Path())));
    const std::string calData = folder.Path() + "/Cal/CalData";
    const std::string file = calData + "/door12.cfm";
    // Open made the file as the current user, so it is handed to the user who will save; the group
    // id of -1 leaves the group alone. The folder loses its write permission only afterwards,
    // because Open had to create the file in it.
    ASSERT_EQ(::chown(file.c_str(), Unprivileged::User(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(calData.c_str(), 0555), 0);
    form_ = TwoSampleForm();
    bool saved = false;
    {
        const Unprivileged user;
        ASSERT_TRUE(user.Binds());
        // Proves the folder really refuses this user; otherwise the save could succeed by way of a
        // new file and the test would show nothing.
        ASSERT_NE(::access(calData.c_str(), W_OK), 0);
        saved = data_.Save();
    }
    // Write permission on the folder is needed again before its file can be removed at clean-up.
    ASSERT_EQ(::chmod(calData.c_str(), 0755), 0);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(messages_.empty());
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kTwoSampleBytes);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(calData))
        names.push_back(entry.path().filename().string());
    // The exact list also shows that no temporary file was left beside the form.
    EXPECT_EQ(names, std::vector<std::string>{"door12.cfm"});
}

}  // namespace
