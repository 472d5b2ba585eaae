/*
 * Builds the document templates of the program's file families and the matching desktop file
 * types. A factory registered under a resource id goes into a shared map, which MakeTemplate reads
 * when it joins the factory to the texts from StringsFor. A registration therefore has to come
 * before the template is made. Start-up and the desktop list walk the same array of ids, so they
 * cover the same families in the same order.
 */
#include "app/AppTemplates.h"

#include <QFileInfo>
#include <map>

namespace apptemplates {
namespace {

std::map<int, CDocTemplate::DocumentFactory>& Factories() {
    // Built on the first call, so a registration made during static initialisation still finds a
    // live map.
    static std::map<int, CDocTemplate::DocumentFactory> factories;
    return factories;
}

// Stands in for a family whose document is not part of the program yet.
class CPlaceholderDoc : public CDocument {
public:
    // Nothing of the family is there to save: its save commands stay disabled.
    CPlaceholderDoc() {
        for (int id : {docviewcmd::kFileSave, docviewcmd::kFileSaveAs})
            SetCommandHandler(id, {}, [] { return false; });
    }
    bool OnOpenDocument(const QString& path) override {
        const CDocTemplate* t = GetDocTemplate();
        const QFileInfo info(path);
        // A document without a template cannot check the extension, so the open fails; folders and
        // unreadable files fail too.
        return t && t->MatchesExtension(path) && info.isFile() && info.isReadable();
    }
    bool OnSaveDocument(const QString&) override { return false; }
};

}  // namespace

CDocTemplate::Strings StringsFor(int id) {
    CDocTemplate::Strings s;
    switch (id) {
        case kJobWv2:
            s = {".wv2", "Wave Files (*.wv2)", "", "TROV Job File", "wv2.File", ""};
            break;
        case kJobWv3:
            s = {".wv3", "Wave Files (*.wv3)", "Wave File [.wv3]", "TROV Job File", "wv3.File", ""};
            break;
        case kCalibration:
            s = {".ca2",          "Cal Files (*.ca2)", "Calibration File [ .ca2 ]",
                 "TROV Cal File", "ca2.File",          ""};
            break;
        case kLogPrn:
            s = {".prn", "Log Files (*.prn)", "", "TROV Log File", "prn.File", ""};
            break;
        case kCalForm:
            s = {".cfm",
                 "Cal Data Files (*.cfm)",
                 "Calibration Data File [ .cfm ]",
                 "TROV Cal Data File",
                 "cfm.File",
                 ""};
            break;
        case kLogCsv:
            s = {".csv", "CSV Files (*.csv)", "", "TROV CSV File", "csv.File", ""};
            break;
        default:
            // An unknown id is no error: its strings stay as default-constructed.
            break;
    }
    return s;
}

void RegisterDocumentFactory(int resourceId, CDocTemplate::DocumentFactory factory) {
    // A second registration for the same id replaces the first.
    Factories()[resourceId] = std::move(factory);
}

std::unique_ptr<CDocTemplate> MakeTemplate(int id) {
    auto it = Factories().find(id);
    // The template gets its own copy of the factory, so later registrations leave it unchanged.
    CDocTemplate::DocumentFactory factory =
        it != Factories().end()
            ? it->second
            : CDocTemplate::DocumentFactory([] { return std::make_unique<CPlaceholderDoc>(); });
    return std::make_unique<CDocTemplate>(id, StringsFor(id), std::move(factory));
}

namespace {
// An id added here reaches both the start-up templates and the desktop types; kLogCsv has texts
// but is in neither.
constexpr int kStartupFamilies[] = {kJobWv2, kJobWv3, kCalibration, kLogPrn, kCalForm};
}  // namespace

void AddStartupTemplates(CDocManager& manager) {
    for (int id : kStartupFamilies)
        manager.AddDocTemplate(MakeTemplate(id));
}

QList<shellfiletypes::FileType> DesktopFileTypes() {
    QList<shellfiletypes::FileType> types;
    for (int id : kStartupFamilies) {
        const CDocTemplate::Strings s = StringsFor(id);
        shellfiletypes::FileType type;
        type.extension = s.extension;
        // Drops the leading dot: ".wv2" gives "application/x-trov-wv2".
        type.mimeType = "application/x-trov-" + s.extension.mid(1).toLower();
        type.comment = s.docTypeName;
        // The logs are lines of text; the other files are binary.
        type.text = id == kLogPrn;
        types.append(type);
    }
    return types;
}

}  // namespace apptemplates
