#include "platform/FileDialogFilter.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// "*.wv3", ".wv3;.ca2", "*.*": every piece a pattern or an extension.
bool IsPatternList(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[;, ]+"));
    const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
    return !pieces.isEmpty() && std::all_of(pieces.begin(), pieces.end(), [](const QString& p) {
        return p.startsWith(QLatin1Char('*')) || p.startsWith(QLatin1Char('.'));
    });
}

}  // namespace

QStringList QtFileDialogFilters(const QString& pairs) {
    QStringList filters;
    const QStringList parts = pairs.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.isEmpty())
            break;
        // The table's description shows its patterns in its own way ("Cal Files (*.ca2)"); the
        // dialog shows the patterns it filters by, so they stand there once.
        const qsizetype open = description.lastIndexOf(QStringLiteral(" ("));
        if (open > 0 && description.endsWith(QLatin1Char(')')) &&
            IsPatternList(description.mid(open + 2, description.size() - open - 3)))
            description.truncate(open);
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            if (p.isEmpty())
                continue;
            // "*.*" means every file, with or without a dot.
            patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        if (patterns.isEmpty())
            continue;
        filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}
