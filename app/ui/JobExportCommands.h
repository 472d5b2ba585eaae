#pragma once
// The job document's export of its measurement data: the ".prn"/XML export with its file and
// job-field dialogs, and the export to the plant database, both over the main window.

class QWidget;

// Installs both exports' runs on the job document (CWVXDoc::SetExportRunners).
void InstallJobExportRunners(QWidget* mainWindow);
