/*
 * Derives a form file's path from the name of its source and moves the whole data set between that
 * file and memory. Open fixes the path that Load and Save depend on, so both fail until it has
 * succeeded in opening the file. The form pointer must also be set first, since reading fills that
 * object and writing serializes it.
 */
#include "calibration/CCalData.h"

#include <QDir>
#include <QFile>
#include <string_view>

#include "core/EventLog.h"
#include "core/RegularFile.h"
#include "core/ShowMessageBox.h"
#include "core/VekStream.h"
#include "core/VekStringTable.h"
#include "platform/FileSystemName.h"
#include "settings/COptions.h"

namespace {

std::string ToLocal(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

// Both separators count: "C:\Jobs\Plate.WV2" gives "plate". A name without a separator yields -1,
// so the cut starts at 0. One extension at most comes off: "a.wv2.csv" gives "a.wv2".
QString CCalData::StemOf(const QString& sourcePath) {
    const qsizetype cut = std::max(sourcePath.lastIndexOf(QLatin1Char('/')),
                                   sourcePath.lastIndexOf(QLatin1Char('\\')));
    QString stem = sourcePath.mid(cut + 1).toLower();
    for (const char* extension : {".wv2", ".wv3", ".prn", ".csv"}) {
        if (stem.endsWith(QLatin1String(extension))) {
            stem.chop(4);
            break;
        }
    }
    return stem;
}

QString CCalData::FileNameOf(const QString& stem) {
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    return (dot >= 0 ? stem.left(dot) : stem) + QStringLiteral(".cfm");
}

QString CCalData::FolderIn(const QString& dataFolder) {
    QString folder = dataFolder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QStringLiteral("/Cal/CalData");
}

bool CCalData::Open(const QString& stem, const QString& dataFolder) {
    m_fileName = FileNameOf(stem);
    m_path.clear();
    const QString folder = FolderIn(
        dataFolder.isEmpty() ? QString::fromStdString(COptions::GetDataFolder()) : dataFolder);
    QDir().mkpath(folder);  // a failure shows in the open below
    const QString path = folder + QLatin1Char('/') + m_fileName;

    QFile file(path);
    // ReadWrite creates a missing file, which then has size 0.
    if (!OpenRegularQFile(file, QIODevice::ReadWrite))
        return false;
    // Set before the size check, so a new, empty form file can still be saved to although Open
    // returns false.
    m_path = path;
    if (file.size() == 0)
        return false;
    file.close();
    Load();
    return true;
}

bool CCalData::Load() {
    if (!m_pForm || m_path.isEmpty())
        return false;
    QFile file(m_path);
    if (!OpenRegularQFile(file, QIODevice::ReadOnly))
        return false;
    // Presumed damaged until the parser says otherwise, so an empty or oversized file ends in the
    // damaged case below.
    m_lastRead = calform::ReadResult::kDamaged;
    QByteArray bytes;
    // The one extra byte reveals a file that grew past the limit after its size was checked.
    if (file.size() <= kMaxFileBytes)
        bytes = file.read(kMaxFileBytes + 1);
    if (!bytes.isEmpty() && bytes.size() <= kMaxFileBytes) {
        VekIMemStream stream(bytes.constData(), static_cast<int32_t>(bytes.size()));
        m_lastRead = calform::Read(stream, *m_pForm, COptions::Units);
    }
    switch (m_lastRead) {
        case calform::ReadResult::kOk:
            return true;
        case calform::ReadResult::kUnknownVersion:
            ShowMessageBox(VekLoadString(kMsgUnknownFormat), kMbOk | kMbIconExclamation);
            return true;
        case calform::ReadResult::kTooManySamples:
            return false;
        case calform::ReadResult::kDamaged:
            EventLog().Log(EventLog::kInformation, kMsgDamaged, ToLocal(m_path));
            return false;
    }
    return false;
}

bool CCalData::WriteFile() const {
    if (!m_pForm || m_path.isEmpty())
        return false;
    VekOMemStream stream;
    // Serialized completely in memory first, so a failure here never touches the file on disk.
    if (!calform::Write(stream, *m_pForm))
        return false;
    const std::string_view bytes(reinterpret_cast<const char*>(stream.GetData()),
                                 static_cast<size_t>(stream.GetLength()));
    return ReplaceFileContents(FileNameToBytes(m_path), bytes) == FileReplace::kDone;
}

bool CCalData::Save() {
    if (WriteFile())
        return true;
    const QString shown = m_path.isEmpty() ? m_fileName : m_path;
    ShowMessageBox(VekFormatString(kMsgCannotSave, ToLocal(shown)), kMbOk | kMbIconExclamation);
    return false;
}
