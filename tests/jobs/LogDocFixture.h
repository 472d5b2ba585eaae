#pragma once
// Shared by the log document tests: logs written by the core into a temporary folder, a
// document manager with the two log families, recorded message boxes and the number-format
// setting chosen per test.
#include <gtest/gtest.h>

#include <QFile>
#include <deque>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/ShowMessageBox.h"
#include "core/VekCSVLog.h"
#include "core/VekLog.h"
#include "core/VekStringTable.h"
#include "jobs/CLoXDoc.h"
#include "platform/docview/CDocManager.h"
#include "settings/COptions.h"
#include "tests/support/QtTempFolder.h"

// The log's bytes as the core writes them with the separator (and its decimal character).
inline std::string LogBytes(VekLoX& log, char separator) {
    const VekCSVLog current(separator);  // makes the separator current for both log forms
    std::ostringstream out;
    out.imbue(VekLog::NumberLocale(VekLog::DecimalPointFor(separator)));
    log.Write(out);
    return std::move(out).str();
}

inline std::string FileBytesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

class LogDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // What the export remembers goes to the test's own profile.
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        m_previousBox =
            SetMessageBoxHandler([this](const std::string& text, unsigned type, const unsigned*) {
                m_boxes.push_back(text);
                if (!m_answers.empty()) {
                    const int answer = m_answers.front();
                    m_answers.pop_front();
                    return answer;
                }
                return MessageBoxDefaultButton(type);
            });
        COptions::GetInstance();
        m_savedDecimalComma = COptions::DecimalComma;
        m_savedExportTarget = COptions::ExportToIpqc;
        m_savedDateFormat = COptions::GetInstance()->DateFormat;
        COptions::GetInstance()->DateFormat = "%m/%d/%Y";
        for (int id : {CLoXDoc::kTemplatePrn, CLoXDoc::kTemplateCsv}) {
            CDocTemplate::Strings strings;
            strings.extension = id == CLoXDoc::kTemplatePrn ? ".prn" : ".csv";
            m_manager.AddDocTemplate(std::make_unique<CDocTemplate>(id, strings, [] {
                return std::unique_ptr<CDocument>(std::make_unique<CLoXDoc>());
            }));
        }
    }

    void TearDown() override {
        m_manager.CloseAllDocuments(false);
        SetMessageBoxHandler(m_previousBox);
        COptions::DecimalComma = m_savedDecimalComma;
        COptions::ExportToIpqc = m_savedExportTarget;
        COptions::GetInstance()->DateFormat = m_savedDateFormat;
        CLoXDoc::SetExportRunner({});
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    // The setting, and the separator it stands for.
    static char UseDecimalComma(bool on) {
        COptions::DecimalComma = on ? 1 : 0;
        return on ? ';' : ',';
    }

    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    QString WriteBytes(const QString& name, const std::string& bytes) {
        const QString path = PathOf(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    CLoXDoc* Open(const QString& path) {
        return dynamic_cast<CLoXDoc*>(m_manager.OpenDocumentFile(path));
    }

    // Opens the bytes saved under the name. A log damaged after some records opens with them and
    // says once which line stopped the reading (the records start on line firstRecordLine); one
    // damaged before any record does not open; a whole one opens without a word.
    void ExpectOpenUpToTheDamage(const QString& name, const std::string& bytes, int records,
                                 bool damaged, int firstRecordLine) {
        m_boxes.clear();
        CLoXDoc* doc = Open(WriteBytes(name, bytes));
        if (records == 0 && damaged) {
            EXPECT_EQ(doc, nullptr);
            return;
        }
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetRecordCount(), records);
        EXPECT_EQ(doc->IsReadInPart(), damaged);
        if (damaged) {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0],
                      VekFormatString(CLoXDoc::kMsgReadInPart,
                                      CDocManager::NormalisePath(PathOf(name)).toStdString(),
                                      records + firstRecordLine,
                                      VekFormatCount(CLoXDoc::kPhraseRecordsBefore, records)));
            const std::string ending = records == 1 ? "Only the 1 record before it is shown."
                                                    : "Only the " + std::to_string(records) +
                                                          " records before it are shown.";
            EXPECT_TRUE(m_boxes[0].ends_with(ending)) << m_boxes[0];
        } else {
            EXPECT_TRUE(m_boxes.empty());
        }
        m_manager.CloseAllDocuments(false);
    }

    trovtest::QtTempFolder m_dir;
    CDocManager m_manager;
    std::vector<std::string> m_boxes;
    std::deque<int> m_answers;
    MessageBoxHandler m_previousBox;
    int32_t m_savedDecimalComma = 0;
    int32_t m_savedExportTarget = 0;
    std::string m_savedDateFormat;
    QByteArray m_savedConfig;
};
