// The page printer's loop over a job's pages: a page count asked of the printer at hand, and the
// range the print dialog chose, printed offscreen into PDF files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <regex>

#include "platform/print/ui/PagePrinter.h"
#include "tests/support/QtTempFolder.h"

namespace {

// Counts pages with the external pdfinfo tool. A tool that is absent, hangs or fails, or output
// without a page line, gives -1, which matches no expected count, so the test fails rather than
// passing unchecked.
int PdfPages(const QString& pdf) {
    QProcess process;
    process.start("pdfinfo", {pdf});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return -1;
    const std::string info = process.readAllStandardOutput().toStdString();
    std::smatch m;
    return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

TEST(PagePrinterPages, CountedOnThePrinterAndLimitedToTheChosenRange) {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_platform";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    trovtest::QtTempFolder dir;
    ASSERT_TRUE(dir.isValid());
    // The range counts pages from 1 as the print dialog does, while painted holds the page numbers
    // from 0 that paintPage receives.
    struct Case {
        const char* name;
        int pageCount;
        int counted;  // 0: no counting callback
        int from;     // 0: every page
        int to;
        std::vector<int> painted;
    };
    // With 3 pages counted, the range 2 to 9 is cut to 2 to 3 and paints 1 and 2. With 2 pages,
    // the range 5 to 6 lies wholly outside and still prints the last page, 1.
    const Case cases[] = {
        {"the job's count", 3, 0, 0, 0, {0, 1, 2}},
        {"counted on the printer", 1, 4, 0, 0, {0, 1, 2, 3}},
        {"a range", 1, 5, 2, 3, {1, 2}},
        {"a range past the end", 1, 3, 2, 9, {1, 2}},
        {"a range wholly past the end", 1, 2, 5, 6, {1}},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name) + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (c.from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(c.from, c.to);
        }
        std::vector<int> painted;
        PrintJob job;
        job.request.kind = PrintPageKind::kCalListing;
        job.pageCount = c.pageCount;
        // Without the callback the job's own pageCount holds; with it the counted number wins, as
        // 4 does over 1.
        if (c.counted > 0)
            job.countPages = [&c](QPrinter& target) {
                // Asked on the printer in the job's orientation.
                EXPECT_EQ(target.pageLayout().orientation(), QPageLayout::Portrait);
                return c.counted;
            };
        job.paintPage = [&painted](QPainter& painter, QPrinter&, int page) {
            painted.push_back(page);
            painter.drawText(100, 100, QString::number(page));
        };
        ASSERT_TRUE(PagePrinter::PrintPages(printer, job)) << c.name;
        EXPECT_EQ(painted, c.painted) << c.name;
        // The callback's record can't show a missing or surplus page break, so the finished file
        // is counted too.
        EXPECT_EQ(PdfPages(path), static_cast<int>(c.painted.size())) << c.name;
    }
}

}  // namespace
