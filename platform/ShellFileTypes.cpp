#include "platform/ShellFileTypes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/XdgFolders.h"

namespace shellfiletypes {
namespace {

QString DesktopPath(const QString& dataFolder) {
    return dataFolder + "/applications/" + kDesktopFileName;
}
QString MimePath(const QString& dataFolder) {
    return dataFolder + "/mime/packages/" + kMimeFileName;
}

bool WriteWhole(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    // Unbuffered, so a write cut short shows in its count.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString XmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Runs a cache tool when it is installed; the file types work without it, only later.
void RunIfPresent(const QString& tool, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (process.waitForStarted(2000))
        process.waitForFinished(10000);
}

void RefreshCaches(const QString& dataFolder) {
    if (QDir(dataFolder + "/mime").exists())
        RunIfPresent("update-mime-database", {dataFolder + "/mime"});
    if (QDir(dataFolder + "/applications").exists())
        RunIfPresent("update-desktop-database", {dataFolder + "/applications"});
}

}  // namespace

QString UserDataFolder() {
    return xdgfolders::DataHome();
}

QString QuoteExecArgument(const QString& argument) {
    QString quoted;
    for (const QChar c : argument) {
        // Inside double quotes, these four are escaped with a backslash; the string's own escape
        // rule then doubles every backslash once more.
        if (c == '"' || c == '`' || c == '$')
            quoted += QStringLiteral("\\\\");
        if (c == '\\')
            quoted += QStringLiteral("\\\\\\");
        if (c == '%')
            quoted += '%';
        if (c == '\n' || c == '\r' || c == '\t') {
            quoted += ' ';
            continue;
        }
        quoted += c;
    }
    return '"' + quoted + '"';
}

QString DesktopEntryText(const QString& execProgram, const QList<FileType>& types) {
    QStringList mimeTypes;
    for (const FileType& t : types)
        mimeTypes << t.mimeType;
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=TROV Manager\n"
               "GenericName=Coating Thickness Gauge Manager\n"
               "Comment=Paint-layer thickness jobs, logs and calibrations\n"
               "Icon=%1\n"
               "Exec=%2 -desktop %f\n"
               "Terminal=false\n"
               "Categories=Science;Engineering;\n"
               "Keywords=uTROV;ultrasonic;coating;paint;thickness;gauge;Autogauge;\n"
               "MimeType=%3;\n")
        .arg(QLatin1String(kIconName), execProgram, mimeTypes.join(';'));
}

QString MimeInfoText(const QList<FileType>& types) {
    QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    for (const FileType& t : types) {
        text += QStringLiteral(
                    "  <mime-type type=\"%1\">\n"
                    "    <comment>%2</comment>\n")
                    .arg(XmlEscaped(t.mimeType), XmlEscaped(t.comment));
        if (t.text)
            text += QStringLiteral("    <sub-class-of type=\"text/plain\"/>\n");
        text += QStringLiteral("    <generic-icon name=\"%1\"/>\n")
                    .arg(QLatin1String(t.text ? "text-x-generic" : "x-office-document"));
        // No rule on the contents: the two job forms begin alike, and after "Wz" nothing tells a
        // job from a text that begins so. A file without its extension is left to the desktop's
        // own types, so the desktop offers the program only files it opens.
        text += QStringLiteral(
                    "    <glob pattern=\"*%1\"/>\n"
                    "  </mime-type>\n")
                    .arg(XmlEscaped(t.extension));
    }
    return text + QStringLiteral("</mime-info>\n");
}

bool Register(const QString& programPath, const QString& dataFolder, const QList<FileType>& types) {
    const bool ok = WriteWhole(MimePath(dataFolder), MimeInfoText(types).toUtf8()) &&
                    WriteWhole(DesktopPath(dataFolder),
                               DesktopEntryText(QuoteExecArgument(programPath), types).toUtf8());
    RefreshCaches(dataFolder);
    return ok;
}

bool Unregister(const QString& dataFolder) {
    bool ok = true;
    for (const QString& path : {DesktopPath(dataFolder), MimePath(dataFolder)}) {
        if (QFile::exists(path) && !QFile::remove(path))
            ok = false;
    }
    RefreshCaches(dataFolder);
    return ok;
}

}  // namespace shellfiletypes
