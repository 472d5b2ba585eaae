#pragma once
// The calibration-record manager: the records of the chosen ".ca2" files on the left, the
// gauge's records on the right, a recycle bin between them. Dragging a computer record onto the
// gauge list copies it there; dragging a gauge record into the bin marks it for deletion. Alike
// records are paired and compared field by field. The dialog changes only the two lists in
// memory; the caller uploads them after OK.

#include <QDialog>
#include <QPoint>
#include <memory>
#include <vector>

#include "gauge/CalMgrModel.h"

class CCa2RecListCtrl;
class QLabel;
class QLineEdit;
class QTreeWidgetItem;

class CDlgCalMgr : public QDialog {
    Q_OBJECT
public:
    // Control ids of the dialog (object names of its controls).
    enum Control {
        kComputerList = 1182,
        kGaugeList = 1183,
        kComputerLayers = 1184,
        kGaugeLayers = 1192,
        kRecycleBin = 1200,
        kPairSign = 1201,
        kTimeStamp = 1202,
        kStatusLine = 1203,
    };
    static constexpr const char* kTitle = "List Cal Records from uTROV-TS Device";
    static constexpr const char* kFirstStatus = "Drag Cals from list on left side";

    CDlgCalMgr(CalRecList& computer, CalRecList& gauge, int32_t layerLimit,
               QWidget* parent = nullptr);
    ~CDlgCalMgr() override;

    calmgr::CalMgrModel& Model() { return m_model; }
    CCa2RecListCtrl* List(int controlId) const;
    QLineEdit* Field(int controlId) const;
    QLabel* RecycleBin() const { return m_bin; }
    QLabel* PairSign() const { return m_pairSign; }
    QLineEdit* StatusLine() const { return m_status; }

    // What the dialog shows at the moment (for its tests).
    int BinPicture() const { return m_binPicture; }
    int PairPicture() const { return m_pairPicture; }
    int DragCursor() const { return m_cursor; }
    calmgr::DragState DragStateNow() const { return m_dragState; }
    int SelectedEntry(calmgr::Side side) const;
    // A computer record without layers: the dialog does not open (exec shows the error and
    // returns Rejected).
    bool ComputerListFailed() const { return m_computerListFailed; }
    static constexpr const char* kTextLoadFailed =
        "Error - could not load cal file due to incomplete or corrupted data.";

    int exec() override;
    // OK checks the shown texts against their limits first; a text over its limit names the
    // limit and the dialog stays open.
    void accept() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void BuildControls();
    void FillRecordList(calmgr::Side side);
    void FillLayerList(calmgr::Side side, int entry);
    void FillBoth();
    void OnItemSelected(calmgr::Side side, QTreeWidgetItem* item);
    bool UpdatePairState();
    void ShowRecord(calmgr::Side side);
    // The texts of a record's fields (Record ID, Group, Serial #, Exp. Date, # of Layers,
    // Filename); empty for an entry without a record.
    std::vector<QString> FieldTexts(calmgr::Side side, int entry) const;
    // Makes each field of the record boxes wide enough for its text of every record listed.
    void FitFields();
    void SelectEntry(calmgr::Side side, int entry);
    void RefreshFieldColours();
    void RepaintSide(calmgr::Side side);

    void OnDragBegins(calmgr::Side source, QTreeWidgetItem* item);
    void OnDragMoved(QPoint global);
    void OnDragEnded(QPoint global, bool dropped);
    calmgr::DragState StateAt(QPoint global) const;
    void SetDragState(calmgr::DragState state);
    void SetCursor(int id);
    void DropOnGaugeList(int entry);
    void DropInBin(int entry);
    void EndDrag();

    void SetStatus(const std::string& text, int ticks);
    void SetBinPicture(int id);
    void SetPairPicture(int id);

    calmgr::CalMgrModel m_model;
    bool m_computerListFailed = false;
    calmgr::StatusCountdown m_countdown;
    int m_timer = 0;

    calmgr::DragState m_dragState = calmgr::kNoDrag;
    int m_dragSource = 0;  // 0 none, 1 computer list, 2 gauge list
    int m_dragEntry = -1;
    int m_selected[2] = {-1, -1};
    bool m_updating = false;
    bool m_pairShown = false;
    int m_binPicture = 0;
    int m_pairPicture = 0;
    int m_cursor = 0;
    bool m_cursorSet = false;

    CCa2RecListCtrl* m_lists[2] = {};
    CCa2RecListCtrl* m_layers[2] = {};
    QLineEdit* m_fields[2][5] = {};  // Record ID, Group, Serial #, Exp. Date, # of Layers
    QLineEdit* m_fileName[2] = {};
    QLineEdit* m_timeStamp = nullptr;
    QLabel* m_bin = nullptr;
    QLabel* m_pairSign = nullptr;
    QLineEdit* m_status = nullptr;
};
