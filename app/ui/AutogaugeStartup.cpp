#include "app/ui/AutogaugeStartup.h"

#include <QFile>

#include "app/CTrovConnectApp.h"
#include "autogauge/ui/CAGRecDlg.h"
#include "jobs/CWVXDoc.h"
#include "jobs/VekAGJobEngine.h"

void InstallAutogauge(CTrovConnectApp& app) {
    CWVXDoc::SetEngineFactory(MakeVekAGJobEngineFactory(MakeInteractiveCalRecordChooser(
        [&app](const std::string& path) { app.OpenDocumentFile(QFile::decodeName(path.c_str())); })));
}
