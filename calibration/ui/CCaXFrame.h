#pragma once
// The window of one open calibration file: a splitter with the record tree on the left and the
// calibration data view (the record editor above the guide wave) on the right. The frame sizes
// itself to what its views ask for and routes the File Save and Edit commands.

#include <QPointer>

#include "platform/docview/ui/CDocFrame.h"

class CCaXDataView;
class CCaXDoc;
class CCaXTreeView;
class CDocManager;
class CDocument;
class QSplitter;

class CCaXFrame : public CDocFrame {
    Q_OBJECT
public:
    CCaXFrame(CDocManager& manager, CCaXDoc& doc, QWidget* parent = nullptr);
    ~CCaXFrame() override;

    // The frame factory of the calibration family: the frame with its views made, updated and
    // fitted; null when the document is not a calibration file or a view cannot be made.
    static CDocFrame* Make(CDocManager& manager, CDocument& doc);

    bool OnCreateClient();
    void InitialUpdateFrame();
    void FitToViews();

    CCaXDataView* DataView() const { return m_pDataView; }
    CCaXTreeView* TreeView() const { return m_pTreeView; }
    QSplitter* Splitter() const { return m_wndSplitter; }
    int WantedWidth() const { return m_cxWanted; }
    int WantedHeight() const { return m_cyWanted; }
    QSize WantedMinimumSize() const override;
    QSize sizeHint() const override;

    bool OnCommand(int commandId) override;
    bool OnUpdateCommand(int commandId, bool& enabled) const override;

private:
    void OnDocumentClosing(CDocument* doc);

    CDocManager& m_docManager;
    QPointer<CCaXDoc> m_pDoc;
    QSplitter* m_wndSplitter = nullptr;
    CCaXTreeView* m_pTreeView = nullptr;
    CCaXDataView* m_pDataView = nullptr;
    int m_cxWanted = 0;
    int m_cyWanted = 0;
};
