/*
 * Converts file names between raw bytes and QString, and builds its path functions on that pair of
 * conversions. FileNameFromBytes decodes one UTF-8 sequence at a time and escapes a byte that
 * starts none, and FileNameToBytes undoes it. Names from the current folder, a URL or a folder
 * listing enter through the first, and lstat, opendir and OpenRegularFile get their bytes from the
 * second. Qt's lossy conversion serves just to show a name or to match one against its shown form.
 */
#include "platform/FileSystemName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstdlib>

#include "core/RegularFile.h"
#include "core/TerminalColumns.h"

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + the byte (0x80 to 0xFF)

// The length of the valid UTF-8 sequence at the start of bytes, and its code point; 0 when the
// first byte does not start one.
size_t DecodeOne(std::string_view bytes, char32_t* codePoint) {
    char32_t c = 0;
    const size_t length = Utf8CharacterAt(bytes, 0, &c);
    // A single byte read as U+FFFD (itself three bytes long) starts no valid sequence.
    if (length == 1 && c == 0xFFFD)
        return 0;
    *codePoint = c;
    return length;
}

void AppendUtf8(std::string& out, char32_t c) {
    // Each branch puts the length mark in the first byte and six bits in each later one: U+00E9
    // becomes 0xC3 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

QString FileNameFromBytes(std::string_view bytes) {
    QString name;
    name.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        char32_t c = 0;
        const size_t length = DecodeOne(bytes, &c);
        // One byte is escaped and decoding resumes at the next, so a bad byte never takes its
        // valid neighbours with it: 0xE9 becomes U+DCE9.
        if (length == 0) {
            name +=
                QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[0])));
            bytes.remove_prefix(1);
            continue;
        }
        if (c >= 0x10000) {
            name += QChar(QChar::highSurrogate(c));
            name += QChar(QChar::lowSurrogate(c));
        } else {
            name += QChar(static_cast<char16_t>(c));
        }
        bytes.remove_prefix(length);
    }
    return name;
}

std::string FileNameToBytes(const QString& name) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(name.size()));
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        // Pairs must be tested before escapes, since a pair's low half can lie in the escape
        // range: U+1F480 is D83D DC80, and its second unit alone would read as byte 0x80.
        if (QChar::isHighSurrogate(u) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name[i + 1].unicode())) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(u, name[i + 1].unicode()));
            ++i;
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            bytes += static_cast<char>(u - kEscapeBase);
        } else if (QChar::isSurrogate(u)) {
            AppendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            AppendUtf8(bytes, u);
        }
    }
    return bytes;
}

QString ShownFileName(const QString& name) {
    return QString::fromStdString(ShownFileNameBytes(FileNameToBytes(name)));
}

std::string ShownFileNameBytes(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
        .toUtf8()
        .toStdString();
}

QString AbsoluteFileName(const QString& path) {
    // "." and ".." stay for the kernel to resolve: after a linked folder, ".." leads out of the
    // folder the link names, which removing them as text would not.
    if (QDir::isAbsolutePath(path))
        return path;
    QString folder;
    // With a null buffer getcwd allocates the result itself, hence the free. QDir::currentPath,
    // which may lose bytes, is left for when getcwd fails.
    if (char* cwd = ::getcwd(nullptr, 0)) {
        folder = FileNameFromBytes(cwd);
        std::free(cwd);
    } else {
        folder = QDir::currentPath();
    }
    // In the root folder the slash is already there: "/" and "a" give "/a".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + path;
}

QString FileNameFromUrl(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
    // The decoded forms of QUrl have already turned bytes that are not UTF-8 into U+FFFD.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and "%E9" arrives here as
    // the single byte 0xE9.
    return FileNameFromBytes(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QString FindShownFile(const QString& path) {
    if (!path.contains(QChar::ReplacementCharacter))
        return path;
    struct stat st = {};
    // lstat does not follow links, so a link whose target is gone still counts as a name that
    // exists.
    if (::lstat(FileNameToBytes(path).c_str(), &st) == 0)
        return path;  // a name that really holds U+FFFD
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    QString folder = slash < 0 ? QString() : path.left(slash);
    // The folders above may hold such names too, so they are resolved first; each call gets a
    // shorter path, which ends the recursion.
    if (slash > 0)
        folder = FindShownFile(folder);
    if (!name.contains(QChar::ReplacementCharacter))
        return folder + QLatin1Char('/') + name;
    const std::string folderBytes = slash < 0    ? std::string(".")
                                    : slash == 0 ? std::string("/")
                                                 : FileNameToBytes(folder);
    DIR* dir = ::opendir(folderBytes.c_str());
    if (!dir)
        return path;
    QString found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName(entry->d_name);
        // The entry goes through the same lossy conversion as the shown name, while the match is
        // kept from its raw bytes.
        if (QString::fromUtf8(entryName.data(), static_cast<qsizetype>(entryName.size())) != name)
            continue;
        found = FileNameFromBytes(entryName);
        ++matches;
    }
    ::closedir(dir);
    // Two names that show alike cannot be told apart: neither is taken.
    if (matches != 1)
        return path;
    return slash < 0 ? found : folder + QLatin1Char('/') + found;
}

bool OpenRegularQFile(QFile& file, QIODevice::OpenMode mode) {
    int flags = 0;
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags = O_RDWR | O_CREAT;
    else if (mode & QIODevice::ReadOnly)
        flags = O_RDONLY;
    else {
        // Write-only modes end here as well, as neither test above matches them.
        errno = EINVAL;
        return false;
    }
    const int fd = OpenRegularFile(FileNameToBytes(file.fileName()), flags);
    if (fd < 0)
        return false;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        // Set after the close, which could change errno itself.
        errno = EIO;
        return false;
    }
    return true;
}
