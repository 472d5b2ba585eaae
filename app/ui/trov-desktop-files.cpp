// Writes the files through which the desktop knows the installed program, below one folder laid
// out as the installed share/ folder:
//   applications/trovmanager.desktop   the menu entry, opening the program's file types
//   mime/packages/trovmanager.xml      the file types
//   icons/hicolor/<n>x<n>/apps/trovmanager.png, and icons/hicolor/scalable/apps/trovmanager.svg
//                                      when built with Qt's SVG module: the program icon
//   metainfo/<id>.metainfo.xml         the AppStream metadata, from a template named
//                                      "<id>.metainfo.xml.in" whose media-types line is filled in
// The entry and the types are the ones "-regfiletypes" writes for a user, and the icon is the
// one the program's windows show.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>

#include "app/AppTemplates.h"
#include "app/ui/TrovArt.h"
#include "platform/ShellFileTypes.h"

#ifdef TROV_WITH_SVG
#include <QSvgGenerator>
#endif

namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool Write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "trov-desktop-files: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool WritePng(const QString& path, int size) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
        !trovart::ProgramIconImage(size).save(path, "PNG")) {
        std::fprintf(stderr, "trov-desktop-files: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

#ifdef TROV_WITH_SVG
bool WriteSvg(const QString& path) {
    constexpr int kSize = 256;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(kSize, kSize));
    svg.setViewBox(QRect(0, 0, kSize, kSize));
    svg.setTitle(QStringLiteral("TROV Manager"));
    QPainter p;
    if (!p.begin(&svg)) {
        std::fprintf(stderr, "trov-desktop-files: cannot write %s\n", qPrintable(path));
        return false;
    }
    trovart::PaintProgramIcon(p, kSize);
    return p.end();
}
#endif

// The template with its placeholder line replaced by one element per file type.
bool WriteMetainfo(const QString& share, const QString& templatePath,
                   const QList<shellfiletypes::FileType>& types) {
    QFile in(templatePath);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "trov-desktop-files: cannot read %s\n", qPrintable(templatePath));
        return false;
    }
    const QByteArray placeholder = "    <!-- the media types -->\n";
    QByteArray text = in.readAll();
    if (!text.contains(placeholder)) {
        std::fprintf(stderr, "trov-desktop-files: %s has no media-types line\n",
                     qPrintable(templatePath));
        return false;
    }
    QByteArray lines;
    for (const shellfiletypes::FileType& t : types)
        lines += "    <mediatype>" + t.mimeType.toHtmlEscaped().toUtf8() + "</mediatype>\n";
    text.replace(placeholder, lines);
    QString name = QFileInfo(templatePath).fileName();
    name.chop(3);  // ".in"
    return Write(share + "/metainfo/" + name, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: trov-desktop-files SHARE-FOLDER [METAINFO-TEMPLATE]\n");
        return 2;
    }
    // Drawing needs no display. Nor does the tool leave a runtime folder behind, which Qt would
    // otherwise make in TMPDIR outside a desktop session.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QGuiApplication app(argc, argv);
    const QString share = QFile::decodeName(argv[1]);
    const auto types = apptemplates::DesktopFileTypes();
    bool ok =
        Write(share + "/applications/" + shellfiletypes::kDesktopFileName,
              shellfiletypes::DesktopEntryText(QStringLiteral("trovmanager"), types).toUtf8());
    ok = Write(share + "/mime/packages/" + shellfiletypes::kMimeFileName,
               shellfiletypes::MimeInfoText(types).toUtf8()) &&
         ok;
    const QString icons = share + "/icons/hicolor/";
    for (int size : kIconSizes)
        ok = WritePng(icons + QStringLiteral("%1x%1/apps/").arg(size) + shellfiletypes::kIconName +
                          ".png",
                      size) &&
             ok;
    if (argc == 3)
        ok = WriteMetainfo(share, QFile::decodeName(argv[2]), types) && ok;
#ifdef TROV_WITH_SVG
    ok = WriteSvg(icons + "scalable/apps/" + shellfiletypes::kIconName + ".svg") && ok;
#endif
    return ok ? 0 : 1;
}
