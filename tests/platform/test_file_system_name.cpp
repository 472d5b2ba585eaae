// File names as the file system holds them: bytes that need not be UTF-8 survive the trip through
// Qt text, show as Qt shows them, and a name a file dialog could only show is found again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cstdlib>
#include <string>

#include "core/RegularFile.h"
#include "platform/FileSystemName.h"
#include "tests/support/QtTempFolder.h"

namespace {

std::string Bytes(const QString& s) {
    return FileNameToBytes(s);
}

bool MakeFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fputs("data", file);
    return std::fclose(file) == 0;
}

}  // namespace

TEST(FileSystemName, EveryNameKeepsItsBytesAndShowsAsQtShowsIt) {
    const std::string names[] = {
        "/data/Door.wv3",
        "/data/\xC3\xA9t\xC3\xA9.ca2",  // UTF-8
        "/data/caf\xE9.wv3",            // Windows-1252
        "\xF0\x9F\x98\x80.wv3",         // four bytes, a pair of UTF-16 units
        "\xC0\xAF",                     // an overlong "/"
        "\xED\xA0\x80",                 // an encoded surrogate
        "\xF4\x90\x80\x80",             // past the last code point
        "end\xE2\x82",                  // cut inside a sequence
        "\x80\xBF\xFE\xFF",             // lone continuation bytes and bytes UTF-8 never uses
        std::string("nul\0inside", 10),
    };
    for (const std::string& bytes : names) {
        SCOPED_TRACE(QByteArray::fromStdString(bytes).toHex().toStdString());
        const QString name = FileNameFromBytes(bytes);
        EXPECT_EQ(FileNameToBytes(name), bytes);
        const QString qtShown = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        EXPECT_EQ(ShownFileName(name), qtShown);
        EXPECT_EQ(ShownFileNameBytes(bytes), qtShown.toUtf8().toStdString());
        // Valid UTF-8 is the text Qt makes of it.
        if (!qtShown.contains(QChar::ReplacementCharacter)) {
            EXPECT_EQ(name, qtShown);
        }
    }
    // A file manager's drop names the file by a URL that percent-encodes its bytes.
    for (const std::string bytes : {"/data/caf\xE9.wv3", "/data/\xC3\xA9t\xC3\xA9 #1%.ca2"}) {
        const QUrl url =
            QUrl::fromEncoded("file://" + QByteArray::fromStdString(bytes).toPercentEncoding("/"));
        EXPECT_EQ(FileNameToBytes(FileNameFromUrl(url)), bytes);
    }
    EXPECT_TRUE(FileNameFromUrl(QUrl("http://example.com/a.wv3")).isEmpty());
    // Every pair of bytes, so no sequence is lost or merged with its neighbour.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const std::string bytes{char(a), char(b), 'x'};
            ASSERT_EQ(FileNameToBytes(FileNameFromBytes(bytes)), bytes) << a << " " << b;
        }
    }
}

TEST(FileSystemName, ANameShownWithAReplacementFindsItsFile) {
    trovtest::QtTempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = Bytes(dir.path());
    ASSERT_TRUE(MakeFile(folder + "/caf\xE9.wv3"));
    ASSERT_TRUE(MakeFile(folder + "/t\xE9st\xE8.ca2"));
    ASSERT_TRUE(MakeFile(folder + "/b\xE0.prn"));  // two names that show alike
    ASSERT_TRUE(MakeFile(folder + "/b\xE1.prn"));
    ASSERT_TRUE(MakeFile(folder + "/real\xEF\xBF\xBD.wv3"));  // a name that holds U+FFFD
    ASSERT_EQ(::mkdir((folder + "/sub\xE9").c_str(), 0700), 0);
    ASSERT_TRUE(MakeFile(folder + "/sub\xE9/in\xE9.wv3"));

    const QString shown = dir.path() + QString::fromUtf8("/caf\xEF\xBF\xBD.wv3");
    struct Case {
        const char* what;
        QString given;
        std::string found;  // bytes
    };
    const Case cases[] = {
        {"one file shows so", shown, folder + "/caf\xE9.wv3"},
        {"two replaced bytes", dir.path() + QString::fromUtf8("/t\xEF\xBF\xBDst\xEF\xBF\xBD.ca2"),
         folder + "/t\xE9st\xE8.ca2"},
        {"a folder shown with a replacement too",
         dir.path() + QString::fromUtf8("/sub\xEF\xBF\xBD/in\xEF\xBF\xBD.wv3"),
         folder + "/sub\xE9/in\xE9.wv3"},
        {"two files show alike", dir.path() + QString::fromUtf8("/b\xEF\xBF\xBD.prn"),
         folder + "/b\xEF\xBF\xBD.prn"},
        {"the name really holds U+FFFD", dir.path() + QString::fromUtf8("/real\xEF\xBF\xBD.wv3"),
         folder + "/real\xEF\xBF\xBD.wv3"},
        {"no such file", dir.path() + QString::fromUtf8("/gone\xEF\xBF\xBD.wv3"),
         folder + "/gone\xEF\xBF\xBD.wv3"},
        {"an ordinary name", dir.path() + "/plain.wv3", folder + "/plain.wv3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bytes(FindShownFile(c.given)), c.found) << c.what;
    // What was found opens.
    QFile file(FindShownFile(shown));
    ASSERT_TRUE(OpenRegularQFile(file, QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("data"));
}

// A relative name is made absolute against a current folder whose name is not UTF-8 without
// losing that name's bytes. "." and ".." stay for the kernel, which resolves them after links.
TEST(FileSystemName, ARelativeNameKeepsTheBytesOfTheCurrentFolder) {
    trovtest::QtTempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = Bytes(dir.path()) + "/caf\xE9";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    char* before = ::getcwd(nullptr, 0);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    const std::string relative = Bytes(AbsoluteFileName(FileNameFromBytes("sub/../t\xE9st.wv3")));
    const std::string absolute = Bytes(AbsoluteFileName(FileNameFromBytes("/tmp/./a.wv3")));
    EXPECT_EQ(::chdir(before), 0);
    std::free(before);
    EXPECT_EQ(relative, folder + "/sub/../t\xE9st.wv3");
    EXPECT_EQ(absolute, "/tmp/./a.wv3");
}

TEST(FileSystemName, AQFileOpensOnlyARegularFile) {
    trovtest::QtTempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("log.prn");
    ASSERT_EQ(::mkfifo(Bytes(fifo).c_str(), 0600), 0);
    for (const auto mode : {QIODevice::ReadOnly, QIODevice::ReadWrite}) {
        QFile file(fifo);
        errno = 0;
        EXPECT_FALSE(OpenRegularQFile(file, mode));
        EXPECT_EQ(errno, kNotRegularFileErrno);
        EXPECT_FALSE(file.isOpen());
    }
    // ReadWrite makes a missing file, as QFile does.
    QFile made(dir.path() + "/" + FileNameFromBytes("caf\xE9.cfm"));
    ASSERT_TRUE(OpenRegularQFile(made, QIODevice::ReadWrite));
    EXPECT_EQ(made.write("x"), 1);
    made.close();
    struct stat st = {};
    EXPECT_EQ(::stat((Bytes(dir.path()) + "/caf\xE9.cfm").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1);
}
