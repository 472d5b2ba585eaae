#pragma once
// The job and log documents' export of their measurement data: the ".prn"/XML export with its
// file and job-field dialogs, and (jobs only) the export to the plant database, over the main
// window.

class QWidget;

// Installs both exports' runs on the job document (CWVXDoc::SetExportRunners) and the text
// export's on the log document (CLoXDoc::SetExportRunner).
void InstallJobExportRunners(QWidget* mainWindow);
