#pragma once
// The base of every document the program opens: a file, its title and its modified flag. A
// document receives the commands of its windows after their active view (CCmdTarget).
#include <QObject>
#include <QString>

#include "platform/docview/CCmdTarget.h"

class CDocManager;
class CDocTemplate;

class CDocument : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CDocument();
    ~CDocument() override;

    // The full path of the file; empty for a new document not saved yet.
    const QString& GetPathName() const { return m_pathName; }
    // Stores the path and makes its file name the title.
    virtual void SetPathName(const QString& path);

    // The file name, or the name given to a new document.
    const QString& GetTitle() const { return m_title; }
    void SetTitle(const QString& title);

    bool IsModified() const { return m_modified; }
    virtual void SetModifiedFlag(bool modified = true);

    CDocTemplate* GetDocTemplate() const { return m_docTemplate; }
    // The manager that holds the document; null until it is adopted.
    CDocManager* GetDocManager() const { return m_docManager; }
    // Close, Save and Save As the standard way (given by the manager). They come last on a
    // command's route through the document's window: a family's own rules, on the document or
    // its window, come first.
    CCmdTarget& StandardCommands() { return m_standardCommands; }

    // A new, empty document. The default has nothing to prepare.
    virtual bool OnNewDocument();
    // Reads the file; false when it cannot be read (the document is then discarded).
    virtual bool OnOpenDocument(const QString& path);
    // Writes the file; false when it could not be written (the original stays untouched).
    virtual bool OnSaveDocument(const QString& path);
    // Called once, right before the document is closed and destroyed.
    virtual void OnCloseDocument();

signals:
    void titleChanged(const QString& title);
    void modifiedChanged(bool modified);

private:
    friend class CDocManager;
    CDocTemplate* m_docTemplate = nullptr;
    CDocManager* m_docManager = nullptr;
    CCmdTarget m_standardCommands;
    QString m_pathName;
    QString m_title;
    bool m_modified = false;
};
