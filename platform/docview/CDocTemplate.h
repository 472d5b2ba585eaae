#pragma once
// A document family: the extension it opens, its texts, and how to make its documents.
#include <QString>
#include <functional>
#include <memory>

#include "platform/docview/CDocument.h"

class CDocTemplate {
public:
    // The texts of the family's document string.
    struct Strings {
        QString extension;         // ".wv3": chosen by this extension, without regard to case
        QString filterName;        // "Wave Files (*.wv3)"
        QString newFileName;       // offered by File > New when not empty
        QString docTypeName;       // "TROV Job File"
        QString registrationName;  // "wv3.File"
        QString docName;           // the root of the names of new documents ("Untitled" when empty)
    };
    using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;

    CDocTemplate(int resourceId, Strings strings, DocumentFactory factory);
    virtual ~CDocTemplate();

    int GetResourceId() const { return m_resourceId; }
    const Strings& GetStrings() const { return m_strings; }

    // True when the file name ends with this template's extension, whatever its case.
    bool MatchesExtension(const QString& path) const;

    std::unique_ptr<CDocument> CreateNewDocument() const;

    // "Untitled1", "Untitled2", ...: the title of the next new document of this family.
    QString NextNewTitle();

private:
    int m_resourceId;
    Strings m_strings;
    DocumentFactory m_factory;
    int m_newCount = 0;
};
