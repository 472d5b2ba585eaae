// A job window with a generated job, to look at its printed pages: after a moment the job
// window's Print Preview (or, with --guide COMMENT, the guide-wave page's preview) opens.
//
//   print_preview_harness [--guide COMMENT]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QTimer>
#include <cstring>
#include <memory>
#include <sstream>

#include "jobs/CWVXDoc.h"
#include "jobs/ui/CWVXFrame.h"
#include "jobs/ui/CWVXWaveView.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/CDocTemplate.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "platform/print/ui/PagePrinter.h"
#include "tests/support/QtTempFolder.h"
#include "tools/SampleGen.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString comment;
    // The bound keeps one argument after the option, so a trailing --guide without a value is
    // ignored. The ++i steps over the value, which is then not taken for an option itself.
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--guide"))
            comment = QString::fromLocal8Bit(argv[++i]);

    // Declared before the manager and the window, so it is destroyed after them.
    trovtest::QtTempFolder dir;
    samplegen::Options options;
    options.records = 3;
    options.layerCounts = {4};
    options.gauged = true;
    const samplegen::Job job = samplegen::MakeJob(options);
    std::ostringstream bytes;
    job.file->Write(bytes);
    const QString path = dir.filePath(QStringLiteral("preview.wv3"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QByteArray::fromStdString(bytes.str()));
    // Closing flushes the job to disk before the manager opens it by path.
    file.close();

    CDocManager manager;
    CDocTemplate::Strings strings;
    strings.extension = ".wv3";
    manager.AddDocTemplate(std::make_unique<CDocTemplate>(CWVXDoc::kTemplateWv3, strings, [] {
        return std::unique_ptr<CDocument>(std::make_unique<CWVXDoc>());
    }));
    QMdiArea area;
    area.resize(1300, 850);
    CMdiDocHost host(manager, area);
    // Must come before OpenDocumentFile, because the frame looked up below is made by this
    // factory.
    host.RegisterFrameFactory(CWVXDoc::kTemplateWv3, &CWVXFrame::Make);
    area.show();
    CDocument* doc = manager.OpenDocumentFile(path);
    auto* frame = qobject_cast<CWVXFrame*>(host.FindFrame(doc));
    if (!frame)
        return 1;
    // The timer fires inside app.exec(), when the window is already shown. The frame is the
    // context object, so the call is dropped if the frame goes first. An empty comment, even one
    // given as --guide "", selects the ordinary preview.
    QTimer::singleShot(300, frame, [frame, comment] {
        if (comment.isEmpty()) {
            frame->OnCommand(57609);
        } else {
            PagePrinter::Preview(frame, frame->WaveView()->MakePrintJob(
                                            {PrintPageKind::kJobGuideWave, comment.toStdString()}));
        }
        // Reached once the preview call has returned; it ends app.exec() below.
        QApplication::quit();
    });
    const int result = app.exec();
    // Documents are closed while the host and the area that hold their frames still exist.
    manager.CloseAllDocuments(false);
    return result;
}
