#pragma once
// The window of one open measurement log: the record tree on the left and the data view (the
// record table) on the right, in a splitter. The frame sizes itself to what its two views ask
// for, opens maximised or restored as the user last left a document window, and carries out the
// log's commands: Save, Save As (either log format) and Export Measurement Data (".csv" logs).

#include <QPointer>
#include <functional>

#include "platform/docview/ui/CDocFrame.h"

class CDocManager;
class CDocument;
class CLoXDataView;
class CLoXDoc;
class CLoXTreeView;
class QSplitter;

class CLoXFrame : public CDocFrame {
    Q_OBJECT
public:
    static constexpr int kCmdFileSave = 57603;
    static constexpr int kCmdFileSaveAs = 57604;
    static constexpr int kCmdExportMeasurementData = 32780;

    CLoXFrame(CDocManager& manager, CLoXDoc& doc, QWidget* parent = nullptr);
    ~CLoXFrame() override;

    // The frame factory of the two log families: the frame with its views made, updated and
    // fitted; null when the document is not a log or a view cannot be made.
    static CDocFrame* Make(CDocManager& manager, CDocument& doc);

    // Save As asks for the target here: both log formats are offered, the log's own first; a
    // name typed without an extension gets the chosen format's. Empty for Cancel.
    using SaveAsChooser = std::function<QString(CLoXDoc& doc, QWidget* parent)>;
    // Replaces the file dialog (tests answer it themselves); an empty chooser restores it.
    static void SetSaveAsChooser(SaveAsChooser chooser);
    // The file dialog's filters, the log's own format first.
    static QStringList SaveAsFilters(const CLoXDoc& doc);

    bool OnCreateClient();
    // The tree's first update (it selects record 0, which the data view remembers), then the
    // data view's (it binds the table and shows that record), then FitToViews.
    void InitialUpdateFrame();
    void FitToViews();

    CLoXTreeView* TreeView() const { return m_pTreeView; }
    CLoXDataView* DataView() const { return m_pDataView; }
    QSplitter* Splitter() const { return m_wndSplitter; }
    int WantedWidth() const { return m_cxWanted; }
    int WantedHeight() const { return m_cyWanted; }
    int TreeColumnWidth() const { return m_cxTreeWanted; }
    QSize WantedMinimumSize() const override;
    QSize sizeHint() const override;

    bool OnCommand(int commandId) override;
    bool OnUpdateCommand(int commandId, bool& enabled) const override;

    void OnFileSaveAs();

private:
    void OnDocumentClosing(CDocument* doc);
    QSize BorderSize() const;
    QSize WantedFrom(int treeWidth) const;

    CDocManager& m_docManager;
    QPointer<CLoXDoc> m_pDoc;
    QSplitter* m_wndSplitter = nullptr;
    CLoXTreeView* m_pTreeView = nullptr;
    CLoXDataView* m_pDataView = nullptr;
    int m_cxWanted = 0;
    int m_cyWanted = 0;
    int m_cxTreeWanted = 0;
};
