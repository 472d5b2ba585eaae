#pragma once
// The right pane of a calibration document's window: the record editor on top and, below it,
// the waveform control with one guide wave of the record and its markers. It shows the record
// and guide wave the record tree selects, writes marker moves back into the guide wave, marks
// the document modified after every change made in either control, and carries out the Edit
// commands on the editor.

#include <QPointer>
#include <QWidget>
#include <vector>

#include "calibration/CaxEditCommands.h"
#include "core/VekObserver.h"
#include "platform/docview/CCmdTarget.h"

class CCaXDoc;
class CCaxCtrl;
class CWaveCtrl;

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

    QPointer<CCaXDoc> m_pDoc;
    CCaxCtrl* m_wndCax = nullptr;
    CWaveCtrl* m_wndWave = nullptr;
    int m_nCurRecord = -1;
    int m_nCurGuide = 0;
    int m_cxWanted = 0;
    int m_cyWanted = 0;
};
