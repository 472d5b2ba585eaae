// The calibration document: new, open with the guide-marker check, the editor's data interface,
// safe saves and Save As.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calibration/CCaXDoc.h"
#include "core/ShowMessageBox.h"
#include "core/VekStream.h"
#include "platform/RegistryStore.h"
#include "platform/docview/CDocManager.h"
#include "tests/support/QtTempFolder.h"
#include "tests/support/SettingsStore.h"
#include "tests/support/SettingsStoreFolders.h"
#include "tests/support/Unprivileged.h"

namespace {

std::string Bytes(const VekCa2& file) {
    std::ostringstream out;
    VekCOStream stream(out);
    const_cast<VekCa2&>(file).Write(stream);
    return out.str();
}

std::string ReadAll(const QString& path) {
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const QString& path, const std::string& bytes) {
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A record with the given layers and one guide wave per entry of markers (its marker count),
// the markers at 7, 14, ...
void AddRecord(VekCa2& file, const char* id, int layers, std::vector<int> guides) {
    const int r = file.GetRecordCount();
    file.InsertRecord(static_cast<int16_t>(r));
    RefPtr<VekCa2Record> record = file.GetCa2Record(r);
    record->SetRecordId(id);
    record->SetLayerCount(static_cast<int16_t>(layers));
    for (int l = 0; l < layers; ++l) {
        record->GetLayer(static_cast<int16_t>(l))->SetName(("Layer" + std::to_string(l)).c_str());
        record->GetLayer(static_cast<int16_t>(l))
            ->SetVelocity(40000.0f + 1000.0f * static_cast<float>(l));
    }
    record->SetGuideWaveCount(static_cast<int16_t>(guides.size()));
    for (size_t g = 0; g < guides.size(); ++g) {
        RefPtr<VekCaX::Record::GuideWave> guide = record->GetGuideWave(static_cast<int16_t>(g));
        guide->SetNsPerDivision(25);
        RefPtr<Data<short>> wave(new Data<short>(40));
        wave->interval = 5e-10;
        for (int i = 0; i < 40; ++i)
            wave->samples[i] = static_cast<short>(i * 3 - 50);
        guide->SetWave(wave);
        guide->SetMarkerCount(static_cast<int16_t>(guides[g]));
        for (int m = 0; m < guides[g]; ++m)
            guide->SetMarkerPosition(static_cast<int16_t>(m), static_cast<int16_t>(7 * (m + 1)));
    }
}

class CalDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_store.isValid());
        m_oldBox =
            SetMessageBoxHandler([this](const std::string& text, unsigned type, const unsigned*) {
                m_messages.push_back(text);
                m_types.push_back(type);
                return (type & kMbTypeMask) == kMbYesNo ? m_answer : kIdOk;
            });
        m_oldPrompt = CCaXDoc::SetSavePathPrompt([this](const QString& proposed) {
            m_proposed.push_back(proposed);
            return m_chosen;
        });
    }
    void TearDown() override {
        SetMessageBoxHandler(m_oldBox);
        CCaXDoc::SetSavePathPrompt(m_oldPrompt);
        trovtest::UseProgramSettingsStore();
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // Opens as the document manager does: the document reads, then takes the path.
    bool Open(CCaXDoc& doc, const char* name) const {
        const QString path = CDocManager::NormalisePath(Path(name));
        if (!doc.OnOpenDocument(path))
            return false;
        doc.SetPathName(path);
        return true;
    }

    // A file of three records: 2 layers with a 5-marker guide wave, 3 layers with a 1-marker one,
    // 4 layers with two right ones.
    static VekCa2 MarkerFixture() {
        VekCa2 file;
        AddRecord(file, "TWO", 2, {5});
        AddRecord(file, "THREE", 3, {1});
        AddRecord(file, "FOUR", 4, {3, 3});
        return file;
    }

    // Reachable by the unprivileged user, for the saves that run as that user.
    trovtest::QtTempFolder m_dir{"trov-caldoc", trovtest::TempFolder::Reach::kUnprivileged};
    trovtest::QtTempFolder m_store;
    // Remembered folders go to a settings store of the test's own.
    trovtest::SettingsStoreFolders m_storeFolders{m_store.path(), m_store.path()};
    MessageBoxHandler m_oldBox;
    CCaXDoc::SavePathPrompt m_oldPrompt;
    std::vector<std::string> m_messages;
    std::vector<unsigned> m_types;
    std::vector<QString> m_proposed;
    QString m_chosen;
    int m_answer = kIdNo;
};

TEST_F(CalDocTest, NewDocumentHasOneEmptyRecordAndSavesAsCa2) {
    CCaXDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("untitled.ca2"));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.HasBeenSaved());
    ASSERT_EQ(doc.GetRecordCount(), 1);
    EXPECT_EQ(doc.GetLayerCount(0), 0);
    EXPECT_EQ(doc.GetFile()->GetCa2Record(0)->GetGuideWaveCount(), 0);
    EXPECT_EQ(doc.GetRecordType(0), 1);
    EXPECT_EQ(doc.GetFileRev(), 1.02f);

    // Save of a file never saved asks where, proposing untitled.ca2 (even when one exists).
    WriteAll(Path("untitled.ca2"), "keep");
    m_chosen = Path("cal.txt");
    ASSERT_TRUE(doc.OnFileSave());
    ASSERT_EQ(m_proposed.size(), 1u);
    EXPECT_EQ(m_proposed[0], QStringLiteral("untitled.ca2"));
    EXPECT_EQ(ReadAll(Path("untitled.ca2")), "keep");
    EXPECT_FALSE(QFile::exists(Path("cal.txt")));
    const std::string bytes = ReadAll(Path("cal.ca2"));
    ASSERT_EQ(bytes.size(), 108u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x5C\x8F\x82\x3F", 4));
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("cal.ca2"));
    EXPECT_TRUE(doc.HasBeenSaved());
    // The chosen folder is remembered for the next calibration dialog.
    EXPECT_EQ(ReadRememberedFolder(kFolderCalibration),
              QFile::encodeName(CDocManager::NormalisePath(m_dir.path()) + "/").toStdString());

    // A second Save goes to the file without asking.
    doc.SetRecordId(0, "R1");
    doc.SetModifiedFlag(true);
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("cal.ca2 *"));
    ASSERT_TRUE(doc.OnFileSave());
    EXPECT_EQ(m_proposed.size(), 1u);
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("cal.ca2"));
    EXPECT_FALSE(doc.IsModified());
}

TEST(CalDocExtension, SavesAlwaysGetCa2) {
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"cal.txt", "cal.ca2"},
        {"noext", "noext.ca2"},
        {"old.cal", "old.ca2"},
        {"x.CA2", "x.ca2"},
        {"/d/a.b/noext", "/d/a.b/noext.ca2"},
        {"/d/two.dots.ca2", "/d/two.dots.ca2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCaXDoc::WithCa2Extension(QString::fromUtf8(c.typed)), QString::fromUtf8(c.saved))
            << c.typed;
}

TEST_F(CalDocTest, OpenCorrectsGuideWavesWithTheWrongMarkerCount) {
    WriteAll(Path("markers.ca2"), Bytes(MarkerFixture()));
    CCaXDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("markers.ca2")));
    // Only the 3-layer record's guide wave is wrong; the 2-layer record is skipped.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(
        m_messages[0].find("Guide #1 for Calibration Record #2 (THREE) has\ninconsistant number"),
        std::string::npos)
        << m_messages[0];
    EXPECT_EQ(m_types[0], kMbOk | kMbIconExclamation);
    const auto guide = [&](int r, int g) {
        return doc.GetFile()->GetCa2Record(r)->GetGuideWave(static_cast<int16_t>(g));
    };
    EXPECT_EQ(guide(0, 0)->GetMarkerCount(), 5);
    ASSERT_EQ(guide(1, 0)->GetMarkerCount(), 2);
    EXPECT_EQ(guide(1, 0)->GetMarkerPosition(0), 7);
    EXPECT_EQ(guide(1, 0)->GetMarkerPosition(1), 0);
    EXPECT_EQ(guide(2, 1)->GetMarkerCount(), 3);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetTitle().endsWith(QLatin1String(" *")));
}

TEST_F(CalDocTest, OpeningThroughTheManagerKeepsTheCorrectionModified) {
    WriteAll(Path("markers.ca2"), Bytes(MarkerFixture()));
    CDocManager manager;
    manager.AddDocTemplate(std::make_unique<CDocTemplate>(
        CCaXDoc::kTemplateId,
        CDocTemplate::Strings{".ca2", "Cal Files (*.ca2)", "Calibration File [ .ca2 ]",
                              "TROV Cal File", "ca2.File", ""},
        [] { return std::make_unique<CCaXDoc>(); }));
    CDocument* doc = manager.OpenDocumentFile(Path("markers.ca2"));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(CalDocTest, OpenFailsWithoutAFileADotOrAHeader) {
    CCaXDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(Path("missing.ca2")));
    // Named from the folder it is in, the path holds no dot wherever the temporary folder is.
    WriteAll(Path("nodot"), Bytes(MarkerFixture()));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    const bool opened = doc.OnOpenDocument(QStringLiteral("nodot"));
    std::filesystem::current_path(before);
    EXPECT_FALSE(opened);
    WriteAll(Path("short.ca2"), std::string("\x5C\x8F", 2));
    EXPECT_FALSE(doc.OnOpenDocument(Path("short.ca2")));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(CalDocTest, DataInterfaceReadsAndWritesTheRecords) {
    WriteAll(Path("edit.ca2"), Bytes(MarkerFixture()));
    CCaXDoc doc;
    ASSERT_TRUE(Open(doc, "edit.ca2"));
    doc.SetModifiedFlag(false);
    CCaxCtrlTypes::DataInterface& data = doc;

    ASSERT_EQ(data.GetRecordCount(), 3);
    EXPECT_EQ(data.GetFileRev(), 1.02f);
    EXPECT_STREQ(data.GetRecordId(2), "FOUR");
    EXPECT_EQ(data.GetLayerCount(2), 4);
    EXPECT_STREQ(data.GetLayerName(2, 3), "Layer3");
    EXPECT_EQ(data.GetLayerVelocity(2, 1), 41000.0f);

    // Texts keep their first 15 characters (the vendor its first 8).
    data.SetSerialNumber(0, "ABCDEFGHIJKLMNOPQRST");
    data.SetGroup(0, "G1");
    data.SetRecordId(0, "0123456789abcdefXYZ");
    data.SetExpirationDate(0, "2027-01-31");
    data.SetRecordType(0, 3);
    data.SetLayerName(1, 0, "Clear coat 2K extra");
    data.SetLayerCode(1, 1, "C-100");
    data.SetLayerVendor(1, 2, "VendorName");
    data.SetLayerVelocity(1, 2, 52345.5f);
    EXPECT_STREQ(data.GetSerialNumber(0), "ABCDEFGHIJKLMNO");
    EXPECT_STREQ(data.GetGroup(0), "G1");
    EXPECT_STREQ(data.GetRecordId(0), "0123456789abcde");
    EXPECT_STREQ(data.GetExpirationDate(0), "2027-01-31");
    EXPECT_EQ(data.GetRecordType(0), 3);
    EXPECT_STREQ(data.GetLayerName(1, 0), "Clear coat 2K e");
    EXPECT_STREQ(data.GetLayerCode(1, 1), "C-100");
    EXPECT_STREQ(data.GetLayerVendor(1, 2), "VendorNa");
    EXPECT_EQ(data.GetLayerVelocity(1, 2), 52345.5f);

    // Shrinking drops layers with their texts; growing again gives empty ones.
    data.SetLayerCount(2, 1);
    EXPECT_EQ(data.GetLayerCount(2), 1);
    data.SetLayerCount(2, 3);
    EXPECT_STREQ(data.GetLayerName(2, 1), "");
    EXPECT_STREQ(data.GetLayerName(2, 2), "");
    EXPECT_EQ(data.GetLayerVelocity(2, 2), 0.0f);

    // Indexes out of range read as empty and change nothing.
    EXPECT_STREQ(data.GetRecordId(3), "");
    EXPECT_STREQ(data.GetLayerName(0, 2), "");
    EXPECT_STREQ(data.GetLayerName(-1, 0), "");
    EXPECT_EQ(data.GetLayerCount(7), 0);
    data.SetLayerName(0, 5, "X");
    data.SetRecordId(-1, "X");

    // The setters leave the modified state to the caller.
    EXPECT_FALSE(doc.IsModified());

    // The saved bytes are those of the same changes made to the file directly.
    VekCa2 expected = MarkerFixture();
    expected.GetCa2Record(1)->GetGuideWave(0)->SetMarkerCount(2);
    auto r0 = expected.GetCa2Record(0);
    r0->SetSerialNumber("ABCDEFGHIJKLMNOPQRST");
    r0->SetGroup("G1");
    r0->SetRecordId("0123456789abcdefXYZ");
    r0->SetExpirationDate("2027-01-31");
    r0->SetRecordType(3);
    auto r1 = expected.GetCa2Record(1);
    r1->GetLayer(0)->SetName("Clear coat 2K extra");
    r1->GetLayer(1)->SetCode("C-100");
    r1->GetLayer(2)->SetVendor("VendorName");
    r1->GetLayer(2)->SetVelocity(52345.5f);
    expected.GetCa2Record(2)->SetLayerCount(1);
    expected.GetCa2Record(2)->SetLayerCount(3);
    doc.MarkModified();
    ASSERT_TRUE(doc.OnFileSave());
    EXPECT_EQ(ReadAll(Path("edit.ca2")), Bytes(expected));
    EXPECT_TRUE(m_proposed.empty());
}

TEST_F(CalDocTest, AFileReadInPartOpensWithAWarningAndIsNotReplacedUnasked) {
    const std::string whole = Bytes(MarkerFixture());
    // Cut inside the third record's header.
    const std::string cut = whole.substr(0, whole.size() - 200);
    WriteAll(Path("cut.ca2"), cut);
    CCaXDoc doc;
    ASSERT_TRUE(Open(doc, "cut.ca2"));
    EXPECT_TRUE(doc.IsReadInPart());
    ASSERT_GE(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("could not be read completely"), std::string::npos);
    const int records = doc.GetRecordCount();
    EXPECT_TRUE(m_messages[0].ends_with(
        records == 1 ? std::string("Only the 1 record read so far is shown.")
                     : "Only the " + std::to_string(records) + " records read so far are shown."))
        << m_messages[0];
    EXPECT_LT(Bytes(*doc.GetFile()).size(), whole.size());

    // Save over the same file asks; No keeps the file as it was.
    m_messages.clear();
    m_answer = kIdNo;
    EXPECT_FALSE(doc.OnFileSave());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("Do you want to replace it?"), std::string::npos);
    EXPECT_EQ(m_types[m_types.size() - 1], kMbYesNo | kMbIconExclamation | kMbDefButton2);
    EXPECT_EQ(ReadAll(Path("cut.ca2")), cut);

    // Save As elsewhere writes without a question, and the document is whole from then on.
    m_messages.clear();
    m_chosen = Path("copy.ca2");
    ASSERT_TRUE(doc.OnFileSaveAs());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_FALSE(doc.IsReadInPart());
    CCaXDoc copy;
    ASSERT_TRUE(Open(copy, "copy.ca2"));
    EXPECT_FALSE(copy.IsReadInPart());
    EXPECT_EQ(copy.GetRecordCount(), records);

    // Yes replaces the file read in part.
    CCaXDoc again;
    ASSERT_TRUE(Open(again, "cut.ca2"));
    m_answer = kIdYes;
    ASSERT_TRUE(again.OnFileSave());
    EXPECT_NE(ReadAll(Path("cut.ca2")), cut);
}

TEST_F(CalDocTest, AFailedSaveAsLeavesAWriteProtectedTargetIntact) {
    const std::string original = Bytes(MarkerFixture());
    WriteAll(Path("orig.ca2"), original);
    CCaXDoc doc;
    ASSERT_TRUE(Open(doc, "orig.ca2"));
    doc.SetRecordId(0, "CHANGED");
    WriteAll(Path("locked.ca2"), "locked");
    ASSERT_EQ(chmod(QFile::encodeName(Path("locked.ca2")).constData(), 0444), 0);
    m_messages.clear();
    m_chosen = Path("locked.txt");
    EXPECT_FALSE(doc.OnFileSaveAs());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0],
              "Unable to save file.  The file may be write protected or inaccessible.");
    // Neither replaced nor deleted; the document keeps its own path.
    EXPECT_EQ(ReadAll(Path("locked.ca2")), "locked");
    EXPECT_EQ(doc.GetPathName(), CDocManager::NormalisePath(Path("orig.ca2")));
    EXPECT_EQ(ReadAll(Path("orig.ca2")), original);
}

// Saves over a writable file in a folder that takes no new file; true when the save went through
// without a message, wrote what an ordinary save writes in place of the old content, and left
// nothing else in the folder.
bool SaveIntoReadOnlyFolderWritesInPlace(const QString& folder) {
    std::vector<std::string> messages;
    SetMessageBoxHandler([&](const std::string& text, unsigned, const unsigned*) {
        messages.push_back(text);
        return kIdOk;
    });
    const QString path = folder + QStringLiteral("/orig.ca2");
    CCaXDoc doc;
    if (!doc.OnOpenDocument(path))
        return false;
    doc.SetPathName(path);
    doc.SetRecordId(0, "CHANGED");
    messages.clear();
    const bool saved = doc.OnFileSave();
    return saved && messages.empty() && ReadAll(path) == Bytes(*doc.GetFile()) &&
           QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 1 && !doc.IsModified();
}

// The folder refuses the temporary file of a safe save, but the file itself may be written: the
// file is written where it stands, as opening and writing it would.
TEST_F(CalDocTest, ASaveIntoAReadOnlyFolderOverAWritableFileWritesItInPlace) {
    const std::string original = Bytes(MarkerFixture());
    WriteAll(Path("orig.ca2"), original);
    ASSERT_EQ(chmod(QFile::encodeName(Path("orig.ca2")).constData(), 0666), 0);
    const QByteArray folder = QFile::encodeName(m_dir.path());
    ASSERT_EQ(chmod(folder.constData(), 0555), 0);
    // File modes do not bind the super-user: as root, the save runs as an ordinary user.
    bool written = false;
    {
        const Unprivileged user;
        ASSERT_TRUE(user.Binds());
        written = SaveIntoReadOnlyFolderWritesInPlace(m_dir.path());
    }
    EXPECT_TRUE(written);
    const std::string saved = ReadAll(Path("orig.ca2"));
    EXPECT_NE(saved, original);
    EXPECT_NE(saved.find("CHANGED"), std::string::npos);
}

}  // namespace
