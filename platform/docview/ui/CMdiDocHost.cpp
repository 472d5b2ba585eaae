#include "platform/docview/ui/CMdiDocHost.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <algorithm>

#include "core/ShowMessageBox.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/ui/CDocFrame.h"
#include "platform/docview/ui/FrontWindow.h"

namespace {
// The document's name as the user knows it: its title without the modified mark.
QString DisplayName(const CDocument& doc) {
    QString name = doc.GetTitle();
    if (name.endsWith(QLatin1String(" *")))
        name.chop(2);
    return name;
}

// A family without a frame of its own shows its path in a plain window.
CDocFrame* MakePlainFrame(CDocManager& manager, CDocument& doc) {
    auto* frame = new CDocFrame(manager, doc);
    auto* label = new QLabel(doc.GetPathName().isEmpty() ? doc.GetTitle() : doc.GetPathName());
    label->setAlignment(Qt::AlignCenter);
    frame->setWidget(label);
    return frame;
}
}  // namespace

CMdiDocHost::CMdiDocHost(CDocManager& manager, QMdiArea& area, QObject* parent)
    : QObject(parent), m_manager(manager), m_area(area) {
    connect(&manager, &CDocManager::documentOpened, this, &CMdiDocHost::ShowDocument);
    connect(&manager, &CDocManager::documentActivated, this, &CMdiDocHost::ActivateDocument);
    connect(&manager, &CDocManager::documentClosing, this, &CMdiDocHost::RemoveDocument);
}

void CMdiDocHost::RegisterFrameFactory(int templateId, FrameFactory factory) {
    m_factories[templateId] = std::move(factory);
}

CDocFrame* CMdiDocHost::FindFrame(const CDocument* doc) const {
    for (QMdiSubWindow* sub : m_area.subWindowList()) {
        auto* frame = qobject_cast<CDocFrame*>(sub);
        if (frame && frame->GetDocument() == doc)
            return frame;
    }
    return nullptr;
}

CDocument* CMdiDocHost::ActiveDocument() const {
    // The current window stays current while a dialog or another program has the focus.
    auto* frame = qobject_cast<CDocFrame*>(m_area.currentSubWindow());
    return frame ? frame->GetDocument() : nullptr;
}

void CMdiDocHost::ShowDocument(CDocument* doc) {
    if (!doc || FindFrame(doc))
        return;
    const CDocTemplate* docTemplate = doc->GetDocTemplate();
    auto it = docTemplate ? m_factories.find(docTemplate->GetResourceId()) : m_factories.end();
    CDocFrame* frame = it != m_factories.end() ? it->second(m_manager, *doc) : nullptr;
    if (!frame)
        frame = MakePlainFrame(m_manager, *doc);
    m_area.addSubWindow(frame);
    // A file opened while the program starts comes before the main window's first layout: the
    // area takes its size now, so that the window's first size is measured against it.
    if (QWidget* top = m_area.window(); top && top->isVisible() && top->layout())
        top->layout()->activate();
    const QSize first = frame->FirstSize(m_area.size());
    if (first != frame->size())
        frame->resize(first);
    // Each new window a step down and to the right of the one before, as a cascade.
    const int step = 26;
    const int index = static_cast<int>(m_area.subWindowList().size()) - 1;
    const int room = std::max(
        1, std::min(m_area.width() - frame->width(), m_area.height() - frame->height()) / step);
    frame->move((index % room) * step, (index % room) * step);
    frame->show();
    docframe::BringToFront(*frame);
}

void CMdiDocHost::ActivateDocument(CDocument* doc) {
    CDocFrame* frame = FindFrame(doc);
    if (!frame)
        return;
    if (frame->isMinimized())
        frame->showNormal();
    docframe::BringToFront(*frame);
}

void CMdiDocHost::RemoveDocument(CDocument* doc) {
    // A document may show in more than one window (a form and its report): none may outlive it.
    for (QMdiSubWindow* sub : m_area.subWindowList()) {
        auto* frame = qobject_cast<CDocFrame*>(sub);
        if (frame && frame->GetDocument() == doc)
            frame->CloseForDocument();
    }
}

void CMdiDocHost::InstallDefaultPrompts(QWidget* owner) {
    m_manager.SetSavePrompt([](CDocument& doc) {
        // Through the program's one message path, so an unattended run never waits on it.
        const int button =
            ShowMessageBox(QObject::tr("Save changes to %1?").arg(DisplayName(doc)).toStdString(),
                           kMbYesNoCancel | kMbIconQuestion);
        if (button == kIdYes)
            return CDocManager::SaveAnswer::Yes;
        if (button == kIdNo)
            return CDocManager::SaveAnswer::No;
        return CDocManager::SaveAnswer::Cancel;
    });
    m_manager.SetSaveAsPrompt([owner](CDocument& doc) {
        const CDocTemplate* t = doc.GetDocTemplate();
        const QString filter = t ? t->GetStrings().filterName : QString();
        QString name = doc.GetPathName().isEmpty() ? doc.GetTitle() : doc.GetPathName();
        if (name.endsWith(QLatin1String(" *")))
            name.chop(2);  // the title's modified mark
        if (t && !name.endsWith(t->GetStrings().extension, Qt::CaseInsensitive))
            name += t->GetStrings().extension;
        QString chosen = QFileDialog::getSaveFileName(owner, QObject::tr("Save As"), name, filter);
        // A name typed without any extension gets the family's, as the dialog's default.
        if (t && !chosen.isEmpty() && !QFileInfo(chosen).fileName().contains(QLatin1Char('.')))
            chosen += t->GetStrings().extension;
        return chosen;
    });
}
