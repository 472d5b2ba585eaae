/*
 * Builds closures that run the exports of a job or log document and hands them to the two document
 * classes as their runners. Each closure gets its document only when it runs and carries just a
 * guarded pointer to the main window as parent for dialogs.
 */
#include "app/ui/JobExportCommands.h"

#include <QFile>
#include <QPointer>
#include <QWidget>

#include "app/CLanguageMgr.h"
#include "jobs/CLoXDoc.h"
#include "jobs/CTextExport.h"
#include "jobs/CWVXDoc.h"
#include "jobs/VekWVXJobSource.h"
#include "jobs/ui/CIPQCExportUi.h"
#include "jobs/ui/TextExportUi.h"

void InstallJobExportRunners(QWidget* mainWindow) {
    // The runners are stored beyond this call; QPointer turns null when the window is destroyed,
    // so they never hold a dangling parent.
    QPointer<QWidget> parent(mainWindow);
    auto textExport = [parent](CWVXDoc& doc) {
        if (!doc.GetJobFile())
            return;
        CTextExport exporter;
        InstallTextExportDialogs(exporter, parent);
        // With no language manager the exporter keeps its own number format.
        if (const CLanguageMgr* language = CLanguageMgr::ProgramManager())
            exporter.numberFormat = [language](const char* format, double value) {
                return language->FormatNumber(format, value);
            };
        exporter.ExportJob(
            *doc.GetJobFile(), QFile::encodeName(doc.GetPathName()).toStdString(),
            [&doc](int32_t record, int32_t layer) { return doc.GetLayerTime(record, layer); });
    };
    auto databaseExport = [parent](CWVXDoc& doc) {
        VekWVXJobSource job(doc.GetJobFile());
        RunIPQCExport(job, parent);
    };
    CWVXDoc::SetExportRunners(textExport, databaseExport);
    // Log records need no layer-time callback, unlike the job's text export.
    CLoXDoc::SetExportRunner([parent](CLoXDoc& doc) {
        if (!doc.GetLog())
            return;
        CTextExport exporter;
        InstallTextExportDialogs(exporter, parent);
        if (const CLanguageMgr* language = CLanguageMgr::ProgramManager())
            exporter.numberFormat = [language](const char* format, double value) {
                return language->FormatNumber(format, value);
            };
        exporter.ExportLog(*doc.GetLog(), QFile::encodeName(doc.GetPathName()).toStdString());
    });
}
