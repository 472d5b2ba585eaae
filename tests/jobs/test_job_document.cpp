// The job document: opening by family and extension, the new document, titles, saving safely
// and the save gate.
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "JobDocFixture.h"
#include "core/RegularFile.h"
#include "platform/FileSystemName.h"
#include "tests/support/Unprivileged.h"

namespace {

TEST_F(JobDocTest, OpensByExtensionAndReadsByFamily) {
    const QString wv3 = WriteSimpleJob("a.wv3", 2);
    VekWV2 older;
    older.SetRecordCount(1);
    FillRecord(*older.GetRecord(0), 100000.0f, {{2000.0f}, {2500.0f}, {5000.0f}});
    const QString wv2 = WriteJob(older, "b.wv2");
    const std::string wv3Bytes = FileBytes(wv3);

    struct Case {
        QString name;
        const std::string* bytes;  // null: the .wv2 job
        bool opens;
        int family;
        int records;
    } const cases[] = {
        {"c.wv3", &wv3Bytes, true, CWVXDoc::kTemplateWv3, 2},
        {"d.WV3", &wv3Bytes, true, CWVXDoc::kTemplateWv3, 2},
        {"b.wv2", nullptr, true, CWVXDoc::kTemplateWv2, 1},
        {"e.txt", &wv3Bytes, false, 0, 0},
        {"f", &wv3Bytes, false, 0, 0},
    };
    for (const Case& c : cases) {
        const QString path = PathOf(c.name);
        if (c.bytes) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes->data(), static_cast<qint64>(c.bytes->size()));
        }
        CWVXDoc* doc = Open(path);
        ASSERT_EQ(doc != nullptr, c.opens) << c.name.toStdString();
        if (!doc)
            continue;
        EXPECT_EQ(doc->GetTemplateId(), c.family);
        EXPECT_EQ(doc->GetRecordCount(), c.records);
        EXPECT_EQ(doc->GetTitle(), c.name);
        EXPECT_FALSE(doc->IsModified());
    }
    (void)wv2;
}

TEST_F(JobDocTest, TheFamilyNotTheFileDecidesHowItIsRead) {
    // A manager with the ".wv3" family only hands a ".wv2" path to it: read as a ".wv3" job.
    CDocManager only3;
    CDocTemplate::Strings strings;
    strings.extension = ".wv3";
    only3.AddDocTemplate(std::make_unique<CDocTemplate>(CWVXDoc::kTemplateWv3, strings, [] {
        return std::unique_ptr<CDocument>(std::make_unique<CWVXDoc>());
    }));
    const QString wv3 = WriteSimpleJob("job.wv3", 2);
    const QString renamed = PathOf("job-renamed.wv2");
    ASSERT_TRUE(QFile::copy(wv3, renamed));
    auto* doc = dynamic_cast<CWVXDoc*>(only3.OpenDocumentFile(renamed));
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(dynamic_cast<VekWV3*>(doc->GetJobFile().Get()), nullptr);
    EXPECT_EQ(doc->GetRecordCount(), 2);
}

TEST_F(JobDocTest, NewDocumentHoldsOneSyntheticRecord) {
    auto* doc = dynamic_cast<CWVXDoc*>(
        m_manager.OpenNewDocument(m_manager.FindTemplate(CWVXDoc::kTemplateWv3)));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "untitled.wv3");
    EXPECT_TRUE(doc->GetPathName().isEmpty());
    ASSERT_EQ(doc->GetRecordCount(), 1);
    const RefPtr<VekWVX::Record> record = doc->GetRecord(0);
    EXPECT_EQ(doc->GetLayerCount(0), 3);
    EXPECT_EQ(doc->GetRevision(0), 3200000.0f);
    EXPECT_EQ(doc->GetLpfCutoff(0), 175.0f);
    EXPECT_STREQ(doc->GetPanelName(0), "Point 1 of 1");
    EXPECT_EQ(record->GetNsPerDivision(), 25);
    EXPECT_EQ(record->GetGain(), 0);
    EXPECT_EQ(record->GetStartTime(), 2713);
    EXPECT_EQ(record->GetTimeSpan(), 250);
    const RefPtr<Data<short>> wave = record->GetWave();
    ASSERT_EQ(wave->count, 500);
    EXPECT_EQ(wave->interval, 5e-10);
    EXPECT_EQ(wave->samples[0], 0);
    EXPECT_EQ(wave->samples[50], 809);
    // 1000 x (0.1 sin(30 pi i / 500) + sin(3 pi i / 500)), truncated, over the whole train.
    for (int i : {1, 7, 123, 250, 333, 499}) {
        const double v =
            (0.1 * std::sin(i * 30.0 * M_PI / 500) + std::sin(i * 3.0 * M_PI / 500)) * 1000.0;
        EXPECT_EQ(wave->samples[i], static_cast<short>(std::trunc(v))) << i;
    }
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->IsRecordChanged(0));

    // No new ".wv2" job exists.
    EXPECT_EQ(m_manager.OpenNewDocument(m_manager.FindTemplate(CWVXDoc::kTemplateWv2)), nullptr);
}

TEST_F(JobDocTest, TitleCarriesOneModifiedMark) {
    CWVXDoc* doc = Open(WriteSimpleJob("x.wv3"));
    ASSERT_NE(doc, nullptr);
    std::vector<bool> itemMarks;
    QObject::connect(doc, &CWVXDoc::markSelectedItem, [&](bool on) { itemMarks.push_back(on); });

    doc->SetModifiedFlag(true);
    doc->SetModifiedFlag(true);
    EXPECT_EQ(doc->GetTitle(), "x.wv3 *");
    doc->SetModifiedFlag(false);
    EXPECT_EQ(doc->GetTitle(), "x.wv3");
    doc->SetModifiedFlag(false);  // no mark to take off: the tree is not told
    EXPECT_EQ(itemMarks, (std::vector<bool>{true, true, false}));

    // A path given while modified keeps the mark; the title is the file name.
    doc->SetModifiedFlag(true);
    doc->SetPathName(PathOf("y.wv3"));
    EXPECT_EQ(doc->GetTitle(), "y.wv3 *");
    doc->SetModifiedFlag(false);
    doc->SetPathName("C:\\jobs\\x.ca2");
    EXPECT_EQ(doc->GetTitle(), "x.ca2");
    doc->SetPathName("plain.wv3");
    EXPECT_EQ(doc->GetTitle(), "plain.wv3");
}

TEST_F(JobDocTest, SaveChecksTheExtensionOfItsFamily) {
    const QString original = WriteSimpleJob("job.wv3");
    CWVXDoc* doc = Open(original);
    ASSERT_NE(doc, nullptr);
    doc->SetCaliper(0, 0, 120);
    doc->SetModifiedFlag(true);

    struct Case {
        QString name;
        bool saves;
    } const cases[] = {{"out.wv3", true},
                       {"out2.WV3", true},
                       {"out.wv2", false},
                       {"out.txt", false},
                       {"out", false}};
    for (const Case& c : cases) {
        m_boxes.clear();
        doc->SetModifiedFlag(true);
        const QString path = PathOf(c.name);
        EXPECT_EQ(doc->OnSaveDocument(path), c.saves) << c.name.toStdString();
        EXPECT_EQ(QFileInfo::exists(path), c.saves) << c.name.toStdString();
        if (c.saves) {
            EXPECT_FALSE(doc->IsModified());
            EXPECT_TRUE(m_boxes.empty());
            EXPECT_TRUE(FileBytes(path) == BytesOf(*doc->GetJobFile()));
        } else {
            // A refused save is a failure: the edits stay and the close prompt does not lose them.
            EXPECT_TRUE(doc->IsModified());
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, "Invalid file type for destination file.");
            EXPECT_EQ(m_boxes[0].type, kMbOk | kMbIconExclamation);
        }
    }
    // After a save the restore point is the saved state.
    EXPECT_FALSE(doc->IsRecordChanged(0));
    EXPECT_EQ(doc->GetCaliper(0, 0), 120);
}

TEST_F(JobDocTest, SaveGateFollowsVerificationAndAllowSave) {
    enum Outcome { Save, Ask, Refuse };
    struct Case {
        bool allVerified;
        const char* allowSave;  // null: no such key
        Outcome outcome;
    } const cases[] = {
        {true, nullptr, Save}, {true, "No", Save},    {false, nullptr, Refuse},
        {false, "Yes", Ask},   {false, "no", Refuse}, {false, "maybe", Refuse},
        {false, "1", Ask},     {false, "", Refuse},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (int answer : {kIdYes, kIdNo}) {
            SCOPED_TRACE(std::to_string(n));
            CIniFile ini;
            if (c.allowSave)
                ini.SetValue("WVXDoc", "AllowSave", c.allowSave);
            COptions::GetInstance()->IniFile = &ini;
            CWVXDoc* doc = Open(WriteSimpleJob(QString("gate%1.wv3").arg(n++)));
            ASSERT_NE(doc, nullptr);
            if (!c.allVerified)
                doc->SetRecordImage(1, CWVXDoc::kImageNotVerified);
            doc->SetCaliper(0, 0, 150);
            doc->SetModifiedFlag(true);
            m_boxes.clear();
            m_answers.clear();
            Answer({answer});
            const std::string before = FileBytes(doc->GetPathName());

            const bool saved = doc->OnFileSave(m_manager);
            const bool expectSaved = c.outcome == Save || (c.outcome == Ask && answer == kIdYes);
            EXPECT_EQ(saved, expectSaved);
            EXPECT_EQ(doc->IsModified(), !expectSaved);
            EXPECT_EQ(FileBytes(doc->GetPathName()) != before, expectSaved);
            switch (c.outcome) {
                case Save:
                    EXPECT_TRUE(m_boxes.empty());
                    break;
                case Ask:
                    ASSERT_EQ(m_boxes.size(), 1u);
                    EXPECT_EQ(m_boxes[0].type, kMbYesNo | kMbIconExclamation);
                    EXPECT_EQ(m_boxes[0].text,
                              "Warning: All waves have not been verified (gauged).\n\nDo you "
                              "really want to save?");
                    break;
                case Refuse:
                    ASSERT_EQ(m_boxes.size(), 1u);
                    EXPECT_EQ(m_boxes[0].type, kMbOk | kMbIconExclamation);
                    EXPECT_EQ(
                        m_boxes[0].text.rfind(
                            "Warning: All waves have not been verified (gauged).\n\nYou must", 0),
                        0u);
                    break;
            }
            COptions::GetInstance()->IniFile = &m_ini;
            m_manager.CloseDocument(doc, false);
        }
    }
}

TEST_F(JobDocTest, VerifiedMarksAndMarkingChangesToStoredData) {
    VekWV3 job;
    job.SetRecordCount(3);
    // Record 0 gauged with confidences, record 1 gauged without, record 2 not gauged.
    FillRecord(*job.GetRecord(0), 100000.0f,
               {{2000.0f, -1, 0.5f, 100}, {2500.0f, 1.0f, 0.7f, 160}, {5000.0f}});
    FillRecord(*job.GetRecord(1), 100000.0f,
               {{2000.0f, -1, 0.0f, 100}, {2500.0f, 1.0f, 0.0f, 160}, {5000.0f}});
    FillRecord(*job.GetRecord(2), 100000.0f,
               {{2000.0f, -1, 0.0f, -1}, {2500.0f, -1, 0.0f, -1}, {5000.0f}});
    CWVXDoc* doc = Open(WriteJob(job, "marks.wv3"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetRecordImage(0), CWVXDoc::kImageVerified);
    EXPECT_EQ(doc->GetRecordImage(1), CWVXDoc::kImageVerified);
    EXPECT_EQ(doc->GetRecordImage(2), CWVXDoc::kImageNotVerified);
    EXPECT_FALSE(doc->AreAllRecordsVerified());

    // Nothing stored changes: the document stays clean.
    doc->SetRecordImage(0, CWVXDoc::kImageGaugedAtThreshold);
    doc->MarkRecordVerified(0, true);
    EXPECT_EQ(doc->GetSavedImage(0), CWVXDoc::kImageGaugedAtThreshold);
    EXPECT_FALSE(doc->IsModified());
    doc->ClearRecordVerified(0);
    EXPECT_EQ(doc->GetRecordImage(0), CWVXDoc::kImageGaugedAtThreshold);
    EXPECT_FALSE(doc->IsModified());

    // Zero confidences become 1.0: stored data changed, so the document is modified.
    doc->MarkRecordVerified(2, false);
    EXPECT_EQ(doc->GetLayerConfidence(2, 0), 1.0f);
    EXPECT_EQ(doc->GetLayerConfidence(2, 1), 1.0f);
    EXPECT_EQ(doc->GetLayerConfidence(2, 2), 0.0f);  // the last layer never
    EXPECT_EQ(doc->GetSavedImage(2), CWVXDoc::kImageNotVerified);
    EXPECT_TRUE(doc->IsModified());
    doc->MarkRecordVerified(0, false);
    EXPECT_TRUE(doc->AreAllRecordsVerified());

    // The older job stores its gauged flag: marking a record of it modifies the document.
    VekWV2 older;
    older.SetRecordCount(1);
    FillRecord(*older.GetRecord(0), 100000.0f, {{2000.0f}, {2500.0f}, {5000.0f}});
    CWVXDoc* doc2 = Open(WriteJob(older, "marks.wv2"));
    ASSERT_NE(doc2, nullptr);
    EXPECT_EQ(doc2->GetRecordImage(0), CWVXDoc::kImageNotVerified);
    doc2->MarkRecordVerified(0, true);
    EXPECT_TRUE(doc2->GetRecord(0)->IsGauged());
    EXPECT_TRUE(doc2->IsModified());
    doc2->SetModifiedFlag(false);
    doc2->ClearRecordVerified(0);
    EXPECT_FALSE(doc2->GetRecord(0)->IsGauged());
    EXPECT_TRUE(doc2->IsModified());

    // A job without records counts as verified.
    VekWV3 empty;
    CWVXDoc* doc3 = Open(WriteJob(empty, "empty.wv3"));
    ASSERT_NE(doc3, nullptr);
    EXPECT_TRUE(doc3->AreAllRecordsVerified());
}

TEST_F(JobDocTest, LocationJobsOpenVerified) {
    VekWV3 job;
    job.SetRecordCount(2);
    FillRecord(*job.GetRecord(0), 420017.0f, {{2000.0f}, {2500.0f}, {5000.0f}});
    FillRecord(*job.GetRecord(1), 100000.0f, {{2000.0f}, {2500.0f}, {5000.0f}});
    CWVXDoc* doc = Open(WriteJob(job, "loc.wv3"));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->AreAllRecordsVerified());
}

TEST_F(JobDocTest, AJobReadInPartOpensWithAWarningAndIsNotOverwrittenUnasked) {
    const QString whole = WriteSimpleJob("whole.wv3", 3);
    const std::string bytes = FileBytes(whole);
    const QString cut = PathOf("cut.wv3");
    {
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(),
                   static_cast<qint64>(bytes.size() - 300));  // inside the last record
    }
    CWVXDoc* doc = Open(cut);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsReadInPart());
    EXPECT_EQ(doc->GetRecordCount(), 2);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].text.find("could not be read completely"), std::string::npos);
    EXPECT_NE(m_boxes[0].text.find(cut.toStdString()), std::string::npos);

    m_boxes.clear();
    Answer({kIdNo});
    EXPECT_FALSE(doc->OnSaveDocument(cut));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].type, kMbYesNo | kMbIconExclamation | kMbDefButton2);
    EXPECT_EQ(FileBytes(cut).size(), bytes.size() - 300);

    // Elsewhere it saves without asking; over the original only on Yes.
    m_boxes.clear();
    EXPECT_TRUE(doc->OnSaveDocument(PathOf("copy.wv3")));
    EXPECT_TRUE(m_boxes.empty());
    Answer({kIdYes});
    EXPECT_TRUE(doc->OnSaveDocument(cut));
    EXPECT_TRUE(FileBytes(cut) == FileBytes(PathOf("copy.wv3")));
    EXPECT_FALSE(doc->IsReadInPart());
}

TEST_F(JobDocTest, UnreadableJobsDoNotOpen) {
    const QString garbage = PathOf("garbage.wv3");
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Wz");
    }
    EXPECT_EQ(Open(PathOf("missing.wv3")), nullptr);
    // Not even the header arrived: nothing to show, and nothing to save over the file.
    EXPECT_EQ(Open(garbage), nullptr);
    // The first record is cut short: the same.
    const std::string whole = FileBytes(WriteSimpleJob("one.wv3", 1));
    QFile cut(PathOf("cut-first.wv3"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.data(), static_cast<qint64>(whole.size() - 10));
    cut.close();
    EXPECT_EQ(Open(PathOf("cut-first.wv3")), nullptr);
    // More records announced than a job can hold.
    std::string huge = whole;
    huge[166] = '\xff';
    huge[167] = '\xff';
    QFile refused(PathOf("huge.wv3"));
    ASSERT_TRUE(refused.open(QIODevice::WriteOnly));
    refused.write(huge.data(), static_cast<qint64>(huge.size()));
    refused.close();
    EXPECT_EQ(Open(PathOf("huge.wv3")), nullptr);
    // A FIFO is refused at once: nothing waits for a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(PathOf("fifo.wv3")).constData(), 0600), 0);
    EXPECT_EQ(Open(PathOf("fifo.wv3")), nullptr);
    EXPECT_TRUE(m_boxes.empty());  // the application reports an open that failed
}

// A name copied from a gauge's card in Windows-1252 is not UTF-8: the job opens (from the name's
// bytes, or from what a file dialog shows of it), shows U+FFFD in its title and saves to that
// same file.
TEST_F(JobDocTest, ANameThatIsNotUtf8OpensShowsAndSaves) {
    char* real = ::realpath(QFile::encodeName(m_dir.path()).constData(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string folder = real;
    std::free(real);
    const std::string bytesPath = folder + "/caf\xE9.wv3";
    ASSERT_EQ(
        std::rename(QFile::encodeName(WriteSimpleJob("src.wv3")).constData(), bytesPath.c_str()),
        0);

    CWVXDoc* doc = Open(m_dir.path() + QString::fromUtf8("/caf\xEF\xBF\xBD.wv3"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), QString::fromUtf8("caf\xEF\xBF\xBD.wv3"));
    EXPECT_EQ(FileNameToBytes(doc->GetPathName()), bytesPath);
    EXPECT_EQ(Open(FileNameFromBytes(bytesPath)), doc);  // the same file, the same document

    doc->SetCaliper(0, 0, 133);
    doc->SetModifiedFlag(true);
    EXPECT_TRUE(m_manager.DoSave(*doc, false));
    EXPECT_FALSE(doc->IsModified());
    VekWV3 saved;
    RegularFileInput in(bytesPath);
    saved.Read(in);
    ASSERT_EQ(saved.GetRecordCount(), 3);
    EXPECT_EQ(saved.GetRecord(0)->GetLayer(0)->GetPeakIndex(), 133);
    // Nothing else was written beside it (no file named with U+FFFD, no temporary file).
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"caf\xE9.wv3"});
    EXPECT_TRUE(m_boxes.empty());
}

// Save As onto a link whose target is not there yet makes the target and keeps the link (the name
// the user chose in the dialog goes on naming the saved job).
TEST_F(JobDocTest, SaveAsOntoALinkWritesItsTarget) {
    CWVXDoc* doc = Open(WriteSimpleJob("src.wv3"));
    ASSERT_NE(doc, nullptr);
    const QString link = PathOf("linked.wv3");
    ASSERT_TRUE(QFile::link("results/made.wv3", link));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("results"));
    doc->SetCaliper(0, 0, 141);
    ASSERT_TRUE(m_manager.SaveDocumentAs(*doc, link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    VekWV3 saved;
    RegularFileInput in(FileNameToBytes(PathOf("results/made.wv3")));
    saved.Read(in);
    ASSERT_EQ(saved.GetRecordCount(), 3);
    EXPECT_EQ(saved.GetRecord(0)->GetLayer(0)->GetPeakIndex(), 141);
    EXPECT_TRUE(m_boxes.empty());
}

// A job in a folder that takes no new file, itself writable by the user, is saved over where it
// stands with the bytes of an ordinary save; the folder gets nothing else.
TEST_F(JobDocTest, SaveOverAWritableJobInAFolderThatTakesNoNewFile) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("locked"));
    const QString path = WriteSimpleJob("locked/job.wv3");
    const std::string bytes = FileNameToBytes(path);
    const std::string folder = FileNameToBytes(PathOf("locked"));
    ASSERT_EQ(::chown(bytes.c_str(), Unprivileged::User(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(bytes.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    CWVXDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    doc->SetCaliper(0, 0, 141);
    doc->SetModifiedFlag(true);
    bool saved = false;
    {
        const Unprivileged user;
        ASSERT_TRUE(user.Binds());
        saved = doc->OnSaveDocument(path);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(FileBytes(path) == BytesOf(*doc->GetJobFile()));
    EXPECT_EQ(
        QDir(PathOf("locked")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"job.wv3"});
}

// An older ".wv2" job cut inside its header or inside its only record is refused like a ".wv3"
// one (the application then says it could not open it); cut inside a later record it opens with
// what was read and the warning.
TEST_F(JobDocTest, ACutOlderJobIsRefusedOrOpensInPartWithAWarning) {
    VekWV2 older;
    older.SetRecordCount(2);
    const std::string whole = FileBytes(WriteJob(older, "two.wv2"));
    const size_t record = (whole.size() - VekWV2::kHeaderSize) / 2;
    for (size_t cut : {size_t(1), size_t(2), size_t(82), size_t(166), size_t(267), size_t(268 + 9),
                       size_t(268) + record - 1}) {
        const QString path = PathOf(QString("cut%1.wv2").arg(cut));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(whole.data(), static_cast<qint64>(cut));
        file.close();
        EXPECT_EQ(Open(path), nullptr) << cut;
    }
    EXPECT_TRUE(m_boxes.empty());

    const QString inPart = PathOf("cut-second.wv2");
    QFile file(inPart);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(whole.data(), static_cast<qint64>(whole.size() - 5));
    file.close();
    CWVXDoc* doc = Open(inPart);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetRecordCount(), 1);
    EXPECT_TRUE(doc->IsReadInPart());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].text.find("could not be read completely"), std::string::npos);
}

// The save went wrong: the file stays as it was and the document keeps its edits.
void ExpectFailedSave(CWVXDoc& doc, const QString& target, const std::string& before,
                      const std::vector<RecordedBox>& boxes) {
    EXPECT_TRUE(FileBytes(target) == before);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.IsRecordChanged(0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Unable to save file.  The file may be write protected or inaccessible.");
}

TEST_F(JobDocTest, AFailedSaveLeavesTheOriginalAndTheEdits) {
    const QString folder = PathOf("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString original = folder + "/job.wv3";
    ASSERT_TRUE(QFile::copy(WriteSimpleJob("src.wv3"), original));
    const std::string before = FileBytes(original);
    CWVXDoc* doc = Open(original);
    ASSERT_NE(doc, nullptr);
    doc->SetCaliper(0, 0, 133);
    doc->SetModifiedFlag(true);

    // A folder that does not exist.
    m_boxes.clear();
    EXPECT_FALSE(doc->OnSaveDocument(PathOf("nowhere/job.wv3")));
    EXPECT_FALSE(QFileInfo::exists(PathOf("nowhere")));
    ExpectFailedSave(*doc, original, before, m_boxes);

    // A write-protected file.
    ASSERT_EQ(::chmod(QFile::encodeName(original).constData(), 0444), 0);
    m_boxes.clear();
    EXPECT_FALSE(m_manager.DoSave(*doc, false));
    ExpectFailedSave(*doc, original, before, m_boxes);
    ASSERT_EQ(::chmod(QFile::encodeName(original).constData(), 0644), 0);

    // A read-only folder: no temporary file can be made beside the original, and the original
    // (the superuser's) may not be written in place either. The superuser writes anywhere, so
    // the save then runs as an ordinary user in a child process.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    m_boxes.clear();
    if (::geteuid() != 0) {
        EXPECT_FALSE(m_manager.DoSave(*doc, false));
        ExpectFailedSave(*doc, original, before, m_boxes);
    } else {
        GTEST_FLAG_SET(death_test_style, "fast");
        EXPECT_EXIT(
            {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    std::_Exit(3);
                const bool saved = m_manager.DoSave(*doc, false);
                const bool ok = !saved && doc->IsModified() && m_boxes.size() == 1 &&
                                m_boxes[0].text.rfind("Unable to save file.", 0) == 0;
                std::_Exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_TRUE(FileBytes(original) == before);
        EXPECT_TRUE(doc->IsModified());
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    // Nothing but the original is left in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"job.wv3"});
}

TEST_F(JobDocTest, DataProviderAnswersFromTheRecordsAndChecksNumbers) {
    VekWV3 job;
    job.SetRecordCount(1);
    FillRecord(*job.GetRecord(0), 3200000.0f,
               {{2000.0f, -1, 0.25f, 100}, {2500.0f, 1.5f, 0.75f, 160}, {5000.0f}});
    job.GetRecord(0)->SetJob("J-7");
    job.GetRecord(0)->SetOperator("ann");
    job.GetRecord(0)->GetLayer(1)->SetName("Clear");
    CWVXDoc* doc = Open(WriteJob(job, "provider.wv3"));
    ASSERT_NE(doc, nullptr);
    CLogCtrlDataProvider& provider = *doc;
    EXPECT_EQ(provider.GetRecordCount(), 1);
    EXPECT_EQ(provider.GetLayerCount(0), 3);
    EXPECT_STREQ(provider.GetJobNumber(0), "J-7");
    EXPECT_STREQ(provider.GetOperator(0), "ann");
    EXPECT_STREQ(provider.GetDate(0), "03/14/2026");
    EXPECT_STREQ(provider.GetLayerName(0, 1), "Clear");
    EXPECT_EQ(provider.GetLayerVelocity(0, 1), 2500.0f);
    EXPECT_EQ(provider.GetLayerThickness(0, 1), 1.5f);
    EXPECT_EQ(provider.GetLayerConfidence(0, 1), 0.75f);
    EXPECT_NE(provider.GetVariables(0), nullptr);

    // Numbers out of range answer nothing instead of reading outside the job.
    for (int r : {-1, 1, 40000}) {
        EXPECT_EQ(provider.GetLayerCount(r), 0);
        EXPECT_STREQ(provider.GetPanelName(r), "");
        EXPECT_EQ(provider.GetLayerTime(r, 1), 0.0f);
        EXPECT_EQ(provider.GetVariables(r), nullptr);
        provider.SetLogFlag(r, 0);
    }
    for (int l : {-1, 3}) {
        EXPECT_STREQ(provider.GetLayerVendor(0, l), "");
        EXPECT_EQ(provider.GetLayerThickness(0, l), 0.0f);
    }
    EXPECT_FALSE(doc->IsModified());

    // The log flag: absent reads as logged; set, it is stored and the document modified.
    EXPECT_EQ(provider.GetLogFlag(0), 1);
    provider.SetLogFlag(0, 0);
    EXPECT_EQ(provider.GetLogFlag(0), 0);
    EXPECT_TRUE(doc->IsModified());
    provider.SetLogFlag(0, -1);
    EXPECT_EQ(provider.GetLogFlag(0), -1);
}

}  // namespace
