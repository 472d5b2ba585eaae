#pragma once
// The window of one open job: the record tree on the left and the wave view (record table above
// the waveform) on the right, in a splitter. The frame sizes itself to what its two views ask
// for, opens maximised or restored as the user last left a document window, moves the keyboard
// focus between the tree and the chart on Tab, and is the job window the Autogauge dialog works
// through (the document holds it while the frame lives).

#include <QPointer>

#include "jobs/JobAutogauge.h"
#include "platform/docview/ui/CDocFrame.h"

class CDocManager;
class CDocument;
class CWVXDoc;
class CWVXTreeView;
class CWVXWaveView;
class QSplitter;

class CWVXFrame : public CDocFrame, public JobAutogaugeView {
    Q_OBJECT
public:
    CWVXFrame(CDocManager& manager, CWVXDoc& doc, QWidget* parent = nullptr);
    ~CWVXFrame() override;

    // The frame factory of the two job families: the frame with its views made, updated and
    // fitted; null when the document is not a job or a view cannot be made.
    static CDocFrame* Make(CDocManager& manager, CDocument& doc);

    // Makes the splitter with the tree and the wave view and hands the frame to the document.
    // False when a view cannot be made.
    bool OnCreateClient();
    // The views' first update (the tree selects its first record), then FitToViews.
    void InitialUpdateFrame();
    // The wanted size from the two views' wanted sizes; the frame takes it unless maximised.
    void FitToViews();
    // Tab in one view puts the keyboard focus into the other: the chart after the tree, the tree
    // after anything else.
    void OnToggleViewFocus(QObject* sender);

    CWVXTreeView* TreeView() const { return m_pTreeView; }
    CWVXWaveView* WaveView() const { return m_pWaveView; }
    QSplitter* Splitter() const { return m_wndSplitter; }
    // The tree column's width from the fit: the tree's wanted width, with room for a scroll bar
    // when it holds more items than it shows.
    int TreeColumnWidth() const { return m_cxTreeWanted; }
    int WantedWidth() const { return m_cxWanted; }
    int WantedHeight() const { return m_cyWanted; }
    // The size the frame keeps at least: computed afresh from the views' present wanted sizes.
    QSize WantedMinimumSize() const override;
    QSize sizeHint() const override;
    // The first size: the chart below the record table needs the height more than the views'
    // wanted sizes give it, so the window takes nearly the area's height.
    QSize FirstSize(const QSize& area) const override;

    // Commands of the main frame's menus and toolbar that the job window carries out.
    bool OnCommand(int commandId) override;
    bool OnUpdateCommand(int commandId, bool& enabled) const override;
    // Whether a command shows a check mark (Mark as Verified for a verified record).
    bool IsCommandChecked(int commandId) const override;
    // The confidence list of the record the wave view shows; the views then show its new
    // confidences.
    void ShowConfidenceList();

    // The job window as the Autogauge dialog sees it.
    int32_t GetShownRecord() const override;
    RefPtr<Data<short>> GetDisplayedWave() const override;
    bool SelectRecord(int32_t record) override;
    std::vector<int32_t> GetRecordsInTreeOrder() const override;
    int32_t GetFirstRecordInTreeOrder() const override;
    int32_t GetNextRecordInTreeOrder(int32_t record) const override;
    void RefreshRecordImage(int32_t record) override;
    QObject* GetFrameWindow() const override;

signals:
    // Status for the main window, from the tree and the wave view, with their codes.
    void viewStatus(int code, qint64 value);

private:
    void OnDocumentClosing(CDocument* doc);
    void StepRecord(int step);
    QSize BorderSize() const;
    QSize WantedFrom(int treeWidth) const;

    CDocManager& m_docManager;
    QPointer<CWVXDoc> m_pDoc;
    QSplitter* m_wndSplitter = nullptr;
    CWVXTreeView* m_pTreeView = nullptr;
    CWVXWaveView* m_pWaveView = nullptr;
    int m_cxWanted = 0;
    int m_cyWanted = 0;
    // The tree's wanted width with the scroll bar allowance of the fit.
    int m_cxTreeWanted = 0;
};
