#pragma once
// The measurement-data export's windows: the save-file dialog and the XML job fields, handed to
// an exporter.

#include "jobs/CTextExport.h"

class QWidget;

// Gives the exporter the program's save-file dialog (".prn" and ".xml", "xml" added to a name
// without extension, asking before replacing a file) and the "Populate Export Elements" dialog.
void InstallTextExportDialogs(CTextExport& exporter, QWidget* parent);
