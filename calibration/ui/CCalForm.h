#pragma once
// The calibration-data form: the window in which the user calibrates layer velocities from a job
// or ".csv" log whose records were measured as consecutive trials on samples of known thickness.
// It attaches to its source, asks for the trials per sample, shows one row per sample in a grid
// (a check to leave a sample out, its number, then the given thickness of each layer), keeps the
// entries in the form file and, on Compute Velocities, opens the velocity report beside it.
//
// The form is a view of its document's data set (CalFormModel), which outlives it: the report and
// the save question at the document's close work on the same data whatever window closes first.
//
// The grid's keys keep the focus inside the sample rows and layer columns, wrapping round at the
// edges, and a click or an arrow onto a thickness cell opens its editor at once
// (calibration/CalFormNavigation.h).

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "calibration/CCalFormDoc.h"
#include "calibration/ui/CCalDataView.h"
#include "platform/docview/CCmdTarget.h"

class CCalTrialDlg;
class CDocFrame;
class CGridCtrl;
class CalFormModel;
class QLabel;
class QLineEdit;
class QPushButton;

class CCalForm : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    // Commands of its buttons.
    static constexpr int kComputeVelocities = 32848;
    static constexpr int kClearAll = 1032;
    static constexpr int kSave = 1034;
    static constexpr int kClose = 2;
    // The cell editor of every thickness cell.
    static constexpr const char* kEditorProgId = "VEK.GridEditCtrl.1";

    // Messages and texts.
    static constexpr uint32_t kMsgSourceClosed = 9204;
    static constexpr uint32_t kMsgCalibrateUsing = 9206;
    static constexpr uint32_t kMsgCannotAttach = 9207;
    static constexpr uint32_t kMsgSelectFile = 9208;
    static constexpr uint32_t kMsgCannotOpen = 9209;
    static constexpr uint32_t kMsgAreYouSure = 9325;
    static constexpr uint32_t kStrSample = 9110;
    static constexpr uint32_t kStrCalibrateButton = 9400;
    static constexpr uint32_t kStrChooseTitle = 9470;
    static constexpr uint32_t kStrFilterWave = 9500;
    static constexpr uint32_t kStrFilterCsv = 9507;
    static constexpr uint32_t kStrFilterJobsAndLogs = 9769;
    static constexpr uint32_t kStrFilterOlderWave = 9770;
    // The form's own texts: dialog 164 x 100000 + control id.
    static constexpr uint32_t kDialogText = 16400000;

    // How the form asks for a source file and runs the trials dialog; tests answer them.
    struct Prompts {
        // The chosen path; empty when the user cancelled.
        std::function<QString(QWidget* parent)> chooseSourceFile;
        // QDialog::Accepted or Rejected.
        std::function<int(CCalTrialDlg& dialog)> runTrials;
    };
    // Returns the prompts before; empty members restore the interactive ones.
    static Prompts SetPrompts(Prompts prompts);
    // The filters of the dialog that chooses a source file: all sources first, then each kind.
    static QStringList SourceFileFilters();

    explicit CCalForm(CCalFormDoc& doc, QWidget* parent = nullptr);
    ~CCalForm() override;

    // Chooses the source, opens its form file, asks for the trials and builds the samples and
    // the grid. False when any step was refused or failed: the form's window then closes.
    // Gives the keyboard focus to the grid, with the editor open on its focus cell.
    void FocusGrid();
    bool OnInitialUpdate();
    // The source: the job of the window that was active before the form (after asking), else a
    // job or ".csv" log chosen in a file dialog. False when none was attached.
    bool ChooseSource();
    void SetUpGrid();
    // The units caption and the grid shown anew.
    void RefreshGrid();

    void OnComputeVelocities();
    // Takes the text of an open cell editor into its cell and closes the editor.
    void CommitEdit();
    // Writes the form file; false when nothing was written.
    bool OnSave();
    void OnClearAll();
    bool ComputeVelocities();
    float GetStdDev(int layer) const;

    // Null once the document has closed.
    CalFormModel* Form() const;
    CCalFormDoc* Document() const { return m_pDoc.data(); }
    CGridCtrl* Grid() const { return m_pGrid; }
    QLineEdit* CommentsEdit() const { return m_pComments; }
    QLabel* UnitsLabel() const { return m_pUnits; }
    QPushButton* Button(int command) const;
    // The open report, or null.
    CCalDataView* Report() const;

    // The check and cross shown in the check column (drawn on magenta, which is left out).
    static const QPixmap& CheckPicture();
    static const QPixmap& CrossPicture();

signals:
    // The form's window is to close (Close, or a failed start).
    void closeRequested();

private:
    void WireGrid();
    void Detach();
    // The window that was active in the main window's area before the form's own.
    CDocFrame* PreviousActiveFrame() const;
    CDocFrame* FrameOf(const void* doc) const;

    void OnGridKeyDown(short& keyCode, short shift);
    void OnGridSelect(int row, int columnId);
    void OnGridSetData(int row, int columnId, const QString& text);

    QPointer<CCalFormDoc> m_pDoc;
    QPointer<CCalDataView> m_pReport;
    QLineEdit* m_pComments = nullptr;
    QLabel* m_pUnits = nullptr;
    CGridCtrl* m_pGrid = nullptr;
    QPushButton* m_pCompute = nullptr;
    QPushButton* m_pClearAll = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pClose = nullptr;
    short m_nLastKey = 0;
    bool m_bMouseDown = false;
};
