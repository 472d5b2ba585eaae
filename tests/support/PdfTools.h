#pragma once
// Reading printed output in tests: the poppler tools over a PDF, and whether a waveform trace
// runs across a picture rectangle of a rendered page.

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <string>

#include "platform/print/PrintPage.h"

namespace pdftools {

// The tool's standard output; empty when it could not run or failed.
inline std::string RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().toStdString();
}

// How often `what` stands in `text` (overlapping matches count).
inline size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct TraceCover {
    int columns = 0;  // pixel columns looked at
    int traced = 0;   // of those, the ones with a blue trace pixel
};

// Looks at the picture's inner part (a tenth off each side, clear of the axis annotation) and
// counts the pixel columns in which the blue trace shows.
inline TraceCover TraceAcross(const QImage& page, const PageRect& picture) {
    TraceCover cover;
    for (int x = picture.left + picture.Width() / 10; x < picture.right - picture.Width() / 10;
         ++x) {
        ++cover.columns;
        for (int y = picture.top; y < picture.bottom; ++y) {
            const QColor c = page.pixelColor(x, y);
            if (c.blue() - std::max(c.red(), c.green()) > 60) {
                ++cover.traced;
                break;
            }
        }
    }
    return cover;
}

}  // namespace pdftools
