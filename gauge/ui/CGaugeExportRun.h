#pragma once
// One run of the export to the gauge: the file dialog ("Export"/"Close") again and again, each
// pass checking the chosen names and sizes and then sending the files as one task of a
// GaugeTaskRunner on one connection. The run ends when the user closes the file dialog, or after
// a rejected name or an empty file; finished() tells the command.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <string>

#include "gauge/ui/GaugeCommandContext.h"
#include "platform/ui/CVekFileDialog.h"
class CuTROVComm;
class GaugeTaskRunner;
class QWidget;

class CGaugeExportRun : public QObject {
    Q_OBJECT
public:
    CGaugeExportRun(const GaugeCommandContext& context, const std::string& address, QWidget* owner);
    ~CGaugeExportRun() override;

    // Opens the first pass's file dialog.
    void Start();
    // The pass for files chosen in the dialog (what its "Export" button does).
    void ExportChosen(const QStringList& paths);

    CVekFileDialog* FileDialog() const { return m_dialog.data(); }
    GaugeTaskRunner& Runner() const { return *m_runner; }

signals:
    void finished();

private:
    void Pass();
    void End();

    GaugeCommandContext m_context;
    QWidget* m_owner;
    std::unique_ptr<GaugeTaskRunner> m_runner;
    std::unique_ptr<CuTROVComm> m_comm;
    QPointer<CVekFileDialog> m_dialog;
    int m_preselectedFilter = 0;
    bool m_ended = false;
};
