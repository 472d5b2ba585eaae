// The measurement-data export's rules (which records and layers go into the log, and how) and
// its road through dialogs and messages, with small jobs and logs built here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "core/VekLog.h"
#include "core/VekWV3.h"
#include "jobs/CTextExport.h"
#include "platform/RegistryStore.h"
#include "tests/jobs/ExportTestSupport.h"
#include "tests/support/SettingsStoreFolders.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/UnprivilegedFolder.h"

namespace {

using namespace exporttest;

// The outer layers carry confidences of 0.2 and 0.3, so a test can tell a confidence that was
// copied from one left at 0. The fields are name, velocity, thickness and confidence.
const LayerSpec kTop = {"Air", 1, 5.0f, 0.2f};
const LayerSpec kBottom = {"Steel", 5900, 7.0f, 0.3f};

// BuildLog asks this callback for the time of a layer, given a record index and a layer index. It
// suits the tests that don't look at times.
float NoTime(int32_t, int32_t) {
    return 0.0f;
}

// Each case exports one three-layer record. Layer 1 stands for the inner layers and is judged by
// its own confidence, while the first and last are judged by a confidence of 0, whatever the job
// says. An exported thickness of -1 means the layer did not reach the limit.
TEST(TextExportRules, LayerThicknessByConfidenceAndUnits) {
    struct Case {
        const char* what;
        int32_t units;
        int32_t minConfidence;
        bool wv2;
        float confidence;     // of the inner layer
        float innerExpected;  // its exported thickness
        float outerExpected;  // the first layer's
    };
    // The limit is a percentage and the confidence a fraction: with a limit of 50, 0.49 gives -1
    // and 0.5 just passes. The outer layers count as 0, so they fail a limit of 50 and pass a
    // limit of 0. Units of 1 multiply by 25.4, which turns 2.0 into 50.8.
    const Case cases[] = {
        {"below the limit", 0, 50, false, 0.49f, -1.0f, -1.0f},
        {"at the limit", 0, 50, false, 0.5f, 2.0f, -1.0f},
        {"negative confidence counts by size", 0, 50, false, -0.6f, 2.0f, -1.0f},
        {"no limit keeps outer layers", 0, 0, false, 0.1f, 2.0f, 5.0f},
        {"microns", 1, 0, false, 0.9f, static_cast<float>(2.0 * 25.4),
         static_cast<float>(5.0 * 25.4)},
        {"older job keeps its units", 1, 0, true, 0.9f, 2.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VekWV3 job;
        // A new job and log for each case keep records of an earlier case out of record 0.
        AppendJobRecord(job, {kTop, {"Base", 2000, 2.0f, c.confidence}, kBottom});
        TextExportSettings settings;
        settings.units = c.units;
        settings.minExportConfidence = c.minConfidence;
        VekLog log;
        // The second argument marks the older kind of job. When it is true the thickness is
        // exported as stored, even with units of 1.
        ASSERT_TRUE(CTextExport::BuildLog(job, c.wv2, NoTime, settings, log));
        RefPtr<VekLoX::Record> r = log.GetRecord(0);
        ASSERT_EQ(r->GetLayerCount(), 3);
        EXPECT_FLOAT_EQ(r->GetLayer(1)->GetThickness(), c.innerExpected);
        EXPECT_FLOAT_EQ(r->GetLayer(0)->GetThickness(), c.outerExpected);
        EXPECT_FLOAT_EQ(r->GetLayer(1)->GetConfidence(), c.confidence);
        // The first and last layer keep the new layer's confidence of 0.
        EXPECT_EQ(r->GetLayer(0)->GetConfidence(), 0.0f);
        EXPECT_EQ(r->GetLayer(2)->GetConfidence(), 0.0f);
    }

    VekWV3 job;
    AppendJobRecord(job, {kTop, {"Base", 2000, 1.0f, 1.0f}, kBottom});
    TextExportSettings unknown;
    // Units 0 and 1 are known. Any other value must make BuildLog return false, so that the caller
    // can refuse the export before it touches a file; 2 is the first such value.
    unknown.units = 2;
    VekLog log;
    EXPECT_FALSE(CTextExport::BuildLog(job, false, NoTime, unknown, log));
}

TEST(TextExportRules, RecordFieldsGradeAndNotExportableRecords) {
    // The four records take different paths: two inner layers, no inner layer, a "done" variable
    // of 0, and a log flag of 0. The last two are not exportable, yet each still takes its place
    // in the log, so record numbers stay in step with the job.
    VekWV3 job;
    AppendJobRecord(job, {kTop, {"Primer", 2000, 1.0f, 0.9f}, {"Base", 2100, 1.5f, 0.8f}, kBottom});
    AppendJobRecord(job, {kTop, kBottom});
    RefPtr<VekWVX::Record> notDone =
        AppendJobRecord(job, {kTop, {"Base", 2000, 1.0f, 1.0f}, kBottom});
    notDone->GetVarTable()->FindOrAdd("done")->SetInt(0);
    RefPtr<VekWVX::Record> notLogged =
        AppendJobRecord(job, {kTop, {"Base", 2000, 1.0f, 1.0f}, kBottom});
    // The fields set below differ from the defaults, which shows that they survive when the rest
    // of the record is replaced by placeholders.
    notLogged->SetLogFlag(0);
    notLogged->SetJob("J-9");
    notLogged->SetRevision(440001.0f);
    notLogged->SetPanel("Panel 003 of 012");

    TextExportSettings settings;
    // The brackets show where the hook's result ends up. "<03/04/2024>" has twelve characters, so
    // the log's field cuts it to "<03/04/202".
    settings.formatDate = [](const std::string& date) { return "<" + date + ">"; };
    VekLog log;
    // The time encodes the indexes the callback was given: record 0, layer 2 yields 100 * 0 + 2 =
    // 2, which is checked below. Swapped indexes would yield 200.
    ASSERT_TRUE(CTextExport::BuildLog(
        job, false, [](int32_t r, int32_t l) { return 100.0f * r + l; }, settings, log));
    ASSERT_EQ(log.GetRecordCount(), 4);

    RefPtr<VekLoX::Record> first = log.GetRecord(0);
    EXPECT_STREQ(first->GetDate(), "<03/04/202");  // the date field holds ten characters
    EXPECT_STREQ(first->GetTime(), "10:11:12");
    EXPECT_STREQ(first->GetOperator(), "Ann");
    EXPECT_STREQ(first->GetJob(), "J-1");
    EXPECT_EQ(first->GetAtten(), 7);
    EXPECT_EQ(first->GetSampleCount(), 0);
    // The grade is the mean confidence of the inner layers as a percentage: (0.9 + 0.8) / 2 = 0.85
    // gives 85. Had the outer layers' 0.2 and 0.3 been included, it would be 55.
    EXPECT_STREQ(first->GetGrade(), "85");
    EXPECT_FLOAT_EQ(first->GetLayer(2)->GetTime(), 2.0f);
    EXPECT_STREQ(first->GetLayer(2)->GetName(), "Base");
    EXPECT_STREQ(first->GetLayer(2)->GetCode(), "C2");
    EXPECT_STREQ(first->GetLayer(2)->GetVendor(), "V");
    EXPECT_FLOAT_EQ(first->GetLayer(2)->GetVelocity(), 2100.0f);

    EXPECT_STREQ(log.GetRecord(1)->GetGrade(), "0");  // two layers

    // Both records that can't be exported get the same placeholders: a fixed date that still goes
    // through formatDate, midnight, the operator "none", a grade of 0 and no layers, although the
    // job's records have three.
    for (int32_t i : {2, 3}) {
        SCOPED_TRACE(i);
        RefPtr<VekLoX::Record> r = log.GetRecord(i);
        EXPECT_STREQ(r->GetDate(), "<01/01/200");
        EXPECT_STREQ(r->GetTime(), "00:00:00");
        EXPECT_STREQ(r->GetOperator(), "none");
        EXPECT_STREQ(r->GetGrade(), "0");
        EXPECT_EQ(r->GetLayerCount(), 0);
        EXPECT_EQ(r->GetAtten(), 0);
    }
    EXPECT_STREQ(log.GetRecord(3)->GetJob(), "J-9");
    // A revision of 440001 lies in the range where panel names are rewritten, so the next check
    // also shows that the label rule applies to a record that is not exportable.
    EXPECT_FLOAT_EQ(log.GetRecord(3)->GetRevision(), 440001.0f);
    EXPECT_STREQ(log.GetRecord(3)->GetPanel(), "Panel 003 / 012");
}

TEST(TextExportRules, RecordsToSkip) {
    VekWV3 job;
    for (int i = 0; i < 10; ++i)
        AppendJobRecord(job, {kTop, kBottom})->SetJob(("J" + std::to_string(i + 1)).c_str());
    TextExportSettings settings;
    // The first three of ten records are left out and the log is numbered from 0 again: J4 becomes
    // record 0 and J10 record 6.
    settings.recordsToSkip = 3;
    VekLog log;
    ASSERT_TRUE(CTextExport::BuildLog(job, false, NoTime, settings, log));
    ASSERT_EQ(log.GetRecordCount(), 7);
    EXPECT_STREQ(log.GetRecord(0)->GetJob(), "J4");
    EXPECT_STREQ(log.GetRecord(6)->GetJob(), "J10");
}

// Two rules work on the label. Revisions from 440000 to 449999 turn "Panel 3 of 12" into "Panel
// 003 / 012", and characters that would break a line of separated fields are replaced.
TEST(TextExportRules, PanelLabel) {
    struct Case {
        float revision;
        const char* panel;
        int32_t decimalComma;
        const char* label;
    };
    // The first four cases stand on both sides of each end of the revision range. "Hood" is inside
    // it but doesn't have the panel form, so it stays. The last two show that the replaced
    // separator depends on decimalComma: the comma at 0, the semicolon at 1, where a comma is
    // kept.
    const Case cases[] = {
        {440000.0f, "Panel 003 of 012", 0, "Panel 003 / 012"},
        {449999.0f, "Panel 3 of 12", 0, "Panel 003 / 012"},
        {450000.0f, "Panel 003 of 012", 0, "Panel 003 of 012"},
        {439999.0f, "Panel 003 of 012", 0, "Panel 003 of 012"},
        {440000.0f, "Hood", 0, "Hood"},
        {3200000.0f, "Hood, \"left\"", 0, "Hood- 'left'"},
        {3200000.0f, "Hood, left; 2", 1, "Hood, left- 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        VekWV3 job;
        // The label needs no more than the revision and the panel name, so the record has no
        // layers.
        RefPtr<VekWVX::Record> r = AppendJobRecord(job, {}, c.panel);
        r->SetRevision(c.revision);
        EXPECT_EQ(CTextExport::MakePanelLabel(*r, c.decimalComma), c.label);
    }
}

// A log as the source takes the other BuildLog overload, which has no time callback and no flag
// for older jobs. Times come from the source's own layers, and confidences are compared with their
// sign, unlike those of a job.
TEST(TextExportRules, LogSource) {
    VekLog source;
    source.SetRecordCount(1);
    RefPtr<VekLoX::Record> r = source.GetRecord(0);
    r->SetDate("03/04/2024");
    r->SetTime("01:02:03");
    r->SetPanel("Roof, \"A\"");
    r->SetAtten(4);
    r->SetLayerCount(4);
    // Layers 1 and 2 are the inner ones. The negative value on layer 2 separates the two readings:
    // by size the grade would be (1.0 + 0.5) / 2, that is 75, instead of 25.
    const float confidences[] = {0.0f, 1.0f, -0.5f, 0.0f};
    for (int32_t j = 0; j < 4; ++j) {
        r->GetLayer(j)->SetConfidence(confidences[j]);
        // Thickness and time differ from layer to layer, so a value taken from the wrong layer
        // would show: layer 2 has thickness 3 and time 12.
        r->GetLayer(j)->SetThickness(1.0f + j);
        r->GetLayer(j)->SetTime(10.0f + j);
    }
    TextExportSettings settings;
    settings.minExportConfidence = 0;
    VekLog log;
    ASSERT_TRUE(CTextExport::BuildLog(source, settings, log));
    RefPtr<VekLoX::Record> out = log.GetRecord(0);
    EXPECT_STREQ(out->GetPanel(), "Roof, \"A\"");  // a log's panel passes unchanged
    EXPECT_EQ(out->GetAtten(), 4);
    // A log's confidences count with their sign: (1.0 - 0.5) / 2.
    EXPECT_STREQ(out->GetGrade(), "25");
    EXPECT_FLOAT_EQ(out->GetLayer(2)->GetTime(), 12.0f);
    EXPECT_FLOAT_EQ(out->GetLayer(1)->GetThickness(), 2.0f);
    // A negative confidence is below a limit of 0.
    EXPECT_FLOAT_EQ(out->GetLayer(2)->GetThickness(), -1.0f);
    // -0.5 is -50 as a percentage, which is above -60, so the layer keeps its thickness of 3. The
    // log is reused, so record 0 must hold the result of the latest call.
    settings.minExportConfidence = -60;
    ASSERT_TRUE(CTextExport::BuildLog(source, settings, log));
    EXPECT_FLOAT_EQ(log.GetRecord(0)->GetLayer(2)->GetThickness(), 3.0f);
    // -50 is below 1. Counted by size, 50 would pass, so this tells the signed comparison from the
    // one used for jobs.
    settings.minExportConfidence = 1;
    ASSERT_TRUE(CTextExport::BuildLog(source, settings, log));
    EXPECT_FLOAT_EQ(log.GetRecord(0)->GetLayer(2)->GetThickness(), -1.0f);
}

// --- the export's road ---------------------------------------------------------------------

class TextExportRoad : public ExportTest {};

// The checks run in a fixed order: the document's extension before the file dialog, the number of
// records to skip after it. Whether the dialog was offered a name shows how far each export got.
TEST_F(TextExportRoad, DocumentExtensionAndSkipAreChecked) {
    VekWV3 job;
    AppendJobRecord(job, {kTop, kBottom});
    AppendJobRecord(job, {kTop, kBottom});
    const auto target = Folder() / "out.prn";

    CTextExport wrongDoc = MakeExporter(target);
    EXPECT_EQ(wrongDoc.ExportJob(job, "/data/Job.prn", NoTime), CTextExport::Outcome::Refused);
    EXPECT_EQ(Messages(), std::vector<std::string>{Text(CTextExport::kMsgExpectedExtension)});
    EXPECT_TRUE(offeredName_.empty());  // refused before the file dialog

    messages_.clear();
    TextExportSettings skipping;
    // Skipping three of two records would leave nothing to export.
    skipping.recordsToSkip = 3;
    CTextExport tooMany = MakeExporter(target, skipping);
    // The upper-case extension is accepted, so this export gets past the check that stopped the
    // first one.
    EXPECT_EQ(tooMany.ExportJob(job, "/data/Job.WV3", NoTime), CTextExport::Outcome::Refused);
    EXPECT_EQ(Messages(), std::vector<std::string>{Text(CTextExport::kMsgSkipTooMany)});
    // The offered name is the document's name with its extension changed, while the default
    // extension handed to the dialog is xml.
    EXPECT_EQ(offeredName_, "Job.prn");
    EXPECT_EQ(offeredExtension_, "xml");
    EXPECT_EQ(offeredFilter_, "Log Files (*.prn)|*.prn|XML Files (*.xml)|*.xml||");
    EXPECT_FALSE(std::filesystem::exists(target));

    messages_.clear();
    // An empty path stands for a dialog closed without a choice. That is no error, so no message
    // appears.
    CTextExport cancelled = MakeExporter("");
    EXPECT_EQ(cancelled.ExportJob(job, "/data/Job.wv3", NoTime), CTextExport::Outcome::Cancelled);
    EXPECT_TRUE(Messages().empty());
    // None of the three attempts wrote a file, so no folder may be remembered.
    EXPECT_EQ(ReadRememberedFolder(kFolderPrnExport), "");
}

TEST_F(TextExportRoad, FailuresLeaveTheOldFileAsItWas) {
    VekWV3 job;
    AppendJobRecord(job, {kTop, {"Base", 2000, 1.0f, 1.0f}, kBottom});
    const std::string old = "the user's old file\n";
    const auto prn = Folder() / "old.prn";
    const auto xml = Folder() / "old.xml";
    // Both files exist beforehand with known contents, so a failed export that had already emptied
    // or replaced one would be noticed.
    WriteFile(prn, old);
    WriteFile(xml, old);

    struct Case {
        const char* what;
        std::filesystem::path chosen;
        int32_t units;
        bool cancelFields;
        CTextExport::Outcome outcome;
        uint32_t message;  // 0: none
    };
    // A folder with the extension of an export file passes the extension check and fails when the
    // output is opened.
    const auto directory = Folder() / "a folder.prn";
    std::filesystem::create_directory(directory);
    // The cases stop at different points: while the log is built, at the job fields dialog, when
    // the output is opened, and at the choice of format. "old.XML" ends as Cancelled, which shows
    // that an upper-case extension still leads to the job fields dialog. An extension that is
    // neither prn nor xml gives NotWritten without a message.
    const Case cases[] = {
        {"unknown units, prn", prn, 2, false, CTextExport::Outcome::Refused,
         CTextExport::kMsgUnknownUnits},
        {"unknown units, xml", xml, 2, false, CTextExport::Outcome::Refused,
         CTextExport::kMsgUnknownUnits},
        {"job fields cancelled", xml, 0, true, CTextExport::Outcome::Cancelled, 0},
        {"upper-case extension, fields cancelled", Folder() / "old.XML", 0, true,
         CTextExport::Outcome::Cancelled, 0},
        {"missing folder, prn", Folder() / "missing" / "new.prn", 0, false,
         CTextExport::Outcome::Failed, CTextExport::kMsgCannotOpenOutput},
        {"missing folder, xml", Folder() / "missing" / "new.xml", 0, false,
         CTextExport::Outcome::Failed, CTextExport::kMsgCannotOpenOutput},
        {"a folder in the way", directory, 0, false, CTextExport::Outcome::Failed,
         CTextExport::kMsgCannotOpenOutput},
        {"other extension", Folder() / "old.txt", 0, false, CTextExport::Outcome::NotWritten, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        TextExportSettings settings;
        settings.units = c.units;
        CTextExport exporter = MakeExporter(c.chosen, settings);
        // Returning true accepts the job fields as they are, and returning false cancels the
        // dialog.
        exporter.askJobFields = [&c](XmlJobFields&) { return !c.cancelFields; };
        EXPECT_EQ(exporter.ExportJob(job, "/data/Job.wv3", NoTime), c.outcome);
        if (c.message)
            EXPECT_EQ(Messages(), std::vector<std::string>{Text(c.message)});
        else
            EXPECT_TRUE(Messages().empty());
        for (uint32_t type : types_)
            EXPECT_EQ(type & kMbIconMask, kMbIconExclamation);
        EXPECT_EQ(ReadFile(prn), old);
        EXPECT_EQ(ReadFile(xml), old);
        // A failed export must not create the folder that was missing, nor a file with the other
        // extension.
        EXPECT_FALSE(std::filesystem::exists(Folder() / "missing"));
        EXPECT_FALSE(std::filesystem::exists(Folder() / "old.txt"));
        EXPECT_TRUE(std::filesystem::is_directory(directory));
        // Only what is left of the old files and the folder: no temporary file stays behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 3);
        // The folder is remembered after a successful export, not when it is chosen in the dialog.
        EXPECT_EQ(ReadRememberedFolder(kFolderPrnExport), "");
    }
}

// Each export runs as the user of Unprivileged.h, whom a folder's permissions bind. Over a
// writable file in a folder that takes no new file, the file is written where it stands: it
// stays the same file, and the folder gets nothing else.
TEST_F(TextExportRoad, ASuccessfulExportReplacesTheFileAndRemembersItsFolder) {
    VekWV3 job;
    AppendJobRecord(job, {kTop, {"Base", 2000, 1.0f, 1.0f}, kBottom});
    const trovtest::UnprivilegedFolder folder;
    ASSERT_TRUE(folder.IsValid());
    // The remembered folder is written by that user as well.
    trovtest::SettingsStoreFolders::SetUser(QString::fromStdString(folder.Path() + "/store"));
    const std::filesystem::path exports = folder.Path() + "/exports";
    const std::filesystem::path locked = folder.Path() + "/locked";
    for (const auto& sub : {exports, locked}) {
        std::filesystem::create_directory(sub);
        // The export runs as this user, so the user must own both folders to create files in them.
        // A group of -1 leaves the group as it is.
        ASSERT_EQ(::chown(sub.c_str(), Unprivileged::User(), static_cast<gid_t>(-1)), 0);
    }
    struct Case {
        const char* what;
        std::filesystem::path target;
    } const cases[] = {
        {"prn, upper-case extension", exports / "new.PRN"},
        {"xml, mixed-case extension", exports / "new.Xml"},
        {"prn over a writable file in a folder that takes no new file", locked / "old.prn"},
        {"xml over a writable file in a folder that takes no new file", locked / "old.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        const std::filesystem::path sub = c.target.parent_path();
        // The old text is searched for after the export. A leftover piece would mean that the file
        // was overwritten without being replaced or cut to its new length.
        WriteFile(c.target, "old contents that are longer than nothing at all");
        // Ownership lets the user write to the file even where its folder takes no new one.
        ASSERT_EQ(::chown(c.target.c_str(), Unprivileged::User(), static_cast<gid_t>(-1)), 0);
        // The inode is taken before the export and compared afterwards for the locked folder.
        struct stat before = {};
        ASSERT_EQ(::stat(c.target.c_str(), &before), 0);
        // Mode 0555 forbids creating and renaming entries in the folder but leaves the files in it
        // writable. This has to come after WriteFile has put the old file there.
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
        CTextExport exporter = MakeExporter(c.target);
        CTextExport::Outcome outcome = CTextExport::Outcome::Failed;
        {
            // The change of user lasts for this block, so the chmod below runs as the original
            // user again. Binds is asserted because a user whom permissions don't hold back could
            // create a file in the locked folder, and those two cases would prove nothing.
            const Unprivileged user;
            ASSERT_TRUE(user.Binds());
            outcome = exporter.ExportJob(job, "/data/Job.wv3", NoTime);
        }
        // The folder is made writable again before the checks, so that a failing one doesn't leave
        // it locked.
        ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
        EXPECT_EQ(outcome, CTextExport::Outcome::Written);
        EXPECT_TRUE(Messages().empty());
        const std::string text = ReadFile(c.target);
        EXPECT_EQ(text.find("old contents"), std::string::npos);
        EXPECT_NE(text.find("Base"), std::string::npos);
        // A new file renamed over the old one would have another inode. The same inode shows that
        // the contents were written into the existing file, which is checked just for the locked
        // folder.
        if (sub == locked) {
            struct stat after = {};
            ASSERT_EQ(::stat(c.target.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        // No temporary file stays behind.
        for (const auto& entry : std::filesystem::directory_iterator(sub))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        EXPECT_EQ(ReadRememberedFolder(kFolderPrnExport), sub.string() + "/");
        // The next export's dialog starts there.
        CTextExport next = MakeExporter("");
        // The empty target cancels this export, but the dialog has been offered its start folder
        // by then.
        next.ExportJob(job, "/data/Job.wv3", NoTime);
        EXPECT_EQ(offeredFolder_, sub.string() + "/");
    }
}

}  // namespace
