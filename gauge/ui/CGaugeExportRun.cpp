/*
 * Repeats a cycle of choosing files and sending them to the gauge until the user closes the file
 * dialog. Pass shows the dialog without blocking, its finished handler calls ExportChosen, and the
 * runner's completion handler calls Pass again, after a failed connection too. Cancelling the
 * dialog, a name the gauge cannot take or an empty file leads to End, which emits finished. One
 * CuTROVComm serves all the cycles, connecting and disconnecting within each task.
 */
#include "gauge/ui/CGaugeExportRun.h"

#include <sys/stat.h>

#include <QFile>

#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "gauge/CuTROVComm.h"
#include "gauge/GaugeExport.h"
#include "gauge/GaugeImport.h"
#include "gauge/ui/GaugeTaskRunner.h"
#include "platform/FileDialogFilter.h"
#include "platform/RegistryStore.h"
#include "platform/ui/CFrameLink.h"
#include "platform/ui/CVekFileDialog.h"

namespace {

// The order matters: the texts are joined in this order, and the remembered filter index is a
// position in the list made from them.
constexpr uint32_t kStrFilters[] = {9510, 9500, 9505, 9512, 9504};
constexpr int kStrExportButton = 9401;
constexpr int kStrCloseButton = 9407;
constexpr int kStrExporting = 9454;
constexpr int kStrBadName = 9331;
constexpr int kStrEmptyFile = 9333;
constexpr int kStrExportError = 9298;

}  // namespace

CGaugeExportRun::CGaugeExportRun(const GaugeCommandContext& context, const std::string& address,
                                 QWidget* owner)
    : m_context(context), m_owner(owner) {
    // The runner must exist first, since the connection is built on its CommUi.
    m_runner = std::make_unique<GaugeTaskRunner>(owner, context.frame);
    m_comm = std::make_unique<CuTROVComm>(m_runner->CommUi(), *context.deviceIni, context.ftp,
                                          context.dataFolder);
    m_comm->SetTimeouts(context.timeouts);
    m_comm->m_strAddress = address;
}

CGaugeExportRun::~CGaugeExportRun() {
    delete m_dialog.data();
    // The runner is released before m_comm, because its task works through m_comm.
    m_runner.reset();
    m_comm.reset();
}

void CGaugeExportRun::Start() {
    Pass();
}

void CGaugeExportRun::Pass() {
    QString filter;
    for (uint32_t id : kStrFilters)
        filter += QString::fromStdString(VekLoadString(id));
    const QStringList filters = QtFileDialogFilters(filter);
    const QString folder = QFile::decodeName(ReadRememberedFolder(kFolderGaugeExport).c_str());
    auto* dialog = new CVekFileDialog(m_owner, QStringLiteral("Export Files to a uTROV-TS"), folder,
                                      filters.join(QStringLiteral(";;")),
                                      QString::fromStdString(VekLoadString(kStrExportButton)),
                                      QString::fromStdString(VekLoadString(kStrCloseButton)));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Setting the accept mode makes the dialog's buttons anew, with their stock captions.
    dialog->setLabelText(QFileDialog::Accept, dialog->GetOkCaption());
    dialog->setLabelText(QFileDialog::Reject, dialog->GetCancelCaption());
    // Without a callback the first filter is taken. An index outside the list selects nothing, so
    // the dialog keeps its own choice.
    m_preselectedFilter = m_context.exportFilterIndex ? m_context.exportFilterIndex() : 0;
    if (m_preselectedFilter >= 0 && m_preselectedFilter < filters.size())
        dialog->selectNameFilter(filters[m_preselectedFilter]);
    if (m_context.frame)
        m_context.frame->SetStatusText(QString());
    dialog->setWindowModality(Qt::ApplicationModal);
    // When an empty choice leads straight back here, the old dialog is still emitting finished, so
    // it may only be deleted later, not at once.
    if (m_dialog)
        m_dialog->deleteLater();
    m_dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog, filters](int result) {
        // The filter is stored even when the dialog was cancelled, but only if it is in the list
        // and has changed: with 0 preselected, choosing the third filter stores 2, and leaving the
        // first stores nothing.
        const int chosenFilter = static_cast<int>(filters.indexOf(dialog->selectedNameFilter()));
        if (chosenFilter >= 0 && chosenFilter != m_preselectedFilter &&
            m_context.storeExportFilterIndex)
            m_context.storeExportFilterIndex(chosenFilter);
        // The paths are copied out before the dialog is given up; deleteLater is needed because
        // this handler runs inside the dialog's own signal.
        const QStringList paths = dialog->selectedFiles();
        dialog->deleteLater();
        if (result != QDialog::Accepted) {
            End();
            return;
        }
        ExportChosen(paths);
    });
    dialog->show();
}

void CGaugeExportRun::ExportChosen(const QStringList& paths) {
    std::vector<std::string> files;
    for (const QString& p : paths)
        files.push_back(QFile::encodeName(p).toStdString());
    if (files.empty()) {
        Pass();
        return;
    }
    // The names first: a name the gauge cannot take ends the run before anything is sent.
    for (const std::string& path : files) {
        if (!gaugeexport::IsExportableName(gaugeexport::FileNamePart(path))) {
            ShowMessageBox(VekLoadString(kStrBadName), kMbIconExclamation);
            End();
            return;
        }
    }
    // The folder of the last chosen file is remembered once all names have passed, even if an
    // empty file then ends the run.
    RememberFolderOf(kFolderGaugeExport, files.back());
    // Adds up the bar's range before connecting: files of 1000 and 2500 bytes give 3500. A file
    // that stat cannot read adds nothing but stays in the list, while one empty file ends the run
    // with nothing sent.
    uint64_t total = 0;
    for (const std::string& path : files) {
        struct stat st = {};
        if (::stat(path.c_str(), &st) != 0)
            continue;
        if (st.st_size == 0) {
            ShowMessageBox(VekLoadString(kStrEmptyFile), kMbIconExclamation);
            End();
            return;
        }
        total += static_cast<uint64_t>(st.st_size);
    }

    struct Outcome {
        bool connected = false;
        std::string connectFailure;
    };
    auto outcome = std::make_shared<Outcome>();
    m_runner->Start(
        VekLoadString(kStrExporting),
        [this, files, total, outcome] {
            if (!m_comm->Connect()) {
                // The message is taken before Disconnect, while the client that holds it is still
                // at hand; with no client the text is empty.
                outcome->connectFailure = m_comm->m_pFtp ? m_comm->m_pFtp->m_strMessage : "";
                m_comm->Disconnect();
                return;
            }
            outcome->connected = true;
            m_comm->StartProgress(kStrExporting, total);
            m_comm->m_dirList.clear();
            for (const std::string& path : files) {
                struct stat st = {};
                // The size is read again just before sending, so it may differ from the one
                // counted in the total; a failed stat passes 0.
                const int64_t size = ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
                const int result = m_comm->ExportFiles(path, size);
                if (result < 0)
                    ShowMessageBox(VekFormatString(kStrExportError, gaugeexport::FileNamePart(path),
                                                   m_comm->GetResultText(result)),
                                   kMbIconExclamation);
                // A failed file alone does not stop the loop: if the second of three is refused
                // and the connection holds, the third is still sent. Cancel, an abort or a lost
                // connection skips the rest.
                if (m_runner->IsCancelled() || !m_comm->m_pFtp || m_comm->m_pFtp->m_bAbort ||
                    !m_comm->m_pFtp->m_bConnected)
                    break;
            }
            m_comm->Disconnect();
        },
        [this, outcome] {
            if (m_context.frame)
                m_context.frame->SetStatusText(QString());
            if (!outcome->connected)
                ShowMessageBox(gaugeimport::ConnectFailureText(outcome->connectFailure),
                               kMbIconExclamation);
            Pass();
        });
}

// The flag lets finished go out once, however often End is reached.
void CGaugeExportRun::End() {
    if (m_ended)
        return;
    m_ended = true;
    emit finished();
}
