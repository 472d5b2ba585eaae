/*
 * Checks how a program path is quoted for a desktop entry's Exec key, then runs one registration
 * through its life in a temporary data folder. Register must come first, since the text checks,
 * the external validators and the final removal all work on the two files it writes there.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "platform/ShellFileTypes.h"
#include "tests/support/QtTempFolder.h"

using namespace shellfiletypes;

TEST(ShellFileTypes, ExecArgumentQuoting) {
    // Two escapings are stacked: the Exec quoting puts one backslash before a quote, dollar,
    // backtick or backslash, then the entry's string escaping doubles every backslash. So a quote
    // gains two backslashes and a single backslash becomes four. A percent sign is doubled because
    // it would otherwise start a field code such as %f.
    const std::pair<QString, QString> cases[] = {
        {"/usr/bin/TROVManager", "\"/usr/bin/TROVManager\""},
        {"/opt/TROV Manager/TROVManager", "\"/opt/TROV Manager/TROVManager\""},
        {"/a\"b", "\"/a\\\\\"b\""},
        {"/a$b`c", "\"/a\\\\$b\\\\`c\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        {"/100%", "\"/100%%\""},
    };
    for (const auto& [path, quoted] : cases)
        EXPECT_EQ(QuoteExecArgument(path), quoted) << path.toStdString();
}

TEST(ShellFileTypes, RegisterWritesEntryAndTypesUnregisterRemovesThem) {
    trovtest::QtTempFolder data;
    // The order matters: the MimeType line is expected to list the types in this same sequence.
    const QList<FileType> types = {{".wv3", "application/x-trov-wv3", "TROV Job File"},
                                   {".ca2", "application/x-trov-ca2", "TROV Cal File"}};
    const QString program = "/opt/TROV Manager/TROVManager";
    ASSERT_TRUE(Register(program, data.path(), types));
    const QString desktop = data.path() + "/applications/" + kDesktopFileName;
    const QString mime = data.path() + "/mime/packages/" + kMimeFileName;
    QFile entry(desktop);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // A start from the entry says that it comes from the desktop.
    EXPECT_TRUE(text.contains("Exec=\"/opt/TROV Manager/TROVManager\" -desktop %f\n"));
    EXPECT_TRUE(text.contains("Icon=trovmanager\n"));
    EXPECT_TRUE(text.contains("MimeType=application/x-trov-wv3;application/x-trov-ca2;\n"));
    QFile types2(mime);
    ASSERT_TRUE(types2.open(QIODevice::ReadOnly));
    EXPECT_TRUE(types2.readAll().contains("<glob pattern=\"*.ca2\"/>"));

    // The desktop entry passes the reference validator when it is installed.
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validator.isEmpty()) {
        QProcess run;
        run.start(validator, {desktop});
        ASSERT_TRUE(run.waitForFinished(10000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString();
    }
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    // xmllint is given no schema, so this proves only that the XML is well formed.
    if (!xmllint.isEmpty()) {
        QProcess run;
        run.start(xmllint, {"--noout", mime});
        ASSERT_TRUE(run.waitForFinished(10000));
        EXPECT_EQ(run.exitCode(), 0);
    }

    EXPECT_TRUE(Unregister(data.path()));
    EXPECT_FALSE(QFile::exists(desktop));
    EXPECT_FALSE(QFile::exists(mime));
    EXPECT_TRUE(Unregister(data.path()));  // nothing left to remove is no failure
}
