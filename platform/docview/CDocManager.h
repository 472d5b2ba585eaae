#pragma once
// The document manager: the registered document families, the open documents and the recent
// files. It knows nothing of windows; a frame host listens to its signals and shows each open
// document in one child window.
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/docview/CDocTemplate.h"
#include "platform/docview/CDocument.h"
#include "platform/docview/CRecentFileList.h"

class CDocManager : public QObject {
    Q_OBJECT
public:
    enum class SaveAnswer { Yes, No, Cancel };
    // Asks whether to save a modified document before it closes.
    using SavePrompt = std::function<SaveAnswer(CDocument&)>;
    // Asks for the path of a document that has none yet; empty when the user gave up.
    using SaveAsPrompt = std::function<QString(CDocument&)>;

    CDocManager();
    ~CDocManager() override;

    // Registration: later families are added in the order they should be tried.
    CDocTemplate* AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
    std::vector<CDocTemplate*> GetTemplates() const;
    CDocTemplate* FindTemplate(int resourceId) const;
    // The family that opens the path: the first whose extension matches, without regard to
    // case; the first family for any other extension; null when none is registered.
    CDocTemplate* MatchTemplate(const QString& path) const;

    // Opens the file, or gives the document that has it open already. Null when the file
    // cannot be opened. A file that opens joins the recent-file list.
    CDocument* OpenDocumentFile(const QString& path);
    // A new, untitled document of the family; null when it cannot be prepared.
    CDocument* OpenNewDocument(CDocTemplate* docTemplate);
    // Families offered by File > New: those with a new-file name.
    std::vector<CDocTemplate*> GetNewFileTemplates() const;

    // Asks to save when the document is modified; false when the user cancelled or the save
    // failed.
    bool SaveModified(CDocument& doc);
    // Saves to the document's path, or asks for one first.
    bool DoSave(CDocument& doc, bool askForPath);
    // Saves to a path chosen elsewhere (a family's own Save As); the document then carries that
    // path and it joins the recent-file list.
    bool SaveDocumentAs(CDocument& doc, const QString& path);
    // Closes the document after asking to save (unless askToSave is false); false when the
    // document stays open.
    bool CloseDocument(CDocument* doc, bool askToSave = true);
    // Asks for every modified document, then closes all; false (and nothing closed) on cancel.
    bool CloseAllDocuments(bool askToSave = true);

    std::vector<CDocument*> GetDocuments() const;
    CDocument* FindOpenDocument(const QString& path) const;

    CRecentFileList& RecentFiles() { return m_recentFiles; }

    void SetSavePrompt(SavePrompt prompt) { m_savePrompt = std::move(prompt); }
    void SetSaveAsPrompt(SaveAsPrompt prompt) { m_saveAsPrompt = std::move(prompt); }

    // The form in which paths are compared and kept: absolute, with links resolved when the
    // file exists.
    static QString NormalisePath(const QString& path);

signals:
    // A document was opened or created: show it.
    void documentOpened(CDocument* doc);
    // An open document was asked for again: bring its window forward.
    void documentActivated(CDocument* doc);
    // The document is about to be destroyed: close its window without asking.
    void documentClosing(CDocument* doc);
    void recentFilesChanged();

private:
    CDocument* Adopt(std::unique_ptr<CDocument> doc, CDocTemplate* docTemplate);

    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::vector<std::unique_ptr<CDocument>> m_documents;
    CRecentFileList m_recentFiles;
    SavePrompt m_savePrompt;
    SaveAsPrompt m_saveAsPrompt;
};
