#pragma once
// The modeless "Autogauge" dialog beside a job frame: the calibration source (guide list or
// calibration file), the run buttons, the progress of a run, the confidence threshold and the
// Autogauge parameter file. It shows what its CAGRunController holds and forwards the user's
// commands to it; the job document and its views reach it as a JobAutogaugeDialog.

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/VekObserver.h"
#include "jobs/JobAutogauge.h"
#include "jobs/autogauge/CAGRunController.h"

class CWVXDoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTreeWidget;

class CAGDlg : public QDialog, public JobAutogaugeDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 140;

    // What the dialog asks of the application: opening a file as a document ("Open"), and the
    // pick-one-name dialog for "Group" (the names, the current group; nothing when cancelled).
    struct Hooks {
        std::function<void(const std::string& path)> openDocument;
        std::function<std::optional<std::string>(
            QWidget* parent, const std::vector<std::string>& names, const std::string& current)>
            chooseGroup;
    };
    static void SetHooks(Hooks hooks);

    // For CWVXDoc::SetDialogFactory: creates, initialises, places and shows the dialog beside
    // the document's frame. Null, and nothing made, while Autogauge is disabled in the settings.
    static JobAutogaugeDialog* Create(CWVXDoc& doc, bool batch);

    CAGDlg(CWVXDoc& doc, QWidget* parent = nullptr);
    ~CAGDlg() override;

    void Initialise();
    void SetBatchMode(bool batch);
    void PositionBesideFrame();
    void ApplyLayout();
    CAGRunController& Controller() { return *m_controller; }

    // JobAutogaugeDialog
    void OnAutogaugeAll() override;
    bool IsAutogaugeAllRunning() const override;
    void StopAutogaugeAll() override;
    void OnNext() override;
    void OnAddGuideWave() override;
    void OnRemoveGuideWave() override;
    void SyncToCurrentRecord() override;
    void OnCancel() override;
    bool IsSelectingRecord() const override;
    bool IsWrapped() const override;
    void ClearWrapped() override;
    bool GuideListContains(const std::string& text) const override;
    void ShowSourcePage(int32_t page) override;
    void SetCalibrationFilePath(const std::string& path) override;
    bool IsCalibrationFileRead() const override;
    std::vector<JobAutogaugeMessage> TakeBatchMessages() override;

    bool IsCurrentRecordInGuideList() const;
    // The guide list's "Group" column: what is left of the list's width after the name column,
    // and 10 pixels more while no scroll bar shows (at most 4 rows).
    int GetGroupColumnWidth() const;

    // Controls, for the program's tests.
    QPushButton* Button(int id) const;
    QTreeWidget* GuideList() const { return m_guideList; }
    QComboBox* CalRecordChoice() const { return m_calRecords; }
    QComboBox* ConfigChoice() const { return m_configs; }
    QLineEdit* CalFileEdit() const { return m_calFile; }
    QLineEdit* ThresholdEdit() const { return m_threshold; }
    QTabBar* SourceTabs() const { return m_tabs; }
    QProgressBar* Progress() const { return m_progress; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class OptionsWatcher : public CVekObserver {
    public:
        explicit OptionsWatcher(CAGDlg& dialog) : m_dialog(dialog) {}
        static void OnOptionsChanged(CVekObserver* observer, CVekSubject* subject, uint32_t hint);
        CAGDlg& m_dialog;
    };

    QPushButton* MakeButton(int id, QWidget* parent);
    // Holds the dialog at the width of its widest layout and page.
    void KeepFullWidth();
    // Moves the dialog left and up, by at most the given amounts and never past the desktop's
    // left or top edge, until its right and bottom edges lie on the desktop.
    void ShiftOntoDesktop(int mostLeft, int mostUp);
    void ShowGroupFor(int32_t page);
    void Refresh();
    void RefreshGuideList();
    void OnBrowse();
    void OnOpen();
    void OnGroup();
    // The user closes the window: a run in progress stops and writes nothing.
    void OnClose();
    void Close(bool finishRun);
    void OnAdvanced();
    void OnBasic();
    void OnDefaults();
    void OnThresholdEdited();
    void ShowThreshold();

    CWVXDoc* m_doc;
    std::unique_ptr<CAGRunController> m_controller;
    std::unique_ptr<OptionsWatcher> m_watcher;
    bool m_closing = false;
    bool m_waitCursor = false;
    bool m_placed = false;  // placed beside the frame: from then on growth stays on the desktop
    bool m_shown = false;
    QSize m_sizeBeforeChange;  // valid from a change of size until the dialog has moved for it

    QTabBar* m_tabs = nullptr;
    QWidget* m_guidePage = nullptr;
    QWidget* m_filePage = nullptr;
    QTreeWidget* m_guideList = nullptr;
    QLineEdit* m_panel = nullptr;
    QLineEdit* m_calFile = nullptr;
    QComboBox* m_calRecords = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_advanced = nullptr;
    QLineEdit* m_threshold = nullptr;
    QComboBox* m_configs = nullptr;
    std::map<int, QPushButton*> m_buttons;  // by control id
};
