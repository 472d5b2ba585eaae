#pragma once
// The build tree's program laid out elsewhere, for tests that run it where they choose: a
// build tree of its own ("<root>/app/<name>" with the mark of a build tree beside it and
// "<root>/res" beside that folder), or only parts of it. The program is hard-linked where the
// file system allows it (it is large) and copied otherwise; either way the kernel names the
// copy's folder as the program's.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace trovtest {

struct ProgramCopy {
    QString name = QStringLiteral("TROVManager");
    // The mark by which the program knows a build tree.
    bool marker = true;
    // "res": none, a link to the build tree's, or a copy (for a user who cannot reach the
    // build tree).
    enum class Texts { kNone, kLinked, kCopied } texts = Texts::kLinked;
    // TROVMgr.ini, Autogage.ini and the other files the build puts beside the program.
    bool programFiles = true;

    // Lays the copy out below root; the program's path, or empty when it could not be made.
    QString LayOut(const QString& root) const {
        const QString app = root + QStringLiteral("/app");
        if (!QDir().mkpath(app))
            return {};
        const QString program = app + u'/' + name;
        const QByteArray from =
            QFile::encodeName(QStringLiteral(TROV_BINARY_DIR "/app/TROVManager"));
        if (::link(from.constData(), QFile::encodeName(program).constData()) != 0 &&
            !QFile::copy(QString::fromLocal8Bit(from), program))
            return {};
        const QString built = QStringLiteral(TROV_BINARY_DIR "/app/");
        QStringList beside;
        if (marker)
            beside << QStringLiteral("TROVBuildTree.txt");
        if (programFiles)
            beside << QStringLiteral("TROVMgr.ini") << QStringLiteral("Autogage.ini")
                   << QStringLiteral("Language.ini") << QStringLiteral("TROVWave.dtd")
                   << QStringLiteral("libcelledit.so");
        for (const QString& file : beside)
            if (QFile::exists(built + file) && !QFile::copy(built + file, app + u'/' + file))
                return {};
        const QString res = root + QStringLiteral("/res");
        switch (texts) {
            case Texts::kNone:
                break;
            case Texts::kLinked:
                if (!QFile::link(QStringLiteral(TROV_BINARY_DIR "/res"), res))
                    return {};
                break;
            case Texts::kCopied:
                if (QProcess::execute(
                        QStringLiteral("cp"),
                        {QStringLiteral("-R"), QStringLiteral(TROV_BINARY_DIR "/res"), res}) != 0)
                    return {};
                break;
        }
        return program;
    }
};

}  // namespace trovtest
