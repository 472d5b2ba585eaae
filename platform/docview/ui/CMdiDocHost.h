#pragma once
// Shows the documents of a document manager in an MDI area: one child window per document,
// made by the factory registered for its family.
#include <QObject>
#include <functional>
#include <map>

class CDocFrame;
class CDocManager;
class CDocument;
class QMdiArea;
class QWidget;

class CMdiDocHost : public QObject {
    Q_OBJECT
public:
    // Makes the child window of a document (the frame with its views).
    using FrameFactory = std::function<CDocFrame*(CDocManager&, CDocument&)>;

    CMdiDocHost(CDocManager& manager, QMdiArea& area, QObject* parent = nullptr);

    void RegisterFrameFactory(int templateId, FrameFactory factory);

    CDocFrame* FindFrame(const CDocument* doc) const;
    CDocument* ActiveDocument() const;
    QMdiArea& Area() const { return m_area; }

    // The usual questions: "Save changes to ...?" and a save-file dialog.
    void InstallDefaultPrompts(QWidget* owner);

private:
    void ShowDocument(CDocument* doc);
    void ActivateDocument(CDocument* doc);
    void RemoveDocument(CDocument* doc);

    CDocManager& m_manager;
    QMdiArea& m_area;
    std::map<int, FrameFactory> m_factories;
};
