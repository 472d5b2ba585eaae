// A calibration window with a file, to look at its printed pages: after a moment the data view's
// print preview opens for the chosen node of the record tree.
//
//   cal_print_harness FILE.ca2 [--record R | --guide R G] [--comment TEXT]
//
// Without --record or --guide the listing of every record is shown.

#include <QApplication>
#include <QMdiArea>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaXDataView.h"
#include "calibration/ui/CCaXFrame.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/CDocTemplate.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "platform/print/ui/PagePrinter.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    int record = -1;
    int guide = -1;
    QString comment = QStringLiteral("Harness comment");
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--record") && i + 1 < argc) {
            record = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--guide") && i + 2 < argc) {
            record = std::atoi(argv[++i]);
            guide = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--comment") && i + 1 < argc) {
            comment = QString::fromLocal8Bit(argv[++i]);
        }
    }

    CDocManager manager;
    CDocTemplate::Strings strings;
    strings.extension = ".ca2";
    manager.AddDocTemplate(std::make_unique<CDocTemplate>(CCaXDoc::kTemplateId, strings, [] {
        return std::unique_ptr<CDocument>(std::make_unique<CCaXDoc>());
    }));
    QMdiArea area;
    area.resize(1300, 850);
    CMdiDocHost host(manager, area);
    host.RegisterFrameFactory(CCaXDoc::kTemplateId, &CCaXFrame::Make);
    area.show();
    auto* doc = qobject_cast<CCaXDoc*>(manager.OpenDocumentFile(path));
    auto* frame = doc ? qobject_cast<CCaXFrame*>(host.FindFrame(doc)) : nullptr;
    if (!frame || !frame->DataView())
        return 1;
    QTimer::singleShot(300, frame, [doc, frame, record, guide, comment] {
        doc->SetTreeSelection(record, guide);
        frame->DataView()->OnUpdate(std::max(record, 0), std::max(guide, 0));
        PagePrinter::Preview(frame, frame->DataView()->MakePrintJob(comment.toStdString()));
        QApplication::quit();
    });
    const int result = app.exec();
    manager.CloseAllDocuments(false);
    return result;
}
