/*
 * Runs CDocManager on plain-text documents in a temporary folder: matching a path to a template,
 * opening, reusing, saving and closing files, the recent list, and the MDI windows that follow the
 * documents. Families registers templates whose factories make a TextDoc, which is why tests may
 * cast what the manager returns to TextDoc. A test steers the outcome through the file's text, the
 * document's failSave switch and the prompt callbacks it gives the manager, which must be set
 * before the close that needs them. The QApplication is set up before the tests run because the
 * last test builds widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <map>

#include "platform/docview/CDocManager.h"
#include "platform/docview/ui/CDocFrame.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "tests/support/QtTempFolder.h"

namespace {

// Widget tests need one application object for the whole program.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Qt allows one application object at a time. If one exists already, m_app stays null and
        // the delete in TearDown does nothing.
        if (!QApplication::instance())
            m_app = new QApplication(m_argc, m_argv);
    }
    void TearDown() override { delete m_app; }

private:
    // QApplication keeps using argc and argv for as long as it lives, so they are members here and
    // not locals of SetUp.
    int m_argc = 1;
    char m_name[16] = "test_platform";
    char* m_argv[2] = {m_name, nullptr};
    QApplication* m_app = nullptr;
};
[[maybe_unused]] auto* const g_qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// A document that reads and writes its file as plain text; it refuses files not ending in
// ".ok" anywhere in their name, so opening can fail on purpose.
class TextDoc : public CDocument {
public:
    bool OnOpenDocument(const QString& path) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        text = QString::fromUtf8(file.readAll());
        ++opens;
        // A text starting with "bad" fails the open after the file was read and counted in opens;
        // a missing file fails before either.
        return !text.startsWith("bad");
    }
    bool OnSaveDocument(const QString& path) override {
        // Checked before the file is opened, because WriteOnly would already have emptied it.
        if (failSave)
            return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        savedTo = path;
        // Compares bytes, not characters: "é" is one QChar but two bytes in UTF-8. A failed write
        // returns -1 and never matches.
        return file.write(text.toUtf8()) == text.toUtf8().size();
    }
    QString text;
    QString savedTo;
    int opens = 0;
    bool failSave = false;
};

struct Families {
    CDocManager manager;
    Families() {
        // The order matters: a path whose extension matches no entry goes to the first one, 129.
        const std::pair<int, const char*> list[] = {{129, ".wv2"}, {130, ".wv3"}, {133, ".ca2"},
                                                    {134, ".prn"}, {183, ".cfm"}, {184, ".csv"}};
        for (const auto& [id, ext] : list) {
            CDocTemplate::Strings strings;
            strings.extension = ext;
            // Only templates with a newFileName are offered for new documents, so
            // GetNewFileTemplates gives 130, 133 and 183 in this order.
            if (id == 130 || id == 133 || id == 183)
                strings.newFileName = "new";
            manager.AddDocTemplate(std::make_unique<CDocTemplate>(
                id, strings, [] { return std::make_unique<TextDoc>(); }));
        }
    }
};

class DocFiles : public ::testing::Test {
protected:
    // Making the same name again truncates the file back to text. The QFile closes on return, so
    // the content is on disk before a test opens the path.
    QString Make(const QString& name, const QByteArray& text = "good") {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    // Declared before f, so the manager and its documents are destroyed while the folder still
    // exists.
    trovtest::QtTempFolder dir;
    Families f;
};

}  // namespace

TEST(DocTemplates, TemplateForEachExtension) {
    Families f;
    const std::map<QString, int> cases = {
        {"/d/job.wv3", 130},  {"/d/JOB.WV3", 130},
        {"/d/job.Wv2", 129},  {"/d/cal.ca2", 133},
        {"/d/log.prn", 134},  {"/d/log.CSV", 184},
        {"/d/form.cfm", 183}, {"/d/cal.cal", 129},       // nothing opens .cal: the first family
        {"/d/noext", 129},    {"/d/dir.wv3/file", 129},  // the extension of a folder does not count
        {"/d/.wv3", 130},     {"wv3", 129},
    };
    // Case is ignored and only the last path component counts: "/d/JOB.WV3" gives 130,
    // "/d/dir.wv3/file" falls back to 129, and "wv3" without a dot is no extension.
    for (const auto& [path, id] : cases) {
        ASSERT_NE(f.manager.MatchTemplate(path), nullptr);
        EXPECT_EQ(f.manager.MatchTemplate(path)->GetResourceId(), id) << path.toStdString();
    }
    // The fallback needs at least one template; with none registered, matching and opening both
    // give null.
    CDocManager empty;
    EXPECT_EQ(empty.MatchTemplate("/d/job.wv3"), nullptr);
    EXPECT_EQ(empty.OpenDocumentFile("/d/job.wv3"), nullptr);

    std::vector<int> newIds;
    for (CDocTemplate* t : f.manager.GetNewFileTemplates())
        newIds.push_back(t->GetResourceId());
    EXPECT_EQ(newIds, (std::vector<int>{130, 133, 183}));
}

TEST_F(DocFiles, AnOpenDocumentIsReused) {
    const QString path = Make("job.wv3");
    CDocument* first = f.manager.OpenDocumentFile(path);
    ASSERT_NE(first, nullptr);
    int activated = 0;
    // Connected after the first open, so the count covers only the second request.
    QObject::connect(&f.manager, &CDocManager::documentActivated, [&](CDocument*) { ++activated; });
    // The same file by another spelling of its path.
    EXPECT_EQ(f.manager.OpenDocumentFile(dir.path() + "/./job.wv3"), first);
    EXPECT_EQ(f.manager.GetDocuments().size(), 1u);
    EXPECT_EQ(static_cast<TextDoc*>(first)->opens, 1);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(first->GetTitle(), "job.wv3");
    EXPECT_EQ(first->GetDocTemplate()->GetResourceId(), 130);
}

TEST_F(DocFiles, AFailedOpenLeavesNothingBehind) {
    int opened = 0;
    QObject::connect(&f.manager, &CDocManager::documentOpened, [&](CDocument*) { ++opened; });
    // Three ways to fail: refused after reading, missing, and an empty path. None may leave a
    // document, a recent entry or a documentOpened signal.
    EXPECT_EQ(f.manager.OpenDocumentFile(Make("broken.wv3", "bad")), nullptr);
    EXPECT_EQ(f.manager.OpenDocumentFile(dir.filePath("missing.wv3")), nullptr);
    EXPECT_EQ(f.manager.OpenDocumentFile(QString()), nullptr);
    EXPECT_TRUE(f.manager.GetDocuments().empty());
    EXPECT_TRUE(f.manager.RecentFiles().Entries().isEmpty());
    EXPECT_EQ(opened, 0);
}

TEST(RecentFiles, NewestFirstEachOnceAtMostEight) {
    CRecentFileList list;
    // Ten entries go into a list of eight, so "/f1" and "/f2" drop off the end and "/f3" is the
    // oldest left.
    for (int i = 1; i <= 10; ++i)
        list.Add(QString("/f%1").arg(i));
    EXPECT_EQ(list.Entries().size(), 8);
    EXPECT_EQ(list.Entries().front(), "/f10");
    EXPECT_EQ(list.Entries().back(), "/f3");
    // An entry already present moves to the front and is not inserted twice, so the size stays 8.
    list.Add("/f5");
    EXPECT_EQ(list.Entries().front(), "/f5");
    EXPECT_EQ(list.Entries().count("/f5"), 1);
    EXPECT_EQ(list.Entries().size(), 8);
    list.Add(QString());
    EXPECT_EQ(list.Entries().size(), 8);
    // Load keeps the given order, where Add puts the newest first. It skips the empty entry and
    // the second "/a", then stops at eight, which leaves out "/i".
    list.Load({"/a", "", "/b", "/a", "/c", "/d", "/e", "/f", "/g", "/h", "/i"});
    EXPECT_EQ(list.Entries(), (QStringList{"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h"}));
}

TEST_F(DocFiles, AskToSaveOnClose) {
    struct Case {
        CDocManager::SaveAnswer answer;
        bool failSave;
        bool closed;
        bool saved;
    };
    const Case cases[] = {
        {CDocManager::SaveAnswer::Yes, false, true, true},
        {CDocManager::SaveAnswer::Yes, true, false, false},  // a failed save keeps it open
        {CDocManager::SaveAnswer::No, false, true, false},
        {CDocManager::SaveAnswer::Cancel, false, false, false},
    };
    for (const Case& c : cases) {
        // Each case needs its own manager: a document kept open by a failed save or Cancel would
        // be reused for the same path, with its old flags.
        Families local;
        auto* doc = static_cast<TextDoc*>(local.manager.OpenDocumentFile(Make("job.wv3")));
        ASSERT_NE(doc, nullptr);
        doc->text = "changed";
        doc->failSave = c.failSave;
        doc->SetModifiedFlag();
        int asked = 0;
        local.manager.SetSavePrompt([&](CDocument&) {
            ++asked;
            return c.answer;
        });
        bool saved = false;
        // A save shows as the modified flag being cleared. Answering No closes the document
        // without clearing it, so saved stays false.
        QObject::connect(doc, &CDocument::modifiedChanged, [&](bool m) { saved = !m; });
        EXPECT_EQ(local.manager.CloseDocument(doc), c.closed);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(local.manager.GetDocuments().size(), c.closed ? 0u : 1u);
    }
    // An unmodified document closes without a question.
    Families local;
    CDocument* doc = local.manager.OpenDocumentFile(Make("job.wv3"));
    // Being called at all fails the test; Cancel would then also keep the document open.
    local.manager.SetSavePrompt([](CDocument&) -> CDocManager::SaveAnswer {
        ADD_FAILURE() << "asked";
        return CDocManager::SaveAnswer::Cancel;
    });
    EXPECT_TRUE(local.manager.CloseDocument(doc));
}

TEST_F(DocFiles, SavingANewDocumentAsksForItsPath) {
    CDocTemplate* t = f.manager.FindTemplate(133);
    auto* doc = static_cast<TextDoc*>(f.manager.OpenNewDocument(t));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Untitled1");
    EXPECT_TRUE(doc->GetPathName().isEmpty());
    doc->SetModifiedFlag();
    f.manager.SetSavePrompt([](CDocument&) { return CDocManager::SaveAnswer::Yes; });
    // Giving up on the path keeps the document open.
    f.manager.SetSaveAsPrompt([](CDocument&) { return QString(); });
    // Yes leads to a save, the new document has no path, and an empty answer to the path question
    // counts as giving up, so the close is refused.
    EXPECT_FALSE(f.manager.CloseAllDocuments());
    EXPECT_EQ(f.manager.GetDocuments().size(), 1u);
    const QString target = dir.filePath("new.ca2");
    f.manager.SetSaveAsPrompt([&](CDocument&) { return target; });
    EXPECT_TRUE(f.manager.CloseAllDocuments());
    EXPECT_TRUE(f.manager.GetDocuments().empty());
    EXPECT_TRUE(QFile::exists(target));
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // and does not crash.
    EXPECT_EQ(f.manager.RecentFiles().Entries().value(0), target);
}

TEST_F(DocFiles, OneChildWindowPerDocument) {
    QMdiArea area;
    CMdiDocHost host(f.manager, area);
    int made = 0;
    // Registered for 130 only. The .prn document, template 134, still gets a window, so made stays
    // 1 while the area holds two.
    host.RegisterFrameFactory(130, [&](CDocManager& m, CDocument& d) {
        ++made;
        return new CDocFrame(m, d);
    });
    CDocument* job = f.manager.OpenDocumentFile(Make("a.wv3"));
    CDocument* log = f.manager.OpenDocumentFile(Make("b.prn"));
    f.manager.OpenDocumentFile(dir.filePath("a.wv3"));
    EXPECT_EQ(made, 1);
    ASSERT_EQ(area.subWindowList().size(), 2);
    EXPECT_EQ(host.ActiveDocument(), job);  // asked for again, it comes forward
    EXPECT_EQ(host.FindFrame(log)->windowTitle(), "b.prn");

    // Closing the window closes the document; a cancelled question keeps both.
    log->SetModifiedFlag();
    EXPECT_EQ(host.FindFrame(log)->windowTitle(), "b.prn *");
    f.manager.SetSavePrompt([](CDocument&) { return CDocManager::SaveAnswer::Cancel; });
    host.FindFrame(log)->close();
    QApplication::processEvents();
    EXPECT_EQ(area.subWindowList().size(), 2);
    // The cancelled close left the document modified, so closing again asks again, and No now lets
    // both document and window go.
    f.manager.SetSavePrompt([](CDocument&) { return CDocManager::SaveAnswer::No; });
    host.FindFrame(log)->close();
    QApplication::processEvents();
    EXPECT_EQ(f.manager.GetDocuments().size(), 1u);
    EXPECT_EQ(area.subWindowList().size(), 1);

    // Closing the document closes its window.
    EXPECT_TRUE(f.manager.CloseDocument(job));
    QApplication::processEvents();
    EXPECT_TRUE(area.subWindowList().isEmpty());
}
