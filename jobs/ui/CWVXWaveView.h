#pragma once
// The right pane of the job window: the record table of the shown record at the top and its
// echo waveform below, conditioned and offset as the settings ask, in the time window and gain
// the gauge used, with one movable marker per layer boundary. A marker the user moves becomes the
// record's caliper through the job document, which recomputes the layer thicknesses. What is
// shown and written is decided by JobWaveModel; this view draws it and forwards the chart's keys.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/Data.h"
#include "core/VekObserver.h"
#include "jobs/JobWaveModel.h"
#include "platform/print/PrintPage.h"

class CLogCtrl;
class QPainter;
class QPaintDevice;
struct PrintJob;
class CWaveCtrl;
class CWVXDoc;

class CWVXWaveView : public QWidget, public CVekObserver {
    Q_OBJECT
public:
    // Style bit of Create: the markers cannot be moved (never set in the job window).
    static constexpr int kStyleMarkersReadOnly = 0x1;
    // The chart's host kind: its up and down keys step the job window's record tree.
    static constexpr int kHostKindJobFrame = 2;
    static constexpr int kVisibleLayerRows = 5;

    explicit CWVXWaveView(CWVXDoc& doc, QWidget* parent = nullptr);
    ~CWVXWaveView() override;

    // Builds the record table ("Log") and the waveform control ("Wave"). False when either
    // cannot be made.
    bool Create(int style = 0);
    // Binds the record table to the document and takes the wanted size of the two controls.
    void OnInitialUpdate();
    // Shows record `recordHint` (again, also when it is the one shown).
    void OnUpdate(int recordHint);
    // Shows the shown record again after its data changed elsewhere (Autogauge wrote it), without
    // telling the Autogauge dialog.
    void RefreshShownRecord();
    // The chart reported marker positions of the shown record.
    void OnMarkersChanged(const std::vector<int>& positions);
    // The document is going: nothing is read from it or written to it any more.
    void DetachDocument();

    // The shown record; -1 before the first.
    int CurrentRecord() const { return m_nCurRecord; }
    // The low-pass cut-off, MHz, for the shown record (jobwave::kNoLpf when none).
    int32_t GetLpfCutoff() const;
    // The waveform as shown (conditioned and offset); null before the first record.
    RefPtr<Data<short>> GetDisplayedWave() const;

    CLogCtrl& LogCtrl() const { return *m_wndLog; }
    CWaveCtrl& WaveCtrl() const { return *m_wndWave; }
    const JobWaveModel& Model() const { return m_model; }
    int WantedWidth() const { return m_cxWanted; }
    int WantedHeight() const { return m_cyWanted; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // --- printing: one landscape page of the shown record ------------------------------------
    // Whether there is a record to print.
    bool CanPrint() const;
    // The print job of a request: one page of the shown record, in the request's layout.
    PrintJob MakePrintJob(const PrintRequest& request);
    // Draws the page of the shown record onto a device's painter: the header and layer table
    // from the record table's formatter, the chart drawn to the page's resolution.
    void PaintPage(QPainter& painter, QPaintDevice& device, const PrintRequest& request);
    // File > Print: the print dialog, then the wave page.
    bool OnFilePrint();
    // File > Print Preview: the wave page in the preview window.
    void PrintPreview();
    // File > Print Guide Wave: asks for a comment (at most 80 characters), then previews the
    // guide-wave page with it; Cancel changes nothing.
    void OnPrintGuideWave();

    static void OnWaveOptionsChanged(CVekObserver* observer, CVekSubject* subject, uint32_t hint);

signals:
    // Status for the main window: JobWaveModel::kStatusRecordShown with the cut-off chosen.
    void viewStatus(int code, qint64 value);
    // Tab in the chart: the frame gives the focus to the record tree.
    void toggleViewFocus();
    // Up or down in the chart: the previous (-1) or next (+1) record of the tree.
    void stepRecord(int step);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutChildren();
    void ShowInTable(int record);
    void Show(int record, bool syncDialog);

    QPointer<CWVXDoc> m_pDoc;
    JobWaveModel m_model;
    CLogCtrl* m_wndLog = nullptr;
    CWaveCtrl* m_wndWave = nullptr;
    int m_cxWanted = 0;
    int m_cyWanted = 0;
    int m_nCurRecord = -1;
    bool m_bTableBound = false;
};
