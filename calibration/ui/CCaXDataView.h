#pragma once
// The right pane of a calibration document's window: the record editor on top and, below it,
// the waveform control with one guide wave of the record and its markers. It shows the record
// and guide wave the record tree selects, writes marker moves back into the guide wave, marks
// the document modified after every change made in either control, and carries out the Edit
// commands on the editor.

#include <QPointer>
#include <QWidget>
#include <vector>

#include "calibration/CalPrintPage.h"
#include "calibration/CaxEditCommands.h"
#include "core/VekObserver.h"
#include "platform/docview/CCmdTarget.h"
#include "platform/print/PrintPage.h"

class CCaXDoc;
class CCaxCtrl;
class CWaveCtrl;
class QPainter;
class QPaintDevice;
struct PrintJob;

class CCaXDataView : public QWidget, public CVekObserver, public CCmdTarget {
    Q_OBJECT
public:
    // The Edit commands the view carries out.
    enum : int {
        kEditCopy = 57634,
        kEditCut = 57635,
        kEditPaste = 57637,
        kEditUndo = 57643,
        kEditInsert = 32789,
        kEditDelete = 32790,
    };
    static constexpr int kLayerRows = 7;
    static constexpr int kEmptyTimeBase = 20;  // ns per division with no guide wave
    static constexpr int kHostKindCalibration = 1;
    static constexpr uint32_t kMsgDeleteLayer = 9284;
    static constexpr uint32_t kMsgInsertFull = 9685;

    explicit CCaXDataView(CCaXDoc& doc, QWidget* parent = nullptr);
    ~CCaXDataView() override;

    // Makes the editor and the waveform control and shows an empty chart.
    bool Create();
    // Binds the editor to the document and shows record 0 with its first guide wave.
    void OnInitialUpdate();
    // Shows a record and one of its guide waves (the empty chart when it has no such guide).
    // Nothing happens for a file without records.
    void OnUpdate(int record, int guide);
    // The chart's markers moved: their positions go into the guide wave shown.
    void OnMarkersChanged(const std::vector<int>& positions);
    void ResetWaveDisplay();
    // The document is closing: nothing may reach it any more.
    void DetachDocument();

    bool OnCommand(int commandId) override;
    // True when the command is one of the view's, with its enabled state.
    bool OnUpdateCommand(int commandId, bool& enabled) const override;

    // --- printing -----------------------------------------------------------------------------
    // The tree's selection chooses the page: a guide-wave node its guide-wave page, a record
    // node that record's listing page, the root the listing of every record. The choice is made
    // when the command starts and travels with the print.
    enum : int {
        kFilePrint = 57607,
        kFilePrintPreview = 57609,
    };
    // Whether there is something to print and no print of this view is running.
    bool CanPrint() const;
    // File > Print: asks for the comment (Cancel ends), then the print dialog and the pages. A
    // print started while this view's preview is open prints with the preview's comment.
    bool OnFilePrint();
    // File > Print Preview: asks for the comment (Cancel ends), then the preview window, whose
    // own Print prints the same pages with the same comment.
    void PrintPreview();
    // The print job for the tree's present selection and a comment.
    PrintJob MakePrintJob(const std::string& comment);
    // The page layout the tree's present selection asks for.
    calprint::Layout PrintLayout() const;
    // True while a print started here runs (between the print dialog and the last page).
    bool IsPrinting() const { return m_bPrinting; }
    bool IsPreviewOpen() const { return m_bPreviewOpen; }
    const QString& PrintComment() const { return m_strComment; }

    CCaxCtrl& Editor() const { return *m_wndCax; }
    CWaveCtrl& WaveCtrl() const { return *m_wndWave; }
    int CurrentRecord() const { return m_nCurRecord; }
    int CurrentGuide() const { return m_nCurGuide; }
    int WantedWidth() const { return m_cxWanted; }
    int WantedHeight() const { return m_cyWanted; }
    QSize sizeHint() const override { return {m_cxWanted, m_cyWanted}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static void OnOptionsChanged(CVekObserver* observer, CVekSubject* subject, uint32_t hint);
    void ApplyMarkerLock();
    void OnCaxChanged();
    void LayoutChildren();
    bool AskComment();
    // The listing on a device; onlyRecord >= 0 lists that record alone.
    calprint::ListingLayout MeasureListing(QPaintDevice& device, int onlyRecord) const;
    void PaintListingPage(QPainter& painter, QPaintDevice& device, const std::string& comment,
                          int onlyRecord, int page);
    void PaintGuidePage(QPainter& painter, QPaintDevice& device, const std::string& comment,
                        int guide);

    QPointer<CCaXDoc> m_pDoc;
    CCaxCtrl* m_wndCax = nullptr;
    CWaveCtrl* m_wndWave = nullptr;
    int m_nCurRecord = -1;
    int m_nCurGuide = 0;
    int m_cxWanted = 0;
    int m_cyWanted = 0;
    // The comment printed on the pages, kept from the last prompt.
    QString m_strComment;
    bool m_bPreviewOpen = false;
    bool m_bPrinting = false;
};
